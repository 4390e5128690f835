// Files the panel configuration tests write and read back: a scratch path of this process's
// own (the builds' suites may run side by side), and whole files as bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <system_error>
#include <tuple>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace scratch_files {

inline std::filesystem::path path(const std::string& name) {
#if defined(_WIN32)
    int pid = _getpid();
#else
    int pid = ::getpid();
#endif
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(pid));
}

inline std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A folder as the tests compare it: every entry's path, kind, bytes and permissions; two are
// the same when nothing differs, else the paths that do are named.
struct tree {
    std::map<std::string, std::tuple<bool, std::string, std::filesystem::perms>> entries;
    bool operator==(const tree&) const = default;
};

inline tree tree_of(const std::filesystem::path& folder) {
    tree t;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const bool dir = e.is_directory();
        t.entries[e.path().lexically_relative(folder).generic_string()] = {dir, dir ? "" : read(e.path()),
                                                                           e.status().permissions()};
    }
    return t;
}

inline void PrintTo(const tree& t, std::ostream* out) {
    for (const auto& [name, entry] : t.entries) {
        *out << "\n  " << name
             << (std::get<0>(entry) ? "/" : " (" + std::to_string(std::get<1>(entry).size()) + " bytes)");
    }
}

// Makes every file of `folder` writable again, so that it can be removed (Windows refuses a
// read-only file).
inline void writable(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                     ignored);
    }
}

}  // namespace scratch_files
