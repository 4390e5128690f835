// A panel running live: every gauge of a panel configuration loaded and cycled as the
// host does, at its cycle rate, over the systems model; mouse actions, typed values, the
// switches (night, pause, single step, reset to cruise, approach) and layout edits applied
// between cycles; each gauge drawn anew, by the painter it is given, only when what it
// shows has changed. After every change it publishes a snapshot, which readers take
// without waiting on the panel.
//
// The panel has a thread of its own: the cycles run on it once started, and so does what
// is posted to it, in order, between cycles. Every call is also safe from any other thread:
// it waits for the panel then.
#pragma once

#include "bench/core/instance.h"
#include "bench/core/panel_config.h"
#include "bench/core/panel_writer.h"
#include "bench/core/values_file.h"
#include "bench/draw/panel_arranger.h"
#include "bench/sim/model.h"
#include "bench/web/edit_history.h"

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

struct live_options {
    std::filesystem::path module_dir;   // the native modules
    std::filesystem::path gau_dir;      // the built .gau files, whose bitmaps are drawn
    std::filesystem::path values_file;  // the state reset returns to; none: all zero
    panel_config layout;
    double cycles_per_second = 18;
    std::filesystem::path panel_file = {};  // the file the layout was read from, and the one a save writes
    bool writable = false;                  // saving allowed
    extent screen = DEFAULT_SCREEN;
    std::optional<int> only_window = {};  // only this [WindowNN] is shown
    // Other panel configurations the palette offers, read only, each when the page asks.
    std::vector<std::filesystem::path> palettes = {};
    module_vetting vetting = {};  // what a module must pass before it is loaded (gauge_loader)
};

// How often the panel's thread looks at the panel file and the backgrounds while it cycles.
inline constexpr std::chrono::milliseconds WATCH_EVERY{500};

// Who sent a mouse action: a pressed area belongs to the client that pressed it (the
// server makes one of each connection), and only that client's repeats and moves reach it.
using client_id = uint64_t;
inline constexpr client_id LOCAL_CLIENT = 0;  // calls made in this process

// The words of an edit refused because the layout moved on since the page made it.
inline constexpr const char* LAYOUT_CHANGED_ELSEWHERE = "the layout changed in another page";

// A call the panel does not take, and why; the message is one line that says what to do.
struct panel_refusal : std::runtime_error {
    enum class reason {
        malformed,  // the call asks for something that cannot be
        not_found,  // a gauge, area, token, window, module or version the panel lacks
        forbidden,  // saving a panel that is read-only
        conflict,   // a repeat with no button down; a file changed on disk since it was read
        failed,     // the panel could not do it (a file not written)
    };
    panel_refusal(reason why, const std::string& message) : std::runtime_error(message), why(why) {}
    reason why;
};

// ---- What the panel publishes ----

// What a gauge shows, as the painter made it: the panel only hands it on. Defined where
// pictures are made (gauge_pictures.h).
class published_picture;

// What the panel asks its painter for: the gauge's new picture, with the id and version it
// is published under, or null where it shows the same as `before` (no new version then).
struct paint_request {
    uint32_t gauge = 0;
    uint64_t version = 0;
    const gauge_module& module;
    const gauge_instance& instance;
    bool night = false;
    const std::shared_ptr<const published_picture>& before;  // null: the gauge's first picture under this id
};
using gauge_painter = std::function<std::shared_ptr<const published_picture>(const paint_request&)>;

struct logged_event {
    uint64_t number;
    uint64_t cycle;
    key_event event;
};

// A token variable's value, both ways the gauges read it.
struct variable_value {
    uint32_t token = 0;
    double number = 0;
    uint32_t word = 0;
};

// The configuration's file on disk as the panel last looked at it.
struct disk_state {
    uint64_t loaded = 0;  // times the file, changed on disk with nothing unsaved, was loaded at once (or on request)
    // 0: the file on disk is what was read or saved; else a number, new with each change
    // found that was not loaded (edits unsaved, or the file cannot be loaded as it is).
    uint64_t changed = 0;
    std::string problem = {};  // why the file as it is on disk cannot be loaded; empty: it can
};

// What changes from cycle to cycle.
struct panel_state {
    uint64_t version = 0;
    uint64_t cycle = 0;
    bool paused = false;
    bool night = false;
    double rate = 0;                             // cycles a second, as measured
    std::vector<uint64_t> pictures = {};         // each gauge's picture version, by id; 0: none yet
    std::vector<variable_value> variables = {};  // every listed token (see panel_description), in token order
    std::vector<sim::model_reading> model = {};
    std::vector<variable_value> held = {};  // the tokens held against the model, in token order
    uint64_t resets = 0;
    uint64_t layout_version = 0;
    std::size_t unsaved = 0;  // gauge lines that differ from the file as last read or saved
    disk_state disk = {};
    uint64_t backgrounds = 0;  // new whenever a background bitmap shown changed on disk and was read again
};

struct described_area {
    std::size_t index = 0;  // in the gauge's mouse list
    pixel_box box = {};
    int32_t cursor = 0;
    uint32_t flags = 0;
};

struct described_gauge {
    std::string name = {};
    int window = 0;
    gauge_placement placement = {};  // its line: key, slot, line number and text
    pixel_box box = {};              // in the window's units
    extent size = {};                // its own
    std::optional<std::string> tooltip = {};
    std::vector<described_area> areas = {};  // its child areas
};

struct described_window {
    window_place place = {};
    panel_window keys = {};  // the keys as the file gives them (its gauges aside), for the page's form
    std::string title = {}, ident = {};
    int line = 0;
    int position = 0;
    std::optional<colour> background_color = {};
    std::optional<background_bitmap> background = {};
    std::string background_version = {};    // new for another bitmap, or the same one changed on disk
    std::vector<std::size_t> gauges = {};   // ids
    std::vector<std::string> missing = {};  // names
};

struct described_missing {
    missing_gauge gauge = {};
    std::optional<int32_t> x = {}, y = {};  // where its line puts it, when the line can be read
};

struct available_gauge {
    std::string file = {}, name = {};
    extent size = {};
    std::string version = {};  // new for another module file, or the same one built again
};

// Another configuration the palette offers: a name to show, and the file read when asked.
struct palette_source {
    std::string name = {};
    std::filesystem::path file = {};
};

struct listed_variable {
    uint32_t token = 0;
    bool read = false;  // by a gauge on the panel; else only moved by the model
};

// What the panel is made of: new only when it is loaded or its layout changes.
struct panel_description {
    std::filesystem::path file = {};  // the configuration's
    extent screen = {};
    double cycles_per_second = 0;
    std::vector<described_window> windows = {};
    std::vector<described_gauge> gauges = {};  // by id
    std::vector<described_missing> missing = {};
    std::vector<config_warning> warnings = {};
    std::vector<panel_vcockpit> vcockpits = {};
    std::vector<available_gauge> available = {};  // every gauge the bench has, for adding
    std::vector<palette_source> palettes = {};
    bool read_only = true;
    uint64_t layout_version = 0;
    // What the loaded gauges read and every token the model moves, in token order.
    std::vector<listed_variable> variables = {};
    std::vector<sim::model_reading> model = {};  // the model's quantities (their values: see the state)
    // Changes when the panel is loaded afresh with anything the page would show otherwise:
    // the configuration, the gauges found, their places and areas. Not changed by an edit.
    std::string identity = {};
};

// The panel as of one version, never changed after it is published.
struct panel_snapshot {
    panel_state state = {};
    std::shared_ptr<const panel_description> description = {};
    std::shared_ptr<const std::vector<logged_event>> events = {};         // the log, oldest first
    std::vector<std::shared_ptr<const published_picture>> pictures = {};  // by gauge id

    uint64_t version() const { return state.version; }
    const std::string& identity() const { return description->identity; }
};

// ---- What the panel takes ----

enum class mouse_action { down, repeat, move, up };

struct mouse_request {
    int64_t gauge = 0;
    mouse_action action = mouse_action::down;
    std::optional<int64_t> area = {};    // down: at the centre of this child area, in place of the point
    pixel_point point = {};              // down, repeat: in the gauge's pixels
    std::vector<pixel_point> path = {};  // move: every point the pointer passed
};

struct mouse_result {
    std::optional<std::size_t> area = {};  // the child area hit (its index), if any
    int calls = 0;                         // mouse callbacks made
    uint64_t events_sent = 0;              // key events they sent
};

// A token variable set (by number or word), held, released; or a model quantity set.
struct variable_request {
    std::optional<uint32_t> token = {};  // else `quantity`
    std::string quantity = {};
    std::optional<double> number = {};
    std::optional<uint32_t> word = {};
    std::optional<bool> hold = {};  // true: the token keeps the value given (or the one it has); false: released
};

enum class panel_switch { pause, run, step, night, day, reset, approach };

// A window's place on the screen, in screen pixels: written as window_pos (and, with a
// size, window_size), fractions of the screen as the reader reads them.
struct window_placing {
    double x = 0, y = 0;
    std::optional<double> width = {}, height = {};
};

struct layout_edit {
    enum class kind {
        move,
        resize,
        add,
        remove,
        screen,
        restore,
        set_window,
        place_window,
        add_window,
        remove_window,
        reload
    };
    kind action = kind::move;
    int window = 0;               // move, resize, add, remove; set_window, place_window, remove_window
    std::string key = {};         // move, resize, remove; set_window: one of EDITED_WINDOW_KEYS
    std::string name = {};        // add: FILE!GAUGE or FILE
    gauge_numbers numbers = {};   // move, resize, add: in the window's units
    extent screen = {};           // screen
    uint64_t layout_version = 0;  // restore
    // The layout version the edit was made from, where the one asking gives it: an edit made
    // from a version that is no longer the panel's (another page edited since) is refused.
    std::optional<uint64_t> from_version = {};
    std::optional<std::string> value = {};  // set_window: the key's new value; none: the key cleared
    window_placing place = {};              // place_window
    std::string title = {};                 // add_window
    std::vector<std::pair<std::string, std::string>> settings = {};  // add_window: keys set on the new window, in order
};

// What an edit made that the one who asked needs to know.
struct edit_outcome {
    std::optional<std::string> key = {};  // a gauge added: its key
    std::optional<int> window = {};       // a window added: its number
};

struct save_result {
    std::filesystem::path file = {};
    bool written = false;
    std::vector<line_change> changes = {};
    bool over_changed = false;            // written over a file changed on disk; FILE.bak holds what it held
    std::vector<std::string> notes = {};  // what the writer says besides (a hard link split)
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
    live_panel(live_options options, gauge_painter painter, std::ostream& warnings);
    ~live_panel();
    live_panel(const live_panel&) = delete;
    live_panel& operator=(const live_panel&) = delete;

    // The cycles start on the panel's thread, at the cycle rate (not once stopped).
    void start();
    // The panel's thread ends: what it is running finishes, what is posted and not begun
    // is dropped, and so is whatever is posted from now on. Calls still work.
    void stop();
    // Runs `job` on the panel's thread, after what was posted before it, between cycles.
    void post(std::function<void()> job);
    // Jobs posted and not begun.
    std::size_t queued() const;

    // The latest snapshot; a new one after every change.
    std::shared_ptr<const panel_snapshot> snapshot() const;
    // Called at once with the latest snapshot, then after each new one, from the thread that
    // made it, with the panel locked: it may only hand the change on, never call back into
    // the panel.
    void on_change(std::function<void(const std::shared_ptr<const panel_snapshot>&)> listener);

    // Each throws panel_refusal for a call it cannot take; the snapshot after it is the
    // state it leaves.
    mouse_result mouse(const mouse_request& request, client_id client = LOCAL_CLIENT);
    // The client is gone: whatever it held pressed is released.
    void release(client_id client);
    // Areas held pressed now, by every client.
    std::size_t pressed_count() const;
    void set_variable(const variable_request& request);
    void control(panel_switch what);
    // The edit applied to the live panel at once: a gauge whose line is still there (its
    // numbers or its key's number changed, its window numbered down) and names the same
    // module keeps its instance, a new one is loaded and started, a gone one killed. A
    // restore sets the configuration's text back to what it was at that layout version,
    // byte for byte (an undo, or a redo), while edit_history keeps it. A reload takes the
    // file as it is on disk now, dropping what is unsaved. An edit made of several changes
    // (a window added with its settings) is taken whole or not at all. An edit whose
    // from_version is no longer the layout version is refused (conflict), changing nothing.
    edit_outcome edit_layout(const layout_edit& edit);
    // Writes the configuration the panel was read from (never another file): forbidden
    // when read-only, conflict when the file changed on disk since it was read (unless
    // `options` says to write over it) or is not one to write.
    save_result save_layout(const save_options& options = {});
    // Looks at the panel file and the backgrounds shown (their size and time, and only
    // where those changed, their bytes): a file changed on disk with nothing unsaved is
    // loaded at once, else the state says it changed; a background changed is read again.
    // The panel's thread does it every WATCH_EVERY while it cycles.
    void check_files();
    // Runs `use` with a module the bench has, for a picture of it at rest; not_found for
    // one it lacks. `use` must not call back into the panel.
    void with_module(const std::string& file, const std::function<void(const gauge_module&)>& use);

    // Sets several token variables at once; the gauges show them from the next cycle on.
    void apply_values(const std::vector<token_value>& values);
    // One cycle now, as the timer would run it (the model moves one cycle's time).
    void run_cycle();
    std::size_t gauge_count() const;
    std::size_t missing_count() const;
    uint64_t version() const;
    std::string identity() const;
    const std::vector<std::string>& missing_names() const { return missing_names_; }
    // Each gauge's instance, by id: the same one while the gauge runs on across edits.
    std::vector<const gauge_instance*> instances() const;

private:
    // A file as its folder tells it, without reading it.
    struct file_stamp {
        bool there = false;  // a regular file
        uintmax_t size = 0;
        int64_t written = 0;  // the time of its last write, in the file system's ticks
        bool operator==(const file_stamp&) const = default;
    };
    static file_stamp stamp_of(const std::filesystem::path& file);
    struct live_gauge {
        std::string name = {};
        int window = 0;
        gauge_placement placement = {};  // its line: key, slot, line number and text
        pixel_box box = {};
        gauge_module* module = nullptr;
        std::unique_ptr<gauge_instance> instance = {};
        std::vector<uint32_t> looked_up = {};  // what it looked up itself in its first cycle
        std::string shown = {};                // what the gauge showed when last drawn, to tell a change
        std::shared_ptr<const published_picture> picture = {};
        uint64_t picture_version = 0;
    };
    void load_modules();
    void unload_modules();
    // `before`: the text the gauges were arranged from. A new layout version unless only
    // the backgrounds changed.
    void relayout_locked(std::string_view before, bool new_version = true);
    void note_backgrounds_locked();
    bool look_at_file_locked();
    bool look_at_backgrounds_locked();
    // The configuration read from the file as it is now, or why it cannot be.
    std::optional<panel_config> file_on_disk_locked(std::string& problem) const;
    void load_file_locked(panel_config config);
    void start_new_gauges_locked();
    void note_tokens_locked();
    panel_config shown_config() const;
    // The description as the panel stands; on a load, its identity made from it.
    void describe_locked(bool loaded);
    void load_values();
    void cycle_locked(bool advance_model);
    void apply_held_locked();
    void hear_key_events_locked();
    void redraw_locked(bool force);
    void changed_locked();
    void publish_locked();
    live_gauge& gauge_at(int64_t id);
    panel_state state_locked() const;
    // What the loaded gauges read and what the model moves, in token order.
    std::vector<uint32_t> listed_tokens_locked() const;
    void run_thread(std::stop_token stop);
    void start_thread();

    live_options options_;
    gauge_painter painter_;
    std::ostream& warnings_;
    mutable std::mutex mutex_;
    panel_system host_;
    sim::piston_twin model_;
    gauge_loader loader_;
    std::filesystem::path folder_;  // the configuration's, where its backgrounds are
    background_cache backgrounds_;
    panel_document document_;
    extent screen_;
    panel_scene scene_;
    uint64_t layout_version_ = 1;
    std::size_t unsaved_ = 0;
    edit_history history_;
    std::map<uint32_t, var_value> held_;  // token variables held against the model
    uint64_t resets_ = 0;
    bool announced_ = false;  // the warnings and missing gauges said on stderr
    std::vector<available_gauge> available_;
    std::optional<file_stamp> panel_stamp_;  // the file as last looked at; none: its bytes are looked at next
    std::map<std::filesystem::path, file_stamp> background_stamps_;  // the bitmaps shown, as they were read
    uint64_t file_loads_ = 0;
    uint64_t file_changes_ = 0;  // changes on disk found and not loaded
    bool file_pending_ = false;  // the file on disk is not the base
    std::string file_problem_;
    uint64_t backgrounds_version_ = 0;
    std::vector<live_gauge> gauges_;
    std::vector<missing_gauge> missing_;
    std::vector<std::string> missing_names_;
    std::vector<uint32_t> tokens_read_;
    std::deque<logged_event> events_;
    std::shared_ptr<const std::vector<logged_event>> published_events_;  // events_ as last published
    uint64_t events_logged_ = 0;
    std::map<std::pair<client_id, std::size_t>, mouse_report> pressed_;  // by client and gauge
    std::string identity_;
    std::shared_ptr<const panel_description> description_;
    std::function<void(const std::shared_ptr<const panel_snapshot>&)> listener_;
    mutable std::mutex snapshot_mutex_;  // a short lock of its own: readers never wait for a cycle
    std::shared_ptr<const panel_snapshot> snapshot_;
    uint64_t cycle_ = 0;
    uint64_t version_ = 1;
    uint64_t picture_counter_ = 0;
    bool paused_ = false;
    bool night_ = false;
    double measured_rate_ = 0;

    // The panel's thread and what is posted to it.
    mutable std::mutex jobs_mutex_;
    std::condition_variable_any jobs_changed_;
    std::deque<std::function<void()>> jobs_;
    bool cycling_ = false;
    bool closed_ = false;  // stopped: nothing posted runs any more
    std::jthread thread_;
};

}  // namespace bench::web
