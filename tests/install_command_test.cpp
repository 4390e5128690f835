// bench install as a simmer runs it, a process of its own: natively the Linux bench, and on
// Windows bench.exe from a release laid out as the zip lays it out, and the release's
// Install into aircraft.bat with an aircraft folder dropped on it (a path with a space and a
// letter outside ASCII), once to install and once more to undo. Each says what it did, a
// refusal is one line with exit status 1, and undo gives back the folder as it was.
#include "scratch_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include "windows_process.h"

#include <windows.h>
#else
#include "posix_process.h"
#endif

namespace {

namespace fs = std::filesystem;
using scratch_files::read;
using scratch_files::write;

using test_env::source_dir;

using scratch_files::tree;
using scratch_files::tree_of;
using scratch_files::writable;

// Puts a carriage return before each line feed unless the output already ends in one, so text that
// has CRLF passes through unchanged and mixed text comes out even: "a\nb\r\n" gives "a\r\nb\r\n".
// Only the Windows half calls it, hence maybe_unused.
[[maybe_unused]] std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
        out += c;
    }
    return out;
}

// The aircraft's own configuration. ASI and Attitude_Indicator are the gauges the install reports
// as fillings, Clock is a line it only lists, and [Vcockpit01] has to come through untouched. The
// line ends are spelled out because the Windows tests compare the copy in panel.original with this
// string byte for byte.
const std::string PANEL_CFG =
    "[Window Titles]\r\nWindow00=Main\r\n\r\n"
    "[Window00]\r\nsize_mm=640,480\r\n// its own six\r\n"
    "gauge00=Sixpack!ASI, 0, 0, 100, 100\r\ngauge01=Sixpack!Attitude_Indicator, 100, 0, 100, 100\r\n"
    "gauge02=Sixpack!Clock, 200, 0, 50, 50\r\n\r\n"
    "[Vcockpit01]\r\ntexture=$Panel\r\ngauge00=Sixpack!ASI, 0, 0, 128, 128\r\n";

// The two streams stay apart so that a refusal's lines can be counted in errors alone; status is
// -1 until a run has filled it in.
struct outcome {
    int status = -1;
    std::string out, errors;
};

class InstallCommand : public testing::Test {
protected:
    // Builds a fresh aircraft for each test. A fatal failure here keeps the test's body from
    // running.
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(source_dir() / "resources" / "release" / "panel" / "panel.cfg"))
            << "set GAUGE_SOURCE_DIR";
#if defined(_WIN32)
        wchar_t temporary[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH, temporary), 0u);
        // The process id keeps test programs running at the same time out of each other's folders.
        // The names are wide literals, so the letter outside ASCII does not pass through the
        // system's code page.
        scratch = fs::path(temporary) / (L"install-command-" + std::to_wstring(GetCurrentProcessId()));
        aircraft = scratch / L"Flugzeug \u00DC 310";
#else
        scratch = scratch_files::path("install-command");
        // The same folder name as on Windows: the bytes C3 9C are U+00DC in UTF-8. The space after
        // them also ends the hex escape, which would otherwise take in the digits that follow.
        aircraft = scratch / "Flugzeug \xC3\x9C 310";
#endif
        // Clears what a run that ended before its TearDown may have left; a folder that does not
        // exist is no error here.
        fs::remove_all(scratch);
        fs::create_directories(aircraft / "panel");
        write(aircraft / "panel" / "panel.cfg", PANEL_CFG);
        // A file panel.cfg does not mention, so the comparisons of the whole tree cover more than
        // the configuration.
        write(aircraft / "panel" / "own.bmp", "BM own");
        write(aircraft / "aircraft.cfg", "[fltsim.0]\r\n");
    }
    void TearDown() override {
        // With an error_code the removal reports a failure there instead of throwing, so a file
        // that cannot be deleted does not fail the test.
        std::error_code ignored;
        writable(scratch);
        fs::remove_all(scratch, ignored);
    }

#if defined(_WIN32)
    // The release as the zip lays it out: Preview\bench.exe, panel\ and the batch file.
    fs::path lay_out_release() {
        // The release's own path has a space and a letter outside ASCII too, so the program's path
        // is tried as well as the aircraft's.
        const fs::path release = scratch / L"Panel gauges \u00E9";
        // The environment variable prevails over the path built in; set but empty, it counts as
        // not set.
        const char* named = std::getenv("GAUGE_BENCH_EXE");
        const fs::path exe = (named && *named) ? fs::path(named) : fs::path(DEFAULT_BENCH_EXE);
        fs::create_directories(release / "Preview");
        fs::copy_file(exe, release / "Preview" / "bench.exe");
        // Without the recursive option this copies the folder's direct files only. It also creates
        // release/panel, which the next write needs.
        fs::copy(source_dir() / "resources" / "release" / "panel", release / "panel");
        write(release / "panel" / "panel.cfg", crlf(read(release / "panel" / "panel.cfg")));
        write(release / "Install into aircraft.bat",
              crlf(read(source_dir() / "resources" / "release" / "Install into aircraft.bat")));
        return release;
    }

    // Runs `line` with `input` on its standard input, in this program's environment.
    outcome run(const fs::path& program, const std::wstring& line, const std::string& input = "") {
        // The scratch folder is the working directory, so a file written to a relative path lands
        // where TearDown removes it.
        windows_process::finished ran =
            windows_process::run({.program = program, .line = line, .folder = scratch, .input = input});
        return {static_cast<int>(ran.status), std::move(ran.out), std::move(ran.errors)};
    }

    outcome bench(const fs::path& release, const std::vector<std::wstring>& args) {
        const fs::path exe = release / "Preview" / "bench.exe";
        return run(exe, windows_process::command_line(exe, args));
    }

    // The batch file with `folder` dropped on it, as Explorer starts it.
    outcome dropped(const fs::path& release, const fs::path& folder, const std::string& typed = "") {
        // cmd.exe is taken from the system directory, not looked up on the PATH.
        wchar_t system[MAX_PATH + 1];
        GetSystemDirectoryW(system, MAX_PATH);
        const fs::path cmd = fs::path(system) / L"cmd.exe";
        // No name here holds a quote or ends in a backslash, where cmd reads a line otherwise.
        using windows_process::quoted;
        // /d skips AutoRun commands and /c ends cmd after the line. cmd strips the first and last
        // quote of such a line, so a further pair encloses the whole: /c ""...aircraft.bat"
        // "...310"" leaves both paths quoted. An empty folder adds no argument, as when the file
        // is started with nothing dropped on it.
        const std::wstring line = L"cmd.exe /d /c \"" + quoted((release / L"Install into aircraft.bat").wstring()) +
                                  (folder.empty() ? L"" : L" " + quoted(folder.wstring())) + L"\"";
        // "n" is sent as its own line and an empty line after it; with nothing typed, two empty
        // lines are sent.
        return run(cmd, line, typed + "\r\n\r\n");
    }
#else
    // The arguments stay a list with the program first, so a path with a space needs no quoting
    // here.
    outcome bench(const std::vector<std::string>& args) {
        std::vector<std::string> all = {BENCH_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        posix_process::finished ran = posix_process::run({.args = std::move(all), .folder = scratch});
        return {ran.status, std::move(ran.out), std::move(ran.errors)};
    }
#endif

    fs::path scratch, aircraft;
};

// Counts line feeds, not pieces of text: "refused\n" is 1, and "refused" without its line end is
// 0. An expected count of 1 therefore also asks for the line end.
std::size_t lines_in(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

#if defined(_WIN32)
// The three runs build on each other: the second is refused because of the panel.original the
// first made, and the undo needs that same folder.
TEST_F(InstallCommand, BenchExeInstallsAndUndoesFromTheRelease) {
    const fs::path release = lay_out_release();
    const tree before = tree_of(aircraft);
    const outcome installed = bench(release, {L"install", L"--aircraft", aircraft.wstring()});
    ASSERT_EQ(installed.status, 0) << installed.errors;
    EXPECT_NE(installed.out.find("filled AIRSPEED with Sixpack!ASI"), std::string::npos) << installed.out;
    EXPECT_NE(installed.out.find("filled ATTITUDE with Sixpack!Attitude_Indicator"), std::string::npos)
        << installed.out;
    EXPECT_NE(installed.out.find("[Vcockpit01]"), std::string::npos) << installed.out;
    EXPECT_EQ(read(aircraft / "panel.original" / "panel.cfg"), PANEL_CFG);
    EXPECT_EQ(read(aircraft / "panel" / "main_panel.bmp"), read(release / "panel" / "main_panel.bmp"));
    EXPECT_NE(read(aircraft / "panel" / "panel.cfg")
                  .find("[Vcockpit01]\r\ntexture=$Panel\r\ngauge00=Sixpack!ASI, 0, 0, 128, 128\r\n"),
              std::string::npos);

    const outcome again = bench(release, {L"install", L"--aircraft", aircraft.wstring()});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(lines_in(again.errors), 1u) << again.errors;
    EXPECT_NE(again.errors.find("already has panel.original"), std::string::npos) << again.errors;

    const outcome undone = bench(release, {L"install", L"--undo", L"--aircraft", aircraft.wstring()});
    ASSERT_EQ(undone.status, 0) << undone.errors;
    EXPECT_EQ(tree_of(aircraft), before);
}

// Another program holding the aircraft's panel.cfg without sharing it (locked): refused in
// one line, nothing changed.
TEST_F(InstallCommand, BenchExeLeavesTheAircraftAsItWasWhileAFileIsLocked) {
    const fs::path release = lay_out_release();
    const tree before = tree_of(aircraft);
    // A share mode of 0 makes every other attempt to open the file fail until the handle is
    // closed.
    HANDLE locked = CreateFileW((aircraft / "panel" / "panel.cfg").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    const outcome refused = bench(release, {L"install", L"--aircraft", aircraft.wstring()});
    // Closed before the checks, since the tree could not be read, nor the folder removed, while
    // the handle is held.
    CloseHandle(locked);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_EQ(lines_in(refused.errors), 1u) << refused.errors;
    EXPECT_EQ(tree_of(aircraft), before);
}

// Dropped on the batch file: installed; dropped again: the undo offered, and done on Y.
TEST_F(InstallCommand, TheBatchFileInstallsAFolderDroppedOnItAndOffersTheUndo) {
    const fs::path release = lay_out_release();
    const tree before = tree_of(aircraft);
    const outcome installed = dropped(release, aircraft);
    EXPECT_EQ(installed.status, 0) << installed.out << installed.errors;
    EXPECT_NE(installed.out.find("filled AIRSPEED with Sixpack!ASI"), std::string::npos) << installed.out;
    EXPECT_EQ(read(aircraft / "panel.original" / "panel.cfg"), PANEL_CFG);
    // Declining the undo must leave the installed state, so that run is compared with this tree
    // and not with the one before the install.
    const tree installed_tree = tree_of(aircraft);

    const outcome declined = dropped(release, aircraft, "n");
    EXPECT_EQ(declined.status, 0) << declined.out << declined.errors;
    EXPECT_NE(declined.out.find("Nothing was changed"), std::string::npos) << declined.out;
    EXPECT_EQ(tree_of(aircraft), installed_tree);

    const outcome undone = dropped(release, aircraft, "Y");
    EXPECT_EQ(undone.status, 0) << undone.out << undone.errors;
    EXPECT_EQ(tree_of(aircraft), before) << undone.out << undone.errors;

    // A name that cmd would read as commands, unquoted: only ever passed on as a name. (Wine's
    // cmd drops a % from the command line before the batch file sees it, so none is here.)
    const fs::path odd = scratch / L"Flyer & Co (Twin ^!) 55";
    // & separates commands, parentheses group them, ^ escapes and ! can expand variables. The
    // rename back at the end restores the path the later steps use.
    fs::rename(aircraft, odd);
    const tree odd_before = tree_of(odd);
    const outcome odd_installed = dropped(release, odd);
    EXPECT_EQ(odd_installed.status, 0) << odd_installed.out << odd_installed.errors;
    EXPECT_EQ(read(odd / "panel.original" / "panel.cfg"), PANEL_CFG);
    const outcome odd_undone = dropped(release, odd, "y");
    EXPECT_EQ(odd_undone.status, 0) << odd_undone.out << odd_undone.errors;
    EXPECT_EQ(tree_of(odd), odd_before);
    fs::rename(odd, aircraft);

    // No folder is a wrong use and gives 2, with the hint on standard output; the folder without a
    // panel below gives 1, with its reason on standard error.
    const outcome nothing = dropped(release, {});
    EXPECT_EQ(nothing.status, 2) << nothing.out;
    EXPECT_NE(nothing.out.find("Drop the aircraft's folder on this file"), std::string::npos) << nothing.out;

    fs::remove_all(aircraft / "panel");
    const tree without = tree_of(aircraft);
    const outcome refused = dropped(release, aircraft);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.errors.find("has no panel"), std::string::npos) << refused.errors;
    EXPECT_EQ(tree_of(aircraft), without);
}
#else
TEST_F(InstallCommand, TheBenchInstallsAndUndoesAndRefusesInOneLine) {
    const tree before = tree_of(aircraft);
    const outcome installed = bench({"install", "--aircraft", aircraft.string()});
    ASSERT_EQ(installed.status, 0) << installed.errors;
    EXPECT_TRUE(installed.errors.empty()) << installed.errors;
    EXPECT_NE(installed.out.find("filled AIRSPEED with Sixpack!ASI"), std::string::npos) << installed.out;
    EXPECT_NE(installed.out.find("left empty"), std::string::npos) << installed.out;
    EXPECT_NE(installed.out.find("gauge02=Sixpack!Clock, 200, 0, 50, 50"), std::string::npos)
        << "the lines to choose from: " << installed.out;
    EXPECT_NE(installed.out.find("to undo: bench install --undo --aircraft"), std::string::npos) << installed.out;
    EXPECT_EQ(read(aircraft / "panel" / "main_panel.bmp"),
              read(source_dir() / "resources" / "release" / "panel" / "main_panel.bmp"));

    struct refusal {
        std::vector<std::string> args;
        int status;
        const char* said;
    };
    // The first row relies on the install above having left panel.original. Status 1 means the
    // aircraft's state forbids the install, 2 that the command line cannot be used.
    const refusal refusals[] = {
        {{"install", "--aircraft", aircraft.string()}, 1, "already has panel.original"},
        {{"install"}, 2, "--aircraft DIR"},
        {{"install", "--aircraft", aircraft.string(), "--force"}, 2, "--force is for --undo only"},
        {{"install", "--aircraft", (aircraft / "nowhere").string()}, 2, "no such directory"},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.args.back());
        // Taken anew for each row, so a change is charged to the request that made it.
        const tree now = tree_of(aircraft);
        const outcome o = bench(r.args);
        EXPECT_EQ(o.status, r.status);
        EXPECT_EQ(lines_in(o.errors), 1u) << o.errors;
        EXPECT_NE(o.errors.find(r.said), std::string::npos) << o.errors;
        EXPECT_EQ(tree_of(aircraft), now);
    }
    // An edit made after the install: a plain undo refuses to discard it, and a forced one sets
    // the edited panel aside in panel.edited.
    write(aircraft / "panel" / "panel.cfg", read(aircraft / "panel" / "panel.cfg") + "// mine\r\n");
    const outcome changed = bench({"install", "--undo", "--aircraft", aircraft.string()});
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.errors.find("panel.cfg was changed"), std::string::npos) << changed.errors;
    const outcome forced = bench({"install", "--undo", "--force", "--aircraft", aircraft.string()});
    ASSERT_EQ(forced.status, 0) << forced.errors;
    EXPECT_NE(read(aircraft / "panel.edited" / "panel.cfg").find("// mine"), std::string::npos);
    // The kept edit is not part of the original folder, so it has to go before the trees can
    // match.
    fs::remove_all(aircraft / "panel.edited");
    EXPECT_EQ(tree_of(aircraft), before);
}
#endif

}  // namespace
