/*
 * Checks built gauge modules as files, without running them, and turns what it finds wrong into
 * lines of text. check_command tests its arguments, then sends each file through check_module and
 * check_image to a module_checker, which starts from the exports and follows addresses to the
 * gauge header, its elements and its mouse areas. The helpers word, pointer and record test
 * addresses on the way. The steps share the problem list, the relocated words and the resources;
 * the last two must be read before the walk, which tests pointers and bitmaps against them.
 */
#include "bench/cli/check.h"

#include "bench/cli/describe.h"
#include "bench/core/platform.h"
#include "bench/core/text.h"
#include "bench/core/text_file.h"
#include "bench/draw/render_bitmap.h"
#include "bench/pe/pe_image.h"
#include "bench/pe/pe_resources.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <set>

namespace bench {
namespace {

using namespace host32;

// These limits end the walks over lists that lack their end mark. Where a list closes with a zero
// entry, that entry counts too: 16 places in the gauge table leave room for 15 gauges and the
// zero. MAX_ELEMENTS counts elements alone, so the 257th is the first one refused.
constexpr uint32_t MAX_GAUGES = 16;
constexpr uint32_t MAX_ELEMENTS = 256;
constexpr uint32_t MAX_NEXT = 16;
constexpr uint32_t MAX_FAILURES = 64;
constexpr uint32_t MAX_TABLE_ROWS = 64;
constexpr uint32_t MAX_FRAMES = 256;
constexpr uint32_t MAX_MOUSE_AREAS = 512;
constexpr std::size_t MAX_GAUGE_NAME = 256;
constexpr std::size_t MAX_TOOLTIP = 1024;

constexpr uint32_t EXPECTED_MODULE_ID = 0x13;
// This one is hexadecimal, 2048 in decimal, while the header's version below is decimal 800; the
// two are different numbers and cannot share a constant.
constexpr uint32_t EXPECTED_LINKAGE_VERSION = 0x800;
constexpr uint32_t EXPECTED_HEADER_VERSION = 800;
constexpr uint32_t PANELS_ENTRY_ID = 0x0F;

// DLLs every Windows the simulator runs on carries; a module may import these and no others.
constexpr std::string_view SYSTEM_DLLS[] = {
    "kernel32.dll", "user32.dll",  "gdi32.dll",    "advapi32.dll", "msvcrt.dll",
    "shell32.dll",  "ole32.dll",   "oleaut32.dll", "comctl32.dll", "comdlg32.dll",
    "winmm.dll",    "version.dll", "shlwapi.dll",  "ws2_32.dll",   "imm32.dll",
};

// The table is indexed by kind, in the order of the cases in element(): 0 static image, 1 needle,
// 2 string, 3 slider, 4 icon. There is no range check here, so the kind must have passed
// find_element_kind first.
uint32_t element_size(uint32_t kind) {
    constexpr uint32_t SIZES[] = {STATIC_IMAGE_SIZE, NEEDLE_SIZE, STRING_SIZE, SLIDER_SIZE, ICON_SIZE};
    return SIZES[kind];
}

// What a pointer must lead to. For code, pointer() asks for an executable section; for data it
// asks only that the target lies in some section.
enum class pointee { data, code };

// One module's declaration followed as the simulator follows it, every address checked
// before it is read; each problem is one line.
class module_checker {
public:
    // Keeps references to the image and the problem list, so both must outlive the checker; the
    // gauge name and the version are kept as its own values.
    module_checker(const pe_image& image, std::string gauge, const module_version& version,
                   std::vector<std::string>& problems)
        : image_(image), gauge_(std::move(gauge)), version_(version), problems_(problems) {}

    // The order matters: pointer() needs the relocations and bitmaps() the resources, so both are
    // read before the declaration is followed. A part whose starting address was not found is
    // skipped, as the reason has already been reported. The version is checked even when the
    // declaration is broken.
    void run() {
        if (!file_kind()) return;
        read_relocations();
        read_resources();
        imports();
        auto [linkage, import_table] = exports();
        if (import_table) import_record(*import_table);
        if (linkage) {
            if (auto header = gauge_table(*linkage)) gauge_header(*header);
        }
        check_version();
    }

private:
    void problem(const std::string& what) { problems_.push_back(image_.where() + ": " + what); }

    // Only a wrong machine or format stops the whole check, because the records that follow are
    // read with 32-bit layouts. A file that is not marked as a DLL is reported and still checked.
    bool file_kind() {
        if (!image_.is_pe32() || image_.machine() != MACHINE_I386) {
            problem("is not a 32-bit x86 module (machine " + hex(image_.machine()) +
                    "): build it with the 32-bit Windows cross compiler");
            return false;
        }
        if (!(image_.characteristics() & FILE_IS_DLL)) problem("is not a DLL: link the module as a shared library");
        return true;
    }

    // On each failing path relocated_ stays empty. pointer() then leaves out its relocation tests,
    // so one missing table gives one line here and not another for each pointer.
    void read_relocations() {
        if (!image_.has_relocations() || (image_.characteristics() & FILE_RELOCATIONS_STRIPPED)) {
            problem(
                "has no base relocations: the loader cannot move it where another module lies; "
                "link it without stripping them");
            return;
        }
        try {
            relocated_ = image_.relocated_words();
        } catch (const pe_error& e) {
            problems_.push_back(e.what());
            return;
        }
        if (relocated_.empty()) {
            problem("has base relocations that fix up nothing: the loader cannot move it; rebuild the module");
        }
    }

    // When this fails, resources_ stays unset, and bitmaps() and check_version() return at once;
    // the damage is reported once.
    void read_resources() {
        try {
            resources_.emplace(image_.resources());
        } catch (const pe_error& e) {
            problems_.push_back(e.what());
        }
    }

    void imports() {
        try {
            for (const std::string& dll : image_.imported_dlls()) {
                // The import's name is lowered first, as Windows ignores case in DLL names:
                // KERNEL32.dll matches kernel32.dll. The names in SYSTEM_DLLS must therefore be
                // written in lower case.
                if (std::ranges::find(SYSTEM_DLLS, lower_ascii(dll)) == std::end(SYSTEM_DLLS)) {
                    problem("imports " + dll +
                            ", which is not a system DLL and may be missing where the simulator "
                            "runs: link the runtime in statically");
                }
            }
        } catch (const pe_error& e) {
            problems_.push_back(e.what());
        }
    }

    // Linkage and ImportTable: exactly these two exports, at ordinals 1 and 2, as data.
    std::pair<std::optional<uint32_t>, std::optional<uint32_t>> exports() {
        std::vector<pe_export> found;
        try {
            found = image_.exports();
        } catch (const pe_error& e) {
            problems_.push_back(e.what());
            return {};
        }
        struct wanted {
            const char* name;
            uint32_t ordinal;
            std::optional<uint32_t> address = {};
        } records[] = {{"Linkage", 1}, {"ImportTable", 2}};
        for (const pe_export& e : found) {
            // Name and ordinal must both match. Linkage at ordinal 2 is thus reported as an export
            // that does not belong.
            auto record = std::find_if(std::begin(records), std::end(records),
                                       [&](const wanted& w) { return e.name == w.name && e.ordinal == w.ordinal; });
            if (record == std::end(records)) {
                problem("exports " + (e.name.empty() ? std::string("an unnamed entry") : e.name) + " (ordinal " +
                        std::to_string(e.ordinal) +
                        "): a gauge module exports only Linkage (ordinal 1) and "
                        "ImportTable (ordinal 2)");
                continue;
            }
            // A forwarded export names an entry in another DLL and has no data in this module, so
            // it is treated as having no section.
            const pe_section* section = e.forwarded ? nullptr : image_.section_at(e.address);
            if (!section) {
                problem(std::string("exports ") + record->name + " at " + hex(e.address) + ", outside its sections");
            } else if (section->executable()) {
                problem(std::string("exports ") + record->name + " from its code section " + section->name +
                        ": export it as data");
            } else {
                record->address = e.address;
            }
        }
        for (const wanted& w : records) {
            // Looks for the name alone. An export with the right name and the wrong ordinal was
            // reported in the loop above and is not called missing as well.
            bool named = std::any_of(found.begin(), found.end(), [&](const pe_export& e) { return e.name == w.name; });
            if (!named) {
                problem(std::string("exports no ") + w.name + " (ordinal " + std::to_string(w.ordinal) +
                        "), where the simulator finds a gauge module's declaration");
            }
        }
        return {records[0].address, records[1].address};
    }

    // Reads one word and reports it when it lies outside the sections. Code that has already had
    // record() or holds() confirm the range reads through image_.word directly and dereferences
    // the result.
    std::optional<uint32_t> word(uint32_t address, const std::string& what) {
        auto value = image_.word(address);
        if (!value) problem(what + " at " + hex(address) + " lies outside the module's sections");
        return value;
    }

    // The address a pointer field holds, relative to the image base: 0 for none; nothing
    // (after one line) when it is not an address the simulator could follow.
    std::optional<uint32_t> pointer(uint32_t field, const std::string& what, pointee kind) {
        auto value = word(field, what);
        if (!value) return std::nullopt;
        bool relocated = relocated_.contains(field);
        // An empty set means that the relocations could not be read or fix up nothing, which has
        // been reported already.
        bool checked = !relocated_.empty();
        if (*value == 0) {
            // When the loader moves the module it adds the distance to each relocated word, so a
            // relocated 0 would no longer read as no address. Here it is still taken as none.
            if (checked && relocated) problem(what + " at " + hex(field) + " holds no address, yet is relocated");
            return 0;
        }
        if (checked && !relocated) {
            problem(what + " at " + hex(field) +
                    " holds an address that no base relocation fixes up: loaded "
                    "anywhere but its preferred base it points astray; rebuild the module");
            return std::nullopt;
        }
        // The field holds a full address for the preferred base. With base 0x10000000, 0x10003010
        // becomes 0x3010, the form used by the other helpers. The subtraction is unsigned, so a
        // value below the base wraps round to a high address.
        uint32_t target = *value - image_.image_base();
        const pe_section* section = image_.section_at(target);
        if (!section) {
            problem(what + " at " + hex(field) + " points outside the module (" + hex(*value) + ")");
            return std::nullopt;
        }
        if (kind == pointee::code && !section->executable()) {
            problem(what + " at " + hex(field) + " points into " + section->name + ", not into code");
            return std::nullopt;
        }
        return target;
    }

    // A record the simulator writes into must lie in writable data, whole.
    bool record(uint32_t address, uint32_t size, const std::string& what, bool written_by_host) {
        if (!image_.holds(address, size)) {
            problem(what + " (" + std::to_string(size) + " bytes at " + hex(address) + ") runs past its section");
            return false;
        }
        const pe_section* section = image_.section_at(address);
        if (written_by_host && !section->writable()) {
            problem(what + " lies in the read-only section " + section->name +
                    ": the simulator writes into it; declare it as writable data");
        }
        return true;
    }

    // The record is two entries of two words, an id and a pointer: the panels entry at offsets 0
    // and 4, the end entry at 8 and 12.
    void import_record(uint32_t address) {
        if (!record(address, IMPORT_RECORD_SIZE, "ImportTable", true)) return;
        auto id = word(address, "ImportTable's first entry");
        if (id && *id != PANELS_ENTRY_ID) {
            problem("ImportTable's first entry has id " + hex(*id) + ", not the panels entry " + hex(PANELS_ENTRY_ID));
        }
        // Called for its reports alone. The result is not used, and a pointer of 0 is accepted.
        pointer(address + 4, "ImportTable's panels pointer", pointee::data);
        auto end_id = word(address + 8, "ImportTable's end entry");
        auto end_pointer = word(address + 12, "ImportTable's end entry");
        if (end_id && end_pointer && (*end_id != 0 || *end_pointer != 0)) {
            problem("ImportTable does not end after its panels entry: its second entry must be all zero");
        }
    }

    // Finds the address of the one gauge header. A wrong id or version is reported without
    // stopping, so that faults further in show up in the same run; a table that cannot be followed
    // to its end returns nothing.
    std::optional<uint32_t> gauge_table(uint32_t linkage) {
        if (!record(linkage, LINKAGE_SIZE + 4, "Linkage", false)) return std::nullopt;
        if (auto id = word(linkage + LINKAGE_MODULE_ID, "Linkage's module id"); id && *id != EXPECTED_MODULE_ID) {
            problem("Linkage's module id is " + hex(*id) + ", not " + hex(EXPECTED_MODULE_ID) + ": not a gauge module");
        }
        if (auto v = word(linkage + LINKAGE_VERSION, "Linkage's version"); v && *v != EXPECTED_LINKAGE_VERSION) {
            problem("Linkage's version is " + hex(*v) + ", not " + hex(EXPECTED_LINKAGE_VERSION));
        }
        // Both routines may be 0; when present they must point into code.
        pointer(linkage + LINKAGE_INIT, "Linkage's init routine", pointee::code);
        pointer(linkage + LINKAGE_DEINIT, "Linkage's deinit routine", pointee::code);
        std::vector<uint32_t> gauges;
        // The table has no stored length: its entries are read until a zero one. pointer() tests
        // the place of each entry, so a table that runs out of its section stops here with a
        // report.
        for (uint32_t i = 0;; ++i) {
            if (i == MAX_GAUGES) {
                problem("Linkage's gauge table does not end within " + std::to_string(MAX_GAUGES) + " entries");
                return std::nullopt;
            }
            auto header = pointer(linkage + LINKAGE_GAUGE_TABLE + 4 * i,
                                  "Linkage's gauge table entry " + std::to_string(i), pointee::data);
            if (!header) return std::nullopt;
            if (*header == 0) break;
            gauges.push_back(*header);
        }
        // A table that begins with its zero entry counts 0 gauges and is refused here as well.
        if (gauges.size() != 1) {
            problem("Linkage's gauge table holds " + std::to_string(gauges.size()) +
                    " gauges: a module holds exactly one");
            return std::nullopt;
        }
        return gauges.front();
    }

    // Once record() has found the header whole, its fields can be read. The faults found below are
    // independent, so a bad name or version does not keep the elements and mouse areas from being
    // checked.
    void gauge_header(uint32_t header) {
        if (!record(header, HEADER_SIZE, "the gauge header", true)) return;
        if (auto v = word(header + HEADER_VERSION, "the gauge header's version"); v && *v != EXPECTED_HEADER_VERSION) {
            problem("the gauge header's version is " + std::to_string(*v) + ", not " +
                    std::to_string(EXPECTED_HEADER_VERSION));
        }
        if (auto name = pointer(header + HEADER_NAME, "the gauge header's name", pointee::data)) {
            // A name pointer of 0 gives no text, so it is reported by the same line as a name
            // without an end.
            auto text = *name ? image_.string_at(*name, MAX_GAUGE_NAME) : std::nullopt;
            if (!text) {
                problem("the gauge's name at " + hex(*name) + " does not end within " + std::to_string(MAX_GAUGE_NAME) +
                        " bytes of its section");
            } else if (*text != gauge_) {
                problem("declares the gauge '" + printable(*text) + "', but its file names " + gauge_ +
                        ": a module's gauge is named as its file, which panel.cfg names as " + gauge_ + "!" + gauge_);
            }
        }
        pointer(header + HEADER_SERVICE, "the gauge header's service callback", pointee::code);
        elements(header);
        // A list pointer of 0 is accepted: the gauge then has no mouse areas.
        if (auto areas = pointer(header + HEADER_MOUSE_AREAS, "the gauge header's mouse-area list", pointee::data);
            areas && *areas) {
            mouse_areas(*areas);
        }
    }

    // Follows the header to the element list, then its first entry to the first element; from
    // there the elements' own next-element lists lead on. A missing list and an empty one are both
    // problems.
    void elements(uint32_t header) {
        auto list = pointer(header + HEADER_ELEMENT_LIST, "the gauge header's element list", pointee::data);
        if (!list) return;
        if (*list == 0) {
            problem("the gauge header names no element list: a gauge draws at least its background");
            return;
        }
        auto first = pointer(*list, "the element list's first element", pointee::data);
        if (!first) return;
        if (*first == 0) {
            problem("the element list is empty: a gauge draws at least its background");
            return;
        }
        std::map<uint32_t, uint32_t> numbers;  // address: its number, counted from 1 in drawing order
        // A stack of elements still to visit. It makes the walk depth first without recursion, so
        // a long chain does not use up the call stack.
        std::vector<uint32_t> pending{*first};
        while (!pending.empty()) {
            uint32_t at = pending.back();
            pending.pop_back();
            // An address met a second time ends the walk, whether it closes a loop or is named by
            // two lists. Without this test a loop would be followed until MAX_ELEMENTS.
            if (auto seen = numbers.find(at); seen != numbers.end()) {
                problem("the element chain comes back to element #" + std::to_string(seen->second) + " at " + hex(at) +
                        ": it does not end");
                return;
            }
            if (numbers.size() == MAX_ELEMENTS) {
                problem("the element chain does not end within " + std::to_string(MAX_ELEMENTS) + " elements");
                return;
            }
            uint32_t number = static_cast<uint32_t>(numbers.size()) + 1;
            numbers[at] = number;
            auto next = element(at, number, header);
            if (!next) return;
            // Added in reverse because the last one in is the first one out. For a list of A then
            // B, B is pushed first, so A and all that hangs from it are numbered before B.
            pending.insert(pending.end(), next->rbegin(), next->rend());
        }
    }

    // One element's fields; the elements its next-element list holds, or nothing when the
    // chain cannot be followed past it.
    std::optional<std::vector<uint32_t>> element(uint32_t at, uint32_t number, uint32_t header) {
        std::string name = "element #" + std::to_string(number);
        // The header is tested first, since the kind in it decides how long the element is; the
        // full size is tested once the kind is known. From then on the fields can be dereferenced
        // without a further test.
        if (!record(at, ELEMENT_HEADER_SIZE, name, true)) return std::nullopt;
        uint32_t kind = *image_.word(at + ELEMENT_KIND);
        // An unknown kind ends the walk, because neither the size nor the remaining fields can be
        // known. This also keeps element_size and the switch below to kinds they handle.
        if (!find_element_kind(kind)) {
            problem(name + " at " + hex(at) + " is of kind " + std::to_string(kind) +
                    ", which the simulator does not know (" + known_element_kinds() + ")");
            return std::nullopt;
        }
        // Read as signed, so that bitmaps() can recognise a negative number and report it as not
        // found.
        auto bitmap = static_cast<int32_t>(*image_.word(at + ELEMENT_BITMAP));
        name += " (" + std::string(element_kind_name(kind)) +
                (kind == ELEMENT_STRING ? "" : " " + std::to_string(bitmap)) + ")";
        if (!record(at, element_size(kind), name, true)) return std::nullopt;
        // A gauge pointer of 0 differs from the header too and is reported; one that pointer()
        // refused has its own line already.
        if (auto gauge = pointer(at + ELEMENT_GAUGE, name + "'s gauge", pointee::data); gauge && *gauge != header) {
            problem(name + " does not name the gauge header as its gauge");
        }
        failure_list(at, name);
        switch (kind) {
        case 0: bitmaps(name, bitmap, 1); break;
        case 1:
            bitmaps(name, bitmap, 1);
            needle_table(at, name);
            pointer(at + NEEDLE_UPDATE, name + "'s update callback", pointee::code);
            break;
        case 2: {
            // The full size was tested above, so the bytes are there. The name must hold its
            // closing zero within the field, or a reader would run on into the fields behind it.
            auto face = image_.bytes(at + STRING_FONT_FACE, FONT_FACE_SIZE);
            if (std::find(face->begin(), face->end(), uint8_t{0}) == face->end()) {
                problem(name + "'s font face name does not end within its " + std::to_string(FONT_FACE_SIZE) +
                        " bytes");
            }
            pointer(at + STRING_UPDATE, name + "'s update callback", pointee::code);
            break;
        }
        case 3:
            bitmaps(name, bitmap, 1);
            pointer(at + SLIDER_X_UPDATE, name + "'s x update callback", pointee::code);
            pointer(at + SLIDER_Y_UPDATE, name + "'s y update callback", pointee::code);
            break;
        case 4: {
            // The count comes from the file, so it is limited before it drives the loop in
            // bitmaps(): 0 or more than 256 frames are reported and no bitmap is looked up.
            uint32_t frames = *image_.word(at + ICON_FRAME_COUNT);
            if (frames == 0 || frames > MAX_FRAMES) {
                problem(name + " has " + std::to_string(frames) + " frames: an icon has 1 to " +
                        std::to_string(MAX_FRAMES));
            } else {
                bitmaps(name, bitmap, frames);
            }
            pointer(at + ICON_UPDATE, name + "'s update callback", pointee::code);
            break;
        }
        }
        return next_elements(at, name);
    }

    // An empty vector and nothing mean different things: the empty one says the chain ends here,
    // either by a list pointer of 0 or by a list that begins with 0; nothing says the list is
    // broken and the walk must stop.
    std::optional<std::vector<uint32_t>> next_elements(uint32_t at, const std::string& name) {
        auto list = pointer(at + ELEMENT_NEXT, name + "'s next-element list", pointee::data);
        if (!list) return std::nullopt;
        std::vector<uint32_t> next;
        if (*list == 0) return next;  // the last element
        for (uint32_t i = 0;; ++i) {
            if (i == MAX_NEXT) {
                problem(name + "'s next-element list does not end within " + std::to_string(MAX_NEXT) + " entries");
                return std::nullopt;
            }
            auto element =
                pointer(*list + 4 * i, name + "'s next-element list entry " + std::to_string(i), pointee::data);
            if (!element) return std::nullopt;
            if (*element == 0) return next;
            next.push_back(*element);
        }
    }

    // A record whose first word is 0 ends the list, and the record must lie whole in its section.
    // A broken list is reported without stopping the walk, since the elements after it do not
    // depend on it.
    void failure_list(uint32_t at, const std::string& name) {
        auto list = pointer(at + ELEMENT_FAILURES, name + "'s failure list", pointee::data);
        if (!list || *list == 0) return;
        for (uint32_t i = 0; i < MAX_FAILURES; ++i) {
            auto key = image_.word(*list + i * FAILURE_RECORD_SIZE);
            // Leaving the loop here or at its limit leads to the same report below.
            if (!key || !image_.holds(*list + i * FAILURE_RECORD_SIZE, FAILURE_RECORD_SIZE)) break;
            if (*key == 0) return;
        }
        problem(name + "'s failure list at " + hex(*list) + " does not end (no all-zero record)");
    }

    // The row count is a field of the element itself, so it can be read whatever became of the
    // table pointer. The tests run from missing to too long to past the section, and at most one
    // of them reports.
    void needle_table(uint32_t at, const std::string& name) {
        auto table = pointer(at + NEEDLE_TABLE, name + "'s nonlinearity table", pointee::data);
        uint32_t rows = *image_.word(at + NEEDLE_ROWS);
        if (!table) return;
        if (*table == 0 || rows == 0) {
            problem(name + " has no nonlinearity table: a needle is placed on its dial by one");
        } else if (rows > MAX_TABLE_ROWS) {
            problem(name + "'s nonlinearity table has " + std::to_string(rows) + " rows, more than " +
                    std::to_string(MAX_TABLE_ROWS));
        } else if (!image_.holds(*table, uint64_t{rows} * NONLINEARITY_ROW_SIZE)) {
            problem(name + "'s nonlinearity table of " + std::to_string(rows) + " rows at " + hex(*table) +
                    " runs past its section");
        }
    }

    // Every bitmap an element draws: in the resources, language 1033, a depth the simulator
    // draws, every frame of an icon as large as its first.
    void bitmaps(const std::string& name, int32_t first, uint32_t frames) {
        if (!resources_) return;
        std::optional<dib_header> first_frame;
        for (uint32_t i = 0; i < frames; ++i) {
            // Frames have consecutive numbers: an icon that starts at 200 with 3 frames draws 200,
            // 201 and 202.
            uint32_t id = static_cast<uint32_t>(first) + i;
            std::string which =
                "bitmap " + std::to_string(id) +
                (frames > 1 ? " (frame " + std::to_string(i) + " of " + std::to_string(frames) + ")" : "");
            // A negative number is not looked up, since as an unsigned id it would be a different,
            // very large one.
            const resource_entry* entry =
                first < 0 ? nullptr : resources_->find(RESOURCE_TYPE_BITMAP, id, LANGUAGE_ENGLISH_US);
            if (!entry) {
                problem(name + " draws " + which + ", which is not among its bitmap resources (language 1033)");
                continue;
            }
            dib_header h;
            try {
                h = read_dib_header(entry->data, "bitmap " + std::to_string(id));
            } catch (const bitmap_error& e) {
                problem(name + " draws " + which + ", which is damaged: " + e.what());
                continue;
            }
            // A wrong depth or compression is reported, but the size is still taken and compared.
            if (h.compression != 0 || (h.bits_per_pixel != 8 && h.bits_per_pixel != 24)) {
                problem(name + " draws " + which + " of " + std::to_string(h.bits_per_pixel) + " bits per pixel" +
                        (h.compression ? ", compressed" : "") +
                        ": the simulator draws uncompressed 8-bit palette and 24-bit bitmaps");
            }
            // The first frame that could be read sets the size. If frame 0 is missing, frame 1
            // takes its place, so one absent bitmap does not bring a size complaint for each of
            // the others.
            if (!first_frame) {
                first_frame = h;
            } else if (h.width != first_frame->width || h.height != first_frame->height) {
                problem(name + " draws " + which + " of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                        " pixels, but its first frame is " + std::to_string(first_frame->width) + " x " +
                        std::to_string(first_frame->height));
            }
        }
    }

    // The areas lie one after another in records of equal size, closed by type 0. Parents are
    // opened by type 1 and closed by type 3: for the types 1, 2, 3, 0 the count open goes 1, 1, 0
    // and the list ends in balance.
    void mouse_areas(uint32_t list) {
        int open = 0;  // parents not yet ended
        for (uint32_t i = 0;; ++i) {
            std::string name = "mouse area " + std::to_string(i);
            if (i == MAX_MOUSE_AREAS) {
                problem("the mouse-area list does not end within " + std::to_string(MAX_MOUSE_AREAS) + " entries");
                return;
            }
            uint32_t at = list + i * MOUSE_AREA_SIZE;
            // The whole record is tested before its type is read, so a list without an end mark
            // stops at the edge of its section if it gets there before the limit.
            if (!image_.holds(at, MOUSE_AREA_SIZE)) {
                problem("the mouse-area list at " + hex(list) + " runs past its section before its end-of-list entry");
                return;
            }
            uint32_t type = *image_.word(at + MOUSE_TYPE);
            switch (type) {
            case 0:
                if (open != 0) problem("the mouse-area list ends with a parent area not ended");
                return;
            case 1: ++open; break;
            case 2: pointer(at + MOUSE_CALLBACK, name + "'s mouse callback", pointee::code); break;
            case 3:
                if (--open < 0) problem(name + " ends a parent area that was not begun");
                break;
            case 4: tooltip(at, name); break;
            // An unknown type gives no way to tell what the rest of the list means, so the walk
            // stops.
            default:
                problem(name + " is of type " + std::to_string(type) +
                        ", which the simulator does not know (0 end of list, 1 parent, 2 child, 3 end of parent, "
                        "4 tooltip)");
                return;
            }
        }
    }

    // A tooltip entry keeps its text in the field that holds the callback of a child area, and its
    // argument list in the argument field. Both are therefore tested as data, and either may be 0.
    void tooltip(uint32_t at, const std::string& name) {
        auto text = pointer(at + MOUSE_CALLBACK, name + "'s tooltip text", pointee::data);
        if (text && *text && !image_.string_at(*text, MAX_TOOLTIP)) {
            problem(name + "'s tooltip text at " + hex(*text) + " does not end within " + std::to_string(MAX_TOOLTIP) +
                    " bytes of its section");
        }
        auto arguments = pointer(at + MOUSE_ARGUMENT, name + "'s tooltip arguments", pointee::data);
        if (arguments && *arguments && !image_.holds(*arguments, TOOLTIP_ARGUMENTS_SIZE)) {
            problem(name + "'s tooltip argument list at " + hex(*arguments) + " runs past its section");
        }
    }

    // The version resource: its fixed file and product versions are the project's, and so
    // are its FileVersion and ProductVersion texts (major.minor).
    void check_version() {
        if (!resources_) return;
        std::optional<version_resource> found;
        try {
            found = resources_->version();
        } catch (const pe_error& e) {
            problems_.push_back(e.what());
            return;
        }
        if (!found) {
            problem("has no version resource: the module carries the project's version " + dotted(version_));
            return;
        }
        // Each version is compared as a whole, so a difference in any of its words is reported,
        // with both versions in the line.
        for (auto [what, words] :
             {std::pair{"file", found->file_version}, std::pair{"product", found->product_version}}) {
            if (words != version_) {
                problem(std::string("its version resource gives the ") + what + " version " + dotted(words) +
                        ", but the project's version is " + dotted(version_));
            }
        }
        // The texts carry just the first two words: for project version 1.0.0 both must read
        // "1.0", and "1.0.0" is reported.
        std::string short_version = std::to_string(version_[0]) + "." + std::to_string(version_[1]);
        for (const char* key : {"FileVersion", "ProductVersion"}) {
            auto text = found->texts.find(key);
            if (text == found->texts.end()) {
                problem(std::string("its version resource has no ") + key + " text");
            } else if (text->second != short_version) {
                problem(std::string("its version resource's ") + key + " is \"" + printable(text->second) +
                        "\", but the project's version gives \"" + short_version + "\"");
            }
        }
    }

    const pe_image& image_;
    std::string gauge_;
    module_version version_;
    std::vector<std::string>& problems_;
    // Addresses, relative to the image base, of the words the loader fixes up. Empty switches the
    // relocation tests in pointer() off.
    std::set<uint32_t> relocated_;
    std::optional<pe_resources> resources_;
};

// Each image gets a checker of its own, as the relocations and resources it keeps belong to one
// module.
std::vector<std::string> check_image(const pe_image& image, const std::string& gauge, const module_version& version) {
    std::vector<std::string> problems;
    module_checker(image, gauge, version, problems).run();
    return problems;
}

}  // namespace

// Splits the text at its dots. For "1.0.0" the start moves from 0 to 2 to 4 and then to 6, past
// the end, which stops the loop; words not reached stay 0. std::stoul throws on a part that does
// not begin with a number.
module_version project_version() {
    module_version v{};
    std::string text = PROJECT_VERSION;  // "1.0.0", from the project's one version
    std::size_t at = 0;
    for (uint16_t& word : v) {
        if (at > text.size()) break;
        std::size_t dot = text.find('.', at);
        word = static_cast<uint16_t>(std::stoul(text.substr(at, dot - at)));
        at = dot == std::string::npos ? text.size() + 1 : dot + 1;
    }
    return v;
}

// A parse failure becomes the only line of the result, so the caller sees a damaged file as a
// failed check and not as an exception. where is the name put before the problems.
std::vector<std::string> check_module_bytes(std::vector<uint8_t> bytes, const std::string& where,
                                            const std::string& gauge, const module_version& version) {
    try {
        return check_image(pe_image::parse(std::move(bytes), where), gauge, version);
    } catch (const pe_error& e) {
        return {e.what()};
    }
}

// A wrong extension is reported and the contents are checked all the same. The expected gauge name
// is the file name without extension, so abc.gau must declare the gauge abc.
std::vector<std::string> check_module(const std::filesystem::path& file, const module_version& version) {
    std::vector<std::string> problems;
    if (file.extension() != ".gau") {
        problems.push_back(file.string() + ": is not named <Gauge>.gau, as the simulator looks for gauge modules");
    }
    try {
        auto more = check_image(pe_image::read_file(file), file.stem().string(), version);
        problems.insert(problems.end(), more.begin(), more.end());
    } catch (const pe_error& e) {
        problems.push_back(e.what());
    }
    return problems;
}

std::vector<std::string> check_before_loading(const std::filesystem::path& file) {
    return check_module(file, project_version());
}

// Returns 0 when all modules pass, 1 when at least one has problems and 2 when the arguments
// cannot be used. Arguments are gone through in full first, so one bad name among several means
// that no module is checked.
int check_command(const std::vector<std::string>& args) {
    constexpr const char* USAGE =
        "usage: bench check FILE.gau...\n"
        "checks each built module as the simulator reads it, without running it: a 32-bit\n"
        "Windows DLL exporting Linkage and ImportTable as data, importing system DLLs only,\n"
        "whose declaration (followed through its base relocations) is whole, whose bitmaps\n"
        "are all there and whose version resource is the project's. One line per problem\n"
        "on stderr and exit status 1; exit status 0 when every module passes.\n";
    if (args.empty()) {
        std::cerr << "bench: check needs the module files to check (bench check FILE.gau...)\n";
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            return 0;
        }
        if (arg.starts_with("-")) {
            std::cerr << "bench: unknown option '" << arg << "' of check (bench check FILE.gau...)\n";
            return 2;
        }
        std::filesystem::path file = path_from_text(arg);
        std::error_code error;
        // With the error_code argument a path that cannot be examined counts as no file, where the
        // other form would throw.
        if (!std::filesystem::is_regular_file(file, error)) {
            std::cerr << "bench: no module file " << arg << ": name a built .gau (make fills dist/gauges)\n";
            return 2;
        }
        files.push_back(file);
    }
    std::size_t failed = 0;
    for (const auto& file : files) {
        auto problems = check_module(file, project_version());
        for (const std::string& line : problems) std::cerr << line << "\n";
        // Counts modules with problems, not the problems themselves.
        failed += problems.empty() ? 0 : 1;
    }
    if (failed > 0) return 1;
    std::cout << "bench check: " << files.size() << (files.size() == 1 ? " module" : " modules")
              << " as the simulator reads them, no problems\n";
    return 0;
}

}  // namespace bench
