// The few Windows calls the frame makes. The win32 build uses the real ones; the
// native build maps them onto the dynamic loader with the same reference counting:
// GetModuleHandleA finds a loaded library without adding a reference, LoadLibraryA adds one.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdarg>

using HMODULE = void*;
using FARPROC = void (*)();

HMODULE LoadLibraryA(const char* name);
HMODULE GetModuleHandleA(const char* name);
FARPROC GetProcAddress(HMODULE module, const char* name);
int FreeLibrary(HMODULE module);
int wsprintfA(char* buffer, const char* format, ...);

// The directories a bare library name is loaded from, in order; colon-separated.
inline constexpr const char* NATIVE_LIBRARY_PATH_VARIABLE = "GAUGE_LIBRARY_PATH";
#endif
