// The declaration as the bench reads it from a loaded module, as text.
#pragma once

#include "bench/core/element_names.h"
#include "bench/core/instance.h"

#include <string>

namespace bench {

const char* mouse_area_type_name(uint32_t type);
std::string describe_declaration(const loaded_module& module);
// Element values after the latest cycle, one line each.
std::string describe_state(const gauge_instance& gauge);
std::string describe_key_events(const panel_system& panel_host);

}  // namespace bench
