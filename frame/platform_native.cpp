// Native stand-ins for the Windows library calls. A bare name such as "GaugeSound"
// means the shared library "GaugeSound.so", looked for in the directories of
// GAUGE_LIBRARY_PATH first and then by the dynamic loader's ordinary search.
#include "frame/platform.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t PATH_CAPACITY = 4096;

// "GaugeSound" -> "GaugeSound.so"; a name with an extension or a slash stays as it is.
bool library_file_name(const char* name, char* out) {
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const char* suffix = std::strchr(base, '.') ? "" : ".so";
    return std::snprintf(out, PATH_CAPACITY, "%s%s", name, suffix) < static_cast<int>(PATH_CAPACITY);
}

// Tries each directory of the search variable, then the bare file name.
HMODULE open_library(const char* name, int mode) {
    char file[PATH_CAPACITY];
    if (!library_file_name(name, file)) return nullptr;
    const char* dirs = std::strchr(file, '/') ? nullptr : std::getenv(NATIVE_LIBRARY_PATH_VARIABLE);
    while (dirs && *dirs) {
        const char* end = std::strchr(dirs, ':');
        std::size_t length = end ? static_cast<std::size_t>(end - dirs) : std::strlen(dirs);
        char path[PATH_CAPACITY];
        if (length > 0 &&
            std::snprintf(path, sizeof path, "%.*s/%s", static_cast<int>(length), dirs, file) <
                static_cast<int>(sizeof path)) {
            if (HMODULE module = dlopen(path, mode)) return module;
        }
        dirs = end ? end + 1 : nullptr;
    }
    return dlopen(file, mode);
}

// Windows answers a handle whose library is no longer loaded with an error; dlsym and
// dlclose would read the freed record. The handle is only compared, never followed.
bool is_loaded(HMODULE module) {
    void* program = dlopen(nullptr, RTLD_NOW);
    link_map* map = nullptr;
    bool found = false;
    if (program && dlinfo(program, RTLD_DI_LINKMAP, &map) == 0) {
        while (map && map->l_prev) map = map->l_prev;
        for (; map && !found; map = map->l_next) found = map == module;
    }
    if (program) dlclose(program);
    return found;
}

}  // namespace

HMODULE LoadLibraryA(const char* name) { return open_library(name, RTLD_NOW | RTLD_LOCAL); }

HMODULE GetModuleHandleA(const char* name) {
    char file[PATH_CAPACITY];
    if (!library_file_name(name, file)) return nullptr;
    // RTLD_NOLOAD finds a loaded library by its name but counts a reference: give it back.
    HMODULE module = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (!module) module = open_library(name, RTLD_NOW | RTLD_NOLOAD);
    if (module) dlclose(module);
    return module;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !is_loaded(module)) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, name));
}

int FreeLibrary(HMODULE module) { return module && is_loaded(module) && dlclose(module) == 0; }

int wsprintfA(char* buffer, const char* format, ...) {
    // The Windows call writes at most 1024 characters, the NUL included.
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, 1024, format, args);
    va_end(args);
    return written < 0 ? 0 : (written > 1023 ? 1023 : written);
}
