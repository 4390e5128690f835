// bench serve: the live preview of a panel in the browser.
#pragma once

#include "bench/core/panel_layout.h"
#include "bench/web/server.h"

#include <filesystem>
#include <optional>
#include <string>

namespace bench {

// What the command line gives bench serve, every value already checked.
struct serve_settings {
    std::filesystem::path panel_file = {};  // the configuration served, and the one a save writes
    panel_config layout = {};               // as read from it
    bool writable = false;                  // saving allowed: a panel named on the command line, not --read-only
    std::filesystem::path module_dir = {}, gau_dir = {}, values_file = {};
    std::optional<int> window = {};  // only this [WindowNN]
    extent screen = DEFAULT_SCREEN;
    web::server_options server = {};
};

// Serves until interrupted. Throws std::runtime_error with a message that says what to do.
int serve(serve_settings settings);

}  // namespace bench
