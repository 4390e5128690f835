/*
 * Puts a release's panel folder into an aircraft's folder and takes it out again. An install reads
 * both panels into memory, merges the two panel.cfg texts, writes the result with a record of sums
 * into a staging folder beside the old panel, and swaps the folders by two renames. An undo
 * compares the installed panel with that record, moves it aside and renames the kept original
 * back. Checks come before the first rename, and a failed second rename is answered by reversing
 * the first. Failures met along the way are reported as install_error, with a message that tells
 * the user what to do.
 */
#include "bench/core/aircraft_install.h"

#include "bench/core/file_writer.h"
#include "bench/core/panel_config.h"
#include "bench/core/text_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t MAX_PANEL_FILES = 1000;              // in a panel folder, copied or compared
// 64 << 20 is 67,108,864 bytes. The limit matters because files are held whole in memory, together
// with the others of their folder, until the new panel is written.
constexpr std::uintmax_t MAX_PANEL_FILE_BYTES = 64 << 20;  // one file of a panel folder

// ---- Names ----

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }

std::string shown(const fs::path& p) { return p.string(); }

// The entry of `folder` whose name is `name` without regard to case, as Windows finds it.
// Refuses a folder that holds two such (only another system can make them).
std::optional<fs::path> entry_named(const fs::path& folder, std::string_view name) {
    // The walk goes on after the first match, since only a complete pass can show that a second
    // entry differs in case alone. With no match the result is empty, and the caller decides
    // whether that is an error.
    std::optional<fs::path> found;
    std::error_code error;
    // Stepping with increment(error) instead of ++ keeps a failing read from throwing a
    // filesystem_error. The loop just ends, and the check after it turns the failure into an
    // install_error.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (lower_ascii(it->path().filename().string()) != lower_ascii(name)) continue;
        if (found) {
            throw install_error(shown(folder) + " holds both " + found->filename().string() + " and " +
                                it->path().filename().string() + ": keep one of them, as Windows can see only one");
        }
        found = it->path();
    }
    if (error) throw install_error("cannot read the folder " + shown(folder) + ": " + error.message());
    return found;
}

// ---- The files of a panel folder ----

struct panel_file {
    // Relative to the panel folder, so the same entry serves for reading the release, writing to
    // staging and naming the file in the record.
    fs::path relative;
    std::string bytes;
};

std::string read_all(const fs::path& file) {
    std::error_code error;
    // The size is taken before the read for two reasons: an oversized file is refused without
    // loading it, and the number of bytes read can be checked against it afterwards.
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) throw install_error("cannot read " + shown(file) + ": " + error.message());
    if (size > MAX_PANEL_FILE_BYTES) {
        throw install_error(shown(file) + " is larger than " + size_text(MAX_PANEL_FILE_BYTES) +
                            ", the most a panel folder's file may be: is it the right folder?");
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened leaves the stream failed and the string empty. This test
    // catches it before the size test, so that a locked file gets the advice that fits it.
    if (!in.good() && !in.eof())
        throw install_error("cannot read " + shown(file) + ": close the program that holds it and try again");
    // Catches a file that grew or shrank between the two steps, and a read that stopped early.
    // Without it a truncated gauge file could be installed and recorded as if it were whole.
    if (bytes.size() != size) throw install_error(shown(file) + " changed while it was read: try again");
    return bytes;
}

// Every regular file under `folder`, with its path within it; anything else is refused.
std::vector<panel_file> files_under(const fs::path& folder, const std::set<std::string>& left_out = {}) {
    std::vector<panel_file> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(folder);
        // The left-out names must be lower-case paths with forward slashes, and they are matched
        // against the whole relative path. So "panel.cfg" leaves out the one at the top but not
        // "sub/panel.cfg". Leaving out a folder's name would not leave out the files in it.
        if (left_out.contains(lower_ascii(relative.generic_string()))) continue;
        // symlink_status looks at the entry itself. With plain status a link would pass as the
        // file it points to, and the refusal below would not see it.
        const fs::file_status status = it->symlink_status(error);
        if (error) break;
        // Folders get no entry of their own, because the install makes them from the paths of
        // their files. An empty folder is therefore not copied, and one added later does not count
        // as a change.
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) {
            throw install_error(
                shown(it->path()) +
                " is not an ordinary file (a link, a device or a pipe): a panel folder holds files and folders only");
        }
        // Tested before the file is read, so file 1001 is refused without being loaded.
        if (files.size() >= MAX_PANEL_FILES) {
            throw install_error(shown(folder) + " holds more than " + std::to_string(MAX_PANEL_FILES) +
                                " files, the most a panel folder may: is it the right folder?");
        }
        files.push_back({relative, read_all(it->path())});
    }
    if (error) throw install_error("cannot read the folder " + shown(folder) + ": " + error.message());
    // Directory order differs between systems, so sorting by path gives the same order for the
    // same files everywhere.
    std::ranges::sort(files, {}, [](const panel_file& f) { return f.relative.generic_string(); });
    return files;
}

// A 64-bit FNV-1a sum: enough to tell a file changed by hand, not a guard against a forger.
uint64_t sum_of(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    // The unsigned char keeps bytes from 0x80 up from being sign-extended, and the multiplication
    // wraps modulo 2^64 by design. Sums are stored in the records of installed panels, so a change
    // to this arithmetic would make the files of earlier installs look changed.
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string hex(uint64_t v) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the right, four bits a turn, and always gives 16 digits: 0x1f becomes
    // "000000000000001f". The fixed width lets two sums be compared as plain text.
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = DIGITS[v & 15];
    return out;
}

// The record an install leaves in the panel it installed: the original folder's name and
// every file as installed, "SUM SIZE PATH" a line.
std::string record_text(const std::string& original_name, const std::vector<panel_file>& files) {
    // read_record skips lines that begin with #, so this notice can be reworded freely. In the
    // file lines the path comes last because it may hold spaces, while the sum and the size
    // cannot.
    std::string out =
        "# Written by bench install: the files of this panel as installed, which bench install --undo\n"
        "# compares before it puts the aircraft's own panel back. Leave this file here.\n";
    out += "original=" + original_name + "\n";
    for (const panel_file& f : files)
        out += hex(sum_of(f.bytes)) + " " + std::to_string(f.bytes.size()) + " " + f.relative.generic_string() + "\n";
    return out;
}

struct install_record {
    // Stands when the record has no original= line.
    std::string original_name = "panel";
    std::map<std::string, std::pair<std::string, std::string>> files;  // path: sum, size
};

std::optional<install_record> read_record(const fs::path& file) {
    std::error_code error;
    // No record and a damaged record give the same empty result. The undo treats both as a changed
    // panel, which it does not delete.
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    install_record record;
    std::istringstream in(read_all(file));
    for (std::string line; std::getline(in, line);) {
        // Accepts a record whose line ends an editor turned into "\r\n". Otherwise the '\r' would
        // become part of each path and no file would match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.starts_with("original=")) {
            record.original_name = line.substr(9);
            continue;
        }
        // Splits at the first two spaces only. "SUM 512 my gauges/asi.gau" gives the sum, "512"
        // and the path "my gauges/asi.gau", with its own space intact.
        const std::size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
        // One line that cannot be split voids the whole record, since a partly read one would
        // report untouched files as added.
        if (b == std::string::npos) return std::nullopt;
        record.files[line.substr(b + 1)] = {line.substr(0, a), line.substr(a + 1, b - a - 1)};
    }
    // The undo joins this name to the aircraft's folder and renames the kept panel to it. A
    // hand-edited value such as "../other" must therefore be refused here, before it can lead out
    // of that folder.
    const fs::path name = fs::path(record.original_name);
    if (record.original_name.empty() || name.has_parent_path() || name != name.filename() ||
        record.original_name == "." || record.original_name == ".." || lower_ascii(record.original_name) != "panel") {
        return std::nullopt;  // only ever the panel folder's own name, in its own case
    }
    return record;
}

// What differs between the installed panel as it stands and as the record has it.
std::vector<std::string> changes_since(const fs::path& panel, const install_record& record) {
    std::vector<std::string> changed;
    // A working copy from which each file found is struck off. What remains after the walk is in
    // the record but no longer on disk, and so was removed.
    std::map<std::string, std::pair<std::string, std::string>> left = record.files;
    // The record is left out because it does not list itself: it is written after the sums are
    // taken, and would otherwise always be reported as added.
    for (const panel_file& f : files_under(panel, {lower_ascii(INSTALL_RECORD)})) {
        const std::string name = f.relative.generic_string();
        // Paths are compared with their case, so a file renamed from "ASI.gau" to "asi.gau" is
        // reported twice, as added and as removed.
        auto it = left.find(name);
        if (it == left.end()) {
            changed.push_back(name + " was added");
            continue;
        }
        if (it->second != std::pair{hex(sum_of(f.bytes)), std::to_string(f.bytes.size())})
            changed.push_back(name + " was changed");
        left.erase(it);
    }
    for (const auto& [name, sum] : left) changed.push_back(name + " was removed");
    return changed;
}

void write_bytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Small writes may sit in the stream's buffer until it is closed, where a failure would go
    // unnoticed. Flushing first lets the test below see a full disk.
    out.flush();
    if (!out) throw install_error("cannot write " + shown(file) + ": is the disk full or the folder read-only?");
}

// A new folder of a temporary name in `parent`, ".NAME-PID-N", made here and now.
fs::path fresh_folder(const fs::path& parent, const std::string& name) {
#if defined(_WIN32)
    const int pid = _getpid();
#else
    const int pid = ::getpid();
#endif
    // create_directory returns false without an error when the folder already exists, perhaps left
    // by an interrupted run, and the next number is tried. A real error ends the search at once,
    // since another number would not help.
    for (int n = 0; n < 100; ++n) {
        const fs::path candidate = parent / ("." + name + "-" + std::to_string(pid) + "-" + std::to_string(n));
        std::error_code error;
        if (fs::create_directory(candidate, error)) return candidate;
        if (error)
            throw install_error("cannot make a folder in " + shown(parent) + " (" + error.message() +
                                "): is it read-only, or the disk full?");
    }
    throw install_error("cannot make a temporary folder in " + shown(parent) + ": remove the ." + name +
                        "-* folders there");
}

// For clean-up, where a second failure must not hide the message about the first. A caller that
// needs to know whether the folder is gone has to look for itself.
void remove_quietly(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
}

// ---- The new panel.cfg ----

struct text_line {
    // Text and end joined again give the line's original bytes, which is what lets sections be
    // carried over unaltered.
    std::string text;  // without its end
    std::string end;   // "\r\n", "\n" or "" for a last line without one
};

std::vector<text_line> lines_of(std::string_view text) {
    std::vector<text_line> out;
    // A final newline does not open another line: "a\r\nb\n" gives "a" with "\r\n" and "b" with
    // "\n". Empty text gives no lines at all, so callers must test before they use front().
    for (std::size_t start = 0; start < text.size();) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        text_line l{std::string(text.substr(start, end - start)), nl == std::string_view::npos ? "" : "\n"};
        if (!l.end.empty() && l.text.ends_with('\r')) {
            l.text.pop_back();
            l.end = "\r\n";
        }
        out.push_back(std::move(l));
        start = end + 1;
    }
    return out;
}

// A section: its lower-case name and its lines [header, end) in the file.
struct section_span {
    std::string name;
    std::size_t header = 0, end = 0;
};

std::vector<section_span> sections_of(const std::vector<text_line>& lines) {
    std::vector<section_span> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view t = trim_blanks(lines[i].text);
        // A byte order mark can stand only at the start of the file. Left in place, it would hide
        // a header on the first line.
        if (i == 0) skip_byte_order_mark(t);
        if (!t.starts_with('[')) continue;
        const std::size_t close = t.find(']');
        if (close == std::string_view::npos) continue;
        // A section runs to the next header, and the last one to the end of the file. Blank lines
        // and comments above a header thus belong to the section before it.
        if (!out.empty()) out.back().end = i;
        out.push_back({lower_ascii(trim_blanks(t.substr(1, close - 1))), i, lines.size()});
    }
    return out;
}

std::optional<std::pair<std::string, std::string>> key_value(std::string_view line) {
    std::string_view t = trim_blanks(line);
    // Commented lines are not settings. Without this test "//key=value" would give a key that
    // begins with slashes.
    if (t.empty() || t.starts_with("//") || t.starts_with(';')) return std::nullopt;
    const std::size_t equals = t.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    // The key is lowered for comparing, while the value keeps its case and any comment behind it;
    // named_windows cuts that comment off itself.
    return std::pair{lower_ascii(trim_blanks(t.substr(0, equals))), std::string(trim_blanks(t.substr(equals + 1)))};
}

// The comma-separated names of a [Views] ..._WINDOWS value, in lower case.
std::vector<std::string> named_windows(std::string_view value) {
    std::vector<std::string> out;
    // find gives npos for a mark that is absent, so min picks whichever comment starts first, or
    // the whole value when there is none.
    value = value.substr(0, std::min(value.find("//"), value.find(';')));
    // The <= gives an empty value and a trailing comma one more pass, which finds an empty name
    // and drops it. "Main, Radio," yields "main" and "radio".
    for (std::size_t start = 0; start <= value.size();) {
        std::size_t comma = std::min(value.find(',', start), value.size());
        std::string_view name = trim_blanks(value.substr(start, comma - start));
        if (!name.empty()) out.push_back(lower_ascii(name));
        start = comma + 1;
    }
    return out;
}

const panel_window* main_window(const panel_config& c) {
    // Prefers window number 0 and falls back to the first one listed; null means no windows. The
    // pointer leads into the configuration passed in, which must outlive it.
    if (const panel_window* w = c.window(0)) return w;
    return c.windows.empty() ? nullptr : &c.windows.front();
}

}  // namespace

const std::vector<instrument_names>& flight_instruments() {
    // The order of the spellings is their rank: instrument_match uses the index as the score, so
    // full names stand before short ones such as "ai" or "vs". Spellings must be lower-case
    // letters without spaces or digits, because that is all a joined run of words can contain. The
    // labels are compared exactly with those of the panel's holes.
    static const std::vector<instrument_names> TABLE = {
        {"AIRSPEED", {"airspeedindicator", "airspeed", "asi", "ias", "kias"}},
        {"ATTITUDE", {"attitudeindicator", "attitude", "artificialhorizon", "horizon", "adi", "ai"}},
        {"ALTIMETER", {"altimeter", "altimetre", "alt"}},
        {"TURN",
         {"turncoordinator", "turnandslip", "turnslip", "turnandbank", "turnbank", "turnindicator", "turn", "tc"}},
        {"HEADING", {"headingindicator", "directionalgyro", "gyrocompass", "heading", "hsi", "dg", "hdg"}},
        {"VERTICAL SPEED", {"verticalspeed", "vsi", "ivsi", "vvi", "vs", "climb"}},
    };
    return TABLE;
}

std::vector<std::string> name_words(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    char last = 0;
    for (char c : name) {
        const bool alnum = letter(c) || digit(c);
        // A word ends at a character that is neither letter nor digit, at a step from a lower-case
        // to an upper-case letter, and between letters and digits. "AirspeedIndicator2" gives
        // "airspeed", "indicator", "2". A run of capitals is not split from what follows it, so
        // "VSIGauge" stays one word, "vsigauge".
        const bool split = !alnum || (alnum && !word.empty() &&
                                      ((upper(c) && letter(last) && !upper(last)) || (digit(c) != digit(last))));
        if (split && !word.empty()) {
            words.push_back(word);
            word.clear();
        }
        if (alnum) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        last = c;
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::optional<std::size_t> instrument_match(const instrument_names& names, std::string_view file,
                                            std::string_view gauge) {
    const std::size_t spellings = names.spellings.size();
    std::optional<std::size_t> best;
    for (std::string_view name : {gauge, file}) {
        std::vector<std::string> words = name_words(name);
        std::erase_if(words, [](const std::string& w) {
            return digit(w.front());
        });  // "ASI2", "C172_ASI": the numbers say nothing
        // Tries each run of neighbouring words, joined without a gap, so "Turn_Coordinator" and
        // "TurnCoordinator" both reach the spelling "turncoordinator". Comparing whole words keeps
        // a short spelling such as "ai" from matching inside "main".
        for (std::size_t from = 0; from < words.size(); ++from) {
            std::string run;
            // Once a run has 40 characters it is not extended, as the spellings in the table are
            // all far shorter.
            for (std::size_t to = from; to < words.size() && run.size() < 40; ++to) {
                run += words[to];
                const bool whole =
                    from == 0 && to + 1 == words.size();  // the name is the instrument, not a part of something
                for (std::size_t s = 0; s < spellings; ++s) {
                    // A lower score is better, and a name that is nothing but the instrument beats
                    // one that merely contains it. AIRSPEED has five spellings, so "Airspeed"
                    // scores 1 and "My_Airspeed" scores 1 + 5 = 6.
                    const std::size_t score = s + (whole ? 0 : spellings);
                    if (run == names.spellings[s] && (!best || score < *best)) best = score;
                }
            }
        }
        if (best) return best;  // the gauge's own name says it; its module's name only where that does not
    }
    return best;
}

std::string merged_panel_text(std::string_view release_text, const std::string& release_where,
                              std::string_view original_text, const std::string& original_where,
                              std::vector<std::string>& report) {
    // Both texts are parsed first, so a configuration that cannot be read throws before any line
    // is altered. The pointers to windows, holes and gauges used below lead into these two
    // objects.
    const panel_config release = parse_panel_config(release_text, release_where);
    const panel_config original = parse_panel_config(original_text, original_where);
    std::vector<text_line> out = lines_of(release_text);
    const std::vector<text_line> old = lines_of(original_text);
    // The line ends of the original's first line decide those of the merged text; an empty
    // original gives "\n".
    const bool crlf = !old.empty() && old.front().end == "\r\n";

    // The holes of the new main window, filled from the original main window where a gauge's name says what it is.
    if (const panel_window* target = main_window(release); target && !target->holes.empty()) {
        const panel_window* source = main_window(original);
        std::set<int> used;  // slots of the original's gauges already put in a hole
        // New keys go on from the number of gauges the window already has. With 4 gauges and 3
        // holes of which the second finds no match, the filled holes take 4 and 5 and the empty
        // one takes 6.
        int next = static_cast<int>(target->gauges.size());
        std::vector<std::pair<const panel_hole*, const gauge_placement*>> filled;
        std::vector<const panel_hole*> empty;
        for (const panel_hole& h : target->holes) {
            const gauge_placement* pick = nullptr;
            const auto row = std::ranges::find(flight_instruments(), std::string_view(h.label),
                                               [](const instrument_names& n) { return std::string_view(n.label); });
            if (source && row != flight_instruments().end()) {
                std::size_t best = SIZE_MAX;
                for (const gauge_placement& g : source->gauges) {
                    // A gauge goes into one hole at most. Holes are served in the order of the
                    // file, so an earlier hole takes a gauge that a later one might also have
                    // matched.
                    if (used.contains(g.slot)) continue;
                    // The strict comparison leaves a tie with the gauge listed first in the
                    // original.
                    if (auto m = instrument_match(*row, g.file, g.gauge); m && *m < best) {
                        best = *m;
                        pick = &g;
                    }
                }
            }
            if (pick) {
                used.insert(pick->slot);
                filled.push_back({&h, pick});
            } else {
                empty.push_back(&h);
            }
        }
        // Filled lines first in the numbering, so that the gauges read have no gap before them.
        for (const auto& [h, g] : filled) {
            const std::string key = numbered_key("gauge", next++);
            // Hole lines count from 1, hence the - 1. The whole line is replaced, with position
            // and size taken from the hole and not from the original gauge. Line numbers stay
            // valid only while no line is inserted, so the filling must come before the [Views]
            // lines are added.
            out[static_cast<std::size_t>(h->line - 1)].text =
                key + "=" + g->name() + ", " + std::to_string(h->x) + ", " + std::to_string(h->y) + ", " +
                std::to_string(h->width) + ", " + std::to_string(h->height);
            report.push_back("filled " + h->label + " with " + g->name() + " (" + g->key + " of the original's [" +
                             numbered_key("Window", source->number) + "])");
        }
        for (const panel_hole* h : empty) {
            const std::string key = numbered_key("gauge", next++);
            std::string& line = out[static_cast<std::size_t>(h->line - 1)].text;
            // Only the key changes; the rest of the line stays as the release wrote it, still
            // commented out. Renumbering keeps the key from clashing with one just given to a
            // filled hole.
            const std::size_t at = line.find(h->key);
            if (at != std::string::npos) line.replace(at, h->key.size(), key);
        }
        if (!empty.empty()) {
            std::string names;
            for (const panel_hole* h : empty) names += (names.empty() ? "" : ", ") + h->label;
            report.push_back("left empty, as //gauge lines of [" + numbered_key("Window", target->number) +
                             "] to fill by hand: " + names);
            if (source && !source->gauges.empty()) {
                report.push_back("the original's [" + numbered_key("Window", source->number) +
                                 "] gauges to choose from:");
                for (const gauge_placement& g : source->gauges) {
                    if (!used.contains(g.slot)) report.push_back("  " + g.line_text);
                }
            } else {
                report.push_back("the original's main window has no gauge lines to choose from");
            }
        }
    }

    // [Views] lines of the original that the new panel lacks and that name only its windows.
    std::set<std::string> idents;
    for (const panel_window& w : release.windows) {
        // Lowered to match what named_windows returns, so the comparison ignores case.
        if (!w.ident.empty()) idents.insert(lower_ascii(w.ident));
    }
    const std::vector<section_span> new_sections = sections_of(out);
    const auto views = std::ranges::find(new_sections, std::string("views"), &section_span::name);
    std::set<std::string> new_keys;
    if (views != new_sections.end()) {
        for (std::size_t i = views->header + 1; i < views->end; ++i) {
            // A key the release sets itself wins over the original's, so these are collected
            // before the original is looked at.
            if (auto kv = key_value(out[i].text)) new_keys.insert(kv->first);
        }
    }
    std::vector<text_line> carried_views;
    const std::vector<section_span> old_sections = sections_of(old);
    for (const section_span& s : old_sections) {
        if (s.name != "views") continue;
        for (std::size_t i = s.header + 1; i < s.end; ++i) {
            auto kv = key_value(old[i].text);
            if (!kv || new_keys.contains(kv->first)) continue;
            if (kv->first.ends_with("_windows")) {
                const std::vector<std::string> names = named_windows(kv->second);
                // One unknown name is enough to drop the line, as is a list with no names. Keys
                // that do not end in _windows are kept without this test.
                if (names.empty() ||
                    !std::ranges::all_of(names, [&](const std::string& n) { return idents.contains(n); })) {
                    report.push_back("left out [Views] " + std::string(trim_blanks(old[i].text)) +
                                     ": it names windows the new panel lacks");
                    continue;
                }
            }
            // Also makes the first of two equal keys in the original the one that is carried.
            new_keys.insert(kv->first);
            carried_views.push_back(old[i]);
        }
        break;  // the first [Views] is the one the simulator reads
    }
    if (!carried_views.empty()) {
        std::size_t at = out.size();
        if (views != new_sections.end()) {
            // Steps back over the blank lines that close the section, so that the carried lines
            // join its settings and the gap before the next header stays.
            at = views->end;
            while (at > views->header + 1 && trim_blanks(out[at - 1].text).empty()) --at;
        } else {
            out.push_back({"", "\n"});
            out.push_back({"[Views]", "\n"});
            at = out.size();
        }
        for (const text_line& l : carried_views) report.push_back("kept [Views] " + std::string(trim_blanks(l.text)));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), carried_views.begin(), carried_views.end());
    }

    std::string text;
    // Release lines and carried lines alike take the line ends chosen from the original, so the
    // two sources do not mix styles here.
    for (const text_line& l : out) text += l.text + (l.end.empty() ? "" : crlf ? "\r\n" : "\n");
    if (!text.empty() && !text.ends_with('\n')) text += crlf ? "\r\n" : "\n";

    // Every [VcockpitNN] section, byte for byte, at the end.
    std::vector<std::string> carried;
    for (const section_span& s : old_sections) {
        if (!numbered_name(s.name, "vcockpit")) continue;
        text += crlf ? "\r\n" : "\n";
        for (std::size_t i = s.header; i < s.end; ++i) {
            text += old[i].text + old[i].end;
            // Without an end here, a following section would begin on the same line as the
            // original's last one.
            if (old[i].end.empty()) text += crlf ? "\r\n" : "\n";  // the original's last line, ended
        }
        carried.push_back(std::string(trim_blanks(old[s.header].text)));
    }
    if (!carried.empty()) {
        std::string names;
        for (const std::string& c : carried) names += (names.empty() ? "" : ", ") + c;
        report.push_back("carried the virtual cockpit's " + count_of(carried.size(), "section") + ": " + names);
    } else {
        report.push_back("the original has no [VcockpitNN] sections: there was no virtual cockpit to carry");
    }
    return text;
}

install_result install_panel(const fs::path& aircraft, const fs::path& release_panel, const install_file_steps& steps) {
    std::error_code error;
    if (!fs::is_directory(aircraft, error)) {
        throw install_error(shown(aircraft) +
                            " is not a folder: give the aircraft's folder, the one that holds its panel folder");
    }
    const std::optional<fs::path> panel = entry_named(aircraft, "panel");
    const std::optional<fs::path> cfg =
        panel && fs::is_directory(*panel, error) ? entry_named(*panel, "panel.cfg") : std::nullopt;
    if (!cfg || !fs::is_regular_file(*cfg, error)) {
        throw install_error(shown(aircraft) + " has no panel" + std::string(1, fs::path::preferred_separator) +
                            "panel.cfg: give the aircraft's own folder, the one that holds its panel folder");
    }
    // Checked before anything is read or written. A second install would otherwise move the first
    // one's panel to where the aircraft's own is kept.
    if (std::optional<fs::path> kept = entry_named(aircraft, ORIGINAL_PANEL)) {
        throw install_error(shown(aircraft) + " already has " + kept->filename().string() +
                            ", a panel kept by an earlier install: undo that first (bench install --undo), "
                            "as a kept panel is never overwritten");
    }
    if (std::optional<fs::path> staged = entry_named(release_panel, "panel.cfg"); !staged) {
        throw install_error(shown(release_panel) + " has no panel.cfg: name the release's panel folder");
    }
    const fs::path release_cfg = *entry_named(release_panel, "panel.cfg");
    std::string original_text, release_text;
    // Text and parse errors are passed on as install_error, the type used for the other refusals
    // in this function.
    try {
        original_text = read_text_file(*cfg, "panel configuration", MAX_CONFIG_BYTES);
        release_text = read_text_file(release_cfg, "panel configuration", MAX_CONFIG_BYTES);
    } catch (const text_file_error& e) {
        throw install_error(e.what());
    }
    install_result result;
    std::vector<std::string> merged;
    std::string text;
    try {
        text = merged_panel_text(release_text, shown(release_cfg), original_text, shown(*cfg), merged);
    } catch (const panel_config_error& e) {
        throw install_error(std::string(e.what()) + " (nothing was changed)");
    }

    // The new panel, whole, in a folder beside the old one; then the two renames.
    std::vector<panel_file> files = files_under(release_panel, {"panel.cfg", lower_ascii(INSTALL_RECORD)});
    files.push_back({"panel.cfg", text});
    // Gauge modules the aircraft keeps in its panel folder, which the simulator looks in too:
    // its virtual cockpit and the filled holes name them.
    std::vector<std::string> carried_modules;
    for (fs::directory_iterator it(*panel, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string extension = lower_ascii(it->path().extension().string());
        if ((extension != ".gau" && extension != ".cab") || !it->is_regular_file(error)) continue;
        // Where the release brings a file of the same name in its panel folder, the release's copy
        // is kept. The comparison ignores case, as Windows would see one file.
        if (std::ranges::any_of(files, [&](const panel_file& f) {
                return lower_ascii(f.relative.generic_string()) == lower_ascii(name);
            }))
            continue;
        if (files.size() >= MAX_PANEL_FILES)
            throw install_error(shown(*panel) + " holds more than " + std::to_string(MAX_PANEL_FILES) +
                                " gauge files: is it the right folder?");
        files.push_back({it->path().filename(), read_all(it->path())});
        carried_modules.push_back(name);
    }
    if (error) throw install_error("cannot read the folder " + shown(*panel) + ": " + error.message());
    if (!carried_modules.empty()) {
        std::string names;
        for (const std::string& n : carried_modules) names += (names.empty() ? "" : ", ") + n;
        merged.push_back("copied the gauge files of the aircraft's panel folder into the new one: " + names);
    }
    // The merged panel.cfg and the carried modules were appended at the end, so the list is sorted
    // again before the record is written from it.
    std::ranges::sort(files, {}, [](const panel_file& f) { return f.relative.generic_string(); });
    // Staging lies inside the aircraft's folder, beside the panel, so the swap is a rename between
    // neighbours and not a copy that could stop halfway.
    const fs::path staging = fresh_folder(aircraft, "panel-install");
    const fs::path original_panel = aircraft / ORIGINAL_PANEL;
    // Takes the folder's name as the aircraft spells it, so a "Panel" stays "Panel".
    const fs::path new_panel = aircraft / panel->filename();
    try {
        for (const panel_file& f : files) {
            fs::create_directories((staging / f.relative).parent_path());
            write_bytes(staging / f.relative, f.bytes);
        }
        // Written last, from the bytes just installed, and under the original folder's exact name,
        // which an undo restores.
        write_bytes(staging / INSTALL_RECORD, record_text(panel->filename().string(), files));
    } catch (const std::exception& e) {
        remove_quietly(staging);
        throw install_error(std::string(e.what()) + " (nothing was changed)");
    }
    try {
        // The first change to the aircraft's own files. Until here a failure costs only the
        // staging folder, so removing that restores the earlier state.
        steps.rename(*panel, original_panel);
    } catch (const std::exception& e) {
        remove_quietly(staging);
        throw install_error(
            "cannot rename " + shown(*panel) + " to " + ORIGINAL_PANEL + " (" + e.what() +
            "): close the simulator and any program showing a file of that folder, then try again (nothing was changed)");
    }
    try {
        steps.rename(staging, new_panel);
    } catch (const std::exception& e) {
        try {
            // Between the two renames the aircraft has no panel folder, so the original goes back
            // before the failure is reported. If that fails as well, staging is kept, because the
            // message sends the user to it.
            steps.rename(original_panel, *panel);
        } catch (const std::exception& back) {
            throw install_error("cannot put the new panel in place (" + std::string(e.what()) +
                                "), nor the aircraft's panel back (" + back.what() + "): rename " +
                                shown(original_panel) + " to " + panel->filename().string() +
                                " by hand; the new panel is in " + shown(staging));
        }
        remove_quietly(staging);
        throw install_error("cannot put the new panel in place (" + std::string(e.what()) +
                            "): close the programs that use the aircraft's folder and try again (nothing was changed)");
    }
    result.lines.push_back("kept the aircraft's panel as " + shown(original_panel));
    result.lines.push_back("installed the release's panel in " + shown(new_panel) + " (" +
                           count_of(files.size(), "file") + ")");
    result.lines.insert(result.lines.end(), merged.begin(), merged.end());
    return result;
}

install_result undo_install(const fs::path& aircraft, bool force, const install_file_steps& steps) {
    std::error_code error;
    if (!fs::is_directory(aircraft, error)) {
        throw install_error(shown(aircraft) +
                            " is not a folder: give the aircraft's folder the panel was installed into");
    }
    const std::optional<fs::path> kept = entry_named(aircraft, ORIGINAL_PANEL);
    if (!kept || !fs::is_directory(*kept, error)) {
        throw install_error(shown(aircraft) + " has no " + ORIGINAL_PANEL + " folder: there is no install to undo");
    }
    const std::optional<fs::path> panel = entry_named(aircraft, "panel");
    install_result result;
    // With the panel folder gone its record is gone too, so there is nothing to compare and no
    // recorded name; the plain "panel" is used.
    if (!panel) {  // the installed panel is gone already: only the original to put back
        try {
            steps.rename(*kept, aircraft / "panel");
        } catch (const std::exception& e) {
            throw install_error(
                "cannot rename " + shown(*kept) + " to panel (" + e.what() +
                "): close the programs that use the aircraft's folder and try again (nothing was changed)");
        }
        result.lines.push_back(std::string("put the aircraft's panel back from ") + ORIGINAL_PANEL +
                               " (there was no installed panel)");
        return result;
    }
    const std::optional<install_record> record = read_record(*panel / INSTALL_RECORD);
    std::vector<std::string> changed;
    if (!record) changed.push_back(std::string(INSTALL_RECORD) + ", the install's record, is gone or changed");
    else changed = changes_since(*panel, *record);
    const fs::path edited = aircraft / EDITED_PANEL;
    if (!changed.empty() && !force) {
        std::string list;
        // Lists the first five changes and counts the rest: with 8 changes the message ends in ";
        // and 3 more".
        for (std::size_t i = 0; i < changed.size() && i < 5; ++i) list += (i ? "; " : "") + changed[i];
        if (changed.size() > 5) list += "; and " + std::to_string(changed.size() - 5) + " more";
        throw install_error("the installed panel was changed since the install (" + list +
                            "): copy what you want to keep out of " + shown(*panel) +
                            ", or undo with --force, which keeps the changed panel as " + EDITED_PANEL +
                            " (nothing was changed)");
    }
    // An earlier edited panel stands in the way only if this undo has one to keep; an unchanged
    // panel goes to a temporary name instead.
    if (!changed.empty() && entry_named(aircraft, EDITED_PANEL)) {
        throw install_error(shown(aircraft) + " already has " + EDITED_PANEL +
                            ": move it away first, as it is never overwritten (nothing was changed)");
    }
    // Without a readable record, the present folder's spelling is the best name at hand.
    const std::string original_name = record ? record->original_name : panel->filename().string();
    const fs::path aside = changed.empty() ? fresh_folder(aircraft, "panel-undo") : edited;
    if (changed.empty()) fs::remove(aside, error);  // only its name is wanted: the rename makes it
    try {
        // The installed panel must move first, since the original returns under the same name. It
        // is not deleted yet, so that it can be moved back if the next rename fails.
        steps.rename(*panel, aside);
    } catch (const std::exception& e) {
        throw install_error(
            "cannot move the installed panel " + shown(*panel) + " aside (" + e.what() +
            "): close the simulator and any program showing a file of that folder, then try again (nothing was changed)");
    }
    try {
        steps.rename(*kept, aircraft / original_name);
    } catch (const std::exception& e) {
        try {
            steps.rename(aside, *panel);
        } catch (const std::exception& back) {
            throw install_error("cannot put " + std::string(ORIGINAL_PANEL) + " back (" + e.what() +
                                "), nor the installed panel (" + back.what() + "): rename " + shown(aside) + " to " +
                                panel->filename().string() + " by hand");
        }
        throw install_error("cannot rename " + shown(*kept) + " to " + original_name + " (" + e.what() +
                            "): close the programs that use the aircraft's folder and try again (nothing was changed)");
    }
    if (changed.empty()) {
        // Deleted only now that the original is back in place, and only when it matched the
        // record, so no edit is lost. A failed removal does not undo the undo: the user is told to
        // delete the folder.
        remove_quietly(aside);
        if (fs::exists(aside, error))
            result.lines.push_back("could not remove " + shown(aside) + ": remove it by hand");
        result.lines.push_back("put the aircraft's own panel back in " + shown(aircraft / original_name) +
                               ", as it was before the install");
    } else {
        result.lines.push_back("put the aircraft's own panel back in " + shown(aircraft / original_name) +
                               ", as it was before the install");
        result.lines.push_back("kept the changed installed panel as " + shown(edited));
    }
    return result;
}

}  // namespace bench
