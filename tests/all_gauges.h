// The twenty gauges the project ships, by the names panel builders give them, from the one
// list (gauges/gauge_list.inc), and whether one is built where a test or benchmark looks
// for it: a gauge that is not built is skipped with a message, and make test counts a
// skipped test as failed.
#pragma once

#include "bench/core/module.h"

#include <array>
#include <filesystem>
#include <string>

namespace all_gauges {

inline constexpr std::array NAMES = {
#define GAUGE(group, gauge, title) #gauge,
#include "gauges/gauge_list.inc"
#undef GAUGE
};
static_assert(NAMES.size() == 20, "gauges/gauge_list.inc lists the twenty gauges");

inline bool is_built(const std::filesystem::path& directory, const std::string& gauge) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(directory / bench::module_file_name(gauge), ignored);
}

inline std::string not_built_message(const std::filesystem::path& directory, const std::string& gauge) {
    return gauge + " is not built: no " + (directory / bench::module_file_name(gauge)).string();
}

}  // namespace all_gauges
