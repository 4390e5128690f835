// The bitmaps in every shipped module against what its declaration names, and its version
// resource, as the Windows resource and version calls find them (under Wine) and as the
// bench's own reader does; and that reader, and the bitmap decoder, on damaged and hostile
// input.
#include "bench/core/little_endian.h"
#include "bench/pe/pe_resources.h"
#include "bench/draw/render_bitmap.h"
#include "bitmap_table.h"
#include "resource_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <concepts>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::pe_error;
using bench::pe_resources;
using resource_files::shipped_file;
using resource_files::shipped_gauges;

// Reads raw bytes, with no whitespace skipped. A file that can't be opened gives an empty vector
// rather than an error, so callers have to notice that themselves: the comparison with the source
// bitmaps checks the size first.
std::vector<uint8_t> read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A number written at `at`, the bytes growing to hold it.
template <std::unsigned_integral T>
void put(std::vector<uint8_t>& b, std::size_t at, T v) {
    // Growing before the write keeps `&b[at]` inside the vector; the new bytes are zero. A write
    // that already fits leaves the size alone, which the damage tables rely on to change a field
    // without moving anything else.
    if (b.size() < at + sizeof v) b.resize(at + sizeof v);
    bench::little_endian::write(&b[at], v);
}
void put16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) { put(b, at, v); }
void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) { put(b, at, v); }

// ---- A PE32 file small enough to damage byte by byte ----
// One section, .rsrc, at file offset 0x200 and address 0x1000, holding one bitmap
// (type 2, id 256, language 1033) whose data ends the file.
namespace tiny {
// The headers are laid end to end from here, and `file` stores this offset at 0x3C, where the DOS
// header keeps the position of the PE signature.
constexpr uint32_t PE = 0x40;
constexpr uint32_t SECTION_COUNT = PE + 6;
// The signature takes 4 bytes and the file header 20, so the optional header starts at 0x58.
constexpr uint32_t OPTIONAL_HEADER = PE + 24;
// In a PE32 optional header the data directories begin 96 bytes in, 8 bytes each, and resources
// are number 2: 0x58 + 96 + 16 = 0xC8.
constexpr uint32_t RESOURCE_RVA_FIELD = OPTIONAL_HEADER + 96 + 2 * 8;
constexpr uint32_t RESOURCE_SIZE_FIELD = RESOURCE_RVA_FIELD + 4;
// 0xE0 is the optional header's size: 96 bytes of fields and 16 directories of 8. The single
// 40-byte section header therefore runs from 0x138 to 0x160, well short of the section's data at
// 0x200.
constexpr uint32_t SECTIONS = OPTIONAL_HEADER + 0xE0;
constexpr uint32_t RSRC = 0x200;
// The section's address differs from its file offset on purpose: a reader that confuses the two
// looks in the wrong place. Address 0x1058, for example, is file offset 0x258.
constexpr uint32_t RSRC_RVA = 0x1000;
// Counts the entries identified by number. The count of entries named by text, two bytes earlier,
// stays zero.
constexpr uint32_t ROOT_COUNT = RSRC + 14;
constexpr uint32_t ROOT_ENTRY_NAME = RSRC + 16;
constexpr uint32_t ROOT_ENTRY_TARGET = RSRC + 20;
// The third directory starts at 0x30, and its only entry keeps its target 20 bytes in: 16 of
// directory header and 4 of id.
constexpr uint32_t LANGUAGE_ENTRY_TARGET = RSRC + 0x30 + 20;
// Each directory is a 16-byte header and one 8-byte entry, 0x18 in all, so three of them end at
// 0x48. The 16-byte data entry goes there, and the payload follows at 0x58.
constexpr uint32_t DATA_ENTRY = RSRC + 0x48;
constexpr uint32_t DATA = 0x58;  // from the start of the resource directory

// Builds the headers and resource directories in a zeroed buffer of 0x258 bytes, then appends the
// payload. Fields left at zero are ones this layout doesn't need. With 7 payload bytes the file is
// 607 bytes long.
std::vector<uint8_t> file(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> b(RSRC + DATA, 0);
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, PE);
    put32(b, PE, 0x00004550);
    put16(b, PE + 4, 0x14C);
    put16(b, SECTION_COUNT, 1);
    put16(b, PE + 20, 0xE0);
    put16(b, OPTIONAL_HEADER, 0x10B);
    put32(b, OPTIONAL_HEADER + 92, 16);
    // One size serves as the resource directory's size and as the section's virtual and raw size.
    // The section thus ends exactly at the end of the file, so losing even the last byte
    // contradicts the headers.
    uint32_t size = DATA + static_cast<uint32_t>(payload.size());
    put32(b, RESOURCE_RVA_FIELD, RSRC_RVA);
    put32(b, RESOURCE_SIZE_FIELD, size);
    std::memcpy(&b[SECTIONS], ".rsrc", 5);
    put32(b, SECTIONS + 8, size);
    put32(b, SECTIONS + 12, RSRC_RVA);
    put32(b, SECTIONS + 16, size);
    put32(b, SECTIONS + 20, RSRC);
    // Writes a directory with a single numbered entry. `at` and the target count from the start of
    // the resource directory, not from the start of the file.
    auto directory = [&](uint32_t at, uint32_t id, uint32_t target) {
        put16(b, RSRC + at + 14, 1);
        put32(b, RSRC + at + 16, id);
        put32(b, RSRC + at + 20, target);
    };
    // The high bit of a target marks a subdirectory; without it the target is a data entry. The
    // chain goes from type 2 at 0x00 to id 256 at 0x18, then language 1033 at 0x30, then the data
    // entry at 0x48.
    directory(0x00, 2, 0x80000000u | 0x18);
    directory(0x18, 256, 0x80000000u | 0x30);
    directory(0x30, 1033, 0x48);
    // Unlike the directory targets, a data entry holds an address in the loaded image, hence
    // RSRC_RVA + DATA = 0x1058.
    put32(b, DATA_ENTRY, RSRC_RVA + DATA);
    put32(b, DATA_ENTRY + 4, static_cast<uint32_t>(payload.size()));
    // Appended last, because the fixed part has to end at exactly RSRC + DATA for the address
    // above to hit the payload's first byte.
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
}  // namespace tiny

// Turns the outcome of a parse into text a test can search: the error's message, or "(parsed)" if
// there was none. Only `pe_error` is caught, so an exception outside that type leaves the function
// and fails the test.
std::string parse_error(std::vector<uint8_t> bytes) {
    try {
        pe_resources::parse(std::move(bytes), "damaged.gau");
    } catch (const pe_error& e) {
        return e.what();
    }
    return "(parsed)";
}

// Shows that the undamaged file parses, without which the damage tests would prove nothing. The
// lookup has to match type, id and language together: changing the language to 1031 or the id to
// 257 gives null.
TEST(PeResources, ReadsTheTinyFile) {
    const std::vector<uint8_t> payload = {1, 2, 3, 4, 5, 6, 7};
    pe_resources file = pe_resources::parse(tiny::file(payload), "tiny.gau");
    ASSERT_EQ(file.entries().size(), 1u);
    const bench::resource_entry* bitmap = file.find(bench::RESOURCE_TYPE_BITMAP, 256, 1033);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bitmap->data.begin(), bitmap->data.end()), payload);
    EXPECT_EQ(file.find(bench::RESOURCE_TYPE_BITMAP, 256, 1031), nullptr) << "another language";
    EXPECT_EQ(file.find(bench::RESOURCE_TYPE_BITMAP, 257, 1033), nullptr);
    EXPECT_EQ(file.of_type(bench::RESOURCE_TYPE_BITMAP).size(), 1u);
}

TEST(PeResources, EveryTruncationIsAnError) {
    // Lengths 0 to 606 of the 607 bytes are tried, so the cut passes through every header,
    // directory and payload byte in turn.
    std::vector<uint8_t> whole = tiny::file({1, 2, 3, 4, 5, 6, 7});
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::string message = parse_error({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)});
        EXPECT_NE(message, "(parsed)") << "cut to " << length << " bytes";
        // The name given to `parse` has to appear in the message, so that a failure can be traced
        // to its file.
        EXPECT_NE(message.find("damaged.gau: "), std::string::npos) << message;
    }
}

TEST(PeResources, HostileFieldsAreErrors) {
    // One field overwritten in an otherwise good file. `message` is the part of the error that
    // proves the intended check caught it, rather than some other one.
    struct damage {
        const char* what;
        uint32_t offset;
        uint32_t value;
        int width;  // 2 or 4 bytes
        const char* message;
    };
    // Several values are chosen to wrap in 32-bit arithmetic: a resource size of 0xFFFFFFF0 added
    // to address 0x1000 gives 0xFF0, which would look harmless. The section counts reach two
    // different checks: 200 is refused as a number, while 90 gets further and fails because 0x138
    // + 90 * 40 = 3912 lies beyond the 604-byte file. Targets with the high bit set are read as
    // subdirectories, so 0x80000000 leads back to the root and 0x48 is a leaf.
    const damage cases[] = {
        {"no MZ", 0, 0x5858, 2, "no MZ header"},
        {"PE header past the end", 0x3C, 0xFFFFFFF0u, 4, "PE signature at 0xFFFFFFF0"},
        {"unknown optional header", tiny::OPTIONAL_HEADER, 0x999, 2, "optional header of unknown kind 0x999"},
        {"too many sections", tiny::SECTION_COUNT, 200, 2, "declares 200 sections"},
        {"section table past the end", tiny::SECTION_COUNT, 90, 2, "section table"},
        {"resources in no section", tiny::RESOURCE_RVA_FIELD, 0x9000, 4, "lies in no section"},
        {"resources larger than their section", tiny::RESOURCE_SIZE_FIELD, 0xFFFFFFF0u, 4, "runs past its section"},
        {"subdirectory outside", tiny::ROOT_ENTRY_TARGET, 0xFFFFFFF0u, 4, "outside the resource directory"},
        {"directory holding itself", tiny::ROOT_ENTRY_TARGET, 0x80000000u, 4, "holds one directory twice"},
        {"entry count past the directory", tiny::ROOT_COUNT, 0xFFFF, 2, "outside the resource directory"},
        {"type name outside", tiny::ROOT_ENTRY_NAME, 0xFFFF0000u, 4, "outside the resource directory"},
        {"leaf one level early", tiny::ROOT_ENTRY_TARGET, 0x48, 4, "not three levels deep"},
        {"a fourth level", tiny::LANGUAGE_ENTRY_TARGET, 0x80000000u | 0x30, 4, "not three levels deep"},
        {"data in no section", tiny::DATA_ENTRY, 0x5000, 4, "lies in no section"},
        {"data larger than the file", tiny::DATA_ENTRY + 4, 0xFFFFFF00u, 4, "runs past its section's data"},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Built anew for each case, so damage never adds up.
        std::vector<uint8_t> bytes = tiny::file({1, 2, 3, 4});
        if (d.width == 2) put16(bytes, d.offset, static_cast<uint16_t>(d.value));
        else put32(bytes, d.offset, d.value);
        // If the damage goes unnoticed the message is "(parsed)", which contains none of the
        // expected texts, so the check below fails.
        std::string message = parse_error(bytes);
        EXPECT_NE(message.find(d.message), std::string::npos) << message;
    }
}

// A shipped module cut short: an error, or (cut after its resources) the same bitmaps.
TEST(PeResources, ShippedFileCutShort) {
    std::vector<std::string> gauges = shipped_gauges();
    if (gauges.empty()) GTEST_SKIP() << "no .gau files in " << resource_files::shipped_dir() << ": run make first";
    // The list is sorted, so the same module is used on each run as long as the set of shipped
    // files stays the same.
    std::vector<uint8_t> whole = read_bytes(shipped_file(gauges.front()));
    pe_resources full = pe_resources::parse(whole, "whole");
    // The step limits the work to at most 300 parses whatever the module's size. For 30000 bytes
    // it is 101, which gives 298 cuts.
    for (std::size_t length = 0; length < whole.size(); length += 1 + whole.size() / 300) {
        SCOPED_TRACE(length);
        try {
            pe_resources cut =
                pe_resources::parse({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)}, "cut");
            // A cut that still parses must have lost nothing. The counts are compared first, since
            // the loop below uses one index for both lists.
            ASSERT_EQ(cut.entries().size(), full.entries().size());
            for (std::size_t i = 0; i < cut.entries().size(); ++i) {
                EXPECT_TRUE(std::equal(cut.entries()[i].data.begin(), cut.entries()[i].data.end(),
                                       full.entries()[i].data.begin(), full.entries()[i].data.end()));
            }
        } catch (const pe_error&) {}
    }
}

// ---- Version resources ----

class ShippedVersion : public testing::TestWithParam<std::string> {};
// With no shipped modules the parameter list is empty, which googletest would otherwise report as
// a failure of its own. `FilesArePresent` decides what an empty list means on each platform.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShippedVersion);

// The version resource as the bench reads it (bench check holds it to the project's version):
// under Wine what the system's version calls find in the same file, natively the version the
// resource script is given (cmake/module.rc.in: 1.0.0.0, its texts "1.0").
TEST_P(ShippedVersion, AsTheSystemReadsIt) {
    const std::string gauge = GetParam();
    std::optional<bench::version_resource> version = pe_resources::read_file(shipped_file(gauge)).version();
    ASSERT_TRUE(version) << "no version resource";
    const char* keys[] = {"ProductName", "FileVersion", "ProductVersion"};
#if defined(_WIN32)
    const std::string file = shipped_file(gauge).string();
    DWORD ignored = 0;
    // The size call returns 0 when it fails, which makes the buffer empty and stops the test at
    // the next line.
    std::vector<char> data(GetFileVersionInfoSizeA(file.c_str(), &ignored));
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), 0, static_cast<DWORD>(data.size()), data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // `VerQueryValueA` hands back a pointer into `data`, so the buffer has to outlive `fixed` and
    // the text values below.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each 32-bit half of a version packs two 16-bit numbers, the more significant in the upper
    // word: 0x00010000 and 0 unpack to 1.0.0.0.
    auto words = [](DWORD high, DWORD low) {
        return bench::module_version{HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low)};
    };
    EXPECT_EQ(version->file_version, words(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    EXPECT_EQ(version->product_version, words(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
    for (const char* key : keys) {
        char* value = nullptr;
        // The string table is named by language and code page in hex: 0409 is 1033, US English,
        // and 04B0 is 1200, Unicode. A module whose texts sit under another pair fails at the
        // query.
        std::string path = std::string("\\StringFileInfo\\040904B0\\") + key;
        ASSERT_TRUE(VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) << key;
        EXPECT_EQ(version->texts[key], value) << key;
    }
#else
    EXPECT_EQ(version->file_version, (bench::module_version{1, 0, 0, 0}));
    EXPECT_EQ(version->product_version, (bench::module_version{1, 0, 0, 0}));
    const std::map<std::string, std::string> texts = {
        {"ProductName", "Flightsimulator gauge"}, {"FileVersion", "1.0"}, {"ProductVersion", "1.0"}};
    for (const char* key : keys) EXPECT_EQ(version->texts[key], texts.at(key)) << key;
#endif
}

// googletest asks for the parameters once, while it registers tests and before any runs, so
// modules added later in the run get no case. The file stem becomes part of the test's name and
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dist, ShippedVersion, testing::ValuesIn(shipped_gauges()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A damaged version resource is none, never a read past its bytes: cut anywhere, its
// signature wrong, a block longer than the one holding it, a key without its end.
TEST(VersionResource, DamagedIsNone) {
    std::vector<std::string> gauges = shipped_gauges();
    if (gauges.empty()) GTEST_SKIP() << "no .gau files in " << resource_files::shipped_dir() << ": run make first";
    pe_resources file = pe_resources::read_file(shipped_file(gauges.front()));
    std::vector<const bench::resource_entry*> found = file.of_type(bench::RESOURCE_TYPE_VERSION);
    ASSERT_EQ(found.size(), 1u);
    const std::vector<uint8_t> whole(found.front()->data.begin(), found.front()->data.end());
    // The whole resource has to read first; otherwise each rejection below would pass for the
    // wrong reason.
    ASSERT_TRUE(bench::read_version_resource(whole));
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(bench::read_version_resource(cut)) << "cut to " << length << " bytes";
    }
    // The root: length, value length, kind, "VS_VERSION_INFO" and its NUL, padding, then the
    // fixed words, the first of them the signature; its first child right after them.
    constexpr std::size_t KEY = 6, FIXED = 40, FIRST_CHILD = FIXED + 52;
    // The offsets follow from the layout above: three 2-byte words put the key at 6, its 16 UTF-16
    // units take 32 bytes to 38, and padding to a multiple of 4 gives 40. The 52 bytes of fixed
    // words then put the first child at 92.
    struct damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // Each length case breaks one bound: the root claims 4 bytes more than exist, a child claims
    // 0xFFF0 bytes, and another claims 4, less than the 6 bytes its own three header words take.
    const damage cases[] = {
        {"the signature wrong", [](auto& b) { put32(b, FIXED, 0xFEEF04BE); }},
        {"the root longer than the resource", [&](auto& b) { put16(b, 0, static_cast<uint16_t>(whole.size() + 4)); }},
        {"a child longer than the root", [](auto& b) { put16(b, FIRST_CHILD, 0xFFF0); }},
        {"a child shorter than its header", [](auto& b) { put16(b, FIRST_CHILD, 4); }},
        {"the key without its end",
         [](auto& b) {
             // Fills everything after the three header words with nonzero units, so a search for
             // the key's NUL finds none and has to stop at the end of the block.
             for (std::size_t at = KEY; at < b.size(); at += 2) put16(b, at, 'V');
         }},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = whole;
        d.apply(bytes);
        EXPECT_FALSE(bench::read_version_resource(bytes));
    }
}

// ---- Bitmaps ----

// An 8-bit palette bitmap, rows given top row first, stored bottom-up (or top-down).
std::vector<uint8_t> dib8(int32_t width, const std::vector<bench::rgb>& palette,
                          const std::vector<std::vector<uint8_t>>& rows, bool top_down = false) {
    std::vector<uint8_t> b(40, 0);
    int32_t height = static_cast<int32_t>(rows.size());
    put32(b, 0, 40);
    put32(b, 4, static_cast<uint32_t>(width));
    // The sign of the height gives the row order: positive means the bottom row is stored first,
    // negative the top row.
    put32(b, 8, static_cast<uint32_t>(top_down ? -height : height));
    put16(b, 12, 1);
    put16(b, 14, 8);
    // The number of palette colours in use. Zero would mean the full 256 in this format, so
    // callers pass at least one colour.
    put32(b, 32, static_cast<uint32_t>(palette.size()));
    // Palette entries are stored blue, green, red and a zero byte, the reverse of the order in
    // `rgb`.
    for (const bench::rgb& c : palette) b.insert(b.end(), {c.b, c.g, c.r, 0});
    // Rows are padded to a multiple of 4 bytes: width 3 gives (3 + 3) / 4 * 4 = 4.
    std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    for (int32_t i = 0; i < height; ++i) {
        // For two rows stored bottom-up, i = 0 takes rows[1] and i = 1 takes rows[0].
        const auto& row = rows[static_cast<std::size_t>(top_down ? i : height - 1 - i)];
        std::vector<uint8_t> padded(row);
        // The filler is deliberately not zero: a decoder that took padding for a pixel would meet
        // colour 238, beyond the small palettes used here, instead of a plausible colour 0.
        padded.resize(stride, 0xEE);
        b.insert(b.end(), padded.begin(), padded.end());
    }
    return b;
}

TEST(Bitmaps, DecodesPaletteAndTrueColour) {
    const bench::rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    // Red, green, blue above blue, blue, red. The two rows differ, so a picture decoded upside
    // down is noticed, and both storage orders must give the same image. A width of 3 forces one
    // padding byte a row.
    const std::vector<std::vector<uint8_t>> rows = {{0, 1, 2}, {2, 2, 0}};
    for (bool top_down : {false, true}) {
        SCOPED_TRACE(top_down ? "top-down" : "bottom-up");
        bench::rgb_image image = bench::decode_dib(dib8(3, {red, green, blue}, rows, top_down), "test");
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(image.at(0, 0), red);
        EXPECT_EQ(image.at(1, 0), green);
        EXPECT_EQ(image.at(2, 0), blue);
        EXPECT_EQ(image.at(0, 1), blue);
        EXPECT_EQ(image.at(2, 1), red);
    }
    // 24 bits: 2 x 1, blue-green-red order, each row padded to 4 bytes.
    std::vector<uint8_t> b(40, 0);
    put32(b, 0, 40);
    put32(b, 4, 2);
    put32(b, 8, 1);
    put16(b, 12, 1);
    put16(b, 14, 24);
    // Two pixels of 3 bytes make 6, so two zero bytes fill the row to 8. With no palette the
    // pixels directly follow the header, and the stored 10, 20, 30 is blue 10, green 20, red 30.
    b.insert(b.end(), {10, 20, 30, 40, 50, 60, 0, 0});
    bench::rgb_image image = bench::decode_dib(b, "test");
    EXPECT_EQ(image.at(0, 0), (bench::rgb{30, 20, 10}));
    EXPECT_EQ(image.at(1, 0), (bench::rgb{60, 50, 40}));
}

TEST(Bitmaps, DamagedBitmapsAreErrors) {
    // Takes 40 bytes of header, 2 palette colours of 4 bytes and 2 rows of 4, 56 in all. The
    // pixels start at byte 48, the offset the last case below overwrites.
    const std::vector<uint8_t> good = dib8(3, {{1, 2, 3}, {4, 5, 6}}, {{0, 1, 0}, {1, 0, 1}});
    struct damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
        const char* message;
    };
    // The height 0x80000000 is listed apart from the merely huge one because it is -2147483648,
    // whose positive counterpart doesn't fit in 32 signed bits; it must be refused before its sign
    // is dropped.
    const damage cases[] = {
        {"too short", [](auto& b) { b.resize(20); }, "too short for a bitmap header"},
        {"old header", [](auto& b) { put32(b, 0, 12); }, "is not a Windows 3 or later header"},
        {"zero width", [](auto& b) { put32(b, 4, 0); }, "is not 1 to 16384 pixels a side"},
        {"huge height", [](auto& b) { put32(b, 8, 0x7FFFFFFF); }, "is not 1 to 16384 pixels a side"},
        {"most negative height", [](auto& b) { put32(b, 8, 0x80000000u); }, "height out of range"},
        {"4 bits", [](auto& b) { put16(b, 14, 4); }, "4 bits per pixel"},
        {"run-length compressed", [](auto& b) { put32(b, 16, 1); }, "compressed"},
        {"palette too large", [](auto& b) { put32(b, 32, 300); }, "palette of 300 colours"},
        {"pixels cut off", [](auto& b) { b.pop_back(); }, "needs 56 bytes"},
        {"colour beyond the palette", [](auto& b) { b[48] = 9; }, "uses colour 9 of a palette of 2"},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        try {
            bench::decode_dib(bytes, "bitmap 4352");
            // Not fatal, so the remaining cases still run when one bitmap is wrongly accepted.
            ADD_FAILURE() << "decoded";
        } catch (const bench::bitmap_error& e) {
            EXPECT_NE(std::string(e.what()).find(d.message), std::string::npos) << e.what();
            // `rfind` with position 0 can only match at the very start, so this demands that the
            // message begins with the caller's name for the bitmap.
            EXPECT_EQ(std::string(e.what()).rfind("bitmap 4352: ", 0), 0u) << e.what();
        }
    }
}

// ---- The shipped modules' bitmaps ----

class ShippedBitmaps : public testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShippedBitmaps);

#if defined(_WIN32)
// Windows passes a numeric resource id as a pointer whose upper bits are zero, and such a value
// must not be read as a string. Ids are stored as decimal text so that numbered and named
// resources fit one list. Returning TRUE keeps the enumeration going.
BOOL CALLBACK collect_name(HMODULE, LPCSTR, LPSTR name, LONG_PTR out) {
    auto& names = *reinterpret_cast<std::vector<std::string>*>(out);
    names.push_back(IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name));
    return TRUE;
}
// `out` carries the address of the caller's set through the one integer parameter Windows hands
// on.
BOOL CALLBACK collect_language(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR out) {
    reinterpret_cast<std::set<uint16_t>*>(out)->insert(language);
    return TRUE;
}
#endif

// Every bitmap an element names, every icon frame, and nothing else; each in language
// 1033 only, an uncompressed 8-bit palette or 24-bit bitmap; an icon's frames one size.
TEST_P(ShippedBitmaps, ExactlyWhatTheDeclarationNames) {
    const std::string gauge = GetParam();
    // Declared before the module, so it is destroyed after it. The module itself is held to the
    // end of the test, because the last loop still walks its element chain.
    bench::panel_system host;
    auto module = bench::loaded_module::load(test_env::gauge_dir(), gauge, host);
    // The declaration comes from the loaded module, the resources from the file on disk. An icon
    // contributes consecutive ids: a first id of 100 with 3 frames names 100, 101 and 102.
    const std::set<uint32_t> named = resource_files::named_bitmaps(module->gauge());
    pe_resources file = pe_resources::read_file(shipped_file(gauge));

    std::set<uint32_t> types;
    std::map<uint32_t, std::set<uint16_t>> languages;
    for (const bench::resource_entry& e : file.entries()) {
        EXPECT_TRUE(e.type_name.empty() && e.name.empty())
            << "a resource named by text: " << e.type_name << "/" << e.name;
        types.insert(e.type);
        if (e.type == bench::RESOURCE_TYPE_BITMAP) languages[e.id].insert(e.language);
    }
    // Equality of the sets, not mere inclusion: a module without a version resource fails, and so
    // does one with a resource of some further type.
    EXPECT_EQ(types, (std::set<uint32_t>{bench::RESOURCE_TYPE_BITMAP, bench::RESOURCE_TYPE_VERSION}));
    std::set<uint32_t> present;
    for (const auto& [id, langs] : languages) {
        present.insert(id);
        EXPECT_EQ(langs, std::set<uint16_t>{bench::LANGUAGE_ENGLISH_US}) << "bitmap " << id;
    }
    // Catches both a named bitmap that is absent and a present one that no element names.
    EXPECT_EQ(present, named);

    std::map<uint32_t, bench::dib_header> headers;
    for (uint32_t id : named) {
        SCOPED_TRACE("bitmap " + std::to_string(id));
        const bench::resource_entry* e = file.find(bench::RESOURCE_TYPE_BITMAP, id, bench::LANGUAGE_ENGLISH_US);
        // Already reported above: the id is either absent, which makes `present` differ from
        // `named`, or there only in another language, which fails the language check.
        if (!e) continue;
        bench::dib_header h = bench::read_dib_header(e->data, gauge + " bitmap " + std::to_string(id));
        EXPECT_TRUE(h.bits_per_pixel == 8 || h.bits_per_pixel == 24) << h.bits_per_pixel;
        // For a 3 x 2 palette bitmap with 2 colours this is 48 + 4 * 2 = 56. The product is
        // widened to 64 bits so that a large bitmap can't wrap to a matching size.
        EXPECT_EQ(h.pixel_offset + h.row_bytes * static_cast<uint64_t>(h.height), e->data.size())
            << "a bitmap resource is its header, palette and pixels, nothing more";
        // The header check says nothing about the pixels; decoding also finds an index beyond the
        // palette.
        EXPECT_NO_THROW(bench::decode_dib(e->data, gauge));
        // Kept for the comparison of icon frames at the end, which needs the sizes of several ids
        // at once.
        headers[id] = h;
#if defined(_WIN32)
        // As Windows finds it in the module the bench loaded.
        HMODULE loaded = GetModuleHandleA(module->file().string().c_str());
        ASSERT_NE(loaded, nullptr);
        HRSRC found =
            FindResourceExA(loaded, RT_BITMAP, MAKEINTRESOURCEA(id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        ASSERT_NE(found, nullptr) << "FindResourceEx: error " << GetLastError();
        DWORD size = SizeofResource(loaded, found);
        // The pointer leads into the loaded module's own image, so there is nothing to free, and
        // it is good only while the module stays loaded.
        const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(loaded, found)));
        ASSERT_NE(data, nullptr);
        // The form of `std::equal` with four iterators also compares the lengths, so a shorter or
        // longer resource fails too.
        EXPECT_TRUE(std::equal(data, data + size, e->data.begin(), e->data.end()))
            << "Windows finds other bytes than the bench reads";
        BITMAPINFOHEADER info;
        ASSERT_GE(size, sizeof info);
        // Copied out rather than read through a cast pointer, which would depend on the alignment
        // of the resource data.
        std::memcpy(&info, data, sizeof info);
        EXPECT_EQ(info.biWidth, h.width);
        // Windows reports a top-down bitmap with a negative height, whereas `h.height` is the
        // number of rows.
        EXPECT_EQ(std::abs(info.biHeight), h.height);
        EXPECT_EQ(info.biBitCount, h.bits_per_pixel);
        EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
        std::set<uint16_t> windows_languages;
        EnumResourceLanguagesA(loaded, RT_BITMAP, MAKEINTRESOURCEA(id), collect_language,
                               reinterpret_cast<LONG_PTR>(&windows_languages));
        EXPECT_EQ(windows_languages, std::set<uint16_t>{1033});
#else
        // The very bytes of resources/<Gauge>/<id>.bmp, without its 14-byte file header.
        std::vector<uint8_t> source =
            read_bytes(std::filesystem::path(SOURCE_DIR) / "resources" / gauge / (std::to_string(id) + ".bmp"));
        // Has to stop the test here: `read_bytes` gives an empty vector for a missing file, and
        // `begin() + 14` would then lie past its end.
        ASSERT_GT(source.size(), 14u);
        EXPECT_TRUE(std::equal(source.begin() + 14, source.end(), e->data.begin(), e->data.end()))
            << "the module holds other bytes than its bitmap file";
#endif
    }
#if defined(_WIN32)
    std::vector<std::string> windows_names;
    HMODULE loaded = GetModuleHandleA(module->file().string().c_str());
    EnumResourceNamesA(loaded, RT_BITMAP, collect_name, reinterpret_cast<LONG_PTR>(&windows_names));
    std::vector<std::string> expected;
    // `named` is a sorted set, and a resource directory keeps its numeric ids in ascending order,
    // so the two lists can be compared in sequence. The order is by number, with 9 before 10,
    // although the entries are text.
    for (uint32_t id : named) expected.push_back(std::to_string(id));
    EXPECT_EQ(windows_names, expected) << "EnumResourceNames finds other bitmaps";
#endif

    for (const element_header* e : bench::element_chain(module->gauge())) {
        if (e->kind != ELEMENT_ICON) continue;
        const auto& icon = *reinterpret_cast<const icon_element*>(e);
        uint32_t base = static_cast<uint32_t>(e->bitmap_id);
        // Frame 0 is the reference, so the count starts at 1. The `contains` checks come before
        // any indexing, because `headers[...]` would insert an empty header for a missing id and
        // report a false size mismatch. A missing frame ends the loop; it has been reported above.
        for (uint32_t i = 1; i < icon.frame_count && headers.contains(base) && headers.contains(base + i); ++i) {
            EXPECT_EQ(headers[base + i].width, headers[base].width) << "frame " << base + i;
            EXPECT_EQ(headers[base + i].height, headers[base].height) << "frame " << base + i;
        }
    }
}

// Covers each TEST_P of this suite, including the one defined after it, since the cases are only
// generated when googletest initializes.
INSTANTIATE_TEST_SUITE_P(Dist, ShippedBitmaps, testing::ValuesIn(shipped_gauges()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// Each shipped module's bitmaps, id by id, against the one table: size, depth, language.
TEST_P(ShippedBitmaps, AsTheTableHasThem) {
    const std::string gauge = GetParam();
    // What the table and the module are both reduced to, so they can be compared field by field.
    // The table rows supply no language here; US English is expected for each.
    struct bitmap {
        uint32_t id;
        int32_t width;
        int32_t height;
        uint16_t bits;
        uint16_t language;
        bool operator==(const bitmap&) const = default;
    };
    std::vector<bitmap> expected;
    for (const bitmap_table::bitmap_row& row : bitmap_table::rows()) {
        if (row.gauge == gauge)
            expected.push_back({row.id, row.width, row.height, row.bits, bench::LANGUAGE_ENGLISH_US});
    }
    // A newly shipped gauge fails here until it has rows in the table.
    ASSERT_FALSE(expected.empty()) << gauge << " ships, but the table has no bitmaps for it";
    pe_resources file = pe_resources::read_file(shipped_file(gauge));
    std::vector<bitmap> found;
    for (const bench::resource_entry* e : file.of_type(bench::RESOURCE_TYPE_BITMAP)) {
        bench::dib_header h = bench::read_dib_header(e->data, gauge + " bitmap " + std::to_string(e->id));
        found.push_back({e->id, h.width, h.height, h.bits_per_pixel, e->language});
    }
    // The table and the resource directory needn't list ids in the same order, so both are sorted
    // before being paired by index.
    auto by_id = [](const bitmap& a, const bitmap& b) { return a.id < b.id; };
    std::sort(expected.begin(), expected.end(), by_id);
    std::sort(found.begin(), found.end(), by_id);
    // Fatal, because the loop indexes `expected` by the size of `found`. A bitmap present in two
    // languages counts twice and shows up here.
    ASSERT_EQ(found.size(), expected.size()) << "bitmaps in " << gauge;
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE("bitmap " + std::to_string(expected[i].id));
        EXPECT_EQ(found[i].id, expected[i].id);
        EXPECT_EQ(found[i].width, expected[i].width);
        EXPECT_EQ(found[i].height, expected[i].height);
        EXPECT_EQ(found[i].bits, expected[i].bits);
        EXPECT_EQ(found[i].language, expected[i].language);
    }
}

// Every gauge the table names is shipped.
TEST(ShippedBitmaps, EveryTabledGaugeShips) {
    // A plain TEST, so it runs even when the parameterized suite has no cases; googletest knows
    // that suite as Dist/ShippedBitmaps, which keeps the two apart.
    if (shipped_gauges().empty()) GTEST_SKIP() << "no .gau files in " << resource_files::shipped_dir();
    const std::vector<std::string> shipped = shipped_gauges();
    // The table has one row for each bitmap, so gauge names repeat; the set makes a missing gauge
    // be reported once.
    std::set<std::string> tabled;
    for (const bitmap_table::bitmap_row& row : bitmap_table::rows()) tabled.insert(row.gauge);
    for (const std::string& gauge : tabled) {
        EXPECT_TRUE(std::find(shipped.begin(), shipped.end(), gauge) != shipped.end())
            << gauge << ".gau is not in " << resource_files::shipped_dir();
    }
}

// With no modules the parameterized tests have no cases and would pass unnoticed. This makes the
// gap visible: a failure under Windows, where the tests load those modules, and a skip with
// instructions elsewhere.
TEST(ShippedBitmaps, FilesArePresent) {
    if (shipped_gauges().empty()) {
#if defined(_WIN32)
        FAIL() << "no .gau files in " << resource_files::shipped_dir();
#else
        GTEST_SKIP() << "no .gau files in " << resource_files::shipped_dir()
                     << ": the shipped bitmaps are not checked; run make first, or set GAUGE_RESOURCE_DIR";
#endif
    }
}

}  // namespace
