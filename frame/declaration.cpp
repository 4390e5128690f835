// The records every module exports, and its do-nothing entry points. The host finds
// the module's one gauge through Linkage and hands over its panels table through
// ImportTable before it calls any callback.
#include "frame/gauge.h"
#include "frame/platform.h"

#if defined(_WIN32)
#define MODULE_EXPORT  // exported through the module definition file
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" import_record ImportTable;

namespace {
void HOST_CALL module_init() {}
void HOST_CALL module_deinit() {}

panels_table& host_panels() { return *static_cast<panels_table*>(ImportTable.panels.pointer); }
}  // namespace

extern "C" {
MODULE_EXPORT constinit module_linkage Linkage = {
    .module_id = MODULE_ID,
    .init = module_init,
    .deinit = module_deinit,
    .flags = 0,
    .priority = 0,
    .version = LINKAGE_VERSION,
    .gauge_table = {&module_gauge.record, nullptr},
};

MODULE_EXPORT constinit import_record ImportTable = {
    .panels = {.id = IMPORT_PANELS_ID, .pointer = nullptr},
    .end = {.id = 0, .pointer = nullptr},
};
}

constinit tooltip_args frame::empty_tooltip_args = {};

void trigger_key_event(uint32_t event_id, uint32_t value) {
    host_panels().trigger_key_event(event_id, value);  // the result is not used
}

void lookup_var(module_var* record) { host_panels().lookup_var(record); }

#if defined(_WIN32)
// Accepts every notification and does nothing of its own.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
