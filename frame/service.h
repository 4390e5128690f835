// The service handler's module-global state: the sound module binding and the
// once-only flag. One copy per loaded module, shared by all its gauge instances.
#pragma once

#include "frame/platform.h"

#include <cstdint>

namespace frame {

// The outside sound module while it is bound, and its three entry points (null when absent).
struct sound_binding {
    HMODULE handle;
    FARPROC play_sound;
    FARPROC stop_sound;
    FARPROC terminate_sounds;
};

extern sound_binding sound_module;
extern int32_t sound_references_held;  // loads of this module not yet given back
extern int32_t first_draw_done;

inline constexpr const char* SOUND_MODULE_NAME = "GaugeSound";

}  // namespace frame
