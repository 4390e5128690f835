/*
 * Reads a PE file into a checked model and answers questions about the image as it would lie in
 * memory. parse walks the headers in file order, each step supplying the offset or size that the
 * next one needs, and keeps the sections and data directories. Later queries go through
 * section_at, holds and bytes, which translate image addresses into file bytes, and the export,
 * import and relocation readers are built on those. The file's bytes are shared and constant, so
 * results that point into them can outlive the image object. Malformed structures end in fail,
 * which throws a pe_error naming the file.
 */
#include "bench/pe/pe_image.h"

#include "bench/core/little_endian.h"
#include "bench/core/text.h"
#include "bench/pe/pe_resources.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace bench {
namespace {

constexpr uint32_t EXPORT_DIRECTORY = 0;
constexpr uint32_t IMPORT_DIRECTORY = 1;
constexpr uint32_t RELOCATION_DIRECTORY = 5;
constexpr uint16_t RELOCATION_PADDING = 0;  // fills a block to a multiple of four bytes
constexpr uint16_t RELOCATION_HIGHLOW = 3;  // the whole 32-bit word
constexpr std::size_t MAX_SECTIONS = 96;    // the format's own limit
constexpr uint32_t MAX_DIRECTORIES = 16;

using little_endian::u16;
using little_endian::u32;

}  // namespace

std::string printable(std::string_view text) {
    std::string shown;
    for (char c : text) {
        // Bytes from 0x80 up fail this test whether char is signed (they are negative) or unsigned
        // (they are not below 0x7F).
        if (c >= 0x20 && c < 0x7F) {
            shown += c;
            continue;
        }
        char code[8];
        // The cast keeps a negative char from being widened to eight hex digits; byte 0x9A becomes
        // the four characters \x9A, which fit the buffer with their NUL.
        std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
        shown += code;
    }
    return shown;
}

pe_image pe_image::read_file(const std::filesystem::path& file) {
    const std::string where = file.string();
    std::error_code error;
    std::ifstream in(file, std::ios::binary);
    // The error_code overload reports a missing path as false instead of throwing, so a missing
    // file and a directory both end in the same message.
    if (!std::filesystem::is_regular_file(file, error) || !in) {
        throw pe_error("no module file " + where + ": build the modules (make), or name their directory");
    }
    // Read in blocks up to the limit, whatever size the file claims while it is read.
    std::vector<uint8_t> bytes;
    std::vector<char> block(1 << 16);
    // The last, partly filled block makes read fail but leaves gcount above 0, so it is still
    // appended; the next read gets nothing and ends the loop.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + in.gcount());
        if (bytes.size() > MAX_FILE_SIZE) throw pe_error(where + " is larger than 64 MiB: not a gauge module");
    }
    // The loop ends in the same way on end of file and on an I/O error; only bad() tells them
    // apart, and a partial read must not be parsed.
    if (in.bad()) throw pe_error("cannot read " + where);
    return parse(std::move(bytes), where);
}

pe_image pe_image::parse(std::vector<uint8_t> bytes, const std::string& where) {
    pe_image image;
    image.bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    image.where_ = where;
    const std::vector<uint8_t>& b = *image.bytes_;
    // Gives a pointer to `length` bytes at `offset`, or throws. Comparing length with what is left
    // after offset, rather than adding the two, cannot overflow.
    auto need = [&](uint64_t offset, uint64_t length, const char* what) {
        if (offset > b.size() || length > b.size() - offset) {
            image.fail(std::string(what) + " at " + hex(offset) + " lies beyond the file's " +
                       std::to_string(b.size()) +
                       " bytes: the file is cut short or not a module; copy or build it again");
        }
        return b.data() + offset;
    };
    if (b.size() < 0x40 || u16(b.data()) != 0x5A4D) image.fail("is not a Windows DLL (no MZ header)");
    uint32_t pe = u32(need(0x3C, 4, "the DOS header"));
    if (u32(need(pe, 4, "the PE signature")) != 0x00004550) {
        image.fail("is not a Windows DLL (no PE signature)");
    }
    const uint8_t* coff = need(uint64_t{pe} + 4, 20, "the file header");
    image.machine_ = u16(coff);
    uint32_t section_count = u16(coff + 2);
    uint32_t optional_size = u16(coff + 16);
    image.characteristics_ = u16(coff + 18);
    // The optional header follows the 4-byte signature and the 20-byte file header. The sum is
    // 64-bit because pe comes from the file and may be close to 2^32.
    uint64_t optional_offset = uint64_t{pe} + 24;
    const uint8_t* optional = need(optional_offset, optional_size, "the optional header");
    // The check above accepts a length of 0, so this one must come before the two-byte magic is
    // read.
    if (optional_size < 2) image.fail("has no optional header");
    uint32_t magic = u16(optional);
    if (magic != 0x10B && magic != 0x20B) image.fail("has an optional header of unknown kind " + hex(magic));
    image.pe32_ = magic == 0x10B;
    uint32_t directories_at = image.pe32_ ? 96 : 112;
    if (optional_size < directories_at) image.fail("has an optional header too short for its kind");
    if (image.pe32_) image.image_base_ = u32(optional + 28);
    // The directory count is the last field before the directories, at 92 in a PE32 header and 108
    // in a PE32+ one.
    uint32_t directory_count = u32(optional + directories_at - 4);
    // All declared directories must fit, even those past the 16 that are kept: a PE32 header with
    // 16 of them needs 96 + 16 * 8 = 224 bytes.
    if (uint64_t{directories_at} + uint64_t{directory_count} * 8 > optional_size) {
        image.fail("has an optional header shorter than the data directories it declares");
    }
    for (uint32_t i = 0; i < std::min(directory_count, MAX_DIRECTORIES); ++i) {
        const uint8_t* entry = optional + directories_at + i * 8;
        image.directories_.push_back({u32(entry), u32(entry + 4)});
    }

    if (section_count > MAX_SECTIONS) image.fail("declares " + std::to_string(section_count) + " sections");
    const uint8_t* table = need(optional_offset + optional_size, uint64_t{section_count} * 40, "the section table");
    for (uint32_t i = 0; i < section_count; ++i) {
        const uint8_t* at = table + i * 40;
        pe_section s;
        // The name field is 8 bytes, padded with NULs, and a name that fills it has no NUL, so the
        // search stops at the eighth byte.
        s.name = printable(std::string(at, std::find(at, at + 8, uint8_t{0})));
        uint32_t virtual_size = u32(at + 8);
        s.virtual_address = u32(at + 12);
        s.raw_size = u32(at + 16);
        s.raw_offset = u32(at + 20);
        s.characteristics = u32(at + 36);
        s.memory_size = virtual_size != 0 ? virtual_size : s.raw_size;
        // No section may pass 2^32, so an address within a section, plus a length that holds()
        // accepts, does not wrap in 32 bits.
        if (uint64_t{s.virtual_address} + s.memory_size > 0x100000000ull) {
            image.fail("section " + s.name + " reaches past the 4 GiB of a 32-bit image");
        }
        // The loader refuses a file whose sections' data it declares is not all there.
        if (s.raw_size > 0 && (s.raw_offset > b.size() || s.raw_size > b.size() - s.raw_offset)) {
            image.fail("section " + s.name + "'s data (" + std::to_string(s.raw_size) + " bytes at " +
                       hex(s.raw_offset) + ") lies beyond the file's " + std::to_string(b.size()) +
                       " bytes: the file is cut short; copy or build it again");
        }
        image.sections_.push_back(std::move(s));
    }
    return image;
}

void pe_image::fail(const std::string& message) const { throw pe_error(where_ + ": " + message); }

const pe_section* pe_image::section_at(uint32_t address) const {
    for (const pe_section& s : sections_) {
        // The first comparison keeps the subtraction from wrapping below zero. Should sections
        // overlap, the first in the table wins.
        if (address >= s.virtual_address && address - s.virtual_address < s.memory_size) return &s;
    }
    return nullptr;
}

bool pe_image::holds(uint32_t address, uint64_t length) const {
    const pe_section* s = section_at(address);
    // An address 0xFF0 into a section of 0x1000 bytes leaves room for 16: a length of 16 passes
    // and 17 does not. A length of 0 still needs an address inside some section.
    return s && length <= s->memory_size - (address - s->virtual_address);
}

std::optional<std::vector<uint8_t>> pe_image::bytes(uint32_t address, uint32_t length) const {
    if (!holds(address, length)) return std::nullopt;
    const pe_section& s = *section_at(address);
    std::vector<uint8_t> out(length, 0);
    uint32_t into = address - s.virtual_address;
    uint32_t mapped = std::min(s.raw_size, s.memory_size);  // past it, the loader fills with zeros
    if (into < mapped) {
        // With 0x200 raw bytes in 0x1000 of memory, 8 bytes asked for at 0x1FC take 4 from the
        // file and leave 4 of the zeros that `out` was filled with. parse has already checked that
        // the raw data lies within the file.
        uint32_t from_file = std::min(length, mapped - into);
        std::copy_n(bytes_->begin() + s.raw_offset + into, from_file, out.begin());
    }
    return out;
}

std::optional<uint32_t> pe_image::word(uint32_t address) const {
    auto four = bytes(address, 4);
    if (!four) return std::nullopt;
    return u32(four->data());
}

std::optional<std::string> pe_image::string_at(uint32_t address, std::size_t max_length) const {
    const pe_section* s = section_at(address);
    if (!s) return std::nullopt;
    uint32_t room = s->memory_size - (address - s->virtual_address);
    // The extra byte leaves space for the NUL after a string of exactly max_length characters.
    // Capping at the room left in the section lets a short string near its end be read rather than
    // refused.
    auto text = bytes(address, static_cast<uint32_t>(std::min<uint64_t>(room, max_length + 1)));
    if (!text) return std::nullopt;
    auto end = std::find(text->begin(), text->end(), uint8_t{0});
    if (end == text->end()) return std::nullopt;
    return std::string(text->begin(), end);
}

std::optional<uint64_t> pe_image::file_offset(uint32_t address) const {
    for (const pe_section& s : sections_) {
        // This compares with the raw size, not the memory size as section_at does, because
        // zero-filled memory has no place in the file.
        if (address >= s.virtual_address && address - s.virtual_address < s.raw_size) {
            return uint64_t{s.raw_offset} + (address - s.virtual_address);
        }
    }
    return std::nullopt;
}

pe_image::directory pe_image::data_directory(uint32_t index) const {
    return index < directories_.size() ? directories_[index] : directory{};
}

uint32_t pe_image::checked_word(uint32_t address, const char* what) const {
    auto value = word(address);
    if (!value) fail(std::string(what) + " at " + hex(address) + " lies outside the module's sections");
    return *value;
}

std::vector<pe_export> pe_image::exports() const {
    directory d = data_directory(EXPORT_DIRECTORY);
    if (d.address == 0 && d.size == 0) return {};
    if (!holds(d.address, 40)) fail("its export directory at " + hex(d.address) + " lies outside its sections");
    uint32_t ordinal_base = checked_word(d.address + 16, "the export directory");
    uint32_t function_count = checked_word(d.address + 20, "the export directory");
    uint32_t name_count = checked_word(d.address + 24, "the export directory");
    uint32_t functions = checked_word(d.address + 28, "the export directory");
    uint32_t names = checked_word(d.address + 32, "the export directory");
    uint32_t name_ordinals = checked_word(d.address + 36, "the export directory");
    // The counts are limited before anything is looped over, so a damaged directory cannot ask for
    // billions of entries.
    if (function_count > MAX_EXPORTS || name_count > MAX_EXPORTS) {
        fail("its export directory declares " + std::to_string(std::max(function_count, name_count)) +
             " exports: it is damaged");
    }
    // These three checks cover every table entry read below, which is why the results of word and
    // bytes are dereferenced there without a test.
    if (!holds(functions, uint64_t{function_count} * 4) || !holds(names, uint64_t{name_count} * 4) ||
        !holds(name_ordinals, uint64_t{name_count} * 2)) {
        fail("its export tables lie outside its sections: the export directory is damaged");
    }
    std::vector<pe_export> found;
    for (uint32_t i = 0; i < function_count; ++i) {
        uint32_t address = *word(functions + i * 4);
        if (address == 0) continue;  // an unused ordinal
        // An address that falls inside the export directory itself points to a forwarder string,
        // not to code or data.
        bool forwarded = address >= d.address && address - d.address < d.size;
        found.push_back({.ordinal = ordinal_base + i, .address = address, .forwarded = forwarded});
    }
    for (uint32_t j = 0; j < name_count; ++j) {
        // The name's ordinal entry is an index into the function table without the base added:
        // with a base of 1, index 2 means ordinal 3.
        uint32_t index = u16(bytes(name_ordinals + j * 2, 2)->data());
        auto name = string_at(*word(names + j * 4), MAX_NAME);
        if (!name) fail("the name of its export " + std::to_string(j) + " does not end within its section");
        *name = printable(*name);
        // Aliases are appended at the end, so the search meets the original entry of an ordinal
        // first.
        auto named = std::find_if(found.begin(), found.end(),
                                  [&](const pe_export& e) { return e.ordinal == ordinal_base + index; });
        if (named == found.end()) {
            fail("its export name '" + *name + "' leads to no exported address: the export directory is damaged");
        }
        if (named->name.empty()) {
            named->name = *name;
        } else {  // a second name for one ordinal
            // The entry is copied before push_back, which may move the vector's storage and leave
            // `named` dangling.
            pe_export alias = *named;
            alias.name = *name;
            found.push_back(alias);
        }
    }
    return found;
}

std::vector<std::string> pe_image::imported_dlls() const {
    directory d = data_directory(IMPORT_DIRECTORY);
    if (d.address == 0 && d.size == 0) return {};
    std::vector<std::string> dlls;
    for (uint32_t i = 0;; ++i) {
        if (i == MAX_IMPORTED_DLLS) fail("its import directory does not end within 256 DLLs");
        uint32_t at = d.address + i * 20;
        if (!holds(at, 20)) fail("its import directory runs past its section without an end entry");
        // Only the name field is tested for the end of the directory; the entry's other fields are
        // not looked at.
        uint32_t name = *word(at + 12);
        if (name == 0) break;  // the all-zero entry that ends the directory
        auto text = string_at(name, MAX_NAME);
        if (!text) fail("the name of its imported DLL " + std::to_string(i) + " does not end within its section");
        dlls.push_back(printable(*text));
    }
    return dlls;
}

bool pe_image::has_relocations() const {
    directory d = data_directory(RELOCATION_DIRECTORY);
    return d.address != 0 && d.size != 0;
}

std::set<uint32_t> pe_image::relocated_words() const {
    directory d = data_directory(RELOCATION_DIRECTORY);
    std::set<uint32_t> words;
    if (!has_relocations()) return words;
    auto table = bytes(d.address, d.size);
    if (!table)
        fail("its relocation directory (" + std::to_string(d.size) + " bytes at " + hex(d.address) +
             ") lies outside its sections");
    // Blocks of (page, block size, 16-bit entries: type in the top four bits, offset below).
    for (uint32_t at = 0; at < d.size;) {
        if (d.size - at < 8) fail("its relocation directory ends inside a block header");
        uint32_t page = u32(table->data() + at);
        uint32_t size = u32(table->data() + at + 4);
        // A size of at least 8 makes the outer loop advance each time, and an even one means that
        // no entry is cut in half. A block of 12 bytes holds two entries.
        if (size < 8 || size % 2 != 0 || size > d.size - at) {
            fail("its relocation block at " + hex(d.address + at) + " has a size of " + std::to_string(size) +
                 " bytes, which does not fit the directory");
        }
        for (uint32_t e = at + 8; e < at + size; e += 2) {
            uint16_t entry = u16(table->data() + e);
            uint16_t type = entry >> 12;
            if (type == RELOCATION_PADDING) continue;
            if (type != RELOCATION_HIGHLOW) {
                fail("its relocation at " + hex(d.address + e) + " is of type " + std::to_string(type) +
                     ", which a 32-bit image does not use");
            }
            // Entry 0x3004 in the block for page 0x1000 has type 3 and offset 4, so it adds
            // 0x1004. The set sorts the addresses and drops repeats.
            words.insert(page + (entry & 0xFFFu));
        }
        at += size;
    }
    return words;
}

pe_resources pe_image::resources() const { return pe_resources(*this); }

}  // namespace bench
