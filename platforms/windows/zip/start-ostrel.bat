@echo off
rem Starts ostrel.exe in this file's folder, which holds its DLLs and the
rem "sonido.ogg" it reads from the folder it is started in. When ostrel
rem fails, the console stays open on its message and status until a key is
rem pressed. This file ends with ostrel's status.
setlocal
pushd "%~dp0"
ostrel.exe
set status=%errorlevel%
if not "%status%"=="0" (
    echo.
    echo ostrel ended with status %status%: see README.txt.
    pause
)
exit /b %status%
