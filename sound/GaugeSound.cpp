// Stand-in for the outside sound module the gauges bind by name. It does no sound; it
// counts what is done to it in process environment variables, which outlive the
// library itself, so a test can see that it was loaded, called and unloaded.
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#define SOUND_EXPORT extern "C" __declspec(dllexport)
#else
#define SOUND_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

void count(const char* counter) {
    char text[32] = "0";
#if defined(_WIN32)
    GetEnvironmentVariableA(counter, text, sizeof text);
#else
    if (const char* now = std::getenv(counter)) std::snprintf(text, sizeof text, "%s", now);
#endif
    std::snprintf(text, sizeof text, "%ld", std::strtol(text, nullptr, 10) + 1);
#if defined(_WIN32)
    SetEnvironmentVariableA(counter, text);
#else
    setenv(counter, text, 1);
#endif
}

}  // namespace

SOUND_EXPORT int GaugePlaySound(const char*, const char*, int) {
    count("GAUGESOUND_PLAY");
    return 0;
}

SOUND_EXPORT int GaugeStopSound(const char*) {
    count("GAUGESOUND_STOP");
    return 0;
}

#if !defined(GAUGE_SOUND_WITHOUT_TERMINATE)
SOUND_EXPORT void TerminateSounds() { count("GAUGESOUND_TERMINATE"); }
#endif

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) count("GAUGESOUND_ATTACH");
    if (reason == DLL_PROCESS_DETACH) count("GAUGESOUND_DETACH");
    return TRUE;
}
#else
__attribute__((constructor)) void sound_attached() { count("GAUGESOUND_ATTACH"); }
__attribute__((destructor)) void sound_detached() { count("GAUGESOUND_DETACH"); }
#endif
