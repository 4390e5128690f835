#include "frame/print.h"

#include <cstdio>

// Provisional: the C library's own printing, until the runtime's rules are written out.
int print_number(char* text, const char* format, double value) { return std::sprintf(text, format, value); }
