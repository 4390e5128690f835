// Native stand-ins for the Windows library calls. A bare name such as "GaugeSound" means
// the shared library "GaugeSound.so": found among the loaded libraries by its file name,
// as Windows finds a module by its base name, and loaded from the directories of
// GAUGE_LIBRARY_PATH only. Without the dynamic loader's whole search a load that fails
// costs a few file checks, so the modules can retry it at every pre-update.
#include "frame/platform.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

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

// The head of the process's list of loaded libraries: the program itself, which stays loaded
// as long as the process runs, so it is looked up once (a lookup per call cost a gauge's
// pre-update more than the rest of its cycle).
link_map* first_loaded() {
    static link_map* const head = [] {
        link_map* map = nullptr;
        void* program = dlopen(nullptr, RTLD_NOW);
        if (program && dlinfo(program, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;
        if (program) dlclose(program);
        while (map && map->l_prev) map = map->l_prev;
        return map;
    }();
    return head;
}

// The first library loaded in the process for which `matches` holds, or null. Handles are
// only compared, never followed: a released library's record may be gone.
template <typename Match>
link_map* find_loaded(Match matches) {
    for (link_map* map = first_loaded(); map; map = map->l_next) {
        if (matches(map)) return map;
    }
    return nullptr;
}

bool is_loaded(HMODULE module) {
    return find_loaded([module](link_map* map) { return map == module; }) != nullptr;
}

link_map* loaded_by_file_name(const char* file) {
    return find_loaded([file](link_map* map) {
        const char* base = std::strrchr(map->l_name, '/');
        return std::strcmp(base ? base + 1 : map->l_name, file) == 0;
    });
}

// Tries each directory of the search variable that holds the file.
HMODULE open_from_search_directories(const char* file) {
    const char* dirs = std::getenv(NATIVE_LIBRARY_PATH_VARIABLE);
    while (dirs && *dirs) {
        const char* end = std::strchr(dirs, ':');
        std::size_t length = end ? static_cast<std::size_t>(end - dirs) : std::strlen(dirs);
        char path[PATH_CAPACITY];
        if (length > 0 &&
            std::snprintf(path, sizeof path, "%.*s/%s", static_cast<int>(length), dirs, file) <
                static_cast<int>(sizeof path) &&
            access(path, F_OK) == 0) {
            if (HMODULE module = dlopen(path, RTLD_NOW | RTLD_LOCAL)) return module;
        }
        dirs = end ? end + 1 : nullptr;
    }
    return nullptr;
}

}  // namespace

HMODULE LoadLibraryA(const char* name) {
    char file[PATH_CAPACITY];
    if (!library_file_name(name, file)) return nullptr;
    if (std::strchr(file, '/')) return dlopen(file, RTLD_NOW | RTLD_LOCAL);
    // As on Windows, a library of that name already loaded is the one loaded again.
    if (link_map* loaded = loaded_by_file_name(file)) return dlopen(loaded->l_name, RTLD_NOW | RTLD_LOCAL);
    return open_from_search_directories(file);
}

HMODULE GetModuleHandleA(const char* name) {
    char file[PATH_CAPACITY];
    if (!library_file_name(name, file)) return nullptr;
    if (!std::strchr(file, '/')) return loaded_by_file_name(file);
    // RTLD_NOLOAD finds a loaded library by its path but counts a reference: give it back.
    HMODULE module = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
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
