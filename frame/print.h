// Numbers as the simulator's runtime prints them. Every gauge text goes through here:
// the win32 build calls the Windows C runtime's own sprintf (msvcrt.dll), the native build
// gives the same text for every double.
#pragma once

// Writes `value` into `text` with `format`, one "%f" conversion with its flags, width and
// precision ("%0.1f", "%05.0f"), and returns the number of characters written, the NUL
// not counted. `text` must hold the longest result: 330 characters hold every double at
// the precisions and widths the gauges use.
int print_number(char* text, const char* format, double value);
