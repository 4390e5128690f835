@echo off
rem Shows a panel live in the browser, before it goes into the simulator: this
rem package's panel, or a panel.cfg dropped on this file (shown with this
rem package's gauges, and this package's panel offered in the editor's
rem palette). Save in the page writes that panel.cfg and keeps the one before
rem as panel.cfg.bak. Closing this window stops the preview.
rem bench.exe takes its arguments as Unicode, so folder names with spaces and
rem letters such as U-umlaut pass whole whatever the window's code page.
setlocal
set "release=%~dp0"
set "palette="
if "%~1"=="" (set "panel=%release%panel\panel.cfg") else (set "panel=%~f1" & set "palette=%release%panel\panel.cfg")
if not defined BENCH_PORT set "BENCH_PORT=8018"
echo Previewing "%panel%"
if defined palette (
  "%release%Preview\bench.exe" serve --panel "%panel%" --palette "%palette%" --port %BENCH_PORT% --open
) else (
  "%release%Preview\bench.exe" serve --panel "%panel%" --port %BENCH_PORT% --open
)
if errorlevel 1 (
  echo If the port %BENCH_PORT% is taken, close the other preview's window, or run "set BENCH_PORT=8019" in a command prompt and start "%~nx0" from that prompt.
  pause
)
endlocal
