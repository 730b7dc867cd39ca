@echo off
rem qcd: busca una carpeta con quelvo y entra en ella.
rem The program writes the chosen folder, UTF-8 without a line break, to a
rem file of the user's TEMP folder; it writes nothing when nothing was chosen.
setlocal EnableExtensions
rem A caller with delayed expansion on would expand ! and ^ in the folder's
rem name when the cd below runs in its context: note it before turning it off.
set "qlv_bang="
if "!!"=="" set "qlv_bang=1"
setlocal DisableDelayedExpansion
set "qlv_exe=%~dp0quelvo.exe"
if not exist "%qlv_exe%" set "qlv_exe=quelvo.exe"
:name
set "qlv_file=%TEMP%\quelvo-cd-%RANDOM%%RANDOM%.txt"
if exist "%qlv_file%" goto name
"%qlv_exe%" --cd-file "%qlv_file%" %*
set "qlv_rc=%ERRORLEVEL%"
if not exist "%qlv_file%" goto done
rem Read the file as UTF-8, then give the user back the code page.
set "qlv_cp=0"
for /f "tokens=2 delims=:." %%c in ('chcp') do set /a "qlv_cp=%%c" 2>nul
chcp 65001 >nul
set "qlv_dir="
for /f "usebackq delims=" %%d in ("%qlv_file%") do if not defined qlv_dir set "qlv_dir=%%d"
if %qlv_cp% gtr 0 chcp %qlv_cp% >nul
del "%qlv_file%" 2>nul
if not defined qlv_dir goto done
rem cd cannot enter a network folder (\\server\share); pushd can, through a
rem drive letter of its own.
set "qlv_cd=cd /d"
if "%qlv_dir:~0,2%"=="\\" set "qlv_cd=pushd"
rem With delayed expansion on, a line holding ! takes ^ as an escape.
if defined qlv_bang if not "%qlv_dir%"=="%qlv_dir:!=%" (
  set "qlv_dir=%qlv_dir:^=^^%"
)
if defined qlv_bang if not "%qlv_dir%"=="%qlv_dir:!=%" (
  set "qlv_dir=%qlv_dir:!=^!%"
)
rem The cd comes after ENDLOCAL, which would undo it; the line is expanded
rem before ENDLOCAL runs, so no character of the folder's name is expanded.
endlocal & endlocal & %qlv_cd% "%qlv_dir%" & exit /b %qlv_rc%
:done
del "%qlv_file%" 2>nul
endlocal & endlocal & exit /b %qlv_rc%
