/*
 * Turns a gauge name and a directory into a loaded module whose exports have been checked. Loading
 * goes from the cheapest checks to the riskiest step: the name, the file's presence, the caller's
 * vetting, on non-Windows systems the ELF headers, and only then the library itself, since opening
 * one can run its code. After that come the two exported records and the declaration, and last the
 * panels table is handed over. A failed check throws load_error or the module_refused derived from
 * it, and the half-built module closes its library as it is destroyed.
 */
#include "bench/core/module.h"
#include "bench/core/text.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#endif

namespace bench {
namespace {

// The name becomes part of a path, so the list of characters leaves out dots, slashes and colons:
// "../x" is refused and cannot lead out of the directory. Hyphens are accepted as well as
// underscores.
bool is_gauge_name(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

#if defined(_WIN32)
void* open_library(const std::filesystem::path& file, std::string& error) {
    HMODULE module = LoadLibraryW(file.c_str());  // wide: a folder named in any code page
    if (!module) error = "LoadLibraryA failed with error " + std::to_string(GetLastError());
    return module;
}
void close_library(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
// The host finds both records by ordinal, but any DLL has exports at ordinals 1 and 2:
// only when the name leads there too is it the record and not some other library's code.
void* find_export(void* library, const char* name, unsigned ordinal) {
    auto module = static_cast<HMODULE>(library);
    FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    // A missing name gives null, which differs from the ordinal's address, so this one comparison
    // covers both an absent name and a name that leads elsewhere.
    if (!by_ordinal || by_ordinal != GetProcAddress(module, name)) return nullptr;
    return reinterpret_cast<void*>(by_ordinal);
}
#else
void* open_library(const std::filesystem::path& file, std::string& error) {
    // RTLD_NOW resolves function symbols here, so a missing one fails the load instead of a later
    // callback. RTLD_LOCAL keeps the symbols out of the lookup for other libraries, which matters
    // because each module exports the same two names.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) error = dlerror();
    return library;
}
void close_library(void* library) { dlclose(library); }
// The ordinal goes unused here: dlsym looks up by name alone.
void* find_export(void* library, const char* name, unsigned) { return dlsym(library, name); }

// The dynamic loader maps a library's segments as its headers describe them and faults
// on a page past the end of a truncated file, so the file is held against its own headers
// first. Returns what is wrong, or nothing.
std::string check_library_file(const std::filesystem::path& file) {
    // The checks run outside in: the file header, then the program headers it points to, then the
    // dynamic table one of those points to. Each offset is held against the file size before
    // anything is read through it.
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot be read";
    in.seekg(0, std::ios::end);
    const auto size = static_cast<uint64_t>(in.tellg());
    in.seekg(0);
    Elf64_Ehdr header{};
    // The order matters: the magic bytes are compared only once a whole header has been read.
    if (size < sizeof header || !in.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return "is not a shared library (no ELF header)";
    }
    // The 64-bit class has to hold for the other header fields to lie where Elf64_Ehdr puts them.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_machine != EM_X86_64 || header.e_type != ET_DYN) {
        return "is not a shared library for this machine (x86-64)";
    }
    // Compares without adding offset and length, since that sum could wrap in 64 bits. With 1000
    // bytes, offset 900 and length 200, 200 > 100 is past the end; the first test keeps the
    // subtraction from going below zero.
    auto past_end = [&](uint64_t offset, uint64_t length) { return offset > size || length > size - offset; };
    std::string truncated =
        "is truncated or damaged: its headers describe more than its " + std::to_string(size) + " bytes";
    // The entry size must match the struct because the table is read straight into an array of it.
    // With no entries there would be nothing to map.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
        past_end(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr))) {
        return truncated;
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    if (!in.read(reinterpret_cast<char*>(segments.data()),
                 static_cast<std::streamsize>(segments.size() * sizeof(Elf64_Phdr)))) {
        return truncated;
    }
    const Elf64_Phdr* dynamic = nullptr;
    for (const Elf64_Phdr& segment : segments) {
        // A segment with no bytes in the file, such as one of zeroed memory only, is not held
        // against the size.
        if (segment.p_filesz > 0 && past_end(segment.p_offset, segment.p_filesz)) return truncated;
        if (segment.p_type == PT_DYNAMIC) dynamic = &segment;
    }
    // An offset of 0 means there is no section table, which is allowed: loading works from the
    // segments.
    if (header.e_shoff != 0 && past_end(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize))
        return truncated;
    // The loader follows the dynamic table without checking it: it must end, and name the
    // symbol and string tables the exports are found through.
    std::string damaged = "is damaged: it has no dynamic symbol table";
    if (!dynamic || dynamic->p_filesz < sizeof(Elf64_Dyn)) return damaged;
    // The division drops a partial entry at the end. The table's size was held against the file
    // above, so the vector cannot grow larger than the file.
    std::vector<Elf64_Dyn> entries(dynamic->p_filesz / sizeof(Elf64_Dyn));
    in.seekg(static_cast<std::streamoff>(dynamic->p_offset));
    if (!in.read(reinterpret_cast<char*>(entries.data()),
                 static_cast<std::streamsize>(entries.size() * sizeof(Elf64_Dyn)))) {
        return truncated;
    }
    bool ended = false, symbols = false, strings = false;
    for (const Elf64_Dyn& entry : entries) {
        // Entries after the terminator do not count, so a symbol table named only behind it is
        // still reported as damage.
        if (entry.d_tag == DT_NULL) {
            ended = true;
            break;
        }
        symbols = symbols || (entry.d_tag == DT_SYMTAB && entry.d_un.d_ptr != 0);
        strings = strings || (entry.d_tag == DT_STRTAB && entry.d_un.d_ptr != 0);
    }
    return ended && symbols && strings ? std::string() : damaged;
}
#endif

}  // namespace

std::string module_file_name(const std::string& gauge) {
#if defined(_WIN32)
    return gauge + ".gau";
#else
    return gauge + ".so";
#endif
}

namespace {

// "<file>: <what>" as "<what>", for a line that names the file once.
std::string without_file(const std::string& line, const std::string& file) {
    // "a/X.so: bad id" becomes "bad id" for the file "a/X.so"; a line without that prefix is
    // returned whole.
    return line.starts_with(file + ": ") ? line.substr(file.size() + 2) : line;
}

std::string refusal_text(const std::filesystem::path& file, const std::vector<std::string>& problems) {
    std::string where = file.string();
    std::string text = where + " is not loaded: bench check refuses it: " +
                       (problems.empty() ? std::string("no reason given") : without_file(problems.front(), where));
    // Only the first problem is quoted and the rest are counted: three problems give "and 2 more".
    if (problems.size() > 1) {
        text += " (and " + std::to_string(problems.size() - 1) + " more; bench check " + where + " lists them)";
    }
    return text;
}

}  // namespace

// The base class is initialised before the members, so the text is built while both arguments are
// still whole; the moves come after.
module_refused::module_refused(std::filesystem::path refused_file, std::vector<std::string> found)
    : load_error(refusal_text(refused_file, found)), file(std::move(refused_file)), problems(std::move(found)) {}

gauge_header& check_declaration(const std::string& where, const std::string& gauge, const module_linkage& linkage,
                                const import_record& imports) {
    // The id comes first: unless it matches, the other fields of the record cannot be taken for
    // what their names say.
    if (linkage.module_id != MODULE_ID) {
        throw load_error(where + ": module id is " + hex(linkage.module_id) + ", expected " + hex(MODULE_ID) +
                         ": not a gauge module for this host");
    }
    if (linkage.version != LINKAGE_VERSION) {
        throw load_error(where + ": linkage version is " + hex(linkage.version) + ", expected " + hex(LINKAGE_VERSION) +
                         ": rebuild the module with the current frame");
    }
    const gauge_header* header = linkage.gauge_table[0];
    if (!header) throw load_error(where + ": its gauge table is empty");
    // The second entry has to be null, which closes the table after its one gauge.
    if (linkage.gauge_table[1]) {
        throw load_error(where + ": declares more than one gauge; a module holds exactly one");
    }
    if (header->version != GAUGE_HEADER_VERSION) {
        throw load_error(where + ": gauge header version is " + std::to_string(header->version) + ", expected " +
                         std::to_string(GAUGE_HEADER_VERSION) + ": rebuild the module");
    }
    // The null test goes first, as comparing a string with a null pointer is undefined.
    if (!header->name || gauge != header->name) {
        throw load_error(where + ": declares gauge '" + std::string(header->name ? header->name : "") +
                         "', but a module's gauge is named as its file");
    }
    if (imports.panels.id != IMPORT_PANELS_ID) {
        throw load_error(where + ": ImportTable's first entry has id " + hex(imports.panels.id) + ", expected " +
                         hex(IMPORT_PANELS_ID));
    }
    return *linkage.gauge_table[0];
}

std::unique_ptr<loaded_module> loaded_module::load(const std::filesystem::path& directory, const std::string& gauge,
                                                   panel_system& panel_host, const module_vetting& vetting) {
    if (!is_gauge_name(gauge)) {
        throw load_error("'" + gauge +
                         "' is not a gauge name: use letters, digits and underscores, as in "
                         "QK_Tarn_Magnetos2");
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<loaded_module> module(new loaded_module);
    module->name_ = gauge;
    module->file_ = (directory / module_file_name(gauge)).make_preferred();
    // With an error code the test does not throw; a folder that cannot be read ends in the same
    // message as a missing file.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(module->file_, ignored)) {
        throw load_error("unknown gauge " + gauge + ": no module " + module->file_.string() +
                         " (build it, or name the directory that holds it)");
    }
    if (vetting) {
        // Thrown only with a list that has entries, which keeps the promise that
        // module_refused::problems is never empty.
        if (std::vector<std::string> problems = vetting(module->file_); !problems.empty()) {
            throw module_refused(module->file_, std::move(problems));
        }
    }
#if !defined(_WIN32)
    // Has to come before the library is opened, because a truncated file would fault inside the
    // loader where no error can be returned.
    if (std::string wrong = check_library_file(module->file_); !wrong.empty()) {
        throw load_error("cannot load " + module->file_.string() + ": the file " + wrong + "; rebuild it (make)");
    }
#endif
    std::string error;
    // Once library_ is set, a throw further down destroys the module and so closes the library.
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
    // Written only after the declaration has passed. The module keeps this address, so the panels
    // table must outlive the calls into its callbacks.
    module->imports_->panels.pointer = &panel_host.panels();
    return module;
}

loaded_module::~loaded_module() {
    // Null where load() threw before the library was open. The gauge, linkage and import records
    // lie inside the library, so references to them end here.
    if (library_) close_library(library_);
}

}  // namespace bench
