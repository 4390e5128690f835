// The service handler every gauge names in its header. It keeps the module bound to the
// outside sound module from set-up to removal, and runs the gauge's two hooks: its
// variable lookups at every pre-update, its initial values at the first pre-draw.
#include "frame/service.h"

#include "frame/gauge.h"

namespace frame {

constinit sound_binding sound_module = {};
constinit int32_t sound_references_held = 0;
constinit int32_t first_draw_done = 0;

namespace {

void bind_sound_entries() {
    if (!sound_module.handle) {
        sound_module.play_sound = nullptr;
        sound_module.stop_sound = nullptr;
        sound_module.terminate_sounds = nullptr;
        return;
    }
    sound_module.play_sound = GetProcAddress(sound_module.handle, "GaugePlaySound");
    sound_module.stop_sound = GetProcAddress(sound_module.handle, "GaugeStopSound");
    sound_module.terminate_sounds = GetProcAddress(sound_module.handle, "TerminateSounds");
}

// Every successful load is a reference this module took and must give back.
void load_sound_module() {
    sound_module.handle = LoadLibraryA(SOUND_MODULE_NAME);
    if (sound_module.handle) ++sound_references_held;
}

// A library already in the process is only found (no reference); otherwise it is loaded.
void find_or_load_sound_module() {
    sound_module.handle = GetModuleHandleA(SOUND_MODULE_NAME);
    if (!sound_module.handle) load_sound_module();
}

// Gives back one reference this module took, never one another holder took: freeing that
// could unload the library from under a gauge that still plays through it. Once the module
// holds none, the handle may outlive the library, so it is dropped with its entry points.
void release_sound_module() {
    if (sound_module.handle && sound_references_held > 0) {
        FreeLibrary(sound_module.handle);
        --sound_references_held;
    }
    if (sound_references_held == 0) {
        sound_module.handle = nullptr;
        bind_sound_entries();
    }
}

using terminate_sounds_fn = void (*)();

}  // namespace
}  // namespace frame

void HOST_CALL gauge_service(gauge_header*, int32_t service_id, uint32_t) {
    using namespace frame;
    switch (service_id) {
    case SERVICE_PRE_INITIALIZE:
        if (!sound_module.handle) load_sound_module();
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
        if (sound_module.terminate_sounds) {
            reinterpret_cast<terminate_sounds_fn>(sound_module.terminate_sounds)();
        }
        release_sound_module();
        break;
    default: break;  // every other service id is ignored
    }
}
