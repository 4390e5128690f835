// No heap allocation in the cycle: the simulator calls every gauge 18 times a second on its
// panel thread, and a module that allocates there fragments the host's heap and can stall
// the frame. Counted over 1000 update cycles of every gauge, after the first, and over
// 1000 rounds of every mouse area, with the sound module present and absent; the bench's
// own host work in between (variables, key event log) is counted too, so the bench is
// held to the same rule.
//
// How allocations are counted: natively, malloc and its kin are replaced for the whole test
// program (under AddressSanitizer its allocator hooks are used instead); in the Windows
// program, every import of the C runtime's and the system's allocation routines by the test
// program and by the loaded module is redirected through a counter. What a system DLL
// allocates inside itself (the library loader, the runtime's printing) is not seen there.
#include "all_gauges.h"
#include "bench/core/instance.h"
#include "bench/core/text_file.h"
#include "sound_search.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_WITH_SANITIZER_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define COUNT_WITH_SANITIZER_HOOKS 1
#endif

#if defined(_WIN32)
#include <windows.h>
#include <cctype>
#include <cstring>
#elif defined(COUNT_WITH_SANITIZER_HOOKS)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// One thread calls everything here; the counter needs no lock.
bool counting = false;
long allocations = 0;
inline void note_allocation() {
    if (counting) ++allocations;
}

}  // namespace

// ---- The counters ----

#if defined(_WIN32)
namespace {

using malloc_fn = void*(__cdecl*)(std::size_t);
using calloc_fn = void*(__cdecl*)(std::size_t, std::size_t);
using realloc_fn = void*(__cdecl*)(void*, std::size_t);
using strdup_fn = char*(__cdecl*)(const char*);
using heap_alloc_fn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using heap_realloc_fn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using local_alloc_fn = HLOCAL(WINAPI*)(UINT, SIZE_T);
using global_alloc_fn = HGLOBAL(WINAPI*)(UINT, SIZE_T);
using virtual_alloc_fn = LPVOID(WINAPI*)(LPVOID, SIZE_T, DWORD, DWORD);

malloc_fn real_malloc = nullptr;
calloc_fn real_calloc = nullptr;
realloc_fn real_realloc = nullptr;
strdup_fn real_strdup = nullptr;
heap_alloc_fn real_heap_alloc = nullptr;
heap_realloc_fn real_heap_realloc = nullptr;
local_alloc_fn real_local_alloc = nullptr;
global_alloc_fn real_global_alloc = nullptr;
virtual_alloc_fn real_virtual_alloc = nullptr;

void* __cdecl counted_malloc(std::size_t n) { return note_allocation(), real_malloc(n); }
void* __cdecl counted_calloc(std::size_t n, std::size_t size) { return note_allocation(), real_calloc(n, size); }
void* __cdecl counted_realloc(void* p, std::size_t n) { return note_allocation(), real_realloc(p, n); }
char* __cdecl counted_strdup(const char* s) { return note_allocation(), real_strdup(s); }
LPVOID WINAPI counted_heap_alloc(HANDLE heap, DWORD flags, SIZE_T n) {
    return note_allocation(), real_heap_alloc(heap, flags, n);
}
LPVOID WINAPI counted_heap_realloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T n) {
    return note_allocation(), real_heap_realloc(heap, flags, p, n);
}
HLOCAL WINAPI counted_local_alloc(UINT flags, SIZE_T n) { return note_allocation(), real_local_alloc(flags, n); }
HGLOBAL WINAPI counted_global_alloc(UINT flags, SIZE_T n) { return note_allocation(), real_global_alloc(flags, n); }
LPVOID WINAPI counted_virtual_alloc(LPVOID at, SIZE_T n, DWORD type, DWORD protect) {
    return note_allocation(), real_virtual_alloc(at, n, type, protect);
}

struct redirect {
    const char* dll;
    const char* name;
    void* counted;
    void** real;
};
const redirect REDIRECTS[] = {
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(counted_malloc), reinterpret_cast<void**>(&real_malloc)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(counted_calloc), reinterpret_cast<void**>(&real_calloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(counted_realloc), reinterpret_cast<void**>(&real_realloc)},
    {"msvcrt.dll", "_strdup", reinterpret_cast<void*>(counted_strdup), reinterpret_cast<void**>(&real_strdup)},
    {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(counted_heap_alloc),
     reinterpret_cast<void**>(&real_heap_alloc)},
    {"kernel32.dll", "HeapReAlloc", reinterpret_cast<void*>(counted_heap_realloc),
     reinterpret_cast<void**>(&real_heap_realloc)},
    {"kernel32.dll", "LocalAlloc", reinterpret_cast<void*>(counted_local_alloc),
     reinterpret_cast<void**>(&real_local_alloc)},
    {"kernel32.dll", "GlobalAlloc", reinterpret_cast<void*>(counted_global_alloc),
     reinterpret_cast<void**>(&real_global_alloc)},
    {"kernel32.dll", "VirtualAlloc", reinterpret_cast<void*>(counted_virtual_alloc),
     reinterpret_cast<void**>(&real_virtual_alloc)},
};

bool same_name(const char* a, const char* b) { return bench::lower_ascii(a) == bench::lower_ascii(b); }

// Rewrites the module's import address table entries of the routines above.
void redirect_imports(HMODULE module) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); d->Name; ++d) {
        const char* dll = reinterpret_cast<const char*>(base + d->Name);
        if (!d->OriginalFirstThunk) continue;  // no names to match the slots by
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* name = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            for (const redirect& r : REDIRECTS) {
                if (!same_name(dll, r.dll) || std::strcmp(name, r.name) != 0) continue;
                auto* slot = reinterpret_cast<void**>(&slots->u1.Function);
                if (*slot == r.counted) break;
                if (!*r.real) *r.real = *slot;
                DWORD old = 0;
                VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
                *slot = r.counted;
                VirtualProtect(slot, sizeof *slot, old, &old);
            }
        }
    }
}

void prepare_counting_program() { redirect_imports(GetModuleHandleA(nullptr)); }

void prepare_counting(const bench::loaded_module& module) {
    prepare_counting_program();
    HMODULE gauge = GetModuleHandleA(module.file().string().c_str());
    ASSERT_NE(gauge, nullptr) << module.file();
    redirect_imports(gauge);
}

}  // namespace
#elif defined(COUNT_WITH_SANITIZER_HOOKS)
namespace {

void on_allocate(const volatile void*, std::size_t) { note_allocation(); }
void on_free(const volatile void*) {}

void prepare_counting_program() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_allocate, on_free) != 0;
    ASSERT_TRUE(installed) << "the sanitizer's allocator hooks could not be installed";
}
void prepare_counting(const bench::loaded_module&) { prepare_counting_program(); }

}  // namespace
#else
// The C library's allocator under its own names; ours count and pass on. The dynamic
// loader binds every library, the gauge modules included, to the program's definitions.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    note_allocation();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    note_allocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    note_allocation();
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    note_allocation();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    note_allocation();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    note_allocation();
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

namespace {
void prepare_counting_program() {}
void prepare_counting(const bench::loaded_module&) {}
}  // namespace
#endif

namespace {

using test_env::running_gauge;

constexpr int ROUNDS = 1000;
// The modules' own looked-up records (the ADF's outer digits, the triple gauges' switches).
constexpr uint32_t LOOKED_UP_TOKENS[] = {18, 396, 435};

// Values that walk every branch the gauges have: limits, thresholds, exact 1.0, digits.
const double NUMBERS[] = {0.0,     1.0,    0.5,    2.5,  -1.0,
                          16384.0, 9830.5, 3276.8, 1e6,  -1e6,
                          2000.0,  491.4,  1e300,  -0.0, std::numeric_limits<double>::quiet_NaN()};
const uint32_t WORDS[] = {0x0000, 0x1257, 0x7777, 0x0A00, 0xFFFF, 0x2345, 0xFFFFFFFF, 0x80000000};

std::vector<uint32_t> source_tokens(const gauge_header& gauge) {
    std::vector<uint32_t> tokens(std::begin(LOOKED_UP_TOKENS), std::end(LOOKED_UP_TOKENS));
    for (element_header* e : bench::element_chain(gauge)) {
        bench::for_each_source(*e, [&](const module_var& v) {
            if (v.token_id) tokens.push_back(v.token_id);
        });
    }
    return tokens;
}

// Round r of the variables: every token set anew, numbers and packed words by turns.
void set_round(bench::variable_store& store, const std::vector<uint32_t>& tokens, int r) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::size_t pick = static_cast<std::size_t>(r) + i;
        if (r % 2) store.set_word(tokens[i], WORDS[pick % std::size(WORDS)]);
        else store.set_number(tokens[i], NUMBERS[pick % std::size(NUMBERS)]);
    }
}

// Every child area the way it takes the mouse: a click, a held button, a drag.
void use_every_area(running_gauge& g) {
    for (const mouse_area& area : bench::mouse_list(g.gauge.gauge())) {
        if (area.type != MOUSE_CHILD) continue;
        pixel_point centre{area.box.x + area.box.width / 2, area.box.y + area.box.height / 2};
        g.gauge.click(centre);
        g.gauge.click({area.box.x, area.box.y});
        if (area.flags & MOUSE_DOWN_REPEAT) g.gauge.hold(centre, 3);
        if (area.flags & MOUSE_LEFT_DRAG) {
            const pixel_point path[] = {centre, {centre.x, centre.y + 5}, {centre.x, -40}, {centre.x, 100000}};
            g.gauge.drag(path);
        }
    }
}

// Natively with the sound module present and absent: the bench's own stand-ins for the
// library calls are counted too. Under Wine only present: without it, the pre-update's
// load by name happens inside the system's loader, which the counter does not see, and
// costs milliseconds a cycle there.
#if defined(_WIN32)
constexpr bool SOUND_STATES[] = {true};
#else
constexpr bool SOUND_STATES[] = {true, false};
#endif

// The counter itself: it sees what the program allocates, and nothing while it is off.
std::vector<int>* volatile kept = nullptr;
TEST(AllocationCounter, SeesAnAllocation) {
    prepare_counting_program();
    allocations = 0;
    counting = true;
    kept = new std::vector<int>(100, 1);
    counting = false;
    EXPECT_GE(allocations, 2) << "the vector and its elements";
    long seen = allocations;
    delete kept;
    kept = new std::vector<int>(100, 1);
    delete kept;
    EXPECT_EQ(allocations, seen) << "not counted while counting is off";
}

class NoAllocation : public sound_search::SoundTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        sound_search::SoundTest::SetUp();
        if (!all_gauges::is_built(test_env::gauge_dir(), GetParam())) {
            GTEST_SKIP() << all_gauges::not_built_message(test_env::gauge_dir(), GetParam());
        }
    }
    void with_sound(bool present) {
        if (present) sound_search::make_findable(test_env::sound_dir());
        else sound_search::make_unfindable();
    }
};

TEST_P(NoAllocation, InTheUpdateCycle) {
    for (bool present : SOUND_STATES) {
        SCOPED_TRACE(present ? "sound module present" : "sound module absent");
        with_sound(present);
        running_gauge g(test_env::gauge_dir(), GetParam());
        prepare_counting(*g.module);
        std::vector<uint32_t> tokens = source_tokens(g.gauge.gauge());
        bench::variable_store& store = g.host.variables();
        set_round(store, tokens, 0);
        g.gauge.initialize();
        for (int r = 0; r < 2 * static_cast<int>(std::size(NUMBERS)); ++r) {  // the first cycles
            set_round(store, tokens, r);
            g.gauge.update_cycle();
            g.host.clear_trace();
        }
        allocations = 0;
        counting = true;
        for (int r = 0; r < ROUNDS; ++r) {
            set_round(store, tokens, r);
            g.gauge.update_cycle();
            g.host.clear_trace();
        }
        counting = false;
        EXPECT_EQ(allocations, 0) << "heap allocations in " << ROUNDS << " update cycles";
        g.gauge.kill();
    }
}

TEST_P(NoAllocation, InTheMouseCallbacks) {
    for (bool present : SOUND_STATES) {
        SCOPED_TRACE(present ? "sound module present" : "sound module absent");
        with_sound(present);
        running_gauge g(test_env::gauge_dir(), GetParam());
        prepare_counting(*g.module);
        g.gauge.initialize();
        g.gauge.update_cycle();
        use_every_area(g);  // the first round, which sizes the bench's key event log
        g.host.clear_key_events();
        g.host.clear_trace();
        allocations = 0;
        counting = true;
        for (int r = 0; r < ROUNDS; ++r) {
            use_every_area(g);
            g.host.clear_key_events();
            g.host.clear_trace();
        }
        counting = false;
        EXPECT_EQ(allocations, 0) << "heap allocations in " << ROUNDS << " rounds of every mouse area";
        g.gauge.kill();
    }
}

std::string gauge_name(const testing::TestParamInfo<const char*>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EveryGauge, NoAllocation, testing::ValuesIn(all_gauges::NAMES), gauge_name);

}  // namespace
