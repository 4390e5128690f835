// A module's version resource (resource type 16) read from its bytes: the fixed file and
// product versions and the texts of its string tables. Every block's length is checked
// against its parent's before it is followed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace bench {

// A version as a version resource's fixed words give it: 1.0.0.0 is {1, 0, 0, 0}.
using module_version = std::array<uint16_t, 4>;
std::string dotted(const module_version& version);

struct version_resource {
    module_version file_version = {};
    module_version product_version = {};
    // The values of every string table, by key (FileVersion, ProductVersion, ...), as ASCII.
    std::map<std::string, std::string> texts = {};
};

// The resource's VS_VERSION_INFO block, or none when it is damaged.
std::optional<version_resource> read_version_resource(std::span<const uint8_t> data);

}  // namespace bench
