@echo off
rem Installs quelvo for the current user, or removes it again:
rem
rem   install.cmd [/uninstall]
rem
rem quelvo.exe, qcd.cmd, qv.cmd and quelvo.ps1 go to
rem %LOCALAPPDATA%\Programs\quelvo, which joins the user's PATH; the
rem PowerShell profiles (5.1 and 7) get one marked line that loads qcd and qv.
rem Running it again changes nothing; /uninstall removes what it added.
setlocal EnableExtensions DisableDelayedExpansion
set "qlv_here=%~dp0"
set "qlv_dest=%LOCALAPPDATA%\Programs\quelvo"
set "qlv_mark=# quelvo: qcd y qv"
set "qlv_mode=install"
if /i "%~1"=="/uninstall" set "qlv_mode=uninstall"
if /i "%~1"=="--uninstall" set "qlv_mode=uninstall"
if /i "%~1"=="/?" goto help
if /i "%~1"=="/h" goto help
if not "%~1"=="" if "%qlv_mode%"=="install" (
  echo error: opcion desconocida: "%~1" 1>&2
  echo uso: install.cmd [/uninstall] 1>&2
  exit /b 2
)
if "%LOCALAPPDATA%"=="" (
  echo error: LOCALAPPDATA no esta definida 1>&2
  exit /b 2
)

rem The profiles live in the user's Documents folder, wherever it was moved.
set "qlv_docs="
for /f "tokens=1,2,*" %%a in ('reg query "HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders" /v Personal 2^>nul') do (
  if /i "%%a"=="Personal" set "qlv_docs=%%c"
)
if defined qlv_docs (call set "qlv_docs=%qlv_docs%") else set "qlv_docs=%USERPROFILE%\Documents"

rem The user's PATH as stored, with its type (usually REG_EXPAND_SZ).
set "qlv_path="
set "qlv_type=REG_EXPAND_SZ"
for /f "tokens=1,2,*" %%a in ('reg query HKCU\Environment /v Path 2^>nul') do (
  if /i "%%a"=="Path" (
    set "qlv_type=%%b"
    set "qlv_path=%%c"
  )
)

if "%qlv_mode%"=="uninstall" goto uninstall

set "qlv_exe=%qlv_here%quelvo.exe"
if not exist "%qlv_exe%" set "qlv_exe=%qlv_here%..\build\windows\quelvo.exe"
if not exist "%qlv_exe%" (
  echo error: no se encuentra quelvo.exe junto a "%qlv_here%" ni en ..\build\windows 1>&2
  exit /b 2
)
set "qlv_missing="
for %%f in (qcd.cmd qv.cmd quelvo.ps1) do if not exist "%qlv_here%shell\%%f" set "qlv_missing=%qlv_here%shell\%%f"
if defined qlv_missing (
  echo error: falta "%qlv_missing%" 1>&2
  exit /b 2
)
rem Builtins report failure by their message, not reliably by their status.
if not exist "%qlv_dest%\" mkdir "%qlv_dest%"
if not exist "%qlv_dest%\" exit /b 2
rem Subroutines report failure through qlv_failed: what CALL returns is not
rem reliable everywhere.
set "qlv_failed="
call :put "%qlv_exe%"
call :put "%qlv_here%shell\qcd.cmd"
call :put "%qlv_here%shell\qv.cmd"
call :put "%qlv_here%shell\quelvo.ps1"
if defined qlv_failed exit /b 2

rem The folder joins the end of the user's PATH once; the other entries stay
rem exactly as stored.
setlocal EnableDelayedExpansion
call :scanpath
if defined qlv_found goto path_added
set "qlv_new=!qlv_dest!"
if defined qlv_path set "qlv_new=!qlv_path!;!qlv_dest!"
reg add HKCU\Environment /v Path /t !qlv_type! /d "!qlv_new!" /f >nul
if errorlevel 1 (
  echo error: no se pudo escribir el PATH del usuario 1>&2
  exit /b 2
)
echo anadido al PATH del usuario: "!qlv_dest!"
call :broadcast
:path_added
endlocal

call :profile "%qlv_docs%\WindowsPowerShell\profile.ps1"
call :profile "%qlv_docs%\PowerShell\profile.ps1"
if defined qlv_failed exit /b 2
echo quelvo esta instalado en "%qlv_dest%". Abre una consola nueva para usar qcd y qv.
exit /b 0

:uninstall
setlocal EnableDelayedExpansion
call :scanpath
if not defined qlv_found goto path_removed
if defined qlv_without goto path_rewrite
reg delete HKCU\Environment /v Path /f >nul
goto path_written
:path_rewrite
rem A closing backslash would escape reg's closing quote.
if "%qlv_without:~-1%"=="\" set "qlv_without=!qlv_without!\"
reg add HKCU\Environment /v Path /t !qlv_type! /d "!qlv_without!" /f >nul
:path_written
if errorlevel 1 (
  echo error: no se pudo escribir el PATH del usuario 1>&2
  exit /b 2
)
echo quitado del PATH del usuario: "!qlv_dest!"
call :broadcast
:path_removed
endlocal
call :unprofile "%qlv_docs%\WindowsPowerShell\profile.ps1"
call :unprofile "%qlv_docs%\PowerShell\profile.ps1"
for %%f in (quelvo.exe qcd.cmd qv.cmd quelvo.ps1) do call :remove "%qlv_dest%\%%f"
rd "%qlv_dest%" 2>nul
echo quelvo desinstalado.
exit /b 0

:help
echo uso: install.cmd [/uninstall]
echo Instala quelvo con qcd y qv para el usuario actual en "%LOCALAPPDATA%\Programs\quelvo"
echo y lo quita con /uninstall.
exit /b 0

rem Adds the line that loads quelvo.ps1 to the profile %1, once. A profile
rem stored as UTF-16 is left alone (a line appended in another encoding
rem would break it): the user is told the line to add.
:profile
set "qlv_line=if (Test-Path "$env:LOCALAPPDATA\Programs\quelvo\quelvo.ps1") { . "$env:LOCALAPPDATA\Programs\quelvo\quelvo.ps1" }  %qlv_mark%"
if not exist "%~1" goto profile_write
find "%qlv_mark%" < "%~1" >nul 2>nul
if not errorlevel 1 exit /b 0
rem TYPE turns UTF-16 into the console's text and leaves other files as they are.
type "%~1" > "%~1.qlvtmp" 2>nul
fc /b "%~1" "%~1.qlvtmp" >nul 2>nul
set "qlv_same=%errorlevel%"
del "%~1.qlvtmp"
if "%qlv_same%"=="0" goto profile_append
echo aviso: "%~1" no es UTF-8 ni ANSI; anade a mano esta linea: 1>&2
echo.%qlv_line% 1>&2
exit /b 0
:profile_append
rem A line break first, in case the last line has none.
for %%s in ("%~1") do if %%~zs gtr 0 >>"%~1" echo.
:profile_write
if not exist "%~dp1" mkdir "%~dp1"
if not exist "%~dp1" (
  echo error: no se pudo crear "%~dp1" 1>&2
  set "qlv_failed=1"
  exit /b 1
)
>>"%~1" echo.%qlv_line%
echo anadido a "%~1"
exit /b 0

rem Removes the marked line from the profile %1; a profile left empty goes.
:unprofile
if not exist "%~1" exit /b 0
find "%qlv_mark%" < "%~1" >nul 2>nul
if errorlevel 1 exit /b 0
find /v "%qlv_mark%" < "%~1" > "%~1.qlvtmp" 2>nul
rem 0: lines kept, 1: none left, 2 and above: FIND failed and the profile stays.
if errorlevel 2 (
  del "%~1.qlvtmp"
  echo aviso: no se pudo quitar la linea de quelvo de "%~1" 1>&2
  exit /b 0
)
copy /y /b "%~1.qlvtmp" "%~1" >nul
del "%~1.qlvtmp"
echo quitado de "%~1"
for %%s in ("%~1") do set "qlv_size=%%~zs"
if not "%qlv_size%"=="0" exit /b 0
del "%~1"
rd "%~dp1" 2>nul
exit /b 0

rem Copies the file %1 into the installation folder.
:put
if exist "%qlv_dest%\%~nx1" del /f "%qlv_dest%\%~nx1"
copy /b "%~1" "%qlv_dest%\%~nx1" >nul
if not exist "%qlv_dest%\%~nx1" (
  echo error: no se pudo copiar "%~1" 1>&2
  set "qlv_failed=1"
  exit /b 1
)
echo instalado: "%qlv_dest%\%~nx1"
exit /b 0

:remove
if not exist "%~1" exit /b 0
del /f "%~1"
echo borrado: "%~1"
exit /b 0

rem Splits the user's PATH at its semicolons: qlv_found is set when the
rem installation folder is one of the entries, qlv_without holds the others.
rem Runs with delayed expansion on.
:scanpath
set "qlv_found="
set "qlv_without="
if not defined qlv_path exit /b 0
for %%e in ("%qlv_path:;=" "%") do (
  set "qlv_item=%%~e"
  set "qlv_same="
  if /i "!qlv_item!"=="!qlv_dest!" set "qlv_same=1"
  if /i "!qlv_item!"=="!qlv_dest!\" set "qlv_same=1"
  if "!qlv_item!"=="" set "qlv_same=0"
  if "!qlv_same!"=="1" set "qlv_found=1"
  if not defined qlv_same if defined qlv_without set "qlv_without=!qlv_without!;!qlv_item!"
  if not defined qlv_same if not defined qlv_without set "qlv_without=!qlv_item!"
)
exit /b 0

rem Tells running programs (Explorer first) that the user environment
rem changed, so that new consoles see the PATH. .NET sends the broadcast after
rem any change of a user variable; removing one that does not exist changes
rem nothing else.
:broadcast
powershell -NoProfile -NonInteractive -Command "[Environment]::SetEnvironmentVariable('QUELVO_NO_EXISTE', $null, 'User')" >nul 2>nul
exit /b 0
