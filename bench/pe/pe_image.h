// A PE32 file (a built .gau) seen as the system loader lays it out in memory, read from its
// bytes without loading it or running any of its code: its headers and sections, read once,
// the words at any address of the image, its exports, the DLLs it imports, the addresses its
// base relocations fix up, and its resources (pe_resources.h). Every offset and count is
// checked against the bytes before it is followed, so a damaged or hostile file gives a
// pe_error, never a read out of bounds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct pe_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class pe_resources;

inline constexpr uint16_t MACHINE_I386 = 0x14C;
inline constexpr uint16_t FILE_IS_DLL = 0x2000;
inline constexpr uint16_t FILE_RELOCATIONS_STRIPPED = 0x0001;

// A name read from a file, shown in a message: bytes that are not printable ASCII as \xNN.
std::string printable(std::string_view text);

struct pe_section {
    std::string name = {};
    uint32_t virtual_address = 0;
    uint32_t memory_size = 0;  // what the loader maps: the virtual size, or the raw size when that is 0
    uint32_t raw_offset = 0;
    uint32_t raw_size = 0;  // in the file; the loader maps what of it lies within the memory size
    uint32_t characteristics = 0;
    bool executable() const { return characteristics & 0x20000000u; }
    bool writable() const { return characteristics & 0x80000000u; }
};

struct pe_export {
    uint32_t ordinal = 0;
    std::string name = {};   // empty for an export by ordinal alone
    uint32_t address = 0;    // relative to the image base
    bool forwarded = false;  // the address names another DLL's export, not something of this one
};

class pe_image {
public:
    // Files larger than this are refused: no gauge module comes near it.
    static constexpr std::size_t MAX_FILE_SIZE = 64u << 20;
    static constexpr uint32_t MAX_EXPORTS = 4096;
    static constexpr uint32_t MAX_IMPORTED_DLLS = 256;
    static constexpr std::size_t MAX_NAME = 256;

    // Throws pe_error naming the file and what is wrong with its headers or sections.
    static pe_image read_file(const std::filesystem::path& file);
    // `where` names the bytes in error messages.
    static pe_image parse(std::vector<uint8_t> bytes, const std::string& where);

    const std::string& where() const { return where_; }
    // The file's bytes, shared with what is read from them (the resources' data).
    const std::shared_ptr<const std::vector<uint8_t>>& file_bytes() const { return bytes_; }
    std::size_t file_size() const { return bytes_->size(); }
    uint16_t machine() const { return machine_; }
    uint16_t characteristics() const { return characteristics_; }
    bool is_pe32() const { return pe32_; }  // not PE32+ (64-bit)
    uint32_t image_base() const { return image_base_; }
    const std::vector<pe_section>& sections() const { return sections_; }

    // The section whose memory holds the address (relative to the image base), or null.
    const pe_section* section_at(uint32_t address) const;
    // Whether `length` bytes from `address` lie in one section's memory.
    bool holds(uint32_t address, uint64_t length) const;
    // The loaded image's bytes: a section's raw data, zeros past it up to its memory size.
    // Empty when they do not all lie in one section.
    std::optional<uint32_t> word(uint32_t address) const;
    std::optional<std::vector<uint8_t>> bytes(uint32_t address, uint32_t length) const;
    // A NUL-terminated string that ends within `max_length` bytes and within its section.
    std::optional<std::string> string_at(uint32_t address, std::size_t max_length) const;

    // Each directory is read when asked for; a damaged one throws pe_error.
    std::vector<pe_export> exports() const;
    std::vector<std::string> imported_dlls() const;
    // The addresses of the 32-bit words the loader adds its displacement to; none when the
    // file has no relocation directory (has_relocations() tells).
    std::set<uint32_t> relocated_words() const;
    bool has_relocations() const;
    // The resource tree, walked when asked for; a damaged one throws pe_error.
    pe_resources resources() const;

    struct directory {
        uint32_t address = 0;
        uint32_t size = 0;
    };
    // Entry `index` of the optional header's data directories; all zero when there is none.
    directory data_directory(uint32_t index) const;
    // Where an address's byte lies in the file, when it comes from a section's raw data.
    std::optional<uint64_t> file_offset(uint32_t address) const;

private:
    pe_image() = default;
    uint32_t checked_word(uint32_t address, const char* what) const;
    [[noreturn]] void fail(const std::string& message) const;

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::string where_;
    uint16_t machine_ = 0;
    uint16_t characteristics_ = 0;
    bool pe32_ = false;
    uint32_t image_base_ = 0;
    std::vector<directory> directories_;
    std::vector<pe_section> sections_;
};

}  // namespace bench
