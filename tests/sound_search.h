// What the tests do to the sound module stand-in: make "GaugeSound" findable by name or
// not, see whether it is loaded without adding a reference, hold a reference of their own,
// and read the counters the stand-in keeps in environment variables.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace sound_search {

inline constexpr const char* ATTACH = "GAUGESOUND_ATTACH";
inline constexpr const char* DETACH = "GAUGESOUND_DETACH";
inline constexpr const char* TERMINATE = "GAUGESOUND_TERMINATE";

#if defined(_WIN32)
inline constexpr const char* FILE_NAME = "GaugeSound.dll";

// The gauge asks for "GaugeSound" by bare name; the extra DLL directory is searched.
inline void make_findable(const std::filesystem::path& dir) { SetDllDirectoryA(dir.string().c_str()); }
inline void make_unfindable() { SetDllDirectoryA(nullptr); }
inline bool loaded() { return GetModuleHandleA("GaugeSound") != nullptr; }
inline void* hold(const std::filesystem::path& dir) { return LoadLibraryA((dir / FILE_NAME).string().c_str()); }
inline void release(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
// What the gauge's own load by name would find now; the reference taken is given back.
inline bool loadable_by_name() {
    HMODULE module = LoadLibraryA("GaugeSound");
    if (module) FreeLibrary(module);
    return module != nullptr;
}
inline long counter(const char* name) {
    char text[32] = "0";
    GetEnvironmentVariableA(name, text, sizeof text);
    return std::strtol(text, nullptr, 10);
}
inline void reset_counter(const char* name) { SetEnvironmentVariableA(name, nullptr); }
// Gives back every reference the process holds until the library is unloaded; returns how
// many there were, the library's reference count.
inline int release_every_reference() {
    int released = 0;
    for (HMODULE module; released < 1000 && (module = GetModuleHandleA("GaugeSound")); ++released) {
        FreeLibrary(module);
    }
    return released;
}
#else
inline constexpr const char* FILE_NAME = "GaugeSound.so";

// The frame's shim reads the search variable at each call.
inline void make_findable(const std::filesystem::path& dir) { setenv("GAUGE_LIBRARY_PATH", dir.c_str(), 1); }
inline void make_unfindable() { unsetenv("GAUGE_LIBRARY_PATH"); }
inline bool loaded() {
    void* module = dlopen(FILE_NAME, RTLD_NOW | RTLD_NOLOAD);
    if (module) dlclose(module);  // RTLD_NOLOAD counts a reference too
    return module != nullptr;
}
inline void* hold(const std::filesystem::path& dir) { return dlopen((dir / FILE_NAME).c_str(), RTLD_NOW | RTLD_LOCAL); }
inline void release(void* handle) { dlclose(handle); }
inline bool loadable_by_name() {
    void* module = dlopen(FILE_NAME, RTLD_NOW | RTLD_LOCAL);
    if (module) dlclose(module);
    return module != nullptr;
}
inline long counter(const char* name) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : 0;
}
inline void reset_counter(const char* name) { unsetenv(name); }
inline int release_every_reference() {
    int released = 0;
    for (void* module; released < 1000 && (module = dlopen(FILE_NAME, RTLD_NOW | RTLD_NOLOAD)); ++released) {
        dlclose(module);  // the reference RTLD_NOLOAD counted
        dlclose(module);
    }
    return released;
}
#endif

inline void reset_counters() {
    for (const char* name : {ATTACH, DETACH, TERMINATE}) reset_counter(name);
}

struct counts {
    long attach = 0;
    long detach = 0;
    long terminate = 0;
    bool operator==(const counts&) const = default;
};
inline counts now() { return {counter(ATTACH), counter(DETACH), counter(TERMINATE)}; }
inline void PrintTo(const counts& c, std::ostream* out) {
    *out << "{attach " << c.attach << ", detach " << c.detach << ", terminate " << c.terminate << "}";
}

// Every test that touches the sound module starts with it neither findable nor loaded,
// its counters at zero, and must leave it unloaded. Whatever it left, also when it failed
// half-way, is given back afterwards, so that the next test does not fail for its reason.
class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        make_unfindable();
        reset_counters();
        ASSERT_FALSE(loaded()) << "GaugeSound is loaded before the test";
        ASSERT_FALSE(loadable_by_name()) << "GaugeSound is found by name without being made findable: the program's "
                                            "directory, the working directory or the search path holds a copy";
        reset_counters();
    }
    void TearDown() override {
        make_unfindable();
        EXPECT_EQ(release_every_reference(), 0) << "the test left GaugeSound loaded";
        reset_counters();
    }
};

}  // namespace sound_search
