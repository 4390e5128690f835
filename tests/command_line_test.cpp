// The bench's command line under bad input: every malformed invocation gets one line on
// stderr that names what is wrong, exit status 2, nothing on stdout, and no output file,
// whole or partial. The program is run as a panel builder runs it, without a shell.
#if !defined(_WIN32)

#include "png_decoding.h"
#include "posix_process.h"
#include "resource_files.h"
#include "scratch_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The gauge that most cases run on. It is also the stem of its file names: the tests append ".so"
// for the native module and ".gau" for the file holding its bitmaps.
constexpr const char* MAGNETOS = "QK_Tarn_Magnetos2";

using outcome = posix_process::finished;

// `from` in `text` made `to`, where it first stands; a failure where it does not.
void replace_once(std::string& text, const std::string& from, const std::string& to) {
    // Only the first match is changed, so `from` has to be long enough to single out the line
    // meant; several callers include the CRLF so that the whole line is matched.
    auto at = text.find(from);
    // A failed ASSERT returns from this helper alone. The text stays as it was and the calling
    // test goes on, so a later comparison of the whole file fails as well.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// An edit `bench layout` refuses, and what its one line on stderr holds.
struct refused_edit {
    // The arguments that follow `layout FILE`. There must be at least two, since
    // expect_layout_refused labels its trace with the second, as "9:gauge00=1,2" in {"--move",
    // "9:gauge00=1,2"}.
    std::vector<std::string> edit;
    // Looked for anywhere in stderr, so a distinctive part of the line is enough.
    std::string message;
};

// Gives each test a fresh scratch folder with a few prepared inputs, and runs the bench program as
// a child process. Tests judge it by the exit status, the text of stdout and stderr, and the files
// left in the folder.
class CommandLine : public testing::Test {
protected:
    void SetUp() override {
        // An interrupted run can leave its folder behind, and process ids are used again, so the
        // folder is emptied before it is filled.
        fs::remove_all(scratch);
        fs::create_directories(scratch / "gau");
        fs::create_directories(scratch / "each");
        fs::create_directories(scratch / "module");
        scratch_files::write(scratch / "a-file", "not a directory\n");
        scratch_files::write(scratch / "values.txt", "38=0x1234\n128=oops   # a bad line\n");
        scratch_files::write(scratch / "read-only.png", "kept");
        // Without write permission for anyone, and with known contents, so that a refused render
        // can be checked to have left the file as it was.
        fs::permissions(scratch / "read-only.png", fs::perms::owner_read | fs::perms::group_read);
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Runs the bench with `args`; the directory of the native modules is named first, so
    // a case's own --dir comes later and wins.
    // `program`: another copy of the bench, run without the variables that name its folders.
    outcome bench(std::vector<std::string> args, bool with_dir = true, std::string program = {}) {
        // Index 2 is just after the command and its gauge name: {"run", G, "--set", "38"} becomes
        // run G --dir D --set 38. Commands without a gauge name must not get this insertion, as it
        // could fall between an option and its value; panel and catalogue are left out here, and
        // callers pass false for layout and serve.
        if (with_dir && args.size() >= 2 && args[0] != "panel" && args[0] != "catalogue") {
            args.insert(args.begin() + 2, {"--dir", test_env::gauge_dir().string()});
        }
        // An empty `program` means the bench that was built with these tests. The choice is kept
        // in a flag because it also decides the environment below.
        bool copy = !program.empty();
        args.insert(args.begin(), copy ? program : std::string(BENCH_PROGRAM));
        posix_process::launch l{.args = std::move(args), .folder = scratch};
        // With these variables inherited, a copied bench could find the test run's own folders,
        // and a test of its defaults would prove nothing about the place it lies in.
        if (copy) l.environment = posix_process::environment_without({"GAUGE_DIR=", "GAUGE_RESOURCE_DIR="});
        return posix_process::run(std::move(l));
    }

    // Builds a path under the scratch folder as a string, ready to be an argument or part of an
    // expected message. The file need not exist, and a name with folders in it, as
    // "other/panel.cfg", works too.
    std::string path(const char* name) const { return (scratch / name).string(); }

    // `bench layout` of scratch/panel.cfg with the edit refused: status 2, one line on stderr
    // that holds the message, nothing on stdout, and the file still `unchanged`.
    void expect_layout_refused(const refused_edit& r, const std::string& unchanged) {
        // The file comes straight after the command and the edit's own arguments follow, so an
        // edit may also carry an -o of its own.
        std::vector<std::string> args = {"layout", path("panel.cfg")};
        args.insert(args.end(), r.edit.begin(), r.edit.end());
        SCOPED_TRACE(r.edit[1]);
        // No --dir is added: `layout` is followed by a file, not by a gauge name.
        outcome result = bench(args, false);
        EXPECT_EQ(result.status, 2) << result.errors;
        EXPECT_TRUE(result.out.empty()) << result.out;
        // One newline in all means one complete line, with neither a second message nor an
        // unfinished one.
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
        EXPECT_NE(result.errors.find(r.message), std::string::npos) << result.errors;
        // The caller passes what the file holds at this moment. After a successful edit in place
        // that is the edited text, not the text the test started from.
        EXPECT_EQ(scratch_files::read(scratch / "panel.cfg"), unchanged) << "nothing written";
    }

    // The process id keeps test processes that run side by side apart. Tests within one process
    // use the same path one after the other, which is why both SetUp and TearDown clear it.
    fs::path scratch = test_env::fixture_dir() / ("command-line-" + std::to_string(::getpid()));
};

// The same usage text is an error when no command is given, on stderr with status 2, and an answer
// when it is asked for, on stdout with status 0. The other stream is checked to be empty each
// time.
TEST_F(CommandLine, UsageWithoutACommandAndOnRequest) {
    outcome bare = bench({}, false);
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(bare.out.empty());
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with "usage:".
    EXPECT_EQ(bare.errors.rfind("usage:", 0), 0u) << bare.errors;
    for (const char* help : {"--help", "-h"}) {
        outcome asked = bench({help}, false);
        EXPECT_EQ(asked.status, 0) << help;
        EXPECT_EQ(asked.out.rfind("usage:", 0), 0u) << help;
        EXPECT_TRUE(asked.errors.empty()) << asked.errors;
    }
}

// Runs a table of malformed invocations one by one and holds each to the same contract. A new case
// needs only its arguments and a part of the expected line; what must hold for the files is
// checked once, after the loop.
TEST_F(CommandLine, EachMalformedInvocationGetsOneLineAndStatusTwo) {
    const std::string gau = resource_files::shipped_dir().string();
    // Many cases name this file as their output and are wrong in some other way, so its absence at
    // the end covers them together.
    const std::string picture = path("picture.png");
    struct bad_case {
        // Without the program name; bench() also adds a valid --dir after the gauge name for
        // commands that have one. A case with its own --dir then has two, and the later one
        // decides.
        std::vector<std::string> args;
        std::string message;  // what the one line says
    };
    // Numbers are chosen just beyond a limit: token id 4294967296 is one more than 32 bits hold,
    // 0x123456789 has nine digits where eight are allowed, and 1e999 and 1e-999 are too large and
    // too small for a double. A case should have a single fault, or the expected message depends
    // on which check comes first.
    const bad_case cases[] = {
        // Commands, gauges, arguments.
        {{"frob"}, "unknown command 'frob': use info, run, render, panel, layout, install, serve or catalogue"},
        {{"catalogue"}, "catalogue needs the folder to write: -o OUT"},
        {{"catalogue", "--night"}, "--night is an option of render and panel, not of catalogue"},
        {{"catalogue", "-o", path("each")}, "no picture " + path("each") + "/pictures/day/"},
        {{"info"}, "info needs a gauge name"},
        {{"info", MAGNETOS, "extra"}, "unexpected argument 'extra'"},
        {{"info", MAGNETOS, "--bogus"}, "unknown option '--bogus'"},
        {{"info", "QK_No_Such_Gauge"}, "unknown gauge QK_No_Such_Gauge"},
        {{"info", "../gauges/QK_Tarn_Magnetos2"}, "is not a gauge name"},
        {{"run", MAGNETOS, "--night"}, "--night is an option of render and panel, not of run"},
        {{"info", MAGNETOS, "--values", path("values.txt")},
         "--values is an option of run, render, panel and serve, not of info"},
        // Variables.
        {{"run", MAGNETOS, "--set"}, "--set needs a value"},
        {{"run", MAGNETOS, "--set", "38"}, "malformed variable '38': expected TOKEN=VALUE"},
        {{"run", MAGNETOS, "--set", "38=abc"}, "malformed value 'abc': expected a number"},
        {{"run", MAGNETOS, "--set", "38="}, "malformed value '': expected a number"},
        {{"run", MAGNETOS, "--set", "38=1e999"}, "value 1e999 is out of range"},
        {{"run", MAGNETOS, "--set", "38=-1e999"}, "value -1e999 is out of range"},
        {{"run", MAGNETOS, "--set", "38=1e-999"}, "value 1e-999 is out of range"},
        {{"run", MAGNETOS, "--set", "38=0x"}, "malformed value '0x'"},
        {{"run", MAGNETOS, "--set", "38=0x123456789"}, "a 32-bit word is 0x followed by up to 8 hex digits"},
        {{"run", MAGNETOS, "--set", "x=1"}, "malformed token id 'x': expected a whole number"},
        {{"run", MAGNETOS, "--set", "-1=5"}, "malformed token id '-1': ids are not negative"},
        {{"run", MAGNETOS, "--set", "4294967296=1"}, "token id 4294967296 is out of range: it must be 0 to 4294967295"},
        {{"run", MAGNETOS, "--values", path("missing.txt")}, "cannot read values file " + path("missing.txt")},
        {{"run", MAGNETOS, "--values", scratch.string()}, "values file " + scratch.string() + " is a directory"},
        {{"run", MAGNETOS, "--values", path("values.txt")}, path("values.txt") + ":2: malformed value 'oops'"},
        // Points and counts.
        {{"run", MAGNETOS, "--click", "5"}, "malformed point '5': expected X,Y"},
        {{"run", MAGNETOS, "--click", "a,60"}, "malformed x coordinate 'a'"},
        {{"run", MAGNETOS, "--click", "5,"}, "malformed y coordinate ''"},
        {{"run", MAGNETOS, "--click", "99999999999,60"}, "x coordinate 99999999999 is out of range"},
        {{"run", MAGNETOS, "--click", "400,5", "--gau", gau}, "point 400,5 is outside the gauge"},
        {{"run", MAGNETOS, "--click", "-1,60", "--gau", gau}, "point -1,60 is outside the gauge"},
        {{"run", MAGNETOS, "--hold", "5,60,-1"}, "repeat count -1 is out of range: it must be 0 to 10000"},
        {{"run", MAGNETOS, "--hold", "5,60,99999"}, "repeat count 99999 is out of range"},
        {{"run", MAGNETOS, "--drag", "5,60:"}, "malformed point ''"},
        // Directories and module files.
        {{"info", MAGNETOS, "--dir", path("a-file")}, "--dir " + path("a-file") + " is not a directory"},
        {{"info", MAGNETOS, "--dir", path("missing")}, "--dir " + path("missing") + ": no such directory"},
        {{"render", MAGNETOS, "--gau", path("missing"), "-o", picture},
         "--gau " + path("missing") + ": no such directory"},
        {{"run", MAGNETOS, "--sound", path("missing")}, "--sound " + path("missing") + ": no such directory"},
        {{"run", MAGNETOS, "--sound", path("gau")}, "holds no GaugeSound.so"},
        {{"render", MAGNETOS, "--gau", path("gau"), "-o", picture}, "no QK_Tarn_Magnetos2.gau in " + path("gau")},
        {{"info", MAGNETOS, "--dir", path("module")}, "truncated or damaged"},
        // Pictures.
        {{"render", MAGNETOS, "--gau", gau}, "render needs the picture to write: -o FILE.png"},
        {{"render", MAGNETOS, "--gau", gau, "-o", path("picture.txt")}, "must end in .png"},
        {{"render", MAGNETOS, "--gau", gau, "-o", path("a-file") + "/x.png"},
         path("a-file") + " is a file, not a directory"},
        {{"render", MAGNETOS, "--gau", gau, "-o", path("missing") + "/x.png"}, "does not exist; create it first"},
        {{"render", MAGNETOS, "--gau", gau, "-o", "/proc/x.png"},
         "cannot write /proc/x.png: no file can be made in directory /proc"},
        {{"render", MAGNETOS, "--gau", gau, "-o", path("read-only.png")}, "it is read-only"},
        {{"render", MAGNETOS, "--gau", gau, "--click", "999,5", "-o", picture}, "point 999,5 is outside the gauge"},
        {{"panel", "--dir", test_env::gauge_dir().string(), "--gau", gau, "--each", path("a-file"), "-o", picture},
         "--each " + path("a-file") + " is not a directory"},
        {{"panel", "--dir", test_env::gauge_dir().string(), "--gau", path("gau"), "-o", picture}, "no .gau files in"},
    };
    // A module cut short, for the native loader.
    std::string module = scratch_files::read(test_env::gauge_dir() / (std::string(MAGNETOS) + ".so"));
    // The first 5000 bytes keep the start of a real module and lose the rest. The table above
    // refers to this folder by path only, so the file just has to be there before the loop runs.
    scratch_files::write(scratch / "module" / (std::string(MAGNETOS) + ".so"), module.substr(0, 5000));
    for (const bad_case& c : cases) {
        // The whole invocation goes into the trace, so a failure in the loop shows which case it
        // belongs to.
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE("bench" + shown);
        outcome result = bench(c.args);
        EXPECT_EQ(result.status, 2) << result.errors;
        EXPECT_TRUE(result.out.empty()) << result.out;
        // Every refusal starts with the program's name, so one that comes from elsewhere, such as
        // the system's loader, does not pass for the bench's own.
        EXPECT_EQ(result.errors.rfind("bench: ", 0), 0u) << result.errors;
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << "one line:\n" << result.errors;
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    }
    // Checked after the loop, so a file left by any one of the cases is found, though not which
    // case left it.
    EXPECT_FALSE(fs::exists(picture)) << "no picture written by a refused invocation";
    EXPECT_EQ(scratch_files::read(scratch / "read-only.png"), "kept");
    // The catalogue case was given this folder as its output and was refused for a missing
    // picture, so nothing may have been put in it.
    EXPECT_TRUE(fs::is_empty(scratch / "each"));
}

// Every command that takes --panel, --dir, --gau or --values refuses the same things with
// the same line, serve before it serves anything.
TEST_F(CommandLine, TheSameRefusalsForEveryCommandThatTakesAnOption) {
    const std::string gau = resource_files::shipped_dir().string();
    // One value of 100000 digits. The message may quote only part of it; the limit on the length
    // of stderr in the loop below would catch a line that repeated it whole.
    scratch_files::write(scratch / "digits.txt", "62=" + std::string(100000, '7') + "\n");
    const std::pair<std::string, std::string> values[] = {
        {"62=1e999", "value 1e999 is out of range"},
        {"62=1e-999", "value 1e-999 is out of range"},
        {"62=0x+12", "malformed value '0x+12': a 32-bit word is 0x followed by up to 8 hex digits"},
        {"6 2=1 200", "malformed token id '6 2': a blank inside it"},
        {"62=1 200", "malformed value '1 200': a blank inside it"},
        {"\xEF\xBB\xBF 62 = 5 \r\n\r\n63=",
         ":3: malformed value '': expected a number"},  // a mark, blanks and CRLF taken
    };
    // An option with a value that is refused, and the commands that take the option. Each pair of
    // command and refusal becomes one run of the bench.
    struct refusal {
        std::string option, value, message;
        // Bit c stands for commands[c] below, so the order of that array and these numbers must
        // change together. For instance 4 | 8 is 12, which selects indices 2 and 3, panel and
        // serve.
        unsigned commands;  // 1 run, 2 render, 4 panel, 8 serve
    };
    // /dev/zero never comes to an end, so it has to be refused for its kind before it is read; a
    // bench that tried to read it whole would hang the test instead of failing it.
    std::vector<refusal> refusals = {
        {"--panel", scratch.string(), "panel configuration " + scratch.string() + " is a directory: name a file",
         4 | 8},
        {"--panel", "/dev/zero", "panel configuration /dev/zero is not a regular file", 4 | 8},
        {"--panel", path("none.cfg"), "cannot read panel configuration " + path("none.cfg") + ": name an existing file",
         4 | 8},
        {"--dir", path("missing"), "--dir " + path("missing") + ": no such directory", 1 | 2 | 4 | 8},
        {"--dir", path("a-file"), "--dir " + path("a-file") + " is not a directory", 1 | 2 | 4 | 8},
        {"--gau", path("missing"), "--gau " + path("missing") + ": no such directory", 1 | 2 | 4 | 8},
        {"--values", "/dev/zero", "values file /dev/zero is not a regular file", 1 | 2 | 4 | 8},
        {"--values", path("digits.txt"), path("digits.txt") + ":1: value 7777777777", 1 | 2 | 4 | 8},
        {"--screen", "1024", "malformed screen '1024': expected WIDTHxHEIGHT, 1 to 8192 pixels a side", 4 | 8},
        {"--screen", "9000x768", "malformed screen '9000x768'", 4 | 8},
        {"--window", "7", "has no [Window07]: name one of its windows with --window", 8},
    };
    // Turns each value above into a file of its own and a refusal for all four commands.
    for (std::size_t i = 0; i < std::size(values); ++i) {
        bool marked = values[i].first.starts_with("\xEF");  // the mark stands first in the file
        scratch_files::write(scratch / ("values-" + std::to_string(i) + ".txt"),
                             (marked ? "" : "# a comment\n") + values[i].first + "\n");
        std::string file = path(("values-" + std::to_string(i) + ".txt").c_str());
        // The marked entry already begins with ":3: ", so it is joined to the file name directly;
        // the others get ":2: " put between.
        std::string line = marked ? file + values[i].second : file + ":2: " + values[i].second;
        refusals.push_back({"--values", file, line, 1 | 2 | 4 | 8});
    }
    // Indexed by the bit numbers of refusal::commands.
    const char* commands[] = {"run", "render", "panel", "serve"};
    for (const refusal& r : refusals) {
        for (unsigned c = 0; c < 4; ++c) {
            if (!(r.commands & (1u << c))) continue;
            std::vector<std::string> args = {commands[c]};
            // Only run and render, indices 0 and 1, take the name of a gauge.
            if (c < 2) args.push_back(MAGNETOS);
            // A good --gau goes first, so the bitmaps' folder is not what gets refused. Where the
            // case is itself about --gau, its value comes second and is the one the message must
            // name.
            args.insert(args.end(), {"--gau", gau, r.option, r.value});
            // render and panel insist on an output file; without one, its absence could be
            // reported in place of the fault under test.
            if (c == 1 || c == 2) args.insert(args.end(), {"-o", path("picture.png")});
            // Were the option taken, serve would stop at an address it cannot have, not serve.
            if (c == 3) args.insert(args.end(), {"--port", "0", "--listen", "0.0.0.256"});
            SCOPED_TRACE(std::string(commands[c]) + " " + r.option + " " + r.value.substr(0, 60));
            // panel and serve have an option at index 1, so for serve the --dir that bench()
            // inserts at index 2 would come between --gau and its folder. Both are run without it.
            outcome result = bench(args, c != 2 && c != 3);
            EXPECT_EQ(result.status, 2) << result.errors;
            EXPECT_TRUE(result.out.empty()) << result.out;
            EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
            // Far less than the 100000 digits of the long value, yet enough for a message with a
            // full path in it.
            EXPECT_LT(result.errors.size(), 400u);
            EXPECT_NE(result.errors.find(r.message), std::string::npos) << result.errors;
        }
    }
    EXPECT_FALSE(fs::exists(path("picture.png")));
}

// bench layout: without edits the same bytes; each edit its one line (a removed gauge's
// later ones numbered down), reported on stdout; in place with a .bak; a refused edit
// writes nothing.
TEST_F(CommandLine, LayoutRewritesOnlyTheLinesItIsToldTo) {
    // The panel in the source tree is only read: the first run writes elsewhere with -o, and the
    // edits below work on a copy in scratch.
    const fs::path twin = fs::path(SOURCE_DIR) / "resources/panel/twin/panel.cfg";
    const std::string original = scratch_files::read(twin);
    outcome same = bench({"layout", twin.string(), "-o", path("same.cfg")}, false);
    EXPECT_EQ(same.status, 0) << same.errors;
    // stdout lists changes, so a rewrite without edits must say nothing there.
    EXPECT_TRUE(same.out.empty()) << same.out;
    EXPECT_EQ(scratch_files::read(scratch / "same.cfg"), original);

    scratch_files::write(scratch / "panel.cfg", original);
    // The edits cover a move that keeps the tab and the missing size, a removal whose key is given
    // in capitals, an added gauge with a width but no height, and a move that changes the width
    // from 310 to 300 and adds a height. Without -o the file is replaced in place.
    outcome edited = bench({"layout", path("panel.cfg"), "--move", "0:gauge12=730,205", "--remove", "0:GAUGE13",
                            "--add", "2:QK_VardoPrk!QK_VardoPrk,180,30,60", "--move", "1:gauge03=10,471,300,84"},
                           false);
    EXPECT_EQ(edited.status, 0) << edited.errors;
    EXPECT_EQ(edited.out,
              "line 44 [Window00] gauge12: gauge12=QK_VardoPrk,\t720, 200 -> gauge12=QK_VardoPrk,\t730, 205\n"
              "line 45 [Window00] gauge13: removed gauge13=QK_VardoPrk!QK_Wrong, 820, 200, 80, 80\n"
              "line 45 [Window00] gauge13: renumbered from gauge14\n"
              "line 58 [Window01] gauge03: gauge03=QK_Quill_Transponder!QK_Quill_Transponder, 10, 471, 310 -> "
              "gauge03=QK_Quill_Transponder!QK_Quill_Transponder, 10, 471, 300, 84\n"
              "line 68 [Window02] gauge02: added gauge02=QK_VardoPrk!QK_VardoPrk, 180, 30, 60\n");
    EXPECT_EQ(scratch_files::read(scratch / "panel.cfg.bak"), original);
    std::string now = scratch_files::read(scratch / "panel.cfg");
    // The expected file is made from the original by the same few replacements, and the files are
    // then compared whole. Any other byte that changed, such as a tab, a line ending or a comment,
    // fails the test.
    std::string expected = original;
    auto replace = [&](const std::string& from, const std::string& to) { replace_once(expected, from, to); };
    replace("gauge12=QK_VardoPrk,\t720, 200\r\n", "gauge12=QK_VardoPrk,\t730, 205\r\n");
    // The line goes together with its CRLF, so no empty line may be left in its place.
    replace("gauge13=QK_VardoPrk!QK_Wrong, 820, 200, 80, 80\r\n", "");
    replace("gauge14=Generic_Steam", "gauge13=Generic_Steam");  // numbered down into the gap
    replace("QK_Quill_Transponder, 10, 471, 310\r\n", "QK_Quill_Transponder, 10, 471, 300, 84\r\n");
    replace("QK_Mell_Oil_Temp12, 136, 10\r\n",
            "QK_Mell_Oil_Temp12, 136, 10\r\ngauge02=QK_VardoPrk!QK_VardoPrk, 180, 30, 60\r\n");
    EXPECT_EQ(now, expected);

    // All of these are tried on the file as already edited. The last has a sound edit but a
    // directory as its output, so the refusal comes from -o, and panel.cfg must still not be
    // touched.
    const refused_edit refused[] = {
        {{"--move", "9:gauge00=1,2"}, "--move 9:gauge00=1,2: the panel has no [Window09]"},
        {{"--move", "0:gauge99=1,2"}, "[Window00] has no 'gauge99' gauge line"},
        {{"--remove", "0:gauge99"}, "--remove 0:gauge99: [Window00] has no 'gauge99' gauge line"},
        {{"--move", "0:gauge00"}, "malformed --move '0:gauge00': expected N:gaugeMM=X,Y[,WIDTH[,HEIGHT]]"},
        {{"--move", "0:gauge00=1"}, "malformed --move numbers '1': expected X,Y[,WIDTH[,HEIGHT]]"},
        {{"--move", "0:gauge00=1,2,0"}, "width 0 is out of range: it must be 1 to 1000000"},
        {{"--move", "x:gauge00=1,2"}, "malformed window number 'x'"},
        {{"--add", "0:A;B!A,1,2"}, "malformed gauge name 'A;B!A'"},
        {{"--add", "0:QK_VardoPrk"}, "malformed --add '0:QK_VardoPrk': expected N:FILE!GAUGE,X,Y[,WIDTH[,HEIGHT]]"},
        {{"--add", "0:../x!x,1,2"}, "malformed gauge name '../x!x'"},
        {{"--move", "0:gauge10=1,2", "-o", scratch.string()}, "-o " + scratch.string() + " is a directory"},
    };
    // `now` is what the successful edit left, and each refusal must leave exactly that for the
    // next.
    for (const refused_edit& r : refused) expect_layout_refused(r, now);
}

// bench layout edits windows too: keys set and cleared, a window added and one removed,
// the later ones numbered down; each change on stdout; the reader reads back what was
// written. --list lists the gauge lines of a configuration and writes nothing.
TEST_F(CommandLine, LayoutEditsWindowsAndListsGaugeLines) {
    const std::string original = scratch_files::read(fs::path(SOURCE_DIR) / "resources/panel/twin/panel.cfg");
    scratch_files::write(scratch / "panel.cfg", original);
    // The window numbers are those before the removal. The panel has windows 0 to 4, so the added
    // one is number 5 when its size_mm is set; once window 3 is removed, 4 becomes 3 and 5 becomes
    // 4. Position is given with a capital and written in lower case.
    outcome edited = bench({"layout", path("panel.cfg"), "--set-window", "1:Position=2", "--set-window",
                            "4:zorder=", "--set-window", "0:file=Twin_Main.bmp", "--add-window", "GPS; Map",
                            "--set-window", "5:size_mm=300,200", "--remove-window", "3"},
                           false);
    EXPECT_EQ(edited.status, 0) << edited.errors;
    EXPECT_EQ(edited.out,
              "line 12 [Window Titles] Window03: removed Window03=Throttle Quadrant\n"
              "line 12 [Window Titles] Window03: renumbered from Window04\n"
              "line 13 [Window Titles] Window04: added Window04=GPS; Map\n"
              "line 20 [Window00] file: file=twin_main.bmp -> file=Twin_Main.bmp\n"
              "line 21 [Window00] file_1024: removed file_1024=Twin_Main_1024.BMP\n"
              "line 52 [Window01] window_pos: removed window_pos=0.68, 0.00\n"
              "line 54 [Window01] position: added position=2\n"
              "line 69 [Window03]: renumbered from [Window04]\n"
              "line 70 [Window03]: removed [Window03]\n"
              "line 71 [Window03] size_mm: removed size_mm=160,250\n"
              "line 72 [Window03] position: removed position=5\n"
              "line 73 [Window03] visible: removed visible=0\n"
              "line 74 [Window03] ident: removed ident=THROTTLE\n"
              "line 75 [Window03] gauge00: removed gauge00=QK_Vardo_PwrQuadr!QK_Vardo_PwrQuadr, 12, 12\n"
              "line 77 [Window04]: added [Window04]\n"
              "line 78 [Window04] size_mm: added size_mm=300,200\n"
              "line 81 [Window04] zorder: removed zorder=1\n");
    EXPECT_EQ(scratch_files::read(scratch / "panel.cfg.bak"), original);
    std::string expected = original;
    // The replacements are applied one after another to the same text, and each must find its
    // line, or replace_once reports it.
    auto replace = [&](const std::string& from, const std::string& to) { replace_once(expected, from, to); };
    replace("Window03=Throttle Quadrant\r\nWindow04=ADF & Map\r\n", "Window03=ADF & Map\r\nWindow04=GPS; Map\r\n");
    replace("file=twin_main.bmp\r\nfile_1024=Twin_Main_1024.BMP\r\n", "file=Twin_Main.bmp\r\n");
    replace("window_pos=0.68, 0.00\r\n", "");
    // The new key goes after the last key of the window, ident, and not where window_pos was.
    replace("ident=RADIO_STACK\r\n", "ident=RADIO_STACK\r\nposition=2\r\n");
    // The removed section goes with the empty line after it, and the next header takes over its
    // number, all in one replacement from the old [Window03] to the old [Window04].
    replace(
        "[Window03]\r\nsize_mm=160,250\r\nposition=5\r\nvisible=0\r\nident=THROTTLE\r\n"
        "gauge00=QK_Vardo_PwrQuadr!QK_Vardo_PwrQuadr, 12, 12\r\n\r\n[Window04]",
        "[Window03]");
    replace("zorder=1\r\n", "");
    // The new window comes at the end, with an empty line before it and its size_mm set, and has
    // the number 04 that the removal left free.
    replace("Moving_Map!Map_Display, 5, 168, 330, 155\r\n",
            "Moving_Map!Map_Display, 5, 168, 330, 155\r\n\r\n[Window04]\r\nsize_mm=300,200\r\n");
    EXPECT_EQ(scratch_files::read(scratch / "panel.cfg"), expected);

    // Besides unknown keys and windows, these hold values that are well formed as arguments but
    // could not be read back: a ';' in an ident would start a comment. In a title it is accepted,
    // as "GPS; Map" above shows.
    const refused_edit refused[] = {
        {{"--set-window", "1:bogus=1"},
         "--set-window 1:bogus=1: 'bogus' is not a window key an edit sets: use window_pos, "},
        {{"--set-window", "1:position=9"}, "position '9' cannot be read: expected 0 to 8"},
        {{"--set-window", "1:ident=A;B"}, "';' and '//' start a comment"},
        {{"--set-window", "1:file=../up.bmp"}, "not a name within the panel's folder"},
        {{"--set-window", "1:visible"},
         "malformed --set-window '1:visible': expected N:KEY=VALUE, or N:KEY= to clear it"},
        {{"--set-window", "9:visible=1"}, "--set-window 9:visible=1: the panel has no [Window09]"},
        {{"--remove-window", "9"}, "--remove-window 9: the panel has no [Window09]"},
        {{"--remove-window", "one"}, "malformed window number 'one'"},
        {{"--add-window", " "}, "--add-window  : window title ' ': empty: give the window a title"},
        {{"--list", "--remove", "0:gauge00"},
         "--list only reads " + path("panel.cfg") + ": give it without edits or -o"},
    };
    // `expected` was just found equal to the file, so it serves as the text that must stay.
    for (const refused_edit& r : refused) expect_layout_refused(r, expected);

    scratch_files::write(scratch / "other.cfg",
                         "// another aircraft's panel\r\n[Window00]\r\nsize_mm=640\r\n"
                         "gauge00=Maker!Clock,  10, 20\r\nGauge01 = Maker!ASI , 100, 20, 120 // big\r\n"
                         "gauge02=Maker!Broken, x, 2\r\n[Vcockpit01]\r\ngauge00=Maker!ASI, 0, 0, 256, 128\r\n");
    std::string other = scratch_files::read(scratch / "other.cfg");
    outcome listed = bench({"layout", path("other.cfg"), "--list"}, false);
    EXPECT_EQ(listed.status, 0) << listed.errors;
    EXPECT_EQ(listed.out,
              "line 4 [Window00] gauge00: Maker!Clock at 10,20 its own size\n"
              "line 5 [Window00] Gauge01: Maker!ASI at 100,20 120 wide\n"
              "line 8 [Vcockpit01] gauge00: Maker!ASI at 0,0 size 256x128\n");
    // The gauge line that cannot be read is warned of on stderr with its line number, while the
    // status stays 0 and the rest is listed.
    EXPECT_NE(listed.errors.find("bench: warning: " + path("other.cfg") + ":6: gauge02"), std::string::npos)
        << listed.errors;
    EXPECT_EQ(scratch_files::read(scratch / "other.cfg"), other);
    // --list writes nothing, so it has no reason to leave a backup either.
    EXPECT_FALSE(fs::exists(scratch / "other.cfg.bak"));
}

// bench panel draws the simulator's screen: the twin panel's gauges where the layout puts
// them, each missing one with its reason and each odd line warned of once, never an error;
// a window of any size within the limits, or a gauge far off it, still gives the screen.
TEST_F(CommandLine, PanelDrawsTheScreenWithWarningsNotErrors) {
    const std::string gau = resource_files::shipped_dir().string();
    // The shipped .gau files are made by a separate build step. Without them the test is skipped
    // rather than failed, as in the other tests that draw or run a gauge from them.
    if (!fs::exists(resource_files::shipped_file(MAGNETOS))) GTEST_SKIP() << "run make first";
    // Reads the size from the header without decoding the picture. A PNG starts with an 8-byte
    // signature, then the 4-byte length and 4-byte name of the IHDR chunk, so the width is at byte
    // 16 and the height at byte 20.
    auto png_size = [&](const fs::path& file) {
        std::string head = scratch_files::read(file).substr(0, 24);
        auto be32 = [&](int at) {
            // The most significant byte comes first: 00 00 04 00 gives 4 << 8, which is 1024. The
            // casts to uint8_t matter where char is signed, since a byte of 0x80 or more would
            // otherwise become negative and spoil the sum.
            return static_cast<uint8_t>(head[at]) << 24 | static_cast<uint8_t>(head[at + 1]) << 16 |
                   static_cast<uint8_t>(head[at + 2]) << 8 | static_cast<uint8_t>(head[at + 3]);
        };
        // A missing or shortened file gives 0 x 0, which matches no expected size, instead of a
        // read past the end.
        return head.size() == 24 ? std::pair{be32(16), be32(20)} : std::pair{0, 0};
    };
    outcome twin = bench({"panel", "--dir", test_env::gauge_dir().string(), "--gau", gau, "--panel",
                          SOURCE_DIR "/resources/panel/twin/panel.cfg", "-o", path("twin.png")},
                         false);
    EXPECT_EQ(twin.status, 0) << twin.errors;
    EXPECT_NE(twin.out.find("(20 gauges, 4 missing, 1024 x 768)"), std::string::npos) << twin.out;
    EXPECT_EQ(png_size(scratch / "twin.png"), (std::pair{1024, 768}));
    // One line for each of the 4 missing gauges and no other, so each is reported once.
    EXPECT_EQ(std::count(twin.errors.begin(), twin.errors.end(), '\n'), 4) << twin.errors;
    // The file exists but holds a gauge of another name, which must be told apart from the next
    // case, where there is no file.
    EXPECT_NE(twin.errors.find("bench: QK_VardoPrk!QK_Wrong (" SOURCE_DIR
                               "/resources/panel/twin/panel.cfg:45) is missing and left out: "
                               "QK_VardoPrk.gau holds the gauge QK_VardoPrk, not QK_Wrong\n"),
              std::string::npos)
        << twin.errors;
    EXPECT_NE(twin.errors.find("Generic_Steam!Generic_Steam (" SOURCE_DIR
                               "/resources/panel/twin/panel.cfg:46) is missing and left out: "
                               "no Generic_Steam.gau in " +
                               resource_files::shipped_dir().filename().string() + "\n"),
              std::string::npos)
        << "the gauge directory by its own name, not the build's whole path: " << twin.errors;

    // The first gauge is 3000 wide in a window of 32767 units and ends in two empty fields, all of
    // which is accepted. The four lines after it are each odd in a different way: far outside,
    // misnamed, not a number, and a window number with too many digits.
    scratch_files::write(scratch / "odd.cfg",
                         "[Window00]\r\nsize_mm=32767,32767\r\ngauge00=QK_VardoPrk!QK_VardoPrk, 10, 10, 3000,,\r\n"
                         "gauge01=QK_VardoPrk!QK_VardoPrk, -1000000, -1000000\r\ngauge_02=QK_VardoPrk, 1, 2\r\n"
                         "gauge03=QK_VardoPrk, 1x0, 2\r\n[Window00001]\r\n");
    outcome odd = bench({"panel", "--dir", test_env::gauge_dir().string(), "--gau", gau, "--panel", path("odd.cfg"),
                         "--screen", "640x480", "-o", path("odd.png")},
                        false);
    EXPECT_EQ(odd.status, 0) << odd.errors;
    EXPECT_EQ(png_size(scratch / "odd.png"), (std::pair{640, 480}));
    const std::string warned[] = {
        path("odd.cfg") + ":4: gauge01 lies outside its window (32767 x 32767 units): it is not seen",
        path("odd.cfg") + ":5: gauge_02 is not read as a gauge",
        path("odd.cfg") + ":6: gauge03 'QK_VardoPrk, 1x0, 2' is left out: X '1x0' is not a whole number",
        path("odd.cfg") + ":6: gauge03: there is no gauge02 before it",
        path("odd.cfg") + ":7: [Window00001] is not read as a window",
    };
    // The count allows these five lines and no more, so gauge00 must pass without a warning.
    EXPECT_EQ(std::count(odd.errors.begin(), odd.errors.end(), '\n'), 5) << odd.errors;
    for (const std::string& w : warned)
        EXPECT_NE(odd.errors.find("bench: warning: " + w), std::string::npos) << odd.errors;
}

// A builder's own panel of other gauges, with and without a background: its windows are
// drawn, each gauge the bench lacks as an outline where its line puts it, never an error.
TEST_F(CommandLine, APanelOfOtherGaugesIsDrawnWithItsWindowsAndOutlines) {
    if (!fs::exists(resource_files::shipped_file(MAGNETOS))) GTEST_SKIP() << "run make first";
    fs::create_directories(scratch / "other");
    // The panel below asks for TWIN_MAIN.bmp while the file is named in lower case, so on a file
    // system that tells the two apart the bitmap is found only if case is ignored.
    fs::copy_file(fs::path(SOURCE_DIR) / "resources/panel/twin/twin_main.bmp", scratch / "other" / "twin_main.bmp");
    // Three gauges that the bench does not have, two in the main window and one in a radio window
    // with its own size, place and colour. The expected count of 3 missing further down comes from
    // these.
    const std::string panel =
        "// a builder's panel of other gauges\r\n[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Radios\r\n\r\n"
        "[Window00]\r\nfile=TWIN_MAIN.bmp\r\nsize_mm=1024\r\n\r\n"
        "gauge00=Maker_ASI!ASI, 20, 60, 160, 160   // airspeed\r\ngauge01 = Maker_Clock , 400, 64\r\n"
        "[Window01]\r\nsize_mm=300,200\r\nwindow_pos=0.60,0.05\r\nwindow_size=0.30,0.30\r\nbackground_color=30,60,40\r\n"
        "gauge00=Maker_COM!COM Radio, 10, 10, 280, 80\r\n";
    struct picture {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        // The colour of one pixel without its alpha. Pixels are stored row by row, 4 bytes each,
        // so 900,250 in a picture 1024 wide starts at (250 * 1024 + 900) * 4 = 1027600. There is
        // no bounds check: the caller must know that the picture is not empty and that the point
        // lies in it.
        std::vector<int> at(int x, int y) const {
            const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            return {p[0], p[1], p[2]};
        }
    };
    // Writes the text as the panel, draws it and returns the decoded picture. Both calls use the
    // same panel.cfg, so the second replaces the first, while the pictures have separate names.
    auto draw = [&](const std::string& text, const char* name) {
        scratch_files::write(scratch / "other" / "panel.cfg", text);
        outcome drawn =
            bench({"panel", "--dir", test_env::gauge_dir().string(), "--gau", resource_files::shipped_dir().string(),
                   "--panel", path("other/panel.cfg"), "-o", path(name)},
                  false);
        EXPECT_EQ(drawn.status, 0) << drawn.errors;
        EXPECT_NE(drawn.out.find("(0 gauges, 3 missing, 1024 x 768)"), std::string::npos) << drawn.out;
        for (const char* gauge : {"Maker_ASI!ASI", "Maker_Clock", "Maker_COM!COM Radio"}) {
            EXPECT_NE(drawn.errors.find(std::string("bench: ") + gauge + " ("), std::string::npos) << drawn.errors;
        }
        std::string bytes = scratch_files::read(path(name));
        png_decoding::decoded_png png =
            png_decoding::decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has a
        // picture to return. After a failure the picture may be empty, which the caller checks.
        EXPECT_TRUE(png.decoded()) << name << ": " << png.error;
        picture p{.width = png.width, .height = png.height, .rgba = png.rgba};
        EXPECT_EQ(p.width, 1024);
        EXPECT_EQ(p.height, 768);
        return p;
    };
    picture with = draw(panel, "with.png");
    std::string bare = panel;
    // 20 is the length of the line with its CRLF: 5 for "file=", 13 for the name and 2 for the
    // line ending. Only the background differs between the two pictures.
    bare.erase(bare.find("file=TWIN_MAIN.bmp\r\n"), 20);
    picture without = draw(bare, "without.png");
    // The failure is already recorded in draw; going on would read pixels from an empty vector.
    if (with.rgba.empty() || without.rgba.empty()) return;
    // The radio window at 0.60,0.05 of the screen, 300 x 200 units on 0.30 x 0.30 of it: its
    // outline's top edge starts with a dash at 10,10 units; inside, its colour.
    double sx = 0.30 * 1024 / 300, sy = 0.30 * 768 / 200;
    // The scales are 307.2 / 300 = 1.024 across and 230.4 / 200 = 1.152 down. So left is 614.4 +
    // 10.24, cut to 624, and top is 38.4 + 11.52, cut to 49. The pixel looked at is 626,50, a
    // little inside the corner so that rounding at the edge does not matter.
    int left = static_cast<int>(0.60 * 1024 + 10 * sx), top = static_cast<int>(0.05 * 768 + 10 * sy);
    EXPECT_EQ(with.at(left + 2, top + 1), (std::vector<int>{0xF0, 0xB3, 0x6A}));
    // The window reaches down to 38.4 + 230.4 = 268.8 and the outline only to 38.4 + 90 * 1.152 =
    // 142.08, so at row 250 there is nothing but the background colour from the panel.
    EXPECT_EQ(with.at(900, 250), (std::vector<int>{30, 60, 40}));
    // The main window at the bottom: its bitmap, else the panel grey (0.16, 0.17, 0.18).
    std::vector<int> grey = without.at(700, 760);
    const double panel_grey[] = {0.16, 0.17, 0.18};
    // 0.16, 0.17 and 0.18 of 255 are 40.8, 43.35 and 45.9. A tolerance of 1 accepts either way of
    // turning them into whole numbers.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(grey[c], panel_grey[c] * 255, 1.0) << c;
    // The same point in both pictures: a difference shows that the bitmap was found and drawn, and
    // not replaced by the grey.
    EXPECT_NE(with.at(700, 760), without.at(700, 760));
}

// A damaged .gau, where the bitmaps come from, is refused before anything is drawn.
TEST_F(CommandLine, ADamagedGauIsRefused) {
    std::string shipped = scratch_files::read(resource_files::shipped_file(MAGNETOS));
    // Here the contents are needed, not just the file's existence, since the damaged versions are
    // cut from them.
    if (shipped.empty()) GTEST_SKIP() << "no " << resource_files::shipped_file(MAGNETOS) << ": run make first";
    std::string garbage(4000, '\0');
    // A fixed pattern, the same on every run: 7, 38, 69 and so on, modulo 256. As 31 is odd, all
    // 256 byte values occur before it repeats.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 31 + 7);
    // From nothing at all, through a bare "MZ" and a real file cut at 300 bytes and at half, to
    // bytes of no format and an ELF mark before them. "\x7F" and "ELF" are separate literals
    // because E is a hex digit and would be read as part of the escape.
    const std::string files[] = {"",
                                 "MZ",
                                 shipped.substr(0, 300),
                                 shipped.substr(0, shipped.size() / 2),
                                 garbage,
                                 std::string("\x7F"
                                             "ELF",
                                             4) +
                                     garbage};
    const std::string picture = path("picture.png");
    for (const std::string& bytes : files) {
        SCOPED_TRACE(testing::Message() << bytes.size() << " bytes");
        // Stored under the gauge's proper name, so the bench finds the file and has to judge what
        // is in it. Each round overwrites the one before.
        scratch_files::write(scratch / "gau" / (std::string(MAGNETOS) + ".gau"), bytes);
        // Both ways to the bitmaps are tried: drawing the gauge and clicking on it. `args` is a
        // copy because the loop body adds to it.
        for (std::vector<std::string> args : {std::vector<std::string>{"render", MAGNETOS, "-o", picture},
                                              std::vector<std::string>{"run", MAGNETOS, "--click", "5,60"}}) {
            args.insert(args.end(), {"--gau", path("gau")});
            // bench() adds the good module folder, which leaves the .gau as the only thing wrong.
            outcome result = bench(args);
            EXPECT_EQ(result.status, 2) << result.errors;
            EXPECT_TRUE(result.out.empty()) << result.out;
            EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
            EXPECT_NE(result.errors.find(path("gau")), std::string::npos) << "names the file: " << result.errors;
        }
    }
    EXPECT_FALSE(fs::exists(picture));
}

// The defaults come from the program's own place, as the build tree lays it out: a copy of
// the bench in another tree shows that tree's panel with its gauges; a copy alone says, in
// one line, where it looked and which option names the folder or file instead.
TEST_F(CommandLine, TheDefaultsAreFoundFromTheProgramsOwnPlace) {
    if (!fs::exists(resource_files::shipped_file(MAGNETOS))) GTEST_SKIP() << "run make first";
    // The blank in the name is deliberate ground for the test: the folders found from the
    // program's place must survive it.
    const fs::path tree = scratch / "another checkout";
    fs::create_directories(tree / "build/native/bench");
    fs::create_directories(tree / "resources/panel");
    fs::create_directories(tree / "dist");
    // Three folders below the root of the tree, as in the real build. The modules lie beside the
    // bench's folder, in build/native/gauges, and the .gau files in dist/gauges under the root.
    const fs::path copy = tree / "build/native/bench/bench";
    fs::copy_file(BENCH_PROGRAM, copy);
    // The targets are made absolute because a relative target of a symbolic link is resolved from
    // the folder of the link, not from the working folder of the tests.
    fs::create_directory_symlink(fs::absolute(test_env::gauge_dir()), tree / "build/native/gauges");
    fs::create_directory_symlink(fs::absolute(resource_files::shipped_dir()), tree / "dist/gauges");
    // Two gauges are enough to recognise this panel by: the "2 gauges" in the output can only come
    // from this file if the copy looked in its own tree.
    scratch_files::write(tree / "resources/panel/default.cfg",
                         "[Window00]\r\nsize_mm=400,200\r\ngauge00=QK_Tarn_Magnetos2, 10, 10\r\n"
                         "gauge01=QK_Osk_StallWng, 200, 10\r\n");
    scratch_files::write(tree / "resources/panel/cruise.txt", "# nothing set\n");
    // No folder, panel or values file is named, and bench() removes the variables for a copy, so
    // everything must come from the place of the program.
    outcome drawn = bench({"panel", "-o", path("tree.png")}, false, copy.string());
    EXPECT_EQ(drawn.status, 0) << drawn.errors;
    EXPECT_NE(drawn.out.find("(2 gauges, 0 missing, 1024 x 768)"), std::string::npos)
        << "that tree's panel: " << drawn.out;
    outcome run = bench({"run", MAGNETOS, "--click", "5,60"}, false, copy.string());
    EXPECT_EQ(run.status, 0) << run.errors;

    // The depth matches a build tree: a stands for the root, b/c for build/native and lone for the
    // bench's folder. So the gauges are expected in a/b/c/gauges and the panel files in
    // a/resources/panel, none of which exist.
    const fs::path lone = scratch / "a/b/c/lone/bench";
    fs::create_directories(lone.parent_path());
    fs::copy_file(BENCH_PROGRAM, lone);
    const std::string below = (scratch / "a/b/c").string();
    struct lost_case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each case names what the one before it lacked, so the next default is reached: first the
    // gauge folder, then with --dir the values file, then with --values the panel. The last goes
    // the way of `run`, which needs the .gau files.
    const lost_case cases[] = {
        {{"info", MAGNETOS},
         "no gauge folder " + below +
             "/gauges (the build's gauges folder beside the bench's own): name one with --dir DIR"},
        {{"panel", "--dir", test_env::gauge_dir().string(), "-o", path("lone.png")},
         "no values file " + (scratch / "a").string() +
             "/resources/panel/cruise.txt (resources/panel beside the build tree the "
             "bench lies in): name one with --values FILE"},
        {{"panel", "--dir", test_env::gauge_dir().string(), "--values", path("values-ok.txt"), "-o", path("lone.png")},
         "no panel configuration " + (scratch / "a").string() +
             "/resources/panel/default.cfg (resources/panel beside the build "
             "tree the bench lies in): name one with --panel FILE"},
        {{"run", MAGNETOS, "--dir", test_env::gauge_dir().string(), "--click", "5,60"},
         "no QK_Tarn_Magnetos2.gau in " + (scratch / "a").string() + "/dist/gauges"},
    };
    // The third case names this file, so it must be there before the loop. It sets nothing, which
    // is enough to get past the check of the values.
    scratch_files::write(scratch / "values-ok.txt", "# nothing set\n");
    for (const lost_case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // No --dir is added, since the default folder is itself under test in the first case.
        outcome lost = bench(c.args, false, lone.string());
        EXPECT_EQ(lost.status, 2) << lost.out;
        EXPECT_EQ(std::count(lost.errors.begin(), lost.errors.end(), '\n'), 1) << lost.errors;
        EXPECT_NE(lost.errors.find("bench: " + c.message), std::string::npos) << lost.errors;
    }
    EXPECT_FALSE(fs::exists(path("lone.png")));
}

// What is refused above is taken when it is well formed, the edges of each range included.
TEST_F(CommandLine, WellFormedValuesAtTheirEdgesAreTaken) {
    const std::string gau = resource_files::shipped_dir().string();
    if (!fs::exists(resource_files::shipped_file(MAGNETOS))) GTEST_SKIP() << "run make first";
    // 1e-310 is below the smallest normal double but can still be stored, unlike the refused
    // 1e-999, and -1.7976931348623157e308 is the lowest finite one. 4294967295 is the largest
    // token id, 0xFFFFFFFF uses all eight digits, and the repeat counts are both ends of 0 to
    // 10000.
    const std::vector<std::string> good[] = {
        {"run", MAGNETOS, "--set", "38=inf", "--set", "39=-inf", "--set", "40=nan", "--set", "41=1e-310"},
        {"run", MAGNETOS, "--set", "4294967295=1.5", "--set", "0=0xFFFFFFFF", "--set", "38=-1.7976931348623157e308"},
        {"run", MAGNETOS, "--hold", "5,60,10000", "--hold", "5,60,0", "--gau", gau},
        {"run", MAGNETOS, "--sound", (test_env::sound_dir()).string()},
    };
    for (const std::vector<std::string>& args : good) {
        std::string shown;
        for (const std::string& a : args) shown += " " + a;
        SCOPED_TRACE("bench" + shown);
        outcome result = bench(args);
        EXPECT_EQ(result.status, 0) << result.errors;
        // The status alone would not show that the run took place, so the output has to name the
        // gauge too.
        EXPECT_NE(result.out.find("gauge QK_Tarn_Magnetos2"), std::string::npos) << result.out;
    }
}

// A lever whose value is infinite or not a number is not drawn, and the one warning line
// says which of the two it is.
TEST_F(CommandLine, TheRenderWarningNamesAnInfiniteValueSo) {
    if (!fs::exists(resource_files::shipped_file("QK_Vardo_PwrQuadr"))) GTEST_SKIP() << "run make first";
    struct warning_case {
        const char* value;
        const char* says;
    };
    // The sign is reversed on the way from the value to the displacement: inf gives -inf, and -inf
    // gives inf. For nan only the common ending is expected, with no sign or spelling.
    for (warning_case w :
         {warning_case{"inf", "displacement 0, -inf is not finite"},
          warning_case{"-inf", "displacement 0, inf is not finite"}, warning_case{"nan", "is not finite"}}) {
        SCOPED_TRACE(w.value);
        outcome result = bench({"render", "QK_Vardo_PwrQuadr", "--set", "128=" + std::string(w.value), "--gau",
                                resource_files::shipped_dir().string(), "-o", path("levers.png")});
        // A value that cannot be drawn is a warning and not a refusal, so the command still
        // succeeds.
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_NE(result.errors.find("bench: warning: QK_Vardo_PwrQuadr element #2 (slider 4352): "), std::string::npos)
            << result.errors;
        EXPECT_NE(result.errors.find(w.says), std::string::npos) << result.errors;
        // Holds for all three values: the message speaks of what is not finite and never uses the
        // words "not a number".
        EXPECT_EQ(result.errors.find("not a number"), std::string::npos) << result.errors;
    }
}

// The host's arithmetic is 32-bit: a drag to the lowest y there is sends the lever value
// that 32-bit arithmetic gives for the point relative to the strip, 49 rows down the gauge.
TEST_F(CommandLine, ADragToTheFarthestRowWrapsAsTheHostsArithmetic) {
    if (!fs::exists(resource_files::shipped_file("QK_Vardo_PwrQuadr"))) GTEST_SKIP() << "run make first";
    outcome result = bench({"run", "QK_Vardo_PwrQuadr", "--drag", "70,60:70,-2147483648", "--gau",
                            resource_files::shipped_dir().string()});
    // ASSERT, because without a successful run there is no output in which to look for the values.
    ASSERT_EQ(result.status, 0) << result.errors;
    // The subtraction is done in 64 bits, since INT32_MIN - 49 would overflow a signed 32-bit
    // integer, which C++ leaves undefined. The cast to uint32_t then reduces it modulo 2^32, which
    // is well defined.
    const uint32_t y = static_cast<uint32_t>(int64_t{INT32_MIN} - 49);  // wraps to 2147483599
    // 118 - 2147483599 wraps to 2147483815, which is 2^31 + 167. Times 139 that is 2^31 + 23213
    // modulo 2^32, and read as a signed number it is -2147460435.
    const auto value = static_cast<int32_t>(139u * (118u - y));
    // The press at the start of the drag sends a value of its own: row 60 is 11 within the strip,
    // so 139 * 107 = 14873.
    EXPECT_NE(result.out.find("65820 value " + std::to_string(139 * (118 - 11)) + "\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("65820 value " + std::to_string(value) + "\n"), std::string::npos) << result.out;
    // Pins the result worked out by hand, so that a slip in the test's own formula cannot go
    // unnoticed.
    EXPECT_EQ(value, -2147460435);
}

}  // namespace

#endif
