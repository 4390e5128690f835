/*
 * Decodes a version resource in two stages. read_block turns the bytes into a tree of blocks,
 * calling itself for the children; read_version_resource then checks the root's key and signature
 * and picks the versions and strings out of the tree. Block values are views into the caller's
 * bytes, while keys and texts are copied, so the tree must not outlive the data but the result
 * may. A block that fails a check fails its parents too, so one bad length rejects the whole
 * resource.
 */
#include "bench/pe/version_resource.h"

#include "bench/core/little_endian.h"

#include <vector>

namespace bench {
namespace {

constexpr uint32_t VERSION_SIGNATURE = 0xFEEF04BD;
constexpr std::size_t FIXED_INFO_SIZE = 52;  // the fixed words: signature, versions, flags, dates
constexpr int MAX_DEPTH = 4;                 // the root, StringFileInfo, a table, a value

using little_endian::u16;
using little_endian::u32;

// One block: a length, a value and children, each bounded by its parent.
struct block {
    std::string key;
    std::span<const uint8_t> value;
    std::vector<block> children;
};

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
std::size_t aligned(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// The depth limit bounds the recursion whatever the bytes say. The header test comes first, so the
// subtraction end - at cannot wrap.
std::optional<block> read_block(std::span<const uint8_t> bytes, std::size_t at, std::size_t end, int depth) {
    if (depth > MAX_DEPTH || at + 6 > end) return std::nullopt;
    std::size_t length = u16(&bytes[at]);
    std::size_t value_length = u16(&bytes[at + 2]);
    bool text = u16(&bytes[at + 4]) == 1;
    if (length < 6 || length > end - at) return std::nullopt;
    std::size_t block_end = at + length;
    block b;
    std::size_t p = at + 6;
    for (;; p += 2) {  // the key, UTF-16, NUL-terminated; kept as ASCII
        if (p + 2 > block_end) return std::nullopt;
        uint16_t unit = u16(&bytes[p]);
        if (unit == 0) break;
        b.key += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    p = aligned(p + 2);
    // The value length counts UTF-16 units in a text block and bytes in a binary one: 6 means 12
    // bytes of text.
    std::size_t value_bytes = text ? value_length * 2 : value_length;
    if (value_bytes > 0) {
        if (p > block_end || value_bytes > block_end - p) return std::nullopt;
        b.value = bytes.subspan(p, value_bytes);
        p += value_bytes;
    }
    // Padding after the last child may carry p past block_end, which simply ends the loop.
    for (p = aligned(p); p < block_end; p = aligned(p)) {
        auto child = read_block(bytes, p, block_end, depth + 1);
        if (!child) return std::nullopt;
        // An accepted child is at least 6 bytes long, so p advances on each turn.
        p += u16(&bytes[p]);
        b.children.push_back(std::move(*child));
    }
    return b;
}

// A text value: UTF-16 up to its NUL, kept as ASCII.
std::string text_of(std::span<const uint8_t> value) {
    std::string text;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        uint16_t unit = u16(&value[i]);
        if (unit == 0) break;
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

// The four words of a version, most significant first, from its two 32-bit halves.
module_version words_at(std::span<const uint8_t> fixed, std::size_t at) {
    uint32_t high = u32(&fixed[at]), low = u32(&fixed[at + 4]);
    return {static_cast<uint16_t>(high >> 16), static_cast<uint16_t>(high), static_cast<uint16_t>(low >> 16),
            static_cast<uint16_t>(low)};
}

}  // namespace

std::string dotted(const module_version& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

std::optional<version_resource> read_version_resource(std::span<const uint8_t> data) {
    auto root = read_block(data, 0, data.size(), 0);
    // The size test must precede the signature read, and it also covers the version words, which
    // end at byte 24.
    if (!root || root->key != "VS_VERSION_INFO" || root->value.size() < FIXED_INFO_SIZE ||
        u32(root->value.data()) != VERSION_SIGNATURE) {
        return std::nullopt;
    }
    version_resource version{.file_version = words_at(root->value, 8), .product_version = words_at(root->value, 16)};
    for (const block& info : root->children) {
        if (info.key != "StringFileInfo") continue;
        for (const block& table : info.children) {
            // A key found in several tables keeps the text of the last one.
            for (const block& value : table.children) version.texts[value.key] = text_of(value.value);
        }
    }
    return version;
}

}  // namespace bench
