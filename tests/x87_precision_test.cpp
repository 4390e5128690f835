// The shipped modules under the x87 precision a host process may set: a 3D graphics runtime
// of the simulator's generation lowers the x87 unit to 24 bits. The modules compute in
// SSE2, so needles and texts come out exactly as at full precision, as double arithmetic
// gives them. And a module leaves the x87 control word of the host's threads alone: of the
// thread that loads it, and of every thread started while it is loaded. Only the win32
// build has an x87 unit to set.
#if defined(_WIN32)

#include "bench/core/instance.h"
#include "frame/print.h"
#include "resource_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <float.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using test_env::running_gauge;

// The temperature needle's sources, in degrees Rankine.
const double RANKINE[] = {1000.1, 527.4, 900, 720, 600.3, 1211.3, 491.41};
constexpr std::size_t CHT_NEEDLE = 1;
const uint32_t TRANSPONDER_CODES[] = {0x0000, 0x1257, 0x7777, 0x9999, 0x12F7, 0xFFFF};
constexpr uint32_t TRANSPONDER_CODE_VAR = 38;

struct print_row {
    const char* format;
    double value;
};
// clang-format off
const print_row PRINTED[] = {
    {"%0.2f", 1000.1 / 1.8 - 273}, {"%0.1f", 2.35}, {"%0.2f", 123.125}, {"%05.0f", 12345.5},
    {"%0.2f", 123.45f},            {"%.20f", 0.1},  {"%0.0f", 1e300},
};
// clang-format on

struct readings {
    std::vector<double> cht;  // left engine, then right
    std::vector<std::string> texts;
    bool operator==(const readings&) const = default;
};

readings read_all() {
    readings r;
    for (const char* gauge : {"QK_Vardo_TriploL", "QK_Vardo_TriploR"}) {
        running_gauge g(test_env::gauge_dir(), gauge);
        g.gauge.initialize();
        for (double rankine : RANKINE) {
            g.host.variables().set_number(gauge == std::string("QK_Vardo_TriploL") ? 415 : 454, rankine);
            g.gauge.update_cycle();
            r.cht.push_back(g.gauge.elements()[CHT_NEEDLE].value);
        }
        g.gauge.kill();
    }
    running_gauge transponder(test_env::gauge_dir(), "QK_Quill_Transponder");
    transponder.gauge.initialize();
    for (uint32_t code : TRANSPONDER_CODES) {
        transponder.host.variables().set_word(TRANSPONDER_CODE_VAR, code);
        transponder.gauge.update_cycle();
        for (std::size_t window = 1; window <= 4; ++window) {
            r.texts.push_back(transponder.gauge.elements()[window].text);
        }
    }
    transponder.gauge.kill();
    for (const print_row& p : PRINTED) {
        char text[400];
        print_number(text, p.format, p.value);
        r.texts.push_back(text);
    }
    return r;
}

// Lowers the x87 precision to 24 bits for its lifetime, and gives the old one back also
// when the test fails.
class x87_at_24_bits {
public:
    x87_at_24_bits() : saved_(_controlfp(0, 0)) { _controlfp(_PC_24, _MCW_PC); }
    ~x87_at_24_bits() { _controlfp(saved_, _MCW_PC); }
    x87_at_24_bits(const x87_at_24_bits&) = delete;
    x87_at_24_bits& operator=(const x87_at_24_bits&) = delete;

private:
    unsigned saved_;
};

TEST(X87Precision, At24BitsTheModulesShowWhatTheyShowAtFullPrecision) {
    readings full = read_all();
    readings lowered;
    {
        x87_at_24_bits precision;
        ASSERT_EQ(_controlfp(0, 0) & _MCW_PC, static_cast<unsigned>(_PC_24)) << "the precision was not lowered";
        lowered = read_all();
    }
    EXPECT_EQ(lowered.cht, full.cht);
    EXPECT_EQ(lowered.texts, full.texts);

    // Both are double arithmetic: divided by 1.8, 273 subtracted, inside the limits 0 to 400.
    ASSERT_EQ(full.cht.size(), 2 * std::size(RANKINE));
    for (std::size_t i = 0; i < full.cht.size(); ++i) {
        double rankine = RANKINE[i % std::size(RANKINE)];
        SCOPED_TRACE(testing::Message() << rankine << " degrees Rankine");
        EXPECT_EQ(full.cht[i], rankine / 1.8 - 273);
    }
}

// ---- The control word of the host's threads ----

constexpr uint16_t PRECISION_BITS = 0x300;  // 0x000: 24 bits, 0x200: 53 bits, 0x300: 64 bits
constexpr uint16_t PRECISION_53 = 0x200;

uint16_t control_word() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void set_control_word(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

template <typename Work>
DWORD WINAPI run_work(void* work) {
    (*static_cast<Work*>(work))();
    return 0;
}

// Runs `work` on a thread of its own, started as the host starts one, and waits for it.
template <typename Work>
void on_new_thread(Work work) {
    HANDLE thread = CreateThread(nullptr, 0, run_work<Work>, &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

uint16_t new_threads_control_word() {
    uint16_t word = 0;
    on_new_thread([&] { word = control_word(); });
    return word;
}

// Every shipped module loaded for its lifetime, as the simulator loads a panel's gauges:
// from copies of this object's own, so each is loaded afresh and its start-up runs here
// whatever other tests hold.
struct loaded_modules {
    loaded_modules() {
        static int made = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("gauge-x87-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made));
        std::filesystem::create_directories(folder);
        for (const std::string& gauge : resource_files::shipped_gauges()) {
            const std::filesystem::path copy = folder / (gauge + ".gau");
            std::filesystem::copy_file(resource_files::shipped_file(gauge), copy);
            modules.push_back(LoadLibraryA(copy.string().c_str()));
        }
    }
    ~loaded_modules() {
        for (HMODULE m : modules)
            if (m) FreeLibrary(m);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    loaded_modules(const loaded_modules&) = delete;
    loaded_modules& operator=(const loaded_modules&) = delete;
    std::filesystem::path folder;
    std::vector<HMODULE> modules;
};

// The host's panel thread may run at 24 bits when it loads the gauges: loading keeps it.
TEST(X87Precision, LoadingTheModulesKeepsTheLoadingThreadsControlWord) {
    const uint16_t saved = control_word();
    const uint16_t lowered = static_cast<uint16_t>(saved & ~PRECISION_BITS);
    set_control_word(lowered);
    uint16_t after = 0;
    std::size_t count = 0;
    {
        loaded_modules loaded;
        after = control_word();
        count = loaded.modules.size();
        EXPECT_EQ(std::count(loaded.modules.begin(), loaded.modules.end(), nullptr), 0) << "a module did not load";
    }
    set_control_word(saved);
    ASSERT_GT(count, 0u) << "no .gau in " << resource_files::shipped_dir();
    EXPECT_EQ(after, lowered) << std::hex << "0x" << after;
}

// A thread starts with the system's control word, 53-bit precision; one the host starts while
// the modules are loaded starts with the same.
TEST(X87Precision, AThreadStartedWhileTheModulesAreLoadedKeepsTheSystemsControlWord) {
    const uint16_t system_word = new_threads_control_word();
    ASSERT_EQ(system_word & PRECISION_BITS, PRECISION_53) << std::hex << "0x" << system_word;
    loaded_modules loaded;
    ASSERT_FALSE(loaded.modules.empty()) << "no .gau in " << resource_files::shipped_dir();
    EXPECT_EQ(new_threads_control_word(), system_word);
}

// Wine gives a new thread its start-up context again after the modules' thread-attach
// notifications, so the test above would pass even if one of them set the x87 unit (the
// compiler runtime's start-up can: its fninit gives 64-bit precision). Windows does not:
// what they set is what the thread runs with. So each module's thread-attach entries, its
// thread-local-storage callbacks and its entry point, are called here as the loader calls
// them in a new thread, and the control word read after them.
TEST(X87Precision, NoModulesThreadAttachChangesTheControlWord) {
    const uint16_t system_word = new_threads_control_word();
    loaded_modules loaded;
    ASSERT_FALSE(loaded.modules.empty()) << "no .gau in " << resource_files::shipped_dir();
    for (HMODULE module : loaded.modules) {
        ASSERT_NE(module, nullptr);
        const auto* base = reinterpret_cast<unsigned char*>(module);
        const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS32*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        std::vector<PIMAGE_TLS_CALLBACK> callbacks;
        const IMAGE_DATA_DIRECTORY& tls = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
        if (tls.VirtualAddress) {
            const auto* directory = reinterpret_cast<const IMAGE_TLS_DIRECTORY32*>(base + tls.VirtualAddress);
            for (auto* c = reinterpret_cast<PIMAGE_TLS_CALLBACK*>(directory->AddressOfCallBacks); c && *c; ++c) {
                callbacks.push_back(*c);
            }
        }
        using entry_fn = BOOL(WINAPI*)(HINSTANCE, DWORD, void*);
        const auto entry =
            reinterpret_cast<entry_fn>(reinterpret_cast<uintptr_t>(base) + nt.OptionalHeader.AddressOfEntryPoint);
        uint16_t before = 0;
        uint16_t after = 0;
        on_new_thread([&] {
            before = control_word();
            for (PIMAGE_TLS_CALLBACK callback : callbacks) callback(module, DLL_THREAD_ATTACH, nullptr);
            entry(module, DLL_THREAD_ATTACH, nullptr);
            after = control_word();
        });
        char name[MAX_PATH] = {};
        GetModuleFileNameA(module, name, sizeof name);
        SCOPED_TRACE(name);
        EXPECT_EQ(before, system_word);
        EXPECT_EQ(after, before) << std::hex << "0x" << after;
    }
}

}  // namespace

#endif
