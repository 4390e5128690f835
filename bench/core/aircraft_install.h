// Putting a release's panel into an aircraft's folder, and taking it out again, so that
// nothing of the aircraft is lost. Install keeps the aircraft's panel folder as
// panel.original and puts a copy of the release's panel folder in its place, whose
// panel.cfg also carries the original's [VcockpitNN] sections byte for byte, the
// original's [Views] lines that still hold for the new windows, and, in the holes of the
// new main window, the original main window's flight instruments found by their names; the
// gauge modules (.gau, .cab) the original panel folder holds are copied into the new one, as
// the simulator finds gauges there too.
// Undo puts the original back as it was, and refuses while the installed panel has been
// changed since, unless forced, and then keeps the changed one as panel.edited.
//
// Both build the new state beside the old (a folder of a temporary name in the aircraft's
// folder) and switch with two renames, the first undone when the second fails: a failure
// anywhere leaves the aircraft's folder as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Nothing was changed: one line that says why and what to do.
struct install_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr const char* ORIGINAL_PANEL = "panel.original";
inline constexpr const char* EDITED_PANEL = "panel.edited";
inline constexpr const char* INSTALL_RECORD = "installed-files.txt";  // in the installed panel folder

// The file system steps the switch takes, which a test may make fail.
struct install_file_steps {
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> rename =
        [](const std::filesystem::path& from, const std::filesystem::path& to) { std::filesystem::rename(from, to); };
};

// A hole's label and the spellings of gauge names that say a gauge is its instrument, most
// telling first: runs of a name's words written together ("air_speed", "AirSpeed" and
// "airspeed" are all "airspeed").
struct instrument_names {
    const char* label;
    std::vector<std::string_view> spellings;
};
const std::vector<instrument_names>& flight_instruments();

// The words of a gauge's name, in lower case: split at anything but letters and digits, where
// a lower-case letter meets a capital, and where letters meet digits.
std::vector<std::string> name_words(std::string_view name);
// How telling the best spelling of `names` that FILE!GAUGE holds is (0 the most), or none:
// a name that is the spelling and nothing else ("DG") tells more than one holding it
// among other words ("AP_Heading"); the gauge's name is looked at first, then its file's.
std::optional<std::size_t> instrument_match(const instrument_names& names, std::string_view file,
                                            std::string_view gauge);

struct install_result {
    std::vector<std::string> lines;  // what was done, a few lines for the simmer
};

// Installs the panel folder `release_panel` into the aircraft folder `aircraft`.
// Throws install_error, having changed nothing.
install_result install_panel(const std::filesystem::path& aircraft, const std::filesystem::path& release_panel,
                             const install_file_steps& steps = {});

// Puts panel.original back. Throws install_error, having changed nothing.
install_result undo_install(const std::filesystem::path& aircraft, bool force, const install_file_steps& steps = {});

// The new panel.cfg text an install writes (exposed for the tests): the release's text with
// the original's carried in. `lines` gets what was done.
std::string merged_panel_text(std::string_view release_text, const std::string& release_where,
                              std::string_view original_text, const std::string& original_where,
                              std::vector<std::string>& lines);

}  // namespace bench
