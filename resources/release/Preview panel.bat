@echo off
rem Shows a panel live in the browser, before it goes into the simulator: this
rem package's panel, or a panel.cfg dropped on this file (shown with this
rem package's gauges). Save in the page writes that panel.cfg and keeps the
rem one before as panel.cfg.bak. Closing this window stops the preview.
rem bench.exe takes its arguments as Unicode, so folder names with spaces and
rem letters such as U-umlaut pass whole whatever the window's code page.
setlocal
set "release=%~dp0"
if "%~1"=="" (set "panel=%release%panel\panel.cfg") else (set "panel=%~f1")
if not defined BENCH_PORT set "BENCH_PORT=8018"
echo Previewing "%panel%"
"%release%Preview\bench.exe" serve --panel "%panel%" --port %BENCH_PORT% --open
if errorlevel 1 (
  echo If the port %BENCH_PORT% is taken, close the other preview's window, or run "set BENCH_PORT=8019" in a command prompt and start "%~nx0" from that prompt.
  pause
)
endlocal
