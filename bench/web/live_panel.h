// A panel running live: every gauge of a panel configuration loaded and cycled as the
// host does, at its cycle rate, over the systems model; mouse actions, typed values and
// the switches (night, pause, single step, reset to cruise, approach) applied between
// cycles; each gauge redrawn only when what it shows has changed. The server puts this
// on the wire; everything here is safe to call from several threads.
#pragma once

#include "bench/core/instance.h"
#include "bench/core/panel_config.h"
#include "bench/draw/render.h"
#include "bench/sim/model.h"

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

// A request the panel cannot take: the HTTP status to answer with and why.
struct request_error : std::runtime_error {
    request_error(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

struct live_options {
    std::filesystem::path module_dir;  // the native modules
    std::filesystem::path gau_dir;     // the built .gau files, whose bitmaps are drawn
    std::filesystem::path values_file;  // the state reset returns to; none: all zero
    panel_config layout;
    double cycles_per_second = 18;
};

// The token values of a values file: TOKEN=VALUE lines, # comments; a decimal sets the
// floating-point view, 0x... the 32-bit word. Throws std::runtime_error naming file and line.
struct token_value {
    uint32_t token = 0;
    std::optional<uint32_t> word = {};
    double number = 0;
};
std::vector<token_value> read_values_file(const std::filesystem::path& file);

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

    // Sets several token variables at once; the gauges show them from the next cycle on.
    void apply_values(const std::vector<token_value>& values);
    // One cycle now, as the timer would run it (the model moves one cycle's time).
    void run_cycle();
    std::size_t gauge_count() const;
    std::size_t missing_count() const;
    uint64_t version() const;
    const std::vector<std::string>& missing_names() const { return missing_names_; }

private:
    struct gauge_module {
        std::unique_ptr<loaded_module> module = {};
        std::unique_ptr<bitmap_set> bitmaps = {};
        std::unique_ptr<renderer> drawer = {};
        extent size = {};
    };
    struct live_gauge {
        std::string name = {};
        int window = 0, slot = 0, line = 0;
        pixel_box box = {};
        gauge_module* module = nullptr;
        std::unique_ptr<gauge_instance> instance = {};
        std::string shown = {};  // what the gauge showed when last drawn, to tell a change
        std::unique_ptr<bench::picture> picture = {};
        std::shared_ptr<const std::vector<uint8_t>> png = {};
        uint64_t picture_version = 0;
        std::optional<mouse_report> pressed = {};
    };
    struct missing_gauge {
        std::string name = {};
        int window = 0, slot = 0, line = 0;
        std::string reason = {};
    };
    struct logged_event {
        uint64_t number;
        uint64_t cycle;
        key_event event;
    };

    void load_modules();
    void unload_modules();
    void start_gauges();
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
    std::map<std::string, gauge_module> modules_;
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
