@echo off
rem Puts this release's panel into an aircraft: drop the aircraft's folder (the one that
rem holds its panel folder) on this file. The aircraft's own panel is kept as panel.original.
rem Dropped again on an aircraft that has it, it offers to put the aircraft's own panel back.
rem The folder's name is only ever passed on in quotes, never echoed or parsed here.
setlocal DisableDelayedExpansion
set "bench=%~dp0Preview\bench.exe"
if "%~1"=="" goto :how
if not exist "%bench%" goto :no_bench
rem A drive's root ends in a backslash, which would escape the closing quote: end it with a dot.
set "folder=%~f1"
if "%folder:~-1%"=="\" set "folder=%folder%."
if exist "%folder%\panel.original\" goto :undo
"%bench%" install --aircraft "%folder%"
set "status=%errorlevel%"
goto :end

:undo
echo This aircraft has the panel installed: its own panel is kept in panel.original.
set "answer=N"
set /p "answer=Put the aircraft's own panel back (undo the install)? Type Y and press Enter: "
rem Only the first letter counts: Y, y, Yes.
if /i not "%answer:~0,1%"=="Y" goto :kept
"%bench%" install --undo --aircraft "%folder%"
set "status=%errorlevel%"
goto :end

:kept
echo Nothing was changed.
set "status=0"
goto :end

:no_bench
echo Preview\bench.exe is not beside this file: unpack the whole release folder and try again.
set "status=2"
goto :end

:how
echo Drop the aircraft's folder on this file: the folder that holds its panel folder,
echo in the simulator's folder of aircraft. See INSTALL.txt.
set "status=2"

:end
echo.
pause
exit /b %status%
