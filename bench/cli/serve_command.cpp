// bench serve: the command line's settings handed to the live preview (serve.h).
#include "bench/cli/command_line.h"
#include "bench/cli/serve.h"

namespace bench::cli {

// Dereferences o.layout unchecked, so the options must already hold a configuration when this
// runs. Saving needs both a panel named in the options and no read-only flag: either condition
// alone leaves writable false, and the preview starts without saving.
int serve(const options& o) {
    bench::serve_settings s{.panel_file = o.panel_file,
                            .layout = *o.layout,
                            .writable = o.panel && !o.read_only,
                            .module_dir = o.dir,
                            .gau_dir = o.gau_folder(),
                            .values_file = o.values_file,
                            .window = o.window,
                            .screen = o.screen,
                            .palettes = o.palettes,
                            .server = o.server,
                            .open_browser = o.open};
    return bench::serve(std::move(s));
}

}  // namespace bench::cli
