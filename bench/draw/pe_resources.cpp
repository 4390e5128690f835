/*
 * Checks a PE file's headers and flattens its resource tree into a plain list of entries. Reading
 * a file ends in parse(), which takes over the bytes, follows the DOS header to the section table,
 * turns the resource directory's address into a file offset and hands that to the tree walker. The
 * walker recurses through type, name and language and appends one entry per leaf, whose data is a
 * span into the result's own bytes. Reads go through the bounds-checking reader, whose errors
 * start with the file's name. The lookups afterwards just scan the finished list.
 */
#include "bench/draw/pe_resources.h"
#include "bench/core/text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

namespace bench {
namespace {

constexpr uint16_t OPTIONAL_MAGIC_PE32 = 0x10B;
constexpr uint16_t OPTIONAL_MAGIC_PE32_PLUS = 0x20B;
constexpr uint32_t RESOURCE_DIRECTORY_INDEX = 2;
// In a directory entry's first word this bit marks a name given as text, in its second word a
// target that is another directory. The other 31 bits are then an offset from the tree's root.
constexpr uint32_t HIGH_BIT = 0x80000000u;
constexpr std::size_t MAX_SECTIONS = 96;     // the format's own limit
// Several leaves may point at one data entry, so the file's size alone does not bound the list.
constexpr std::size_t MAX_RESOURCES = 65536;  // far more than any module holds

// Little-endian reads that refuse to leave the span.
class reader {
public:
    // Keeps a reference to `where` and a view of the bytes, so both must outlive the reader.
    reader(std::span<const uint8_t> bytes, const std::string& where) : bytes_(bytes), where_(where) {}

    std::size_t size() const { return bytes_.size(); }
    // Compares by subtraction, because offset + length could wrap. With 100 bytes, offset 98 and
    // length 4 fail since 4 > 100 - 98.
    bool holds(uint64_t offset, uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    void need(uint64_t offset, uint64_t length, const char* what) const {
        if (!holds(offset, length)) {
            throw pe_error(where_ + ": " + what + " at " + hex(offset) + " (" + std::to_string(length) +
                           " bytes) lies beyond its " + std::to_string(bytes_.size()) +
                           " bytes: the file is truncated or not a PE file; rebuild it");
        }
    }
    uint16_t u16(uint64_t offset, const char* what) const {
        need(offset, 2, what);
        return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    uint32_t u32(uint64_t offset, const char* what) const {
        need(offset, 4, what);
        // Bytes are widened to unsigned before the shift, so the top one does not land in the sign
        // bit of an int.
        return static_cast<uint32_t>(bytes_[offset]) | static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes_[offset + 2]) << 16 | static_cast<uint32_t>(bytes_[offset + 3]) << 24;
    }
    std::span<const uint8_t> slice(uint64_t offset, uint64_t length, const char* what) const {
        need(offset, length, what);
        return bytes_.subspan(offset, length);
    }
    [[noreturn]] void fail(const std::string& message) const { throw pe_error(where_ + ": " + message); }

private:
    std::span<const uint8_t> bytes_;
    const std::string& where_;
};

struct section {
    uint32_t virtual_address = 0;
    uint32_t virtual_size = 0;
    uint32_t raw_offset = 0;
    uint32_t raw_size = 0;
};

// Where an address of the loaded image lies in the file, for `length` bytes that must
// all come from one section's raw data.
uint64_t file_offset(const reader& in, const std::vector<section>& sections, uint32_t rva,
                     uint64_t length, const char* what) {
    // The first section that covers the address decides. With a section at 0x1000, raw offset
    // 0x400 and raw size 0x200, address 0x1010 is 0x10 into it and gives 0x410; from there at most
    // 0x1F0 bytes may be asked for.
    for (const section& s : sections) {
        uint64_t start = s.virtual_address;
        if (rva < start) continue;
        uint64_t into = rva - start;
        // Taking the larger size lets an address in the zero-filled tail find its section, so the
        // message says it runs past the data rather than that no section holds it.
        if (into >= std::max(s.virtual_size, s.raw_size)) continue;
        if (into + length > s.raw_size) {
            in.fail(std::string(what) + " at address " + hex(rva) + " runs past its section's data");
        }
        uint64_t offset = s.raw_offset + into;
        // The section table's own offsets have not been compared with the file's size until here.
        in.need(offset, length, what);
        return offset;
    }
    in.fail(std::string(what) + " at address " + hex(rva) + " lies in no section");
}

// Walks depth first, so the entries come out in the file's order. It borrows the reader, the
// sections and the output list from parse() and is dropped after one walk.
class tree_walker {
public:
    tree_walker(const reader& in, const std::vector<section>& sections, uint64_t root, uint32_t root_rva,
                uint32_t size, std::vector<resource_entry>& out)
        : in_(in), sections_(sections), root_(root), root_rva_(root_rva), size_(size), out_(out) {}

    void walk() { directory(0, 0, {}); }

private:
    // The three levels are type, name, language; a leaf at any other depth is malformed.
    void directory(uint32_t offset, int depth, resource_entry path) {
        // Refusing a second visit rules out cycles and also two parents sharing one directory, so
        // the work stays bounded by the file's size.
        if (!visited_.insert(offset).second) in_.fail("its resource tree holds one directory twice");
        uint64_t at = inside(offset, 16, "resource directory");
        // Named and numbered entries are counted in separate 16-bit fields and stored one after
        // the other. The sum needs 32 bits, as it can reach 131070.
        uint32_t count = uint32_t{in_.u16(at + 12, "resource directory")} + in_.u16(at + 14, "resource directory");
        inside(offset + 16, uint64_t{count} * 8, "resource directory entries");
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t entry = at + 16 + uint64_t{i} * 8;
            uint32_t name = in_.u32(entry, "resource directory entry");
            uint32_t target = in_.u32(entry + 4, "resource directory entry");
            // A fresh copy per entry, so what one branch fills in does not leak into its siblings.
            resource_entry next = path;
            bool named = name & HIGH_BIT;
            uint32_t id = named ? 0 : name;
            std::string text = named ? string_at(name & ~HIGH_BIT) : std::string();
            if (named && depth == 2) in_.fail("a resource language is given by name");
            if (depth == 0) {
                next.type = id;
                next.type_name = text;
            } else if (depth == 1) {
                next.id = id;
                next.name = text;
            } else {
                if (id > 0xFFFF) in_.fail("resource language " + hex(id) + " is not a 16-bit language id");
                next.language = static_cast<uint16_t>(id);
            }
            bool is_directory = target & HIGH_BIT;
            // Depths 0 and 1 must lead to directories and depth 2 to a leaf, which also limits the
            // recursion to three calls deep.
            if (is_directory != (depth < 2)) {
                in_.fail("its resource tree is not three levels deep (type, name, language)");
            }
            if (is_directory) {
                directory(target & ~HIGH_BIT, depth + 1, next);
            } else {
                leaf(target, next);
            }
        }
    }

    // The data entry itself is found by its offset in the tree, but the address it holds is
    // relative to the image, so that one goes through the section table and may lie outside the
    // resource directory.
    void leaf(uint32_t offset, resource_entry entry) {
        if (out_.size() == MAX_RESOURCES) in_.fail("holds more than 65536 resources");
        uint64_t at = inside(offset, 16, "resource data entry");
        uint32_t rva = in_.u32(at, "resource data entry");
        uint32_t length = in_.u32(at + 4, "resource data entry");
        entry.code_page = in_.u32(at + 8, "resource data entry");
        entry.data = in_.slice(file_offset(in_, sections_, rva, length, "resource data"), length, "resource data");
        out_.push_back(std::move(entry));
    }

    // A resource name: a 16-bit length, then that many UTF-16 units; kept as ASCII.
    std::string string_at(uint32_t offset) {
        uint64_t at = inside(offset, 2, "resource name");
        uint16_t length = in_.u16(at, "resource name");
        inside(offset + 2, uint64_t{length} * 2, "resource name");
        std::string text;
        for (uint16_t i = 0; i < length; ++i) {
            // A unit outside ASCII becomes one '?', so the text keeps the length the file gives.
            uint16_t unit = in_.u16(at + 2 + uint64_t{i} * 2, "resource name");
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return text;
    }

    // Offsets inside the tree are relative to its root and must stay within the directory.
    uint64_t inside(uint64_t offset, uint64_t length, const char* what) const {
        // The directory's declared size is the first limit and the file's size the second, checked
        // by need() below.
        if (offset > size_ || length > size_ - offset) {
            in_.fail(std::string(what) + " at " + hex(root_rva_ + offset) +
                     " lies outside the resource directory");
        }
        in_.need(root_ + offset, length, what);
        return root_ + offset;
    }

    const reader& in_;
    const std::vector<section>& sections_;
    // The root as a file offset, used for reading; the address after it serves the error messages.
    uint64_t root_;
    uint32_t root_rva_;
    uint32_t size_;
    std::vector<resource_entry>& out_;
    std::set<uint32_t> visited_;
};

}  // namespace

// Checks the size before making the buffer, so an oversized file costs no memory, then leaves the
// format to parse().
pe_resources pe_resources::read_file(const std::filesystem::path& file) {
    std::string where = file.string();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        throw pe_error("no module file " + where + ": build the modules (make), or name their directory");
    }
    auto size = std::filesystem::file_size(file, error);
    if (error) throw pe_error("cannot read " + where + ": " + error.message());
    if (size > MAX_FILE_SIZE) throw pe_error(where + " is larger than 64 MiB: not a gauge module");
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    // The buffer has the size measured above, so a file that shrank since then gives a short read
    // and ends here.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        throw pe_error("cannot read " + where + ": it changed or vanished while being read");
    }
    return parse(std::move(bytes), where);
}

// The bytes move into the result before anything is read, because the entries' spans must point at
// the buffer the result keeps. Moving the result later keeps that buffer, and with it the spans.
pe_resources pe_resources::parse(std::vector<uint8_t> bytes, const std::string& where) {
    pe_resources result;
    result.bytes_ = std::move(bytes);
    result.where_ = where;
    reader in(result.bytes_, result.where_);

    // The size test comes first and covers the word at 0x3C, the last one read from the DOS
    // header.
    if (in.size() < 0x40 || in.u16(0, "DOS header") != 0x5A4D) in.fail("not a PE file (no MZ header)");
    uint32_t pe = in.u32(0x3C, "DOS header");
    if (in.u32(pe, "PE signature") != 0x00004550) in.fail("not a PE file (no PE signature)");
    // Widened to 64 bits, so a header offset near 4 GiB cannot wrap round to a small one.
    uint64_t coff = uint64_t{pe} + 4;
    uint16_t section_count = in.u16(coff + 2, "file header");
    uint16_t optional_size = in.u16(coff + 16, "file header");
    uint64_t optional = coff + 20;
    uint16_t magic = in.u16(optional, "optional header");
    uint64_t directories = 0;
    if (magic == OPTIONAL_MAGIC_PE32) {
        directories = 96;
    } else if (magic == OPTIONAL_MAGIC_PE32_PLUS) {
        directories = 112;
    } else {
        in.fail("optional header magic " + hex(magic) + " is neither PE32 nor PE32+");
    }
    // The count is the word just before the directories, which start 96 bytes into a PE32 optional
    // header and 112 into a PE32+ one.
    uint32_t directory_count = in.u32(optional + directories - 4, "optional header");
    // For PE32 with 16 directories this is 96 + 128 = 224 bytes; a header declared shorter than
    // that is refused.
    if (directories + uint64_t{directory_count} * 8 > optional_size) {
        in.fail("its optional header is shorter than the data directories it declares");
    }
    if (section_count > MAX_SECTIONS) in.fail("declares " + std::to_string(section_count) + " sections");

    std::vector<section> sections;
    // The section table follows the optional header by its declared size, whatever that header
    // holds.
    uint64_t table = optional + optional_size;
    in.need(table, uint64_t{section_count} * 40, "section table");
    for (uint16_t i = 0; i < section_count; ++i) {
        uint64_t at = table + uint64_t{i} * 40;
        sections.push_back({.virtual_address = in.u32(at + 12, "section table"),
                            .virtual_size = in.u32(at + 8, "section table"),
                            .raw_offset = in.u32(at + 20, "section table"),
                            .raw_size = in.u32(at + 16, "section table")});
    }

    if (directory_count <= RESOURCE_DIRECTORY_INDEX) return result;  // no resource directory at all
    uint64_t resource = optional + directories + RESOURCE_DIRECTORY_INDEX * 8;
    uint32_t rva = in.u32(resource, "data directory");
    uint32_t size = in.u32(resource + 4, "data directory");
    if (rva == 0 && size == 0) return result;
    // The whole directory must lie in one section's raw data, so offsets in the tree can simply be
    // added to the root.
    uint64_t root = file_offset(in, sections, rva, size, "resource directory");
    tree_walker(in, sections, root, rva, size, result.entries_).walk();
    return result;
}

// The pointers lead into this object's list and are valid as long as it is. A type given by name
// has type 0, so the test for an empty name keeps it out of a search for number 0.
std::vector<const resource_entry*> pe_resources::of_type(uint32_t type) const {
    std::vector<const resource_entry*> found;
    for (const resource_entry& e : entries_) {
        if (e.type == type && e.type_name.empty()) found.push_back(&e);
    }
    return found;
}

// Returns the first match in the file's order. Entries with a text name carry id 0, and the test
// for an empty name keeps them from answering for id 0.
const resource_entry* pe_resources::find(uint32_t type, uint32_t id, uint16_t language) const {
    for (const resource_entry& e : entries_) {
        if (e.type == type && e.type_name.empty() && e.id == id && e.name.empty() && e.language == language) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace bench
