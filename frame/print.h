// Numbers as the simulator's runtime prints them. Every gauge text goes through here:
// the win32 build calls the Windows C runtime's own sprintf (msvcrt.dll), the native build
// gives the same text for every double.
#pragma once

// Writes `value` into `text` with `format` and returns the number of characters written,
// the NUL not counted. The format holds exactly one "%f" conversion with its flags
// ('0', '-', '+', ' ', '#'), width and precision of at most two digits each ("%0.1f",
// "%05.0f"), and may have text around it ("%%" for a percent sign). Any other format
// writes an empty text and returns -1, in both builds.
// `text` must hold the longest result and its NUL: 330 bytes hold every double at the
// precisions and widths the gauges use, 411 and the format's own text every accepted format.
int print_number(char* text, const char* format, double value);
