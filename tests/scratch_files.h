// Files the panel configuration tests write and read back: a scratch path of this process's
// own (the builds' suites may run side by side), and whole files as bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace scratch_files
