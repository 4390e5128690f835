// The service handler's module-global state: the sound module binding and the
// once-only flag. One copy per loaded module, shared by all its gauge instances.
#pragma once

#include "frame/platform.h"

#include <cstdint>

struct sound_binding {
    HMODULE sound_module_handle;
    FARPROC play_sound_entry;
    FARPROC stop_sound_entry;
    FARPROC terminate_sounds_entry;
};

extern sound_binding sound;
extern int32_t sound_references_held;  // loads of this module not yet given back
extern int32_t first_draw_done;

inline constexpr const char* SOUND_MODULE_NAME = "GaugeSound";
