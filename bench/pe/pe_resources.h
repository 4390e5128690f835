// The resources of a PE32 file (a built .gau), read from its bytes without loading it: what
// the simulator's resource calls would find, for a host that is not Windows. The tree is
// walked over the image's sections (pe_image.h); every offset is checked before it is
// followed, so a truncated or hostile file gives a pe_error, never a read out of bounds.
#pragma once

#include "bench/pe/pe_image.h"
#include "bench/pe/version_resource.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bench {

inline constexpr uint32_t RESOURCE_TYPE_BITMAP = 2;
inline constexpr uint32_t RESOURCE_TYPE_VERSION = 16;
inline constexpr uint16_t LANGUAGE_ENGLISH_US = 1033;

// One leaf of the resource tree: type, name and language. Names and types given as
// strings rather than numbers keep their text and have id 0.
struct resource_entry {
    uint32_t type = 0;
    std::string type_name = {};
    uint32_t id = 0;
    std::string name = {};
    uint16_t language = 0;
    uint32_t code_page = 0;
    std::span<const uint8_t> data = {};  // into the file's bytes, which the reader shares
};

class pe_resources {
public:
    static constexpr std::size_t MAX_RESOURCES = 65536;  // far more than any module holds

    // The file's headers and sections read (pe_image), then its resource tree. Throws
    // pe_error naming the file and what is wrong with it.
    static pe_resources read_file(const std::filesystem::path& file);
    // `where` names the bytes in error messages.
    static pe_resources parse(std::vector<uint8_t> bytes, const std::string& where);
    explicit pe_resources(const pe_image& image);

    const std::vector<resource_entry>& entries() const { return entries_; }
    // The entries of one numbered type, in the file's order (named ones too, with id 0).
    std::vector<const resource_entry*> of_type(uint32_t type) const;
    // The data of a numbered resource in one language, or null when there is none.
    const resource_entry* find(uint32_t type, uint32_t id, uint16_t language) const;
    const std::string& where() const { return where_; }

    // The first version resource, read (version_resource.h); none when the file has none.
    // A damaged one throws pe_error.
    std::optional<version_resource> version() const;

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::vector<resource_entry> entries_;
    std::string where_;
};

}  // namespace bench
