@echo off
rem Installs quelvo for the current user, or removes it again:
rem
rem   install.cmd [/uninstall]
rem
rem quelvo.exe, qv.exe, qcd.cmd and quelvo.ps1 go to
rem %LOCALAPPDATA%\Programs\quelvo, which joins the user's PATH; the
rem PowerShell profiles (5.1 and 7) get one marked line that loads qcd and qv
rem where the execution policy lets scripts run. Running it again changes
rem nothing; /uninstall removes what it added.
rem
rem quelvo-setup.exe does the work: batch would read the registry through the
rem console's code page and expand ! ^ and % in what it reads.
setlocal EnableExtensions DisableDelayedExpansion
set "qlv_setup=%~dp0quelvo-setup.exe"
if not exist "%qlv_setup%" set "qlv_setup=%~dp0..\build\windows\quelvo-setup.exe"
if not exist "%qlv_setup%" (
  echo error: no se encuentra quelvo-setup.exe junto a "%~dp0" ni en ..\build\windows 1>&2
  exit /b 2
)
"%qlv_setup%" "%~dp0." %*
exit /b %ERRORLEVEL%
