// A panel running live: every gauge of a panel configuration loaded and cycled as the
// host does, at its cycle rate, over the systems model; mouse actions, typed values and
// the switches (night, pause, single step, reset to cruise, approach) applied between
// cycles; each gauge redrawn only when what it shows has changed. After every change it
// publishes a snapshot, which the server answers and pushes from without waiting on the
// panel; everything here is safe to call from several threads.
#pragma once

#include "bench/core/instance.h"
#include "bench/core/panel_config.h"
#include "bench/core/panel_writer.h"
#include "bench/core/values_file.h"
#include "bench/draw/gauge_loader.h"
#include "bench/draw/render.h"
#include "bench/sim/model.h"
#include "bench/web/request_checks.h"
#include "bench/web/wire_picture.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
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

inline constexpr std::size_t HISTORY_VERSIONS = 500;
inline constexpr std::size_t HISTORY_BYTES = 64 << 20;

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

// Who sent a mouse action: a pressed area belongs to the client that pressed it (the
// server makes one of each connection), and only that client's repeats and moves reach it.
using client_id = uint64_t;
inline constexpr client_id LOCAL_CLIENT = 0;  // calls made in this process

// A gauge's picture as published, never drawn on again; its messages are made of it.
class published_picture {
public:
    // `change` is where the picture differs from version `base` of the same gauge (0: none).
    published_picture(uint32_t gauge, uint64_t version, std::shared_ptr<const bench::picture> pixels, uint64_t base,
                      picture_rect change);
    uint64_t version() const { return version_; }
    uint64_t base() const { return base_; }
    // The socket message that turns version base() into this one; null when base() is 0.
    const std::shared_ptr<const std::vector<uint8_t>>& patch() const { return patch_; }
    // The whole picture as a socket message, and as PNG (stored, not deflated): each made
    // when first asked for, from whichever thread asks.
    std::shared_ptr<const std::vector<uint8_t>> whole() const;
    std::shared_ptr<const std::vector<uint8_t>> png() const;

private:
    uint32_t gauge_;
    uint64_t version_, base_;
    std::shared_ptr<const bench::picture> pixels_;
    std::shared_ptr<const std::vector<uint8_t>> patch_;
    mutable std::once_flag whole_once_, png_once_;
    mutable std::shared_ptr<const std::vector<uint8_t>> whole_, png_;
};

struct logged_event {
    uint64_t number;
    uint64_t cycle;
    key_event event;
};
nlohmann::json event_json(const logged_event& e);

// The panel as of one version, never changed after it is published.
struct panel_snapshot {
    uint64_t version = 0;
    std::string identity = {};
    nlohmann::json state = {};  // the state answer (version, cycle, switches, pictures, variables, ...) without its events
    std::shared_ptr<const std::vector<logged_event>> events = {};  // the log, oldest first
    std::vector<std::shared_ptr<const published_picture>> pictures = {};  // by gauge id

    // The state answer with the events numbered past `events_after`, one line of JSON.
    std::string answer_text(uint64_t events_after) const;

private:
    mutable std::once_flag text_once_;
    mutable std::string text_;  // `state` as JSON, made once
};

// Cycles a second, measured over each second of running. Time paused is not counted: the
// rate just after a pause is the one measured before it, until a second has run again.
class rate_meter {
public:
    using clock = std::chrono::steady_clock;
    explicit rate_meter(clock::time_point start) : window_start_(start) {}
    // At `now`, after the timer's turn: a cycle ran, or the panel is paused.
    void tick(clock::time_point now, bool ran, bool paused);
    double rate() const { return rate_; }

private:
    clock::time_point window_start_;
    int cycles_ = 0;
    double rate_ = 0;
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
    // marked so, and every one the model moves), the model's quantities and the identity.
    nlohmann::json describe() const;
    // Changes when the panel is loaded afresh with anything the page would show otherwise:
    // the configuration, the gauges found and their places and areas.
    std::string identity() const;
    // The latest snapshot; a new one after every change.
    std::shared_ptr<const panel_snapshot> snapshot() const;
    // Called after each new snapshot, from the thread that made it, with the panel locked:
    // it may only hand the news on (post it), never call back into the panel.
    void on_change(std::function<void()> listener);
    // The state as of now once it is newer than `after`, or after `wait` at the latest;
    // events from number `events_after` on.
    nlohmann::json state(uint64_t after, uint64_t events_after, std::chrono::milliseconds wait) const;
    // The latest picture of a gauge, as PNG; throws request_error 404 for an unknown one.
    std::shared_ptr<const std::vector<uint8_t>> picture_png(int gauge) const;

    // Each throws request_error for a request it cannot take, and answers what changed.
    nlohmann::json mouse(const nlohmann::json& request, client_id client = LOCAL_CLIENT);
    // The client is gone: whatever it held pressed is released.
    void release(client_id client);
    // Areas held pressed now, by every client.
    std::size_t pressed_count() const;
    // {"token", "value" | "word"} or {"name", "value"}; with "hold": true a token keeps the
    // value given (or the one it has) against the model until "hold": false releases it.
    nlohmann::json set_variable(const nlohmann::json& request);
    nlohmann::json control(const nlohmann::json& request);

    // A window's background bitmap at its own pixels, pure black see-through; throws
    // request_error 404 for a window without one.
    std::shared_ptr<const std::vector<uint8_t>> background_png(int window);
    // A gauge of the bench's, at rest (no callback run), for a palette; 404 for one it lacks.
    std::shared_ptr<const std::vector<uint8_t>> module_picture_png(const std::string& module);
    // {"action": "move"|"resize"|"add"|"remove"|"screen", ...}: the edit applied to the
    // live panel at once; answers the new description. Values in window units.
    // {"action": "restore", "layout_version": V} sets the configuration's text back to what
    // it was at layout version V (an undo, or a redo), byte for byte: the last
    // HISTORY_VERSIONS versions are kept, within HISTORY_BYTES of text.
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
        std::shared_ptr<const bench::picture> picture = {};
        std::shared_ptr<const published_picture> published = {};
        uint64_t picture_version = 0;
    };
    struct available_gauge {
        std::string file, name;
        extent size;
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
    void apply_held_locked();
    void remember_text_locked();
    void hear_key_events_locked();
    void redraw_locked(bool force);
    void changed_locked();
    void publish_locked();
    live_gauge& gauge_at(const nlohmann::json& request);
    nlohmann::json answer_locked() const;
    nlohmann::json variables_locked() const;
    std::string value_text_locked(uint32_t token) const;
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
    std::size_t unsaved_ = 0;  // gauge lines that differ from the file as last read or saved
    // The configuration's text at each layout version, oldest first, for restore.
    std::deque<std::pair<uint64_t, std::shared_ptr<const std::string>>> history_;
    std::size_t history_bytes_ = 0;
    std::map<uint32_t, var_value> held_;  // token variables held against the model
    uint64_t resets_ = 0;
    bool announced_ = false;  // the warnings and missing gauges said on stderr
    std::vector<available_gauge> available_;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> module_pictures_;
    std::map<std::filesystem::path, std::shared_ptr<const std::vector<uint8_t>>> background_pictures_;
    std::vector<live_gauge> gauges_;
    std::vector<missing_gauge> missing_;
    std::vector<std::string> missing_names_;
    std::vector<uint32_t> tokens_read_;
    std::deque<logged_event> events_;
    std::shared_ptr<const std::vector<logged_event>> published_events_;  // events_ as last published
    uint64_t events_logged_ = 0;
    std::map<std::pair<client_id, std::size_t>, mouse_report> pressed_;  // by client and gauge
    std::string identity_;
    std::function<void()> listener_;
    mutable std::mutex snapshot_mutex_;  // a short lock of its own: readers never wait for a cycle
    std::shared_ptr<const panel_snapshot> snapshot_;
    uint64_t cycle_ = 0;
    uint64_t version_ = 1;
    uint64_t picture_counter_ = 0;
    bool paused_ = false;
    bool night_ = false;
    double measured_rate_ = 0;
    std::jthread cycles_;
};

}  // namespace bench::web
