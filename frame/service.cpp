// The service handler every gauge names in its header. It keeps the module bound to the
// outside sound module from set-up to removal, and runs the gauge's two hooks: its
// variable lookups at every pre-update, its initial values at the first pre-draw.
#include "frame/service.h"

#include "frame/gauge.h"

constinit sound_binding sound = {};
constinit int32_t sound_references_held = 0;
constinit int32_t first_draw_done = 0;

namespace {

void bind_sound_entries() {
    if (!sound.sound_module_handle) {
        sound.play_sound_entry = nullptr;
        sound.stop_sound_entry = nullptr;
        sound.terminate_sounds_entry = nullptr;
        return;
    }
    sound.play_sound_entry = GetProcAddress(sound.sound_module_handle, "GaugePlaySound");
    sound.stop_sound_entry = GetProcAddress(sound.sound_module_handle, "GaugeStopSound");
    sound.terminate_sounds_entry = GetProcAddress(sound.sound_module_handle, "TerminateSounds");
}

// Every successful load is a reference this module took and must give back.
void load_sound_module() {
    sound.sound_module_handle = LoadLibraryA(SOUND_MODULE_NAME);
    if (sound.sound_module_handle) ++sound_references_held;
}

// A library already in the process is only found (no reference); otherwise it is loaded.
void find_or_load_sound_module() {
    sound.sound_module_handle = GetModuleHandleA(SOUND_MODULE_NAME);
    if (!sound.sound_module_handle) load_sound_module();
}

// Gives back one reference this module took, never one another holder took: freeing that
// could unload the library from under a gauge that still plays through it. Once the module
// holds none, the handle may outlive the library, so it is dropped with its entry points.
void release_sound_module() {
    if (sound.sound_module_handle && sound_references_held > 0) {
        FreeLibrary(sound.sound_module_handle);
        --sound_references_held;
    }
    if (sound_references_held == 0) {
        sound.sound_module_handle = nullptr;
        bind_sound_entries();
    }
}

using terminate_sounds_fn = void (*)();

}  // namespace

void HOST_CALL gauge_service(gauge_header*, int32_t service_id, uint32_t) {
    switch (service_id) {
    case SERVICE_PRE_INITIALIZE:
        if (!sound.sound_module_handle) load_sound_module();
        bind_sound_entries();
        break;
    case SERVICE_PRE_UPDATE:
        find_or_load_sound_module();
        bind_sound_entries();
        if (module_gauge.pre_update_lookups) module_gauge.pre_update_lookups();
        break;
    case SERVICE_PRE_DRAW:
        if (first_draw_done == 1) break;
        first_draw_done = 1;
        if (module_gauge.first_draw_assignments) module_gauge.first_draw_assignments();
        break;
    case SERVICE_PRE_KILL:
        find_or_load_sound_module();
        bind_sound_entries();
        if (sound.terminate_sounds_entry) {
            reinterpret_cast<terminate_sounds_fn>(sound.terminate_sounds_entry)();
        }
        release_sound_module();
        break;
    default:
        break;  // every other service id is ignored
    }
}
