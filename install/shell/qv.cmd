@echo off
rem qv: quelvo under a short name.
if not exist "%~dp0quelvo.exe" goto path
"%~dp0quelvo.exe" %*
exit /b %ERRORLEVEL%
:path
quelvo.exe %*
