// bench check reads a built module as the simulator reads it, from its bytes alone: every
// shipped module passes, and a damaged copy of one (a bitmap removed, the file cut short, an
// extra export, a relocation broken, and more) is refused with the one line that says what
// is wrong, by the command as a panel builder runs it too. No damaged or hostile file makes
// it read out of bounds or crash.
#include "bench/cli/check.h"
#include "frame/host.h"

#include <cstddef>

// The offsets the check reads are those of our own declarations of the host's records.
#if HOST_TARGET_32
static_assert(bench::host32::HEADER_SIZE == sizeof(gauge_header));
// Offsets are compared only in a build with HOST_TARGET_32 set, because the records hold pointers,
// which take 4 bytes there and 8 in a 64-bit build. The tests further down patch module bytes
// through these same constants, so a field moved in a record without its constant stops the 32-bit
// build here.
static_assert(bench::host32::HEADER_NAME == offsetof(gauge_header, name));
static_assert(bench::host32::HEADER_ELEMENT_LIST == offsetof(gauge_header, element_list));
static_assert(bench::host32::HEADER_MOUSE_AREAS == offsetof(gauge_header, mouse_areas));
static_assert(bench::host32::HEADER_SERVICE == offsetof(gauge_header, service));
static_assert(bench::host32::LINKAGE_GAUGE_TABLE == offsetof(module_linkage, gauge_table));
static_assert(bench::host32::LINKAGE_INIT == offsetof(module_linkage, init));
static_assert(bench::host32::LINKAGE_DEINIT == offsetof(module_linkage, deinit));
static_assert(bench::host32::LINKAGE_VERSION == offsetof(module_linkage, version));
static_assert(bench::host32::IMPORT_RECORD_SIZE == sizeof(import_record));
static_assert(bench::host32::ELEMENT_HEADER_SIZE == sizeof(element_header));
static_assert(bench::host32::ELEMENT_BITMAP == offsetof(element_header, bitmap_id));
static_assert(bench::host32::ELEMENT_GAUGE == offsetof(element_header, gauge));
static_assert(bench::host32::ELEMENT_NEXT == offsetof(element_header, next));
static_assert(bench::host32::ELEMENT_FAILURES == offsetof(element_header, failures));
static_assert(bench::host32::FAILURE_RECORD_SIZE == sizeof(failure_record));
static_assert(bench::host32::STATIC_IMAGE_SIZE == sizeof(static_image_element));
static_assert(bench::host32::NEEDLE_SIZE == sizeof(needle_element));
static_assert(bench::host32::NEEDLE_TABLE == offsetof(needle_element, table));
static_assert(bench::host32::NEEDLE_ROWS == offsetof(needle_element, table_rows));
static_assert(bench::host32::NEEDLE_UPDATE == offsetof(needle_element, update));
static_assert(bench::host32::NONLINEARITY_ROW_SIZE == sizeof(nonlinearity_row));
static_assert(bench::host32::STRING_SIZE == sizeof(string_element));
static_assert(bench::host32::STRING_FONT_FACE == offsetof(string_element, font_face));
static_assert(bench::host32::FONT_FACE_SIZE == sizeof(string_element::font_face));
static_assert(bench::host32::STRING_UPDATE == offsetof(string_element, update));
static_assert(bench::host32::SLIDER_SIZE == sizeof(slider_element));
static_assert(bench::host32::SLIDER_X_UPDATE == offsetof(slider_element, x_update));
static_assert(bench::host32::SLIDER_Y_UPDATE == offsetof(slider_element, y_update));
static_assert(bench::host32::ICON_SIZE == sizeof(icon_element));
static_assert(bench::host32::ICON_FRAME_COUNT == offsetof(icon_element, frame_count));
static_assert(bench::host32::ICON_UPDATE == offsetof(icon_element, update));
static_assert(bench::host32::MOUSE_AREA_SIZE == sizeof(mouse_area));
static_assert(bench::host32::MOUSE_CALLBACK == offsetof(mouse_area, callback));
static_assert(bench::host32::MOUSE_ARGUMENT == offsetof(mouse_area, argument));
static_assert(bench::host32::TOOLTIP_ARGUMENTS_SIZE == sizeof(tooltip_args));
#endif

#if !defined(_WIN32)

#include "all_gauges.h"
#include "bench/core/little_endian.h"
#include "bench/core/text.h"
#include "bench/pe/pe_image.h"
#include "bench/pe/pe_resources.h"
#include "posix_process.h"
#include "resource_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using bench::pe_image;

constexpr const char* MAGNETOS = "QK_Tarn_Magnetos2";  // icons of four frames, a tooltip, child areas
constexpr const char* TRIPLE = "QK_Vardo_TriploR";     // needles with their tables

// Binary mode keeps the bytes as they lie on disk. A file that can't be opened gives an empty
// vector and no error, which is why the fixture checks beforehand that the modules exist.
std::vector<uint8_t> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A shipped module's bytes, to damage in place, with the addresses of its declaration.
struct module_copy {
    // The image is parsed once, from the intact bytes, and not again after a patch. The helpers
    // therefore find their way by the undamaged section table and directories, while check()
    // judges the bytes as they stand.
    explicit module_copy(const std::string& gauge)
        : gauge(gauge), bytes(read_bytes(resource_files::shipped_file(gauge))),
          image(pe_image::parse(bytes, gauge + ".gau")) {}

    // Turns an address relative to the image base into an offset in the file. An address without
    // bytes in the file throws, so a wrong patch fails the test instead of writing somewhere else.
    uint64_t at(uint32_t address) const {
        auto offset = image.file_offset(address);
        if (!offset) throw std::runtime_error("address " + bench::hex(address) + " is not in the file");
        return *offset;
    }
    uint32_t u32(uint32_t address) const { return bench::little_endian::u32(&bytes[at(address)]); }
    // The _file variants take file offsets, for header fields and places already looked up; put32
    // takes an image-relative address and goes through at(). Mixing the two would patch the wrong
    // bytes without any error.
    void put16_file(uint64_t offset, uint16_t value) { bench::little_endian::write(&bytes[offset], value); }
    void put32_file(uint64_t offset, uint32_t value) { bench::little_endian::write(&bytes[offset], value); }
    void put32(uint32_t address, uint32_t value) { put32_file(at(address), value); }
    // The address a pointer field holds, relative to the image base.
    uint32_t follow(uint32_t field) const { return u32(field) - image.image_base(); }

    // Names are compared exactly, and a missing export throws, so the callers need not handle a
    // zero address.
    uint32_t export_address(const std::string& name) const {
        for (const bench::pe_export& e : image.exports()) {
            if (e.name == name) return e.address;
        }
        throw std::runtime_error("no export " + name);
    }
    uint32_t linkage() const { return export_address("Linkage"); }
    // The gauge table begins inside Linkage itself, so its entry 0 is the pointer field to follow.
    // It is read from the current bytes, so a patched pointer changes what header() and element()
    // return.
    uint32_t header() const { return follow(linkage() + bench::host32::LINKAGE_GAUGE_TABLE); }
    // Element #number, counted from 1 in drawing order.
    uint32_t element(int number) const {
        // Two hops are needed per step: the field points to a slot, and the slot holds the
        // element's address. For number 3 the loop runs twice, going from #1 to #2 to #3. It
        // doesn't look for the end of the chain, so the number must name an element that exists.
        uint32_t e = follow(follow(header() + bench::host32::HEADER_ELEMENT_LIST));
        for (int i = 1; i < number; ++i) e = follow(follow(e + bench::host32::ELEMENT_NEXT));
        return e;
    }
    // Where the file's headers keep the entry of data directory `index` and of section `index`.
    uint64_t pe_header() const { return bench::little_endian::u16(&bytes[0x3C]); }
    // The PE signature (4 bytes) and file header (20) make 24, and the directories start 96 bytes
    // into a 32-bit optional header. An entry is 8 bytes, address then size: entry 0 lies at
    // pe_header() + 120, and its size at + 124.
    uint64_t directory_entry(uint32_t index) const { return pe_header() + 24 + 96 + 8 * index; }
    uint64_t section_entry(std::size_t index) const {
        // The section table follows the optional header, whose length is the 16-bit field 20 bytes
        // after the PE signature starts. Section entries are 40 bytes long.
        uint64_t optional_size = bench::little_endian::u16(&bytes[pe_header() + 20]);
        return pe_header() + 24 + optional_size + 40 * index;
    }

    // Hands over the bytes, not the parsed image, so the check has to read the damaged headers
    // itself. The file name passed first is the prefix expected on the lines it returns.
    std::vector<std::string> check() const {
        return bench::check_module_bytes(bytes, gauge + ".gau", gauge, bench::project_version());
    }

    std::string gauge;
    std::vector<uint8_t> bytes;
    // Must stay declared after bytes: members are initialised in the order of declaration, and
    // parsing needs the bytes already read.
    pe_image image;
};

// The bitmap resource `id` renamed to another id, as if it had been removed.
void remove_bitmap(module_copy& m, uint32_t id) {
    // Data directory 2 is the resource tree. Its top level lists the types and the next one the
    // ids; subdirectory offsets inside it count from this root, not from the image base.
    uint32_t root = m.image.data_directory(2).address;
    auto entries = [&](uint32_t directory) {
        // The word at +12 packs two 16-bit counts, named entries low and numbered entries high,
        // and both kinds follow in one array. A word of 0x00030000 means 0 + 3 = 3 entries, at
        // +16, +24 and +32.
        uint32_t count = (m.u32(directory + 12) & 0xFFFF) + (m.u32(directory + 12) >> 16);
        std::vector<uint32_t> found;
        for (uint32_t i = 0; i < count; ++i) found.push_back(directory + 16 + 8 * i);
        return found;
    };
    for (uint32_t type : entries(root)) {
        if (m.u32(type) != bench::RESOURCE_TYPE_BITMAP) continue;
        // The top bit of an entry's second word marks a subdirectory and is no part of the offset,
        // so it is masked off before the root is added.
        for (uint32_t name : entries(root + (m.u32(type + 4) & 0x7FFFFFFF))) {
            // Only the id changes, so sizes and offsets in the tree stay valid and the bitmap is
            // missing under its old number: 4353 becomes 8449.
            if (m.u32(name) == id) return m.put32(name, id + 0x1000);
        }
    }
    // Without this throw a wrong id would leave the copy intact, and the test would fail later
    // with a less telling message.
    throw std::runtime_error("no bitmap " + std::to_string(id));
}

// The export directory written anew with a third export, Extra (ordinal 3), beside the two.
void add_export(module_copy& m, const std::string& extra) {
    // The DLL name and the export addresses are collected before the first write, because the new
    // tables are laid over the old directory's own bytes.
    bench::pe_image::directory d = m.image.data_directory(0);
    std::string dll = *m.image.string_at(m.u32(d.address + 12), 256);
    std::vector<std::pair<std::string, uint32_t>> named = {{"Linkage", m.export_address("Linkage")},
                                                           {"ImportTable", m.export_address("ImportTable")},
                                                           {extra, m.export_address("Linkage")}};
    std::vector<std::size_t> by_name = {0, 1, 2};
    // The name table of an export directory has to be in ascending order, as the loader searches
    // it by halves. Here Extra comes before ImportTable and Linkage, so by_name becomes {2, 1, 0}
    // while the function table keeps the order of `named`.
    std::sort(by_name.begin(), by_name.end(), [&](auto a, auto b) { return named[a].first < named[b].first; });
    // The directory takes 40 bytes, then come three 4-byte addresses, three 4-byte name pointers
    // and three 2-byte ordinals. From the directory's start the parts lie at +40, +52, +64 and
    // +70. Another export would change all these steps.
    uint32_t functions = d.address + 40, names = functions + 12, ordinals = names + 12, strings = ordinals + 6;
    uint32_t text = strings;
    // Appends the string with its terminating zero and returns where it begins; "Extra" moves
    // `text` on by 6. The address is mapped for each byte, so text running out of the file's data
    // throws.
    auto put_text = [&](const std::string& s) {
        uint32_t where = text;
        for (char c : s + '\0') m.bytes[m.at(text++)] = static_cast<uint8_t>(c);
        return where;
    };
    m.put32(d.address + 12, put_text(dll));
    m.put32(d.address + 16, 1);  // ordinal base
    m.put32(d.address + 20, 3);
    m.put32(d.address + 24, 3);
    m.put32(d.address + 28, functions);
    m.put32(d.address + 32, names);
    m.put32(d.address + 36, ordinals);
    // Position i has ordinal i + 1, given the base of 1 written above: Linkage 1, ImportTable 2,
    // Extra 3. Extra shares Linkage's address, so it points at something real and its presence is
    // the sole fault.
    for (uint32_t i = 0; i < 3; ++i) m.put32(functions + 4 * i, named[i].second);
    for (uint32_t j = 0; j < 3; ++j) {
        m.put32(names + 4 * j, put_text(named[by_name[j]].first));
        // The ordinal table holds positions in the function table, without the base added. Extra,
        // first by name, gets 2 here and so is ordinal 3.
        m.put16_file(m.at(ordinals + 2 * j), static_cast<uint16_t>(by_name[j]));
    }
    uint32_t size = text - d.address;
    // The directory and its section both state a size, and both must grow with the text. Were they
    // left as they were, the new strings could lie outside the stated range and draw a different
    // complaint. The field at +8 of a section entry is its size in memory.
    m.put32_file(m.directory_entry(0) + 4, size);
    for (std::size_t i = 0; i < m.image.sections().size(); ++i) {
        if (m.image.sections()[i].virtual_address == d.address) m.put32_file(m.section_entry(i) + 8, size);
    }
}

// The base relocation of the word at `address` turned into padding, which fixes up nothing.
void break_relocation(module_copy& m, uint32_t address) {
    bench::pe_image::directory d = m.image.data_directory(5);
    // The table is a run of blocks, each with its page address, its size in bytes including this
    // 8-byte header, and then 16-bit entries. Adding the size leads to the next block.
    for (uint32_t block = d.address; block < d.address + d.size; block += m.u32(block + 4)) {
        uint32_t page = m.u32(block);
        for (uint32_t e = block + 8; e < block + m.u32(block + 4); e += 2) {
            uint64_t o = m.at(e);
            uint16_t entry = bench::little_endian::u16(&m.bytes[o]);
            // The top 4 bits are the type, 3 being a full 32-bit fix-up, and the low 12 the offset
            // in the page. In a block for page 0x3000 the entry 0x3010 fixes up address 0x3010.
            // Writing 0 makes it type 0, which the loader skips, and leaves the block's size
            // unchanged.
            if (entry >> 12 == 3 && page + (entry & 0xFFF) == address) return m.put16_file(o, 0);
        }
    }
    throw std::runtime_error("no relocation of " + bench::hex(address));
}

// Where a byte string first lies in the file.
uint64_t find_bytes(const module_copy& m, const std::string& text) {
    // Copied to unsigned bytes because char may be signed: '\xBD' would then compare as -67 and
    // never equal the file's 189, and the version signature searched for below would not be found.
    const std::vector<uint8_t> needle(text.begin(), text.end());
    auto found = std::search(m.bytes.begin(), m.bytes.end(), needle.begin(), needle.end());
    if (found == m.bytes.end()) throw std::runtime_error("not in the file: " + bench::printable(text));
    return static_cast<uint64_t>(found - m.bytes.begin());
}

std::string at_hex(uint32_t address) { return " at " + bench::hex(address); }

class ModuleCheck : public testing::Test {
protected:
    // A missing module is a failure here, not a skip. A fatal failure in SetUp keeps the test body
    // from running, so the bodies can read both files without checking again.
    void SetUp() override {
        for (const char* gauge : {MAGNETOS, TRIPLE}) {
            ASSERT_TRUE(fs::is_regular_file(resource_files::shipped_file(gauge)))
                << "no " << resource_files::shipped_file(gauge) << ": run make first";
        }
    }
};

TEST_F(ModuleCheck, EveryShippedModulePasses) {
    for (const char* gauge : all_gauges::NAMES) {
        SCOPED_TRACE(gauge);
        ASSERT_TRUE(fs::is_regular_file(resource_files::shipped_file(gauge))) << "run make first";
        std::vector<std::string> problems =
            bench::check_module(resource_files::shipped_file(gauge), bench::project_version());
        EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
    }
}

// Each damage, and the one line it is refused with.
TEST_F(ModuleCheck, EachDamagedCopyIsRefusedWithItsLine) {
    // Damage and expected line come from one function because many lines quote addresses or sizes
    // taken from the copy itself. A fixed text would break whenever the module is linked
    // differently.
    struct damage {
        const char* what;
        const char* gauge;
        std::function<std::string(module_copy&)> apply;  // damages the copy, returns the line expected
    };
    const std::string where = std::string(MAGNETOS) + ".gau: ";
    const damage cases[] = {
        {"a bitmap removed", MAGNETOS,
         [&](module_copy& m) {
             // Frames have consecutive ids, so frame 1 of icon 4352 is bitmap 4352 + 1.
             remove_bitmap(m, 4353);  // the second frame of the first switch, element #2
             return where +
                    "element #2 (icon 4352) draws bitmap 4353 (frame 1 of 4), which is not among its "
                    "bitmap resources (language 1033)";
         }},
        {"the file cut short", MAGNETOS,
         [&](module_copy& m) {
             std::size_t cut = m.bytes.size() / 2;
             m.bytes.resize(cut);
             const auto& sections = m.image.sections();
             // The image still describes the whole file, so this finds the first section in table
             // order whose data ends beyond the cut. One ending exactly at the cut is complete,
             // hence the strict comparison, and sections without data in the file can't lose any.
             const bench::pe_section& first_lost = *std::find_if(sections.begin(), sections.end(), [&](const auto& s) {
                 return s.raw_size > 0 && s.raw_offset + s.raw_size > cut;
             });
             return where + "section " + first_lost.name + "'s data (" + std::to_string(first_lost.raw_size) +
                    " bytes at " + bench::hex(first_lost.raw_offset) + ") lies beyond the file's " +
                    std::to_string(cut) + " bytes: the file is cut short; copy or build it again";
         }},
        {"an extra export", MAGNETOS,
         [&](module_copy& m) {
             add_export(m, "Extra");
             return where +
                    "exports Extra (ordinal 3): a gauge module exports only Linkage (ordinal 1) and "
                    "ImportTable (ordinal 2)";
         }},
        {"a relocation broken", MAGNETOS,
         [&](module_copy& m) {
             uint32_t entry = m.linkage() + bench::host32::LINKAGE_GAUGE_TABLE;
             break_relocation(m, entry);
             return where + "Linkage's gauge table entry 0" + at_hex(entry) +
                    " holds an address that no base relocation fixes up: loaded anywhere but its preferred "
                    "base it points astray; rebuild the module";
         }},
        {"the element chain made a loop", MAGNETOS,
         [&](module_copy& m) {
             uint32_t first = m.element(1);
             // The slot that #2's next field points to is overwritten, not the field, so the chain
             // runs #1, #2, #1. Pointers in the file include the preferred base, so it is added
             // here, the reverse of follow().
             m.put32(m.follow(m.element(2) + bench::host32::ELEMENT_NEXT), first + m.image.image_base());
             return where + "the element chain comes back to element #1" + at_hex(first) + ": it does not end";
         }},
        {"an element of an unknown kind", MAGNETOS,
         [&](module_copy& m) {
             // The kind is an element's first word. Changing it leaves the links alone, so
             // element(3) still finds the same address for the expected line.
             m.put32(m.element(3), 9);
             return where + "element #3" + at_hex(m.element(3)) +
                    " is of kind 9, which the simulator does not "
                    "know (0 static image, 1 needle, 2 string, 3 slider, 4 icon)";
         }},
        {"a needle table too long", TRIPLE,
         [&](module_copy& m) {
             m.put32(m.element(2) + bench::host32::NEEDLE_ROWS, 1000);
             return std::string(TRIPLE) +
                    ".gau: element #2 (needle 4352)'s nonlinearity table has 1000 rows, "
                    "more than 64";
         }},
        {"a needle table beyond its section", TRIPLE,
         [&](module_copy& m) {
             uint32_t table = m.follow(m.element(3) + bench::host32::NEEDLE_TABLE);
             const bench::pe_section& s = *m.image.section_at(table);
             // The smallest row count that leaves the section: the whole rows that fit from the
             // table to the section's end, plus one. With 100 bytes left and rows of 12, say, that
             // is 8 + 1 = 9 rows, or 108 bytes.
             uint32_t rows = (s.virtual_address + s.memory_size - table) / bench::host32::NONLINEARITY_ROW_SIZE + 1;
             m.put32(m.element(3) + bench::host32::NEEDLE_ROWS, rows);
             return std::string(TRIPLE) + ".gau: element #3 (needle 4608)'s nonlinearity table of " +
                    std::to_string(rows) + " rows" + at_hex(table) + " runs past its section";
         }},
        {"a mouse area of an unknown type", MAGNETOS,
         [&](module_copy& m) {
             // The areas lie one after another, so a single follow() reaches the first, unlike the
             // element list with its slots. Counting starts at 0: area 2 is the third, and its
             // type is its first word.
             uint32_t areas = m.follow(m.header() + bench::host32::HEADER_MOUSE_AREAS);
             m.put32(areas + 2 * bench::host32::MOUSE_AREA_SIZE, 7);
             return where +
                    "mouse area 2 is of type 7, which the simulator does not know (0 end of list, 1 "
                    "parent, 2 child, 3 end of parent, 4 tooltip)";
         }},
        {"a DLL that is not the system's", MAGNETOS,
         [&](module_copy& m) {
             uint64_t name = find_bytes(m, "KERNEL32.dll");
             // The replacement has the same 12 characters, so the terminator and everything after
             // the name stay in place.
             std::memcpy(&m.bytes[name], "KERNEL33.dll", 12);
             return where +
                    "imports KERNEL33.dll, which is not a system DLL and may be missing where the "
                    "simulator runs: link the runtime in statically";
         }},
        {"another version", MAGNETOS,
         [&](module_copy& m) {
             // These four bytes are the signature 0xFEEF04BD, low byte first, that opens the fixed
             // version block. The file version's high half lies at +8 and its low half at +12.
             // Writing 7 there gives the words 0 and 7, while the first two numbers stay the
             // project's.
             uint64_t fixed = find_bytes(m, std::string("\xBD\x04\xEF\xFE", 4));
             m.put32_file(fixed + 12, 7);  // the file version's low words: 0.7
             bench::module_version v = bench::project_version();
             auto text = [](const bench::module_version& w) {
                 return std::to_string(w[0]) + "." + std::to_string(w[1]) + "." + std::to_string(w[2]) + "." +
                        std::to_string(w[3]);
             };
             bench::module_version found = {v[0], v[1], 0, 7};
             return where + "its version resource gives the file version " + text(found) +
                    ", but the project's version is " + text(v);
         }},
        {"a 64-bit machine", MAGNETOS,
         [&](module_copy& m) {
             // The machine field comes directly after the 4-byte PE signature; 0x8664 is the value
             // for x64.
             m.put16_file(m.pe_header() + 4, 0x8664);
             return where +
                    "is not a 32-bit x86 module (machine 0x8664): build it with the 32-bit Windows "
                    "cross compiler";
         }},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        module_copy copy(d.gauge);
        // The fresh copy must pass before it is damaged, so the line that follows is owed to this
        // damage alone.
        ASSERT_TRUE(copy.check().empty()) << "intact";
        std::string expected = d.apply(copy);
        // The damage has to be applied before this check, hence the separate variable. Comparing
        // the whole list also fails the case if a second line appears.
        EXPECT_EQ(copy.check(), std::vector<std::string>{expected});
    }
}

// Cut anywhere, the file is refused with one line, never read past its end.
TEST_F(ModuleCheck, ACopyCutAnywhereIsRefused) {
    const module_copy whole(MAGNETOS);
    // The step gives at most 400 lengths whatever the file's size, from 0 up to less than the
    // whole: for 100000 bytes it is 251, which makes 399 cuts.
    for (std::size_t length = 0; length < whole.bytes.size(); length += 1 + whole.bytes.size() / 400) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> cut(whole.bytes.begin(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(length));
        std::vector<std::string> problems =
            bench::check_module_bytes(cut, "cut.gau", MAGNETOS, bench::project_version());
        // Has to be fatal, since the lines below read problems[0].
        ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
        EXPECT_EQ(problems[0].rfind("cut.gau: ", 0), 0u) << problems[0];
        // Two wordings are allowed because the shortest cuts, length 0 among them, don't even hold
        // the MZ header.
        EXPECT_TRUE(problems[0].find("cut short") != std::string::npos ||
                    problems[0].find("no MZ header") != std::string::npos)
            << problems[0];
    }
}

// Random bytes written over the headers, the declaration and the resources: whatever the
// check makes of it, it returns lines, each one line naming the file; it never throws, and
// under the sanitizers never reads out of bounds.
TEST_F(ModuleCheck, HostileBytesGiveLinesNeverACrash) {
    const module_copy whole(MAGNETOS);
    std::vector<std::pair<uint64_t, uint64_t>> regions = {{0, 0x400}};  // the headers
    for (const char* section : {".data", ".edata", ".idata", ".rsrc", ".reloc"}) {
        for (const bench::pe_section& s : whole.image.sections()) {
            // Capped at the first 0x800 bytes, so that writes fall densely where a section begins.
            // A section the module doesn't have adds no region.
            if (s.name == section) regions.emplace_back(s.raw_offset, std::min<uint64_t>(s.raw_size, 0x800));
        }
    }
    // The fixed seed, used with plain remainders instead of library distributions, gives the same
    // sequence on any standard library, so a round that fails can be repeated by its number.
    std::mt19937 random(19);
    int refused = 0;
    for (int round = 0; round < 2000; ++round) {
        // Each round starts from the intact bytes, so damage doesn't pile up and a failure depends
        // on its own round's writes.
        std::vector<uint8_t> bytes = whole.bytes;
        auto [start, length] = regions[random() % regions.size()];
        for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
            uint64_t at = start + random() % length;
            // Mostly small numbers and addresses near the module's, which lead somewhere.
            uint32_t value =
                random() % 3 == 0 ? static_cast<uint32_t>(random()) : static_cast<uint32_t>(random() % 0x40);
            // Overrides the choice above in one write out of four. Overall about a quarter are
            // addresses from the preferred base up to 0x3FFFF beyond it, a quarter any 32-bit
            // value, and half numbers below 0x40.
            if (random() % 4 == 0) value = whole.image.image_base() + static_cast<uint32_t>(random() % 0x40000);
            // Stores the value low byte first, as the module's own fields are, at any alignment:
            // 0x12345678 becomes 78 56 34 12. The bound drops bytes that would fall past the end
            // of the file.
            for (int b = 0; b < 4 && at + b < bytes.size(); ++b) bytes[at + b] = static_cast<uint8_t>(value >> (8 * b));
        }
        std::vector<std::string> problems;
        ASSERT_NO_THROW(problems = bench::check_module_bytes(bytes, "hostile.gau", MAGNETOS, bench::project_version()))
            << "round " << round;
        for (const std::string& line : problems) {
            ASSERT_EQ(line.rfind("hostile.gau: ", 0), 0u) << line;
            ASSERT_EQ(line.find('\n'), std::string::npos) << line;
        }
        refused += problems.empty() ? 0 : 1;
    }
    // Not all 2000 rounds need a refusal, since a write may hit bytes the check has no rule for or
    // put back the value already there. The bound catches a check that has stopped looking.
    EXPECT_GT(refused, 1000) << "most damage is seen";
}

// The command as a panel builder runs it: exit status 0 and one line when every module
// passes; each problem one line on stderr and status 1; bad arguments status 2.
class CheckCommand : public ModuleCheck {
protected:
    // Clears the folder before use as well as afterwards, since a run that was killed may have
    // left one under the same process number.
    void SetUp() override {
        ModuleCheck::SetUp();
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    using outcome = posix_process::finished;
    outcome check(std::vector<std::string> args) {
        // Puts the program and its subcommand in front, so the tests pass just what follows "bench
        // check".
        args.insert(args.begin(), {BENCH_PROGRAM, "check"});
        return posix_process::run({.args = std::move(args), .folder = scratch});
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::path file = scratch / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the command is started on it. The folder must exist already.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

    // The process number keeps test processes running side by side from deleting each other's
    // files.
    fs::path scratch = test_env::fixture_dir() / ("module-check-" + std::to_string(::getpid()));
};

TEST_F(CheckCommand, PassesTheShippedAndRefusesTheDamagedLineByLine) {
    std::vector<std::string> shipped;
    for (const char* gauge : all_gauges::NAMES) shipped.push_back(resource_files::shipped_file(gauge).string());
    outcome all = check(shipped);
    EXPECT_EQ(all.status, 0) << all.errors;
    // The count is written out, so a gauge added to all_gauges::NAMES needs this line changed too.
    EXPECT_EQ(all.out, "bench check: 20 modules as the simulator reads them, no problems\n");
    EXPECT_EQ(all.errors, "");

    module_copy missing_bitmap(MAGNETOS), broken(MAGNETOS);
    remove_bitmap(missing_bitmap, 4608);
    break_relocation(broken, broken.header() + bench::host32::HEADER_NAME);
    std::string first = write(std::string(MAGNETOS) + ".gau", missing_bitmap.bytes);
    // Both damaged files keep the module's own file name, so the second needs a folder of its own.
    fs::create_directories(scratch / "other");
    std::string second = write("other/" + std::string(MAGNETOS) + ".gau", broken.bytes);
    // An intact module stands between the two damaged ones: it must add no line, and the first
    // refusal must not keep the third file from being checked.
    outcome refused = check({first, shipped.front(), second});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    // The lines come in the order of the arguments and begin with the path as it was given, which
    // tells the two files of the same name apart.
    EXPECT_EQ(refused.errors,
              first +
                  ": element #3 (icon 4608) draws bitmap 4608 (frame 0 of 4), which is not among its bitmap "
                  "resources (language 1033)\n" +
                  second + ": the gauge header's name" + at_hex(broken.header() + bench::host32::HEADER_NAME) +
                  " holds an address that no base relocation fixes up: loaded anywhere but its preferred base it "
                  "points astray; rebuild the module\n");
}

TEST_F(CheckCommand, BadArgumentsGetOneLineAndStatusTwo) {
    const std::string nowhere = (scratch / "QK_None.gau").string();
    struct bad_case {
        std::vector<std::string> args;
        std::string line;
    };
    // The last two cases differ in kind: a path that doesn't exist and a folder that does. Both
    // get the same line, so being present isn't enough to count as a module file.
    const bad_case cases[] = {
        {{}, "bench: check needs the module files to check (bench check FILE.gau...)\n"},
        {{"--strict"}, "bench: unknown option '--strict' of check (bench check FILE.gau...)\n"},
        {{nowhere}, "bench: no module file " + nowhere + ": name a built .gau (make fills dist/gauges)\n"},
        {{scratch.string()},
         "bench: no module file " + scratch.string() + ": name a built .gau (make fills dist/gauges)\n"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        outcome result = check(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.errors, c.line);
    }
    outcome help = check({"--help"});
    EXPECT_EQ(help.status, 0);
    // Compares just the start of the help, so the text after the usage line can change freely.
    EXPECT_EQ(help.out.rfind("usage: bench check FILE.gau...\n", 0), 0u) << help.out;
}

}  // namespace

#endif
