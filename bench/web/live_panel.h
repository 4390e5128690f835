// A panel running live: every gauge of a panel configuration loaded and cycled as the
// host does, at its cycle rate, over the systems model; mouse actions, typed values and
// the switches (night, pause, single step, reset to cruise, approach) applied between
// cycles; each gauge redrawn only when what it shows has changed. The server puts this
// on the wire; everything here is safe to call from several threads.
#pragma once

#include "bench/core/instance.h"
#include "bench/core/panel_config.h"
#include "bench/core/panel_writer.h"
#include "bench/core/values_file.h"
#include "bench/draw/gauge_loader.h"
#include "bench/draw/render.h"
#include "bench/sim/model.h"
#include "bench/web/request_checks.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bench::web {

struct live_options {
    std::filesystem::path module_dir;  // the native modules
    std::filesystem::path gau_dir;     // the built .gau files, whose bitmaps are drawn
    std::filesystem::path values_file;  // the state reset returns to; none: all zero
    panel_config layout;
    double cycles_per_second = 18;
    std::filesystem::path panel_file = {};  // the file the layout was read from, and the one a save writes
    bool writable = false;                  // saving allowed
    extent screen = DEFAULT_SCREEN;
    std::optional<int> only_window = {};    // only this [WindowNN] is shown
};

class live_panel {
public:
    // Loads every gauge the layout names that the bench has; a gauge it does not have is
    // listed as missing, with one line on `warnings`. Throws std::runtime_error when the
    // values file cannot be read.
    live_panel(live_options options, std::ostream& warnings);
    ~live_panel();
    live_panel(const live_panel&) = delete;
    live_panel& operator=(const live_panel&) = delete;

    // Starts and stops the cycles on a thread of their own.
    void start();
    void stop();

    // The layout, the gauges with their areas, the variables (those the loaded gauges read
    // marked so, and every one the model moves) and the model's quantities.
    nlohmann::json describe() const;
    // The state as of now once it is newer than `after`, or after `wait` at the latest;
    // events from number `events_after` on.
    nlohmann::json state(uint64_t after, uint64_t events_after, std::chrono::milliseconds wait) const;
    // The latest picture of a gauge, as PNG; throws request_error 404 for an unknown one.
    std::shared_ptr<const std::vector<uint8_t>> picture_png(int gauge) const;

    // Each throws request_error for a request it cannot take, and answers what changed.
    nlohmann::json mouse(const nlohmann::json& request);
    nlohmann::json set_variable(const nlohmann::json& request);
    nlohmann::json control(const nlohmann::json& request);

    // A window's background bitmap at its own pixels, pure black see-through; throws
    // request_error 404 for a window without one.
    std::shared_ptr<const std::vector<uint8_t>> background_png(int window);
    // A gauge of the bench's, at rest (no callback run), for a palette; 404 for one it lacks.
    std::shared_ptr<const std::vector<uint8_t>> module_picture_png(const std::string& module);
    // {"action": "move"|"resize"|"add"|"remove"|"screen", ...}: the edit applied to the
    // live panel at once; answers the new description. Values in window units.
    nlohmann::json edit_layout(const nlohmann::json& request);
    // Writes the configuration the panel was read from (never another file): 403 when
    // read-only, 409 when the file changed on disk since it was read.
    nlohmann::json save_layout(const nlohmann::json& request);

    // Sets several token variables at once; the gauges show them from the next cycle on.
    void apply_values(const std::vector<token_value>& values);
    // One cycle now, as the timer would run it (the model moves one cycle's time).
    void run_cycle();
    std::size_t gauge_count() const;
    std::size_t missing_count() const;
    uint64_t version() const;
    const std::vector<std::string>& missing_names() const { return missing_names_; }

private:
    struct live_gauge {
        std::string name = {};
        int window = 0;
        gauge_placement placement = {};  // its line: key, slot, line number and text
        pixel_box box = {};
        gauge_module* module = nullptr;
        std::unique_ptr<gauge_instance> instance = {};
        std::string shown = {};  // what the gauge showed when last drawn, to tell a change
        std::unique_ptr<bench::picture> picture = {};
        std::shared_ptr<const std::vector<uint8_t>> png = {};
        uint64_t picture_version = 0;
        std::optional<mouse_report> pressed = {};
    };
    struct available_gauge {
        std::string file, name;
        extent size;
    };
    struct logged_event {
        uint64_t number;
        uint64_t cycle;
        key_event event;
    };

    void load_modules();
    void unload_modules();
    void start_gauges();
    // The layout arranged again and the live gauges made to match it: a gauge whose line
    // still names its module keeps its instance, a new one is loaded and started, a gone
    // one killed.
    void relayout_locked();
    void start_new_gauges_locked(std::size_t first_new);
    void note_tokens_locked();
    panel_config shown_config() const;
    nlohmann::json describe_locked() const;
    void load_values();
    void cycle_locked(bool advance_model);
    void hear_key_events_locked();
    void redraw_locked(bool force);
    void changed_locked() { ++version_; changed_.notify_all(); }
    live_gauge& gauge_at(const nlohmann::json& request);
    nlohmann::json answer_locked() const;
    nlohmann::json variables_locked() const;
    // What the loaded gauges read and what the model moves, in token order.
    std::vector<uint32_t> listed_tokens_locked() const;
    void cycle_loop(std::stop_token stop);

    live_options options_;
    std::ostream& warnings_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    panel_system host_;
    sim::piston_twin model_;
    gauge_loader loader_;
    background_cache backgrounds_;
    panel_document document_;
    extent screen_;
    panel_scene scene_;
    uint64_t layout_version_ = 1;
    bool announced_ = false;  // the warnings and missing gauges said on stderr
    std::vector<available_gauge> available_;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> module_pictures_;
    std::map<std::filesystem::path, std::shared_ptr<const std::vector<uint8_t>>> background_pictures_;
    std::vector<live_gauge> gauges_;
    std::vector<missing_gauge> missing_;
    std::vector<std::string> missing_names_;
    std::vector<uint32_t> tokens_read_;
    std::deque<logged_event> events_;
    uint64_t events_logged_ = 0;
    uint64_t cycle_ = 0;
    uint64_t version_ = 1;
    uint64_t picture_counter_ = 0;
    bool paused_ = false;
    bool night_ = false;
    double measured_rate_ = 0;
    std::jthread cycles_;
};

}  // namespace bench::web
