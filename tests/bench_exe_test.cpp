// bench.exe as a panel builder runs it on Windows, a process of its own started with a
// Windows command line: the shipped modules described, run and checked from a folder whose
// path holds a space and a letter of the ANSI code page (C:\...\Flugzeug Ü), and found
// beside the program as the release lays them out; a panel configuration edited with its
// CRLF and every untouched byte kept, and refused while it is read-only or another program
// holds it; a damaged copy of a module refused with bench check's reason and never loaded;
// the drawing commands left to the Linux bench; the program and the sound stand-in beside
// it importing nothing but Windows' own DLLs.
#if defined(_WIN32)

#include "bench/cli/describe.h"
#include "bench/core/instance.h"
#include "bench/core/text_file.h"
#include "bench/pe/pe_image.h"
#include "bench/pe/pe_resources.h"
#include "scratch_files.h"
#include "test_environment.h"
#include "windows_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* MAGNETOS = "QK_Tarn_Magnetos2";
constexpr const char* STALL = "QK_Osk_StallWng";

fs::path bench_exe() {
    const char* named = std::getenv("GAUGE_BENCH_EXE");
    return (named && *named) ? fs::path(named) : fs::path(DEFAULT_BENCH_EXE);
}

// Text as a Windows program writes it to a file: the ANSI code page.
std::string ansi(const std::wstring& text) {
    int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

std::string ansi_of_utf8(const std::string& text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return ansi(wide);
}

struct outcome : windows_process::finished {
    std::size_t error_lines() const { return static_cast<std::size_t>(std::count(errors.begin(), errors.end(), '\n')); }
};

class BenchExe : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temporary[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH, temporary), 0u);
        scratch = fs::path(temporary) / (L"bench-exe-" + std::to_wstring(GetCurrentProcessId()));
        aircraft = scratch / L"Flugzeug \u00DC";
        fs::remove_all(scratch);
        fs::create_directories(aircraft / L"Gauges");
        fs::create_directories(aircraft / L"panel");
        for (const auto& entry : fs::directory_iterator(test_env::gauge_dir())) {
            if (entry.path().extension() == ".gau")
                fs::copy_file(entry.path(), aircraft / L"Gauges" / entry.path().filename());
        }
        ASSERT_TRUE(fs::is_regular_file(aircraft / L"Gauges" / (std::string(MAGNETOS) + ".gau")))
            << test_env::gauge_dir();
        ASSERT_TRUE(fs::is_regular_file(bench_exe())) << bench_exe() << ": build it (make)";
    }
    void TearDown() override {
        std::error_code ignored;
        for (const fs::path& file : {aircraft / L"panel" / L"panel.cfg", aircraft / L"panel" / L"panel.cfg.bak"}) {
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(scratch, ignored);
    }

    // Runs `program` (bench.exe of the build unless named) with `args`, with no standard
    // input and without the variables that name the tests' folders, so that bench.exe finds
    // its defaults as a user's copy does.
    outcome bench(const std::vector<std::wstring>& args, const fs::path& program = {}) {
        const fs::path exe = program.empty() ? bench_exe() : program;
        return {windows_process::run({.program = exe,
                                      .line = windows_process::command_line(exe, args),
                                      .folder = scratch,
                                      .environment = windows_process::environment_without(L"GAUGE_")})};
    }

    fs::path scratch, aircraft;
};

// What bench run prints, worked out here from the same module file: the run of the
// command line and the library's own agree.
std::string expected_run(const fs::path& dir, const std::string& gauge, pixel_point click) {
    test_env::running_gauge g(dir, gauge);
    g.gauge.initialize();
    g.gauge.update_cycle();
    g.gauge.click(click);
    g.gauge.update_cycle();
    g.gauge.update_cycle();
    std::string text = "gauge " + gauge + "\n" + bench::describe_state(g.gauge) + bench::describe_key_events(g.host);
    g.gauge.kill();
    return text;
}

TEST_F(BenchExe, RunsTheShippedModulesFromAFolderWithASpaceAndAnAnsiLetter) {
    const fs::path gauges = aircraft / L"Gauges";
    ASSERT_EQ(gauges.wstring().substr(1, 2), L":\\") << "a drive letter path: " << gauges;

    outcome info = bench({L"info", L"QK_Tarn_Magnetos2", L"--dir", gauges.wstring()});
    EXPECT_EQ(info.status, 0u) << info.errors;
    {
        bench::panel_system host;
        auto module = bench::loaded_module::load(gauges, MAGNETOS, host);
        EXPECT_EQ(info.out, ansi_of_utf8(bench::describe_declaration(*module)));
    }
    EXPECT_NE(info.out.find(ansi(L"Flugzeug \u00DC\\Gauges\\QK_Tarn_Magnetos2.gau")), std::string::npos)
        << "the folder in the ANSI code page: " << info.out;

    outcome run = bench({L"run", L"QK_Tarn_Magnetos2", L"--dir", gauges.wstring(), L"--click", L"5,60"});
    EXPECT_EQ(run.status, 0u) << run.errors;
    EXPECT_EQ(run.out, expected_run(gauges, MAGNETOS, {5, 60}));
    EXPECT_NE(run.out.find("key events (1)"), std::string::npos) << run.out;

    outcome outside = bench({L"run", L"QK_Tarn_Magnetos2", L"--dir", gauges.wstring(), L"--click", L"500,5"});
    EXPECT_EQ(outside.status, 2u);
    EXPECT_NE(outside.errors.find("bench: point 500,5 is outside the gauge"), std::string::npos) << outside.errors;

    std::vector<std::wstring> files = {L"check"};
    for (const auto& entry : fs::directory_iterator(gauges)) files.push_back(entry.path().wstring());
    outcome check = bench(files);
    EXPECT_EQ(check.status, 0u) << check.errors;
    EXPECT_EQ(check.out, "bench check: " + std::to_string(files.size() - 1) +
                             " modules as the simulator reads them, no problems\n");
}

// As the release lays it out: <release>\Preview\bench.exe runs <release>\Gauges without
// being told, the sound stand-in beside it; moved elsewhere, it says where it looked.
TEST_F(BenchExe, FindsTheGaugesBesideItAsTheReleaseLaysThemOut) {
    fs::create_directories(aircraft / L"Preview");
    const fs::path copy = aircraft / L"Preview" / L"bench.exe";
    fs::copy_file(bench_exe(), copy);
    fs::copy_file(test_env::sound_dir() / "GaugeSound.dll", aircraft / L"Preview" / L"GaugeSound.dll");
    outcome info = bench({L"info", L"QK_Tarn_Magnetos2"}, copy);
    EXPECT_EQ(info.status, 0u) << info.errors;
    EXPECT_EQ(
        info.out.rfind(
            "gauge QK_Tarn_Magnetos2  (" + ansi((aircraft / L"Gauges" / L"QK_Tarn_Magnetos2.gau").wstring()) + ")", 0),
        0u)
        << info.out;

    fs::create_directories(scratch / L"alone");
    const fs::path lone = scratch / L"alone" / L"bench.exe";
    fs::copy_file(bench_exe(), lone);
    outcome lost = bench({L"run", L"QK_Tarn_Magnetos2"}, lone);
    EXPECT_EQ(lost.status, 2u);
    EXPECT_EQ(lost.error_lines(), 1u) << lost.errors;
    EXPECT_NE(
        lost.errors.find("bench: no gauge folder " + ansi((scratch / L"Gauges").wstring()) +
                         " (the release's Gauges folder beside bench.exe's Preview folder): name one with --dir DIR"),
        std::string::npos)
        << lost.errors;
}

// A panel builder's file: comments, odd spacing, CRLF, a title in the ANSI code page.
const std::string PANEL =
    "// my twin\r\n[Window Titles]\r\nWindow00=\xDC"
    "bersicht\r\n\r\n[Window00]\r\nsize_mm=640, 480\r\n"
    "gauge00=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2,  10, 20   ; left\r\n"
    "gauge01 = QK_Osk_StallWng , 200,20\r\n";

TEST_F(BenchExe, AMovedGaugeSavedChangesItsOneLineAndKeepsABackup) {
    const fs::path file = aircraft / L"panel" / L"panel.cfg";
    scratch_files::write(file, PANEL);
    outcome moved = bench({L"layout", file.wstring(), L"--move", L"0:gauge01=300,40"});
    EXPECT_EQ(moved.status, 0u) << moved.errors;
    EXPECT_EQ(moved.out,
              "line 8 [Window00] gauge01: gauge01 = QK_Osk_StallWng , 200,20 -> gauge01 = QK_Osk_StallWng , 300,40\n");
    std::string expected = PANEL;
    expected.replace(expected.find("200,20"), 6, "300,40");  // in the line's own spacing
    EXPECT_EQ(scratch_files::read(file), expected) << "one line changed, CRLF and every other byte kept";
    EXPECT_EQ(scratch_files::read(aircraft / L"panel" / L"panel.cfg.bak"), PANEL);

    outcome listed = bench({L"layout", file.wstring(), L"--list"});
    EXPECT_EQ(listed.status, 0u) << listed.errors;
    EXPECT_EQ(listed.out,
              "line 7 [Window00] gauge00: QK_Tarn_Magnetos2!QK_Tarn_Magnetos2 at 10,20 its own size\n"
              "line 8 [Window00] gauge01: QK_Osk_StallWng at 300,40 its own size\n");
}

// Read-only, or held open by another program that shares it not (or does not let it be
// replaced): refused in one line, the file and its backup as they were.
TEST_F(BenchExe, AReadOnlyOrLockedPanelIsRefusedAndNothingChanges) {
    const fs::path file = aircraft / L"panel" / L"panel.cfg";
    const fs::path backup = aircraft / L"panel" / L"panel.cfg.bak";
    struct holder {
        const char* what;
        DWORD share;  // how the other program opened it; none: it is read-only
        bool read_only;
        const char* says;
    };
    const holder holders[] = {
        {"read-only", 0, true, " is read-only: nothing written"},
        {"locked", 0, false, "another program holds it open without sharing it; close it there"},
        {"shared for reading", FILE_SHARE_READ, false,
         " is open in another program that keeps it from being replaced: nothing written"},
        {"shared for reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, false,
         " is open in another program that keeps it"},
    };
    for (const holder& h : holders) {
        SCOPED_TRACE(h.what);
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        scratch_files::write(file, PANEL);
        fs::remove(backup);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (h.read_only) {
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
        } else {
            held = CreateFileW(file.c_str(), GENERIC_READ, h.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        outcome refused = bench({L"layout", file.wstring(), L"--move", L"0:gauge01=300,40"});
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(refused.status, 2u) << refused.out;
        EXPECT_TRUE(refused.out.empty()) << refused.out;
        EXPECT_EQ(refused.error_lines(), 1u) << refused.errors;
        EXPECT_NE(refused.errors.find(ansi(file.wstring())), std::string::npos) << "names the file: " << refused.errors;
        EXPECT_NE(refused.errors.find(h.says), std::string::npos) << refused.errors;
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(scratch_files::read(file), PANEL);
        EXPECT_FALSE(fs::exists(backup)) << "no backup made of a save refused";
    }
}

// A copy of the stall warning whose loading leaves <file>.loaded: whole, bench.exe loads and
// runs it (the trace is there); damaged so that bench check refuses it, bench.exe says so
// with the check's reason and never loads it (no trace), though Windows would load it.
TEST_F(BenchExe, ADamagedModuleIsRefusedWithTheChecksReasonAndNeverLoaded) {
    const fs::path traced = test_env::fixture_dir() / "traced" / (std::string(STALL) + ".gau");
    const std::string whole = scratch_files::read(traced);
    ASSERT_GT(whole.size(), 10000u) << traced << ": the test suite builds it";
    const fs::path folder = aircraft / L"Traced";
    const fs::path file = folder / (std::string(STALL) + ".gau");
    const fs::path trace = folder / (std::string(STALL) + ".gau.loaded");
    fs::create_directories(folder);

    scratch_files::write(file, whole);
    outcome loaded = bench({L"run", L"QK_Osk_StallWng", L"--dir", folder.wstring()});
    EXPECT_EQ(loaded.status, 0u) << loaded.errors;
    EXPECT_TRUE(fs::exists(trace)) << "a module bench check passes is loaded, and its loading leaves the trace";

    auto damaged = [&](std::string bytes, const std::string& from, const std::string& to) {
        std::size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << "no " << from.size() << " bytes to damage";
        if (at != std::string::npos) bytes.replace(at, from.size(), to);
        return bytes;
    };
    const std::string version_words = std::string("\xBD\x04\xEF\xFE", 4);  // VS_FIXEDFILEINFO's signature
    std::size_t fixed = whole.find(version_words);
    ASSERT_NE(fixed, std::string::npos);
    struct damage {
        const char* what;
        std::string bytes;
    };
    const damage damages[] = {
        {"its version",
         damaged(whole, whole.substr(fixed, 12), whole.substr(fixed, 8) + std::string("\x07\x00\x09\x00", 4))},
        {"an export renamed", damaged(whole, std::string("Linkage\0", 8), std::string("Linkagf\0", 8))},
        {"its name", damaged(whole, std::string("QK_Osk_StallWng\0", 16), std::string("QK_Osk_StallWnG\0", 16))},
    };
    for (const damage& d : damages) {
        SCOPED_TRACE(d.what);
        fs::remove(trace);
        scratch_files::write(file, d.bytes);
        outcome checked = bench({L"check", file.wstring()});
        EXPECT_EQ(checked.status, 1u) << checked.errors;
        ASSERT_GE(checked.error_lines(), 1u) << checked.errors;
        std::string first = checked.errors.substr(0, checked.errors.find('\n'));
        std::string reason = first.substr(first.find(".gau: ") + 6);

        for (const wchar_t* command : {L"run", L"info"}) {
            outcome refused = bench({command, L"QK_Osk_StallWng", L"--dir", folder.wstring()});
            EXPECT_EQ(refused.status, 2u) << refused.out;
            EXPECT_TRUE(refused.out.empty()) << refused.out;
            EXPECT_EQ(refused.error_lines(), 1u) << refused.errors;
            EXPECT_EQ(refused.errors.rfind(
                          "bench: " + ansi(file.wstring()) + " is not loaded: bench check refuses it: " + reason, 0),
                      0u)
                << refused.errors;
            EXPECT_FALSE(fs::exists(trace)) << "bench.exe loaded the refused module";
        }
        // Windows itself would have loaded it, and its loading left the trace.
        HMODULE module = LoadLibraryW(file.c_str());
        ASSERT_NE(module, nullptr) << "the damage keeps the copy loadable";
        FreeLibrary(module);
        EXPECT_TRUE(fs::exists(trace));
    }
}

TEST_F(BenchExe, TheCommandsThatDrawSayTheLinuxBenchDrawsPictures) {
    const std::vector<std::wstring> drawing[] = {
        {L"render", L"QK_Tarn_Magnetos2", L"-o", L"x.png"}, {L"panel", L"-o", L"x.png"}, {L"catalogue", L"-o", L"out"}};
    for (const std::vector<std::wstring>& args : drawing) {
        outcome refused = bench(args);
        SCOPED_TRACE(ansi(args.front()));
        EXPECT_EQ(refused.status, 2u);
        EXPECT_TRUE(refused.out.empty()) << refused.out;
        EXPECT_EQ(refused.errors,
                  "bench: " + ansi(args.front()) +
                      " is the Linux bench's: it draws pictures, which bench.exe does not; bench.exe runs info, "
                      "run, layout, install, serve and check\n");
    }
    EXPECT_FALSE(fs::exists(scratch / L"x.png"));
    outcome help = bench({L"--help"});
    EXPECT_EQ(help.status, 0u);
    std::vector<std::string> listed;
    for (std::size_t at = help.out.find("\n  bench "); at != std::string::npos;
         at = help.out.find("\n  bench ", at + 1)) {
        std::size_t start = at + 9;
        listed.push_back(help.out.substr(start, help.out.find_first_of(" \n", start) - start));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"info", "run", "layout", "install", "serve", "check"})) << help.out;
    EXPECT_EQ(help.out.find("--night"), std::string::npos) << "an option of a command bench.exe lacks: " << help.out;
}

// The program and the stand-in beside it, read with the bench's own PE reader: 32-bit,
// importing only what every Windows has, with the project's version.
TEST_F(BenchExe, ItAndTheSoundStandInImportOnlyWindowsOwnDlls) {
    // The sockets' two (the preview's server) are Windows' own as much as the others.
    const std::vector<std::string> system = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll",
                                             "shell32.dll",  "ws2_32.dll", "mswsock.dll"};
    for (const fs::path& file : {bench_exe(), test_env::sound_dir() / "GaugeSound.dll"}) {
        SCOPED_TRACE(file.string());
        bench::pe_image image = bench::pe_image::read_file(file);
        EXPECT_EQ(image.machine(), bench::MACHINE_I386);
        EXPECT_TRUE(image.is_pe32());
        std::vector<std::string> dlls = image.imported_dlls();
        EXPECT_FALSE(dlls.empty());
        for (const std::string& listed : dlls) {
            std::string dll = bench::lower_ascii(listed);
            EXPECT_NE(std::find(system.begin(), system.end(), dll), system.end())
                << dll << " is no DLL of Windows' own";
        }
    }
    // The project's one version, which every shipped module carries too.
    auto version = bench::pe_resources(bench::pe_image::read_file(bench_exe())).version();
    auto modules =
        bench::pe_resources(bench::pe_image::read_file(test_env::gauge_dir() / (std::string(MAGNETOS) + ".gau")))
            .version();
    ASSERT_TRUE(version && modules);
    EXPECT_EQ(version->file_version, modules->file_version);
    EXPECT_EQ(version->product_version, modules->product_version);
    EXPECT_EQ(version->texts.at("FileVersion"), modules->texts.at("FileVersion"));
    EXPECT_EQ(version->texts.at("OriginalFilename"), "bench.exe");
}

}  // namespace

#endif
