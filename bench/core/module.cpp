#include "bench/core/module.h"
#include "bench/core/text.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace bench {
namespace {

bool is_gauge_name(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

#if defined(_WIN32)
void* open_library(const std::filesystem::path& file, std::string& error) {
    HMODULE module = LoadLibraryA(file.string().c_str());
    if (!module) error = "LoadLibraryA failed with error " + std::to_string(GetLastError());
    return module;
}
void close_library(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
// The host finds both records by ordinal, but any DLL has exports at ordinals 1 and 2:
// only when the name leads there too is it the record and not some other library's code.
void* find_export(void* library, const char* name, unsigned ordinal) {
    auto module = static_cast<HMODULE>(library);
    FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    if (!by_ordinal || by_ordinal != GetProcAddress(module, name)) return nullptr;
    return reinterpret_cast<void*>(by_ordinal);
}
#else
void* open_library(const std::filesystem::path& file, std::string& error) {
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) error = dlerror();
    return library;
}
void close_library(void* library) { dlclose(library); }
void* find_export(void* library, const char* name, unsigned) { return dlsym(library, name); }
#endif

}  // namespace

std::string module_file_name(const std::string& gauge) {
#if defined(_WIN32)
    return gauge + ".gau";
#else
    return gauge + ".so";
#endif
}

gauge_header& check_declaration(const std::string& where, const std::string& gauge,
                               const module_linkage& linkage, const import_record& imports) {
    if (linkage.module_id != MODULE_ID) {
        throw load_error(where + ": module id is " + hex(linkage.module_id) + ", expected " +
                         hex(MODULE_ID) + ": not a gauge module for this host");
    }
    if (linkage.version != LINKAGE_VERSION) {
        throw load_error(where + ": linkage version is " + hex(linkage.version) + ", expected " +
                         hex(LINKAGE_VERSION) + ": rebuild the module with the current frame");
    }
    const gauge_header* header = linkage.gauge_table[0];
    if (!header) throw load_error(where + ": its gauge table is empty");
    if (linkage.gauge_table[1]) {
        throw load_error(where + ": declares more than one gauge; a module holds exactly one");
    }
    if (header->version != GAUGE_HEADER_VERSION) {
        throw load_error(where + ": gauge header version is " +
                         std::to_string(header->version) + ", expected " +
                         std::to_string(GAUGE_HEADER_VERSION) + ": rebuild the module");
    }
    if (!header->name || gauge != header->name) {
        throw load_error(where + ": declares gauge '" +
                         std::string(header->name ? header->name : "") +
                         "', but a module's gauge is named as its file");
    }
    if (imports.panels.id != IMPORT_PANELS_ID) {
        throw load_error(where + ": ImportTable's first entry has id " +
                         hex(imports.panels.id) + ", expected " + hex(IMPORT_PANELS_ID));
    }
    return *linkage.gauge_table[0];
}

std::unique_ptr<loaded_module> loaded_module::load(const std::filesystem::path& directory,
                                                   const std::string& gauge, panel_system& panel_host) {
    if (!is_gauge_name(gauge)) {
        throw load_error("'" + gauge +
                         "' is not a gauge name: use letters, digits and underscores, as in "
                         "QK_Tarn_Magnetos2");
    }
    std::unique_ptr<loaded_module> module(new loaded_module);
    module->name_ = gauge;
    module->file_ = (directory / module_file_name(gauge)).make_preferred();
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(module->file_, ignored)) {
        throw load_error("unknown gauge " + gauge + ": no module " + module->file_.string() +
                         " (build it, or name the directory that holds it)");
    }
    std::string error;
    module->library_ = open_library(module->file_, error);
    if (!module->library_) {
        throw load_error("cannot load " + module->file_.string() + ": " + error);
    }
    std::string where = module->file_.string();
    module->linkage_ = static_cast<module_linkage*>(find_export(module->library_, "Linkage", 1));
    module->imports_ = static_cast<import_record*>(find_export(module->library_, "ImportTable", 2));
    if (!module->linkage_ || !module->imports_) {
        throw load_error(where + " exports no Linkage or no ImportTable: not a gauge module");
    }
    module->gauge_ = &check_declaration(where, gauge, *module->linkage_, *module->imports_);
    module->imports_->panels.pointer = &panel_host.panels();
    return module;
}

loaded_module::~loaded_module() {
    if (library_) close_library(library_);
}

}  // namespace bench
