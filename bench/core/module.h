// Loading a gauge module from a directory, checking it is one this host can run, and
// handing it the panels table before any of its callbacks can be called.
#pragma once

#include "bench/core/panel_system.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

struct load_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A module file the vetting refused, never loaded, so none of its code ran: the check's
// lines, each "<file>: <what is wrong>". what() says it in one line.
struct module_refused : load_error {
    module_refused(std::filesystem::path refused_file, std::vector<std::string> found);
    std::filesystem::path file;
    std::vector<std::string> problems;  // never empty
};

// What a module's file must pass before it is loaded: its problems, none when it may be
// (bench.exe vets every .gau with bench check before LoadLibrary sees it).
using module_vetting = std::function<std::vector<std::string>(const std::filesystem::path& file)>;

// The file a gauge's module is built as: "<gauge>.gau" for the simulator, "<gauge>.so" natively.
std::string module_file_name(const std::string& gauge);

// Checks what a module exports is a declaration this host can run: module id, linkage
// version, one gauge with header version 800 named as the module, and the panels entry.
// Throws load_error naming `where`.
gauge_header& check_declaration(const std::string& where, const std::string& gauge, const module_linkage& linkage,
                                const import_record& imports);

class loaded_module {
public:
    // Throws load_error with a message that says what is wrong and what to do;
    // module_refused where `vetting` finds a problem, before the file is opened as a library.
    static std::unique_ptr<loaded_module> load(const std::filesystem::path& directory, const std::string& gauge,
                                               panel_system& panel_host, const module_vetting& vetting = {});
    ~loaded_module();
    loaded_module(const loaded_module&) = delete;
    loaded_module& operator=(const loaded_module&) = delete;

    gauge_header& gauge() const { return *gauge_; }
    module_linkage& linkage() const { return *linkage_; }
    import_record& imports() const { return *imports_; }
    const std::filesystem::path& file() const { return file_; }
    const std::string& name() const { return name_; }

private:
    loaded_module() = default;
    void* library_ = nullptr;
    module_linkage* linkage_ = nullptr;
    import_record* imports_ = nullptr;
    gauge_header* gauge_ = nullptr;
    std::filesystem::path file_;
    std::string name_;
};

}  // namespace bench
