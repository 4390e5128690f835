/*
 * Walks the resource tree of a PE image into a flat list of entries and looks entries up in it by
 * type, id and language. The constructor finds the tree through the image's data directory;
 * tree_walker then descends from type to name to language and adds one entry for each leaf. Two
 * kinds of position must not be confused: offsets inside the tree count from its root, while a
 * leaf gives the address of its data in the loaded image, which file_offset translates. Reads go
 * through reader, which throws a pe_error instead of leaving the bytes.
 */
#include "bench/pe/pe_resources.h"

#include "bench/core/little_endian.h"
#include "bench/core/text.h"

#include <algorithm>
#include <set>

namespace bench {
namespace {

constexpr uint32_t RESOURCE_DIRECTORY_INDEX = 2;
constexpr uint32_t HIGH_BIT = 0x80000000u;

// Little-endian reads that refuse to leave the file's bytes.
class reader {
public:
    // Neither the bytes nor the name is copied, so both must outlive the reader and the
    // tree_walker that uses it.
    reader(std::span<const uint8_t> bytes, const std::string& where) : bytes_(bytes), where_(where) {}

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
        return little_endian::u16(bytes_.data() + offset);
    }
    uint32_t u32(uint64_t offset, const char* what) const {
        need(offset, 4, what);
        return little_endian::u32(bytes_.data() + offset);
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

// Where an address of the loaded image lies in the file, for `length` bytes that must
// all come from one section's raw data.
uint64_t file_offset(const reader& in, const std::vector<pe_section>& sections, uint32_t rva, uint64_t length,
                     const char* what) {
    for (const pe_section& s : sections) {
        uint64_t start = s.virtual_address;
        if (rva < start) continue;
        uint64_t into = rva - start;
        // The larger of the two sizes decides which section the address belongs to, so that an
        // address in the zero-filled tail gets the more exact message below.
        if (into >= std::max(s.memory_size, s.raw_size)) continue;
        // In a section of 0x1000 bytes in memory and 0x200 in the file, 0x10 bytes at 0x1F0 pass
        // and 0x11 do not. The sum is 64-bit and cannot wrap.
        if (into + length > s.raw_size) {
            in.fail(std::string(what) + " at address " + hex(rva) + " runs past its section's data");
        }
        uint64_t offset = s.raw_offset + into;
        in.need(offset, length, what);
        return offset;
    }
    in.fail(std::string(what) + " at address " + hex(rva) + " lies in no section");
}

class tree_walker {
public:
    tree_walker(const reader& in, const std::vector<pe_section>& sections, uint64_t root, uint32_t root_rva,
                uint32_t size, std::vector<resource_entry>& out)
        : in_(in), sections_(sections), root_(root), root_rva_(root_rva), size_(size), out_(out) {}

    void walk() { directory(0, 0, {}); }

private:
    // The three levels are type, name, language; a leaf at any other depth is malformed.
    void directory(uint32_t offset, int depth, resource_entry path) {
        // A directory reached a second time is refused, which stops loops and also keeps shared
        // subtrees from multiplying the work and the entries.
        if (!visited_.insert(offset).second) in_.fail("its resource tree holds one directory twice");
        uint64_t at = inside(offset, 16, "resource directory");
        // Named entries and entries by id are counted separately, and both kinds follow the
        // 16-byte header in one array. Widening first keeps the sum from being cut to 16 bits.
        uint32_t count = uint32_t{in_.u16(at + 12, "resource directory")} + in_.u16(at + 14, "resource directory");
        inside(offset + 16, uint64_t{count} * 8, "resource directory entries");
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t entry = at + 16 + uint64_t{i} * 8;
            uint32_t name = in_.u32(entry, "resource directory entry");
            uint32_t target = in_.u32(entry + 4, "resource directory entry");
            // Each entry starts from its own copy of the path, so nothing set for one sibling
            // reaches the next.
            resource_entry next = path;
            bool named = name & HIGH_BIT;
            uint32_t id = named ? 0 : name;
            // The high bit marks the field as the offset of a name: 0x80000120 means the name at
            // 0x120 from the root. Without it, the field is the id itself.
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
            // Types and names, at depths 0 and 1, must lead to directories and languages, at depth
            // 2, to leaves. This also bounds the recursion at three calls.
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

    void leaf(uint32_t offset, resource_entry entry) {
        // The limit is tested before the entry is read, so exactly MAX_RESOURCES are allowed and
        // one more throws.
        if (out_.size() == pe_resources::MAX_RESOURCES) {
            in_.fail("holds more than " + std::to_string(pe_resources::MAX_RESOURCES) + " resources");
        }
        uint64_t at = inside(offset, 16, "resource data entry");
        uint32_t rva = in_.u32(at, "resource data entry");
        uint32_t length = in_.u32(at + 4, "resource data entry");
        entry.code_page = in_.u32(at + 8, "resource data entry");
        // The entry gets a view into the file's bytes, not a copy. Unlike the offset of the leaf
        // itself, rva is an address in the image, so the data may lie outside the resource
        // directory.
        entry.data = in_.slice(file_offset(in_, sections_, rva, length, "resource data"), length, "resource data");
        out_.push_back(std::move(entry));
    }

    // A resource name: a 16-bit length, then that many UTF-16 units; kept as ASCII.
    std::string string_at(uint32_t offset) {
        uint64_t at = inside(offset, 2, "resource name");
        uint16_t length = in_.u16(at, "resource name");
        // The length counts UTF-16 units, not bytes: a name of 5 units takes 10 bytes after its
        // length.
        inside(offset + 2, uint64_t{length} * 2, "resource name");
        std::string text;
        for (uint16_t i = 0; i < length; ++i) {
            uint16_t unit = in_.u16(at + 2 + uint64_t{i} * 2, "resource name");
            // Each unit outside ASCII becomes one '?', so different names can end up as the same
            // text.
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return text;
    }

    // Offsets inside the tree are relative to its root and must stay within the directory.
    uint64_t inside(uint64_t offset, uint64_t length, const char* what) const {
        // The range must fit the size the directory declares, and then, through need, the file.
        // The result is an offset in the file, ready for the reader.
        if (offset > size_ || length > size_ - offset) {
            in_.fail(std::string(what) + " at " + hex(root_rva_ + offset) + " lies outside the resource directory");
        }
        in_.need(root_ + offset, length, what);
        return root_ + offset;
    }

    const reader& in_;
    const std::vector<pe_section>& sections_;
    uint64_t root_;
    uint32_t root_rva_;
    uint32_t size_;
    std::vector<resource_entry>& out_;
    std::set<uint32_t> visited_;
};

}  // namespace

pe_resources pe_resources::read_file(const std::filesystem::path& file) {
    return pe_image::read_file(file).resources();
}

pe_resources pe_resources::parse(std::vector<uint8_t> bytes, const std::string& where) {
    return pe_image::parse(std::move(bytes), where).resources();
}

// The entries' data points into the file's bytes, so the shared pointer is kept here and the image
// itself may go away after construction.
pe_resources::pe_resources(const pe_image& image) : bytes_(image.file_bytes()), where_(image.where()) {
    reader in(*bytes_, where_);
    pe_image::directory d = image.data_directory(RESOURCE_DIRECTORY_INDEX);
    if (d.address == 0 && d.size == 0) return;  // no resource directory at all
    uint64_t root = file_offset(in, image.sections(), d.address, d.size, "resource directory");
    // The walker appends straight to entries_, so the list keeps the order of the tree.
    tree_walker(in, image.sections(), root, d.address, d.size, entries_).walk();
}

std::vector<const resource_entry*> pe_resources::of_type(uint32_t type) const {
    std::vector<const resource_entry*> found;
    for (const resource_entry& e : entries_) {
        // A type given by name is stored with type 0, so the empty-name test keeps it from
        // matching a search for number 0. The pointers lead into entries_ and last only as long as
        // it does.
        if (e.type == type && e.type_name.empty()) found.push_back(&e);
    }
    return found;
}

const resource_entry* pe_resources::find(uint32_t type, uint32_t id, uint16_t language) const {
    for (const resource_entry& e : entries_) {
        // All three parts must match exactly; another language of the same resource is not used in
        // its place.
        if (e.type == type && e.type_name.empty() && e.id == id && e.name.empty() && e.language == language) {
            return &e;
        }
    }
    return nullptr;
}

std::optional<version_resource> pe_resources::version() const {
    std::vector<const resource_entry*> found = of_type(RESOURCE_TYPE_VERSION);
    if (found.empty()) return std::nullopt;
    // When there are several version resources, the first in tree order is read, whatever its id
    // or language. Having none gives an empty result, while one that cannot be read throws.
    auto version = read_version_resource(found.front()->data);
    if (!version) throw pe_error(where_ + ": its version resource is damaged: rebuild the module");
    return version;
}

}  // namespace bench
