@echo off
rem Starts kavrin.exe in this file's folder, which holds its DLLs; its
rem reports appear in this console. When kavrin fails, the console stays
rem open on its message and status until a key is pressed. This file ends
rem with kavrin's status.
setlocal
pushd "%~dp0"
kavrin.exe
set status=%errorlevel%
if not "%status%"=="0" (
    echo.
    echo kavrin ended with status %status%: see README.txt.
    pause
)
exit /b %status%
