// The shipped .gau files as the resource and renderer tests find them, and the bitmaps a
// declaration names. Under Wine the shipped files are the modules the tests load; natively
// they lie in dist/gauges ($GAUGE_RESOURCE_DIR), beside the native modules.
#pragma once

#include "bench/core/instance.h"
#include "test_environment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace resource_files {

inline std::filesystem::path shipped_dir() {
#if defined(_WIN32)
    return test_env::gauge_dir();
#else
    const char* dir = std::getenv("GAUGE_RESOURCE_DIR");
    return (dir && *dir) ? std::filesystem::path(dir) : std::filesystem::path(DEFAULT_RESOURCE_DIR);
#endif
}

// The shipped modules' file names without extension, sorted; none when there is no such directory.
inline std::vector<std::string> shipped_gauges() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(shipped_dir(), error)) {
        if (entry.path().extension() == ".gau") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::filesystem::path shipped_file(const std::string& gauge) { return shipped_dir() / (gauge + ".gau"); }

// Every bitmap an element draws: its own id, and for an icon each frame's.
inline std::set<uint32_t> named_bitmaps(const gauge_header& gauge) {
    std::set<uint32_t> ids;
    for (const element_header* e : bench::element_chain(gauge)) {
        if (e->kind == ELEMENT_STRING) continue;
        uint32_t frames = e->kind == ELEMENT_ICON ? reinterpret_cast<const icon_element*>(e)->frame_count : 1;
        for (uint32_t i = 0; i < frames; ++i) ids.insert(static_cast<uint32_t>(e->bitmap_id) + i);
    }
    return ids;
}

}  // namespace resource_files
