// bench serve: the live preview of a panel in the browser.
#pragma once

#include "bench/core/panel_layout.h"
#include "bench/web/server.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// What the command line gives bench serve, every value already checked.
struct serve_settings {
    std::filesystem::path panel_file = {};  // the configuration served, and the one a save writes
    panel_config layout = {};               // as read from it
    bool writable = false;                  // saving allowed: a panel named on the command line, not --read-only
    std::filesystem::path module_dir = {}, gau_dir = {}, values_file = {};
    std::optional<int> window = {};  // only this [WindowNN]
    extent screen = DEFAULT_SCREEN;
    std::vector<std::filesystem::path> palettes =
        {};  // --palette: other configurations whose gauges the palette offers
    web::server_options server = {};
    bool open_browser = false;  // the page opened in the default browser once it is served
};

// The configurations the palette offers: those named, then the original panel the
// aircraft's folder keeps beside the served one (../panel.original/panel.cfg), where it is
// there and is not the served file.
std::vector<std::filesystem::path> offered_palettes(const std::filesystem::path& panel_file,
                                                    std::vector<std::filesystem::path> named);

// Serves until interrupted. Throws std::runtime_error with a message that says what to do.
int serve(serve_settings settings);

}  // namespace bench
