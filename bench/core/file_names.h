// Finding a file a configuration names, as Windows finds it: its name, and those of the
// folders on its way, matched without regard to case (an exact match first), with \ or /
// between them. A name that leaves its folder (an absolute path, a drive, "..") is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

struct found_file {
    std::optional<std::filesystem::path> path = {};
    std::string problem = {};  // when not found: why, for a message ("no such file in DIR")
};

found_file find_in_folder(const std::filesystem::path& folder, std::string_view name);

}  // namespace bench
