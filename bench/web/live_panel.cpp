/*
 * Keeps a panel of gauge modules running: a layout is arranged into gauges, which are cycled
 * against shared variables and a model, painted when their look changes, and published as
 * snapshots that are not altered afterwards. Requests and the panel's own thread change this state
 * under mutex_, which the methods named _locked expect to be held; jobs_mutex_ guards the job
 * queue and snapshot_mutex_ the published pointer. A gauge's id is its index in gauges_, so
 * pictures, pressed areas and descriptions all follow that order. Edits and changed files meet in
 * relayout_locked, which carries running gauges over to the new arrangement.
 */
#include "bench/web/live_panel.h"

#include "bench/core/platform.h"
#include "bench/core/text_file.h"
#include "bench/sim/tokens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace bench::web {
namespace {

using reason = panel_refusal::reason;

// One more event pushes the oldest out of the log, while the numbers given to events go on
// counting.
constexpr std::size_t EVENT_LOG_LENGTH = 500;

// What an element shows, as bytes: equal bytes draw the same picture.
void append_shown(std::string& out, const element_state& s) {
    // Values go in bit for bit, so the comparison in redraw_locked is one of bytes, with no
    // rounding or tolerance.
    auto put = [&](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); };
    put(&s.value, sizeof s.value);
    put(&s.x_value, sizeof s.x_value);
    put(&s.y_value, sizeof s.y_value);
    put(&s.element->image_flags, sizeof s.element->image_flags);
    out += s.text;
    // Ends the text, whose length varies, before the next element's bytes begin.
    out += '\0';
}

// A short name for what the page depends on: equal for equal descriptions (FNV-1a, 64
// bits, over every field with its length, so that no two descriptions run together).
class fingerprint {
public:
    // The length goes in first: "ab", "c" is mixed as 2 a b 1 c and "a", "bc" as 1 a 2 b c, so the
    // two differ.
    fingerprint& text(std::string_view s) {
        number(static_cast<int64_t>(s.size()));
        for (unsigned char c : s) mix(c);
        return *this;
    }
    fingerprint& number(int64_t v) {
        // Lowest byte first by shifting, not by reading memory, so the result does not depend on
        // the machine's byte order.
        for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i)));
        return *this;
    }
    fingerprint& real(double v) {
        uint64_t bits = 0;
        // The bits are hashed, not the value, so 0.0 and -0.0 count as different.
        std::memcpy(&bits, &v, sizeof bits);
        return number(static_cast<int64_t>(bits));
    }
    fingerprint& box(const pixel_box& b) { return number(b.x).number(b.y).number(b.width).number(b.height); }
    fingerprint& line(const gauge_placement& g) {
        text(g.key).number(g.slot).number(g.line).text(g.line_text).text(g.file).text(g.gauge).number(g.x).number(g.y);
        // A width or height the line does not give goes in as -1.
        return number(g.width.value_or(-1)).number(g.height.value_or(-1));
    }
    std::string hex() const {
        // Sixteen digits, padded with zeros, and the terminator.
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash_));
        return out;
    }

private:
    // The product is meant to wrap at 64 bits, which unsigned arithmetic defines.
    void mix(unsigned char c) { hash_ = (hash_ ^ c) * 0x100000001b3ULL; }
    uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Walks the description in a fixed order. A field added to panel_description counts towards the
// identity only once it is added here as well.
std::string identity_of(const panel_description& d) {
    fingerprint f;
    f.text(d.file.string()).number(d.screen.width).number(d.screen.height).real(d.cycles_per_second);
    for (const described_window& w : d.windows) {
        f.number(w.place.number).number(w.place.units.width).number(w.place.units.height).box(w.place.rect);
        f.number(w.place.order).number(w.place.visible).text(w.title).text(w.ident).number(w.line).number(w.position);
        // Packed as one number: (1, 2, 3) gives 0x010203, or 66051. No colour gives -1, which
        // packed bytes cannot produce.
        f.number(w.background_color
                     ? ((*w.background_color)[0] << 16 | (*w.background_color)[1] << 8 | (*w.background_color)[2])
                     : -1);
        f.text(w.background ? w.background->file.string() : "").text(w.background_version);
        // The count keeps the indexes apart from the list of missing names that follows.
        f.number(static_cast<int64_t>(w.gauges.size()));
        for (std::size_t g : w.gauges) f.number(static_cast<int64_t>(g));
        f.number(static_cast<int64_t>(w.missing.size()));
        for (const std::string& m : w.missing) f.text(m);
    }
    f.number(static_cast<int64_t>(d.gauges.size()));
    for (const described_gauge& g : d.gauges) {
        f.text(g.name).number(g.window).line(g.placement).box(g.box).number(g.size.width).number(g.size.height);
        f.number(g.tooltip.has_value()).text(g.tooltip.value_or(""));
        f.number(static_cast<int64_t>(g.areas.size()));
        for (const described_area& a : g.areas)
            f.number(static_cast<int64_t>(a.index)).box(a.box).number(a.cursor).number(a.flags);
    }
    f.number(static_cast<int64_t>(d.missing.size()));
    for (const described_missing& m : d.missing) {
        const missing_gauge& g = m.gauge;
        f.text(g.name).text(g.key).number(g.window).number(g.slot).number(g.line).text(g.line_text).text(g.reason);
        // Whether there is a box goes in first, so that none and an empty box at 0,0 differ.
        f.number(g.box.has_value()).box(g.box.value_or(pixel_box{})).number(m.x.value_or(-1)).number(m.y.value_or(-1));
    }
    f.number(static_cast<int64_t>(d.warnings.size()));
    for (const config_warning& w : d.warnings) f.text(w.file).number(w.line).text(w.message);
    f.number(static_cast<int64_t>(d.vcockpits.size()));
    for (const panel_vcockpit& vc : d.vcockpits) {
        f.number(vc.number).number(vc.line).number(static_cast<int64_t>(vc.gauges.size()));
        for (const gauge_placement& g : vc.gauges) f.line(g);
    }
    f.number(static_cast<int64_t>(d.available.size()));
    for (const available_gauge& a : d.available)
        f.text(a.file).text(a.name).number(a.size.width).number(a.size.height).text(a.version);
    f.number(static_cast<int64_t>(d.palettes.size()));
    for (const palette_source& p : d.palettes) f.text(p.name).text(p.file.string());
    f.number(d.read_only).number(static_cast<int64_t>(d.layout_version));
    f.number(static_cast<int64_t>(d.variables.size()));
    for (const listed_variable& v : d.variables) f.number(v.token).number(v.read);
    for (const sim::model_reading& r : d.model) f.text(r.name).text(r.meaning).text(r.unit).number(r.editable);
    return f.hex();
}

// What the page shows is of this version: new for another file, or the same file changed.
std::string version_of(const std::filesystem::path& file, uintmax_t size, int64_t written, std::string_view within) {
    // Size and write time stand for the contents, which are not read here. `within` separates the
    // same file seen from two places: for a background it is the panel's file.
    return fingerprint().text(within).text(file.string()).number(static_cast<int64_t>(size)).number(written).hex();
}

// Why a file the panel was read from cannot be read as a configuration now.
std::string unreadable_because(const std::filesystem::path& file, const file_bytes& on_disk) {
    // To be called for a result other than read; for read it gives an empty text, which callers
    // would show as no problem at all.
    switch (on_disk.result) {
    case file_bytes::missing: return file.string() + " is gone";
    case file_bytes::directory:
    case file_bytes::not_regular: return file.string() + " is no longer a regular file";
    case file_bytes::too_large:
        return file.string() + " is larger than " + size_text(MAX_CONFIG_BYTES) +
               ", the most a panel configuration holds";
    case file_bytes::unreadable: return file.string() + " cannot be read (" + on_disk.why + ")";
    case file_bytes::read: break;
    }
    return {};
}

}  // namespace

// Counts cycles over windows of at least one second. While paused the window is moved along, so
// that the pause does not lower the next rate, and the last rate stays as it was.
void rate_meter::tick(clock::time_point now, bool ran, bool paused) {
    if (paused) {
        window_start_ = now;
        cycles_ = 0;
        return;
    }
    if (ran) ++cycles_;
    if (now - window_start_ >= std::chrono::seconds(1)) {
        // Divided by the time that really passed: 18 cycles in 1.05 s give about 17.1, not 18.
        rate_ = cycles_ / std::chrono::duration<double>(now - window_start_).count();
        window_start_ = now;
        cycles_ = 0;
    }
}

live_panel::live_panel(live_options options, gauge_painter painter, std::ostream& warnings)
    : options_(std::move(options)), painter_(std::move(painter)), warnings_(warnings), model_(host_.variables()),
      loader_(options_.module_dir, options_.gau_dir, host_, warnings_, options_.vetting),
      folder_(options_.panel_file.empty() ? path_from_text(options_.layout.where).parent_path()
                                          : std::filesystem::absolute(options_.panel_file).parent_path()),
      backgrounds_(folder_), document_(options_.layout), screen_(options_.screen) {
    // Written as a negation so that NaN is caught too. Rates above 0 and up to 1000 stand; 0, -5
    // or 1001 become 18.
    if (!(options_.cycles_per_second > 0 && options_.cycles_per_second <= 1000)) options_.cycles_per_second = 18;
    if (!options_.values_file.empty()) read_values_file(options_.values_file);  // fails early on a bad file
    std::lock_guard lock(mutex_);
    // The values must be in the store and the model reset before the modules load and the gauges
    // first cycle, since that cycle already reads them. A reset keeps the same order.
    load_values();
    model_.reset();
    load_modules();
    start_new_gauges_locked();
    for (gauge_module* m : loader_.available()) {
        // The stamp of the module's file gives its version, so a page can tell a replaced module
        // from the one it knows.
        std::filesystem::path gau = loader_.gau_dir() / (m->file + ".gau");
        file_stamp st = stamp_of(gau);
        available_.push_back({m->file, m->name(), m->size, version_of(gau, st.size, st.written, "")});
    }
    // The layout as loaded is the first version kept, so that an edit can be taken back to it.
    history_.remember(layout_version_, document_.text());
    describe_locked(true);
    publish_locked();
}

live_panel::~live_panel() {
    // Before the lock is taken: the thread needs mutex_ to finish its cycle, and joining it while
    // holding mutex_ would wait for ever.
    stop();
    std::lock_guard lock(mutex_);
    unload_modules();
}

// ---- The panel's thread ----

void live_panel::start_thread() {
    // Called with jobs_mutex_ held, so two callers cannot each start a thread.
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run_thread(stop); });
}

void live_panel::start() {
    std::lock_guard lock(jobs_mutex_);
    // Once stopped, the panel does not start again.
    if (closed_) return;
    cycling_ = true;
    start_thread();
    jobs_changed_.notify_all();
}

void live_panel::post(std::function<void()> job) {
    std::lock_guard lock(jobs_mutex_);
    // After stop the job is dropped and the caller is not told.
    if (closed_) return;
    jobs_.push_back(std::move(job));
    // Jobs need the thread even when start was not called; it then runs them without cycling.
    start_thread();
    jobs_changed_.notify_all();
}

std::size_t live_panel::queued() const {
    std::lock_guard lock(jobs_mutex_);
    // Jobs still waiting; the one being run has left the queue.
    return jobs_.size();
}

void live_panel::stop() {
    std::deque<std::function<void()>> dropped;  // destroyed outside the lock: they may post
    {
        std::lock_guard lock(jobs_mutex_);
        // Set under the same lock that post takes, so no job gets in after the queue has been
        // emptied.
        closed_ = true;
        cycling_ = false;
        dropped.swap(jobs_);
    }
    if (thread_.joinable()) {
        // The stop request also wakes a waiting thread, since its waits take the stop token. A
        // cycle or job under way is finished first. Not to be called from the panel's own thread,
        // which cannot join itself.
        thread_.request_stop();
        thread_.join();
    }
}

// A cycle when one is due, else the next job posted: a long job (a reset) delays the
// cycles, which then catch up, a few at most.
void live_panel::run_thread(std::stop_token stop) {
    using clock = std::chrono::steady_clock;
    // At 18 cycles a second the period is about 55.6 ms.
    const auto period =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / options_.cycles_per_second));
    clock::time_point next{}, next_watch = clock::now() + WATCH_EVERY;
    rate_meter meter(clock::now());
    bool cycling = false;
    // Held while the flags and the queue are looked at, and let go around each cycle and job, so
    // that post does not wait for either.
    std::unique_lock lock(jobs_mutex_);
    while (!stop.stop_requested()) {
        // The first pass after start: the first cycle falls one period from now, and the meter
        // starts afresh so that idle time before it does not count.
        if (cycling_ && !cycling) {
            cycling = true;
            next = clock::now() + period;
            meter = rate_meter(clock::now());
        }
        if (cycling && clock::now() >= next) {
            lock.unlock();
            {
                // mutex_ is taken after jobs_mutex_ was let go; the thread does not hold both at
                // once.
                std::lock_guard panel(mutex_);
                // While paused the beat goes on without cycles, so the meter is still ticked and
                // the files are still watched.
                bool ran = !paused_;
                if (ran) cycle_locked(true);
                meter.tick(clock::now(), ran, paused_);
                measured_rate_ = meter.rate();
            }
            if (clock::now() >= next_watch) {
                try {
                    check_files();
                } catch (const std::exception& e) {
                    std::lock_guard panel(mutex_);
                    warnings_ << "bench: cannot look at the panel's files: " << e.what() << "\n";
                }
                // Counted from the end of the look, so a slow disk does not bring one look right
                // after another.
                next_watch = clock::now() + WATCH_EVERY;
            }
            // Added to the due time rather than to now, so small delays do not add up.
            next += period;
            // At 18 a second this is a lag of more than about 278 ms. A smaller one is made up by
            // cycles run back to back.
            if (clock::now() - next > 5 * period) next = clock::now() + period;  // fell behind: do not race to catch up
            lock.lock();
            continue;
        }
        // One job a pass: the loop then looks again whether a cycle is due, so a long queue does
        // not hold the panel still.
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            try {
                job();
            } catch (const std::exception& e) {
                std::lock_guard panel(mutex_);
                warnings_ << "bench: internal error on the panel's thread: " << e.what() << "\n";
            }
            // Destroys what the job captured while the queue is unlocked, since a destructor that
            // posts would need jobs_mutex_.
            job = nullptr;
            lock.lock();
            continue;
        }
        // Cycling, it wakes for a job, for the next due time or for a stop; idle, for a job, for
        // start or for a stop.
        if (cycling) jobs_changed_.wait_until(lock, stop, next, [&] { return !jobs_.empty(); });
        else jobs_changed_.wait(lock, stop, [&] { return !jobs_.empty() || cycling_; });
    }
}

// ---- Loading ----

void live_panel::load_values() {
    // Walks a copy, because set_word writes to the store the map came from. Variables are set to
    // zero, not removed, before the file's values go in.
    for (auto& [token, value] : std::map<uint32_t, var_value>(host_.variables().all()))
        host_.variables().set_word(token, 0);
    if (options_.values_file.empty()) return;
    for (const token_value& v : read_values_file(options_.values_file)) store_value(host_.variables(), v);
}

panel_config live_panel::shown_config() const {
    // A filtered copy: document_ keeps the other windows, so they are still there when the layout
    // is saved.
    panel_config shown = document_.config();
    if (options_.only_window)
        std::erase_if(shown.windows, [&](const panel_window& w) { return w.number != *options_.only_window; });
    return shown;
}

// Expects gauges_ to be empty, as it is at construction and after unload_modules. The gauges are
// placed without an instance; start_new_gauges_locked gives them one.
void live_panel::load_modules() {
    scene_ = arrange_panel(shown_config(), loader_, backgrounds_, screen_);
    note_backgrounds_locked();
    missing_ = scene_.missing;
    for (const placed_gauge& p : scene_.gauges) {
        gauges_.push_back({.name = p.module->gauge_name(),
                           .window = p.window,
                           .placement = p.placement,
                           .box = p.box,
                           .module = p.module});
    }
    if (!missing_names_.empty() || announced_) return;
    // Said once, when the panel is first loaded: a reset loads the same again.
    announced_ = true;
    for (const config_warning& w : scene_.warnings) warnings_ << "bench: warning: " << w.text() << "\n";
    for (const missing_gauge& m : missing_) {
        // A gauge missing on several lines is named once, with the first of them.
        if (m.unreadable || std::ranges::find(missing_names_, m.name) != missing_names_.end()) continue;
        warnings_ << "bench: " << m.name << " (" << document_.config().where << ":" << m.line
                  << ") is missing and left out: " << m.reason << "\n";
        missing_names_.push_back(m.name);
    }
}

void live_panel::unload_modules() {
    // Instances run code that lives in the modules, so they are killed first, then destroyed by
    // the clear, and the modules unloaded last.
    for (live_gauge& g : gauges_) {
        if (g.instance) g.instance->kill();
    }
    gauges_.clear();
    tokens_read_.clear();
    loader_.unload();
}

// As the host sets a panel up: each gauge without an instance yet pre-initialised, then
// one cycle for them all; what each looks up itself shows in that cycle.
void live_panel::start_new_gauges_locked() {
    std::vector<live_gauge*> started;
    for (live_gauge& g : gauges_) {
        // Gauges carried over from the previous layout are passed by: they are neither initialised
        // again nor given an extra cycle.
        if (g.instance) continue;
        g.instance = std::make_unique<gauge_instance>(*g.module->module, host_);
        g.instance->initialize();
        started.push_back(&g);
    }
    // Drops what initialising traced, so that the lookups gathered below come from the cycle
    // alone.
    host_.clear_trace();
    for (live_gauge* g : started) {
        // Where this gauge's calls begin: with 12 entries in the trace before it, entry 12 and
        // those after it are its own.
        std::size_t from = host_.trace().size();
        g->instance->update_cycle();
        for (std::size_t i = from; i < host_.trace().size(); ++i) {
            if (host_.trace()[i].kind == trace_kind::lookup_var)
                g->looked_up.push_back(static_cast<uint32_t>(host_.trace()[i].number));
        }
    }
    // In this order: what the new gauges read is noted, the key events they sent on starting reach
    // the model, then they are drawn.
    note_tokens_locked();
    hear_key_events_locked();
    redraw_locked(false);
}

// What the gauges on the panel read: the sources their elements name, and what each
// looked up itself. A gauge gone takes its own with it.
void live_panel::note_tokens_locked() {
    // A set, so tokens_read_ comes out sorted and without repeats; describe_locked and
    // set_variable search it by halves and rely on that. Each gauge must have its instance by now.
    std::set<uint32_t> tokens;
    for (live_gauge& g : gauges_) {
        tokens.insert(g.looked_up.begin(), g.looked_up.end());
        for (element_header* e : element_chain(g.instance->gauge())) {
            for_each_source(*e, [&](const module_var& v) {
                // Token 0 is taken as no variable.
                if (v.token_id != 0) tokens.insert(v.token_id);
            });
        }
    }
    host_.clear_trace();
    tokens_read_.assign(tokens.begin(), tokens.end());
}

std::vector<uint32_t> live_panel::listed_tokens_locked() const {
    // What the gauges read together with the variables the simulation lists, each once and in
    // ascending order.
    std::set<uint32_t> tokens(tokens_read_.begin(), tokens_read_.end());
    for (const sim::variable_info& v : sim::variables()) tokens.insert(v.token);
    return {tokens.begin(), tokens.end()};
}

void live_panel::describe_locked(bool loaded) {
    const panel_config& config = document_.config();
    // Built anew each time instead of changed in place, because snapshots already given out share
    // the old one.
    auto d = std::make_shared<panel_description>();
    d->file = options_.panel_file.empty() ? path_from_text(config.where) : options_.panel_file;
    d->screen = screen_;
    d->cycles_per_second = options_.cycles_per_second;
    for (const window_scene& ws : scene_.windows) {
        // Dereferenced without a test: scene_ must have been arranged from the document as it is
        // now.
        const panel_window& w = *config.window(ws.place.number);
        described_window& out =
            d->windows.emplace_back(described_window{.place = ws.place,
                                                     .title = w.title,
                                                     .ident = w.ident,
                                                     .line = w.line,
                                                     .position = w.position.value_or(DEFAULT_POSITION),
                                                     .background_color = w.background_color,
                                                     .background = ws.background});
        out.keys = w;
        // The keys are passed on without the gauges, which the description lists on their own.
        out.keys.gauges.clear();
        out.keys.unreadable.clear();
        if (ws.background) {
            auto stamp = background_stamps_.find(ws.background->file);
            // The stamp noted for the bitmap shown, not the file as it is at this moment, so the
            // version changes together with the picture.
            file_stamp st = stamp == background_stamps_.end() ? file_stamp{} : stamp->second;
            out.background_version = version_of(ws.background->file, st.size, st.written, d->file.string());
        }
        for (std::size_t i = 0; i < gauges_.size(); ++i) {
            // Indexes into gauges_, the same ids that requests and pictures use.
            if (gauges_[i].window == w.number) out.gauges.push_back(i);
        }
        for (const missing_gauge& m : missing_) {
            if (m.window == w.number) out.missing.push_back(m.name);
        }
    }
    for (const live_gauge& g : gauges_) {
        described_gauge& out = d->gauges.emplace_back(described_gauge{.name = g.name,
                                                                      .window = g.window,
                                                                      .placement = g.placement,
                                                                      .box = g.box,
                                                                      .size = g.module->size,
                                                                      .tooltip = tooltip_text(g.instance->gauge())});
        std::span<mouse_area> list = mouse_list(g.instance->gauge());
        for (std::size_t a = 0; a < list.size(); ++a) {
            if (list[a].type != MOUSE_CHILD) continue;
            // The index counts every area in the module's list, not just the child areas, because
            // mouse looks it up in that full list.
            out.areas.push_back({.index = a, .box = list[a].box, .cursor = list[a].cursor, .flags = list[a].flags});
        }
    }
    for (const missing_gauge& m : missing_) {
        described_missing& out = d->missing.emplace_back(described_missing{.gauge = m});
        if (const panel_window* w = config.window(m.window)) {
            for (const gauge_placement& g : w->gauges) {
                // The line number ties a missing gauge to its place in the file, which gives the x
                // and y it would have had.
                if (g.line != m.line) continue;
                out.x = g.x;
                out.y = g.y;
            }
        }
    }
    d->warnings = scene_.warnings;
    d->vcockpits = config.vcockpits;
    d->available = available_;
    for (const std::filesystem::path& p : options_.palettes) {
        // The folder and the file name tell apart files of the same name: a/b/day.bmp becomes
        // b/day.bmp.
        d->palettes.push_back({.name = (p.parent_path().filename() / p.filename()).generic_string(), .file = p});
    }
    d->read_only = !options_.writable || options_.panel_file.empty();
    d->layout_version = layout_version_;
    for (uint32_t token : listed_tokens_locked())
        d->variables.push_back({token, std::ranges::binary_search(tokens_read_, token)});
    d->model = model_.readings();
    // Taken at construction and at a reset. An edit of the layout publishes a new description
    // under the identity it had.
    if (loaded) identity_ = identity_of(*d);
    d->identity = identity_;
    description_ = std::move(d);
}

// ---- Cycles, drawing and snapshots ----

void live_panel::apply_values(const std::vector<token_value>& values) {
    std::lock_guard lock(mutex_);
    // Stored without a cycle or a new version: the gauges show the values when they next cycle.
    for (const token_value& v : values) store_value(host_.variables(), v);
}

void live_panel::run_cycle() {
    std::lock_guard lock(mutex_);
    cycle_locked(true);
}

// With advance_model false, as requests use it, the gauges run once on the changed values while
// the model's time and the cycle count stand still.
void live_panel::cycle_locked(bool advance_model) {
    hear_key_events_locked();  // what a click sent since the last cycle shows in this one
    if (advance_model) {
        model_.step(1.0 / options_.cycles_per_second);
        ++cycle_;
    } else {
        model_.refresh();
    }
    // After the model has written its variables and before the gauges read them, so that a held
    // value wins over the model's.
    apply_held_locked();
    for (live_gauge& g : gauges_) g.instance->update_cycle();
    // The trace is not needed after a cycle, and would grow with each one if kept.
    host_.clear_trace();
    // What the gauges sent in this cycle reaches the model now, not one cycle late.
    hear_key_events_locked();
    apply_held_locked();  // a key event the model heard does not move a held variable either
    redraw_locked(false);
    changed_locked();
}

void live_panel::apply_held_locked() {
    for (const auto& [token, value] : held_) host_.variables().set_value(token, value);
}

void live_panel::hear_key_events_locked() {
    for (const key_event& e : host_.key_events()) {
        model_.key_event(e.id, e.value);
        events_.push_back({++events_logged_, cycle_, e});
        if (events_.size() > EVENT_LOG_LENGTH) events_.pop_front();
    }
    // Cleared once passed on, or the next call would give the model the same events again.
    host_.clear_key_events();
}

void live_panel::redraw_locked(bool force) {
    for (std::size_t i = 0; i < gauges_.size(); ++i) {
        live_gauge& g = gauges_[i];
        // Day or night goes in as the first byte, so that a change between them counts as a change
        // of look.
        std::string shown(1, night_ ? 'n' : 'd');
        for (const element_state& s : g.instance->elements()) append_shown(shown, s);
        // Without a picture the gauge is drawn even when its bytes are the same; relayout_locked
        // relies on this when it drops one.
        if (!force && g.picture && shown == g.shown) continue;
        g.shown = std::move(shown);
        if (!painter_) continue;
        // Offered, and used up only when something is drawn: at 41 the painter is offered 42, and
        // if it returns nothing the next gauge is offered 42 again.
        uint64_t version = picture_counter_ + 1;
        auto drawn = painter_({.gauge = static_cast<uint32_t>(i),
                               .version = version,
                               .module = *g.module,
                               .instance = *g.instance,
                               .night = night_,
                               .before = g.picture});
        if (!drawn) continue;  // the same picture as before
        picture_counter_ = version;
        g.picture = std::move(drawn);
        g.picture_version = version;
    }
}

// The version goes up before the snapshot is made, so no two changes are published under one
// number.
void live_panel::changed_locked() {
    ++version_;
    publish_locked();
}

panel_state live_panel::state_locked() const {
    panel_state s{.version = version_, .cycle = cycle_, .paused = paused_, .night = night_, .rate = measured_rate_};
    s.pictures.reserve(gauges_.size());
    for (const live_gauge& g : gauges_) s.pictures.push_back(g.picture_version);
    const variable_store& values = host_.variables();
    s.variables.reserve(description_->variables.size());
    // In the order of the description, so that entry n of one list belongs to entry n of the
    // other. describe_locked must have run before the first state is made.
    for (const listed_variable& v : description_->variables)
        s.variables.push_back({v.token, values.number(v.token), values.word(v.token)});
    s.model = model_.readings();
    for (const auto& [token, value] : held_) s.held.push_back({token, values.number(token), values.word(token)});
    s.resets = resets_;
    s.layout_version = layout_version_;
    s.unsaved = unsaved_;
    // The count of changes is passed on while one is pending; otherwise 0 says there is nothing to
    // take from disk.
    s.disk = {.loaded = file_loads_, .changed = file_pending_ ? file_changes_ : 0, .problem = file_problem_};
    s.backgrounds = backgrounds_version_;
    return s;
}

void live_panel::publish_locked() {
    auto s = std::make_shared<panel_snapshot>();
    s->state = state_locked();
    s->description = description_;
    // Numbers rise by one per event, so the same length and the same last number mean the same
    // log. A full log keeps its length, and there the last number tells. An unchanged list is
    // shared with the earlier snapshot, not copied.
    bool events_changed = !published_events_ || published_events_->size() != events_.size() ||
                          (!events_.empty() && published_events_->back().number != events_.back().number);
    if (events_changed)
        published_events_ = std::make_shared<const std::vector<logged_event>>(events_.begin(), events_.end());
    s->events = published_events_;
    s->pictures.reserve(gauges_.size());
    for (const live_gauge& g : gauges_) s->pictures.push_back(g.picture);
    std::shared_ptr<const panel_snapshot> published = std::move(s);
    {
        // Held just long enough to swap the pointer, so a reader of the snapshot does not wait for
        // a cycle.
        std::lock_guard lock(snapshot_mutex_);
        snapshot_ = published;
    }
    // Called with mutex_ held, on the thread that made the change: a slow listener holds up the
    // panel.
    if (listener_) listener_(published);
}

std::shared_ptr<const panel_snapshot> live_panel::snapshot() const {
    std::lock_guard lock(snapshot_mutex_);
    // The caller shares ownership, so the snapshot stays whole for as long as it is read, whatever
    // is published meanwhile.
    return snapshot_;
}

void live_panel::on_change(std::function<void(const std::shared_ptr<const panel_snapshot>&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
    // A new listener hears the present state at once, and under mutex_, so no change falls between
    // this call and the next one. An empty listener ends the notices.
    if (listener_) listener_(snapshot());
}

std::string live_panel::identity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

std::size_t live_panel::gauge_count() const {
    std::lock_guard lock(mutex_);
    return gauges_.size();
}

std::size_t live_panel::missing_count() const {
    std::lock_guard lock(mutex_);
    return missing_.size();
}

std::vector<const gauge_instance*> live_panel::instances() const {
    std::lock_guard lock(mutex_);
    // Borrowed pointers: gauges_ keeps the instances, and a reset or an edit that removes the
    // gauge destroys them.
    std::vector<const gauge_instance*> out;
    for (const live_gauge& g : gauges_) out.push_back(g.instance.get());
    return out;
}

uint64_t live_panel::version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

// ---- Requests ----

live_panel::live_gauge& live_panel::gauge_at(int64_t id) {
    // With three gauges the ids 0 to 2 are taken. An id is good for the present layout, since a
    // later one may number the gauges anew.
    if (id < 0 || static_cast<uint64_t>(id) >= gauges_.size()) {
        throw panel_refusal(reason::not_found, "no gauge " + std::to_string(id) + " on this panel");
    }
    return gauges_[static_cast<std::size_t>(id)];
}

mouse_result live_panel::mouse(const mouse_request& request, client_id client) {
    std::lock_guard lock(mutex_);
    live_gauge& g = gauge_at(request.gauge);
    // Client and gauge together, so two clients can each hold a button down on the same gauge.
    const auto key = std::pair{client, static_cast<std::size_t>(&g - gauges_.data())};
    int calls = 0;
    std::optional<mouse_report> hit;
    switch (request.action) {
    case mouse_action::down: {
        pixel_point p = request.point;
        // An area given by index is pressed at its middle: a box at x 10, 21 wide, gives 10 + 21 /
        // 2 = 20. The given point is then not used.
        if (request.area) {
            int64_t index = *request.area;
            std::span<mouse_area> list = mouse_list(g.instance->gauge());
            if (index < 0 || static_cast<uint64_t>(index) >= list.size() || list[index].type != MOUSE_CHILD) {
                throw panel_refusal(reason::not_found,
                                    "gauge " + g.name + " has no child area " + std::to_string(index));
            }
            const pixel_box& box = list[index].box;
            p = {box.x + box.width / 2, box.y + box.height / 2};
        } else if (p.x < 0 || p.y < 0 || p.x >= g.module->size.width || p.y >= g.module->size.height) {
            throw panel_refusal(reason::malformed, "point " + std::to_string(p.x) + "," + std::to_string(p.y) +
                                                       " is outside " + g.name + ", which is " +
                                                       std::to_string(g.module->size.width) + " x " +
                                                       std::to_string(g.module->size.height) + " pixels");
        }
        mouse_report pressed = g.instance->press(p);
        calls = pressed.calls;
        // Kept for the repeat, move and up that follow; a second down from the same client on this
        // gauge replaces it.
        pressed_[key] = pressed;
        hit = pressed;
        break;
    }
    case mouse_action::repeat:
    case mouse_action::move: {
        auto held = pressed_.find(key);
        if (held == pressed_.end()) {
            throw panel_refusal(reason::conflict,
                                "no button is down on gauge " + g.name + " from this client: send down first");
        }
        mouse_report& pressed = held->second;
        if (request.action == mouse_action::repeat) {
            calls = g.instance->repeat(pressed, request.point);
        } else {
            // The points are gone through in the order they were sent, and the calls each one
            // causes are added up.
            for (pixel_point p : request.path) calls += g.instance->move(pressed, p);
        }
        hit = pressed;
        break;
    }
    case mouse_action::up:
        // An up without a down before it is not refused: nothing is released, and the panel cycles
        // all the same.
        if (auto held = pressed_.find(key); held != pressed_.end()) {
            hit = held->second;
            g.instance->release(held->second);
            pressed_.erase(held);
        }
        break;
    }
    // The cycle hears the events the press caused as well as those the gauges send in answer: a
    // count going from 40 to 42 reports 2.
    uint64_t events_before = events_logged_;
    cycle_locked(false);
    return {.area = hit && hit->area ? std::optional<std::size_t>(hit->index) : std::nullopt,
            .calls = calls,
            .events_sent = events_logged_ - events_before};
}

void live_panel::release(client_id client) {
    std::lock_guard lock(mutex_);
    // Chosen by the first half of the key, so what other clients hold down stays pressed.
    std::erase_if(pressed_, [&](const auto& held) { return held.first.first == client; });
}

std::size_t live_panel::pressed_count() const {
    std::lock_guard lock(mutex_);
    return pressed_.size();
}

void live_panel::set_variable(const variable_request& request) {
    std::lock_guard lock(mutex_);
    // Two kinds of request: without a token it names a quantity of the model, with one it sets a
    // variable of the host.
    if (!request.token) {
        const std::string& n = request.quantity;
        bool known = std::ranges::any_of(model_.readings(), [&](const sim::model_reading& r) { return r.name == n; });
        if (!known) throw panel_refusal(reason::not_found, "the model has no quantity '" + n + "'");
        // Refused before anything is set: a refused request changes nothing.
        if (request.hold)
            throw panel_refusal(reason::malformed,
                                "\"hold\" is for token variables: the model keeps its own " + n + " as typed");
        if (!request.number) throw panel_refusal(reason::malformed, "the request needs \"value\"");
        if (!model_.set(n, *request.number))
            throw panel_refusal(reason::malformed, "the model's " + n + " is not set by hand");
    } else {
        uint32_t token = *request.token;
        // Known when a gauge on the panel reads it or the simulation lists it; the search needs
        // tokens_read_ sorted.
        bool known = std::ranges::binary_search(tokens_read_, token) || sim::find_variable(token);
        if (!known) throw panel_refusal(reason::not_found, "no gauge reads token variable " + std::to_string(token));
        // A word is taken before a number when the request has both.
        if (request.word) host_.variables().set_word(token, *request.word);
        else if (request.number) host_.variables().set_number(token, *request.number);
        else if (!request.hold)
            throw panel_refusal(reason::malformed,
                                "the request needs \"value\"");  // a hold alone keeps the value as it stands
        // Read back after the value was set, so that the new value is the one held. A request that
        // says nothing of holding leaves held_ alone.
        if (request.hold && *request.hold) held_[token] = host_.variables().value(token);
        else if (request.hold) held_.erase(token);
    }
    // Shows the change at once, also on a paused panel, without moving the model's time.
    cycle_locked(false);
}

void live_panel::control(panel_switch what) {
    std::lock_guard lock(mutex_);
    switch (what) {
    case panel_switch::pause:
        // Just the flag and a new version: the gauges keep what they show, and the thread reads
        // the flag at its next beat.
        paused_ = true;
        changed_locked();
        break;
    case panel_switch::run:
        paused_ = false;
        changed_locked();
        break;
    // One full cycle with the model's time, whether paused or not.
    case panel_switch::step: cycle_locked(true); break;
    case panel_switch::night:
    case panel_switch::day:
        night_ = what == panel_switch::night;
        // Forced, so each gauge goes to the painter again for the new light.
        redraw_locked(true);
        changed_locked();
        break;
    case panel_switch::approach:
        model_.start_approach();
        cycle_locked(false);
        break;
    case panel_switch::reset:
        // Every gauge loaded afresh, so that what a module keeps of its own starts over too.
        pressed_.clear();  // the areas pressed go with their modules
        held_.clear();
        ++resets_;
        // From here the order of the constructor: values, model, modules, then the first cycle.
        // document_ is not touched, so edits not yet saved outlive a reset.
        unload_modules();
        load_values();
        model_.reset();
        load_modules();
        start_new_gauges_locked();
        // After the gauges have started, so that what they sent while starting is not left in the
        // log; the numbering goes on.
        events_.clear();
        describe_locked(true);
        changed_locked();
        break;
    }
}

void live_panel::with_module(const std::string& file, const std::function<void(const gauge_module&)>& use) {
    std::lock_guard lock(mutex_);
    // The name must match a module listed at construction; the loader is then asked with the
    // listed name, not with the caller's text.
    auto known = std::ranges::find(available_, file, &available_gauge::file);
    if (known == available_.end())
        throw panel_refusal(reason::not_found, "the bench has no gauge module " + excerpt(file, 40));
    gauge_loader::found found = loader_.find({.file = known->file});
    if (!found.module) throw panel_refusal(reason::not_found, reason_for_panel(loader_, found.reason, folder_));
    // Runs with mutex_ held, so the module cannot be unloaded meanwhile; the reference is not to
    // be kept after the call.
    use(*found.module);
}

edit_outcome live_panel::edit_layout(const layout_edit& edit) {
    std::lock_guard lock(mutex_);
    // An edit made at version 4 is refused once the layout is at 5. One that names no version is
    // applied to whatever is there.
    if (edit.from_version && *edit.from_version != layout_version_) {
        throw panel_refusal(reason::conflict, std::string(LAYOUT_CHANGED_ELSEWHERE) + " (layout version " +
                                                  std::to_string(layout_version_) + ", this edit was made at " +
                                                  std::to_string(*edit.from_version) +
                                                  "): nothing changed; read the layout again");
    }
    // Copied before anything changes; undo moves the copy back, so it can run once.
    panel_document before = document_;
    extent screen_before = screen_;
    disk_state disk_before{.loaded = file_loads_, .changed = file_changes_, .problem = file_problem_};
    bool pending_before = file_pending_;
    auto undo = [&] {
        document_ = std::move(before);
        screen_ = screen_before;
        file_loads_ = disk_before.loaded;
        file_pending_ = pending_before;
        file_problem_ = disk_before.problem;
    };
    edit_outcome outcome;
    // The refusals thrown inside the switch come before their case has changed anything and pass
    // by the handlers below. Errors of the document or the arrangement can come halfway through,
    // and go through undo.
    try {
        switch (edit.action) {
        case layout_edit::kind::move:
        case layout_edit::kind::resize: document_.move(edit.window, edit.key, edit.numbers); break;
        case layout_edit::kind::remove: document_.remove(edit.window, edit.key); break;
        case layout_edit::kind::add: outcome.key = document_.add(edit.window, edit.name, edit.numbers); break;
        case layout_edit::kind::screen:
            if (edit.screen.width < 1 || edit.screen.height < 1 || edit.screen.width > MAX_SCREEN_SIDE ||
                edit.screen.height > MAX_SCREEN_SIDE) {
                throw panel_refusal(reason::malformed, "a screen's sides lie between 1 and " +
                                                           std::to_string(MAX_SCREEN_SIDE) + " pixels");
            }
            screen_ = edit.screen;
            break;
        case layout_edit::kind::restore: {
            std::shared_ptr<const std::string> text = history_.find(edit.layout_version);
            // Older versions drop out of the history, so a version once shown may be gone by now.
            if (!text) {
                throw panel_refusal(reason::not_found, "layout version " + std::to_string(edit.layout_version) +
                                                           " is no longer kept: the last " +
                                                           std::to_string(HISTORY_VERSIONS) + " versions are, within " +
                                                           std::to_string(HISTORY_BYTES >> 20) + " MiB of text");
            }
            document_.restore(*text);
            break;
        }
        case layout_edit::kind::set_window:
            if (edit.value) document_.set_window_key(edit.window, edit.key, *edit.value);
            else document_.clear_window_key(edit.window, edit.key);
            break;
        case layout_edit::kind::place_window: {
            // Fractions of the screen the windows are laid out on now.
            auto fraction = [](double px, int32_t side) { return px / side; };
            const window_placing& p = edit.place;
            // Pixels become fractions of the screen: x 320 on a screen 1280 wide is written as
            // 0.25. The size is written when both sides are given, otherwise it stays as it was.
            document_.set_window_key(edit.window, "window_pos",
                                     fraction_pair_text({fraction(p.x, screen_.width), fraction(p.y, screen_.height)}));
            if (p.width && p.height) {
                document_.set_window_key(
                    edit.window, "window_size",
                    fraction_pair_text({fraction(*p.width, screen_.width), fraction(*p.height, screen_.height)}));
            }
            break;
        }
        case layout_edit::kind::add_window: {
            int number = document_.add_window(edit.title);
            // The window exists by now; if one of its settings is refused, undo takes the window
            // away with it.
            for (const auto& [key, value] : edit.settings) document_.set_window_key(number, key, value);
            outcome.window = number;
            break;
        }
        case layout_edit::kind::remove_window: document_.remove_window(edit.window); break;
        case layout_edit::kind::reload: {
            if (options_.panel_file.empty()) {
                throw panel_refusal(
                    reason::forbidden,
                    "this panel was not read from a file of yours: start bench serve with --panel FILE to load one");
            }
            std::string problem;
            // Read and parsed in full before document_ is replaced, so a bad file leaves the
            // layout alone.
            std::optional<panel_config> config = file_on_disk_locked(problem);
            if (!config) throw panel_refusal(reason::conflict, problem + ": nothing loaded; the layout stays as it is");
            document_ = panel_document(std::move(*config));
            // Without a stamp the next look reads the file again, and so notices a change made
            // since this reading.
            panel_stamp_.reset();
            ++file_loads_;
            file_pending_ = false;
            file_problem_.clear();
            break;
        }
        }
        // Gets the old text to follow lines to their new places. If the arrangement is refused it
        // throws before any gauge is touched, so undo need not mend gauges_.
        relayout_locked(before.text());
    } catch (const panel_edit_error& e) {
        undo();  // an edit of several changes goes whole or not at all
        throw panel_refusal(e.what_kind == panel_edit_error::not_found ? reason::not_found : reason::malformed,
                            e.what());
    } catch (const panel_config_error& e) {  // the layout passed a limit: the edit is undone
        undo();
        throw panel_refusal(reason::malformed, e.what());
    }
    return outcome;
}

save_result live_panel::save_layout(const save_options& options) {
    std::lock_guard lock(mutex_);
    if (!options_.writable || options_.panel_file.empty()) {
        throw panel_refusal(
            reason::forbidden,
            "this panel is read-only: start bench serve with --panel FILE, without --read-only, to save its layout");
    }
    // Taken before the save, so that the result tells what was written.
    std::vector<line_change> changes = document_.changes();
    bool over = false;
    if (options.over_changed) {
        file_bytes on_disk = read_regular_file(options_.panel_file, MAX_CONFIG_BYTES);
        // A file that is gone or cannot be read counts as changed too, as does one that differs
        // from the text the document started from. It is then written even when there are no
        // edits.
        over = on_disk.result != file_bytes::read || on_disk.bytes != document_.base_text();
    }
    save_result result{.file = options_.panel_file, .written = !changes.empty() || over, .over_changed = over};
    if (result.written) {
        try {
            result.notes = document_.save(options_.panel_file, options).notes;
        } catch (const panel_changed_error& e) {
            throw panel_refusal(reason::conflict, e.what());
        } catch (const panel_write_error& e) {
            // A write that was refused is a conflict the caller can settle; other write errors are
            // reported as failures.
            throw panel_refusal(e.what_kind == panel_write_error::refused ? reason::conflict : reason::failed,
                                e.what());
        }
        unsaved_ = 0;
        panel_stamp_.reset();  // what is on disk now is read once more, to be sure it is what was written
        file_pending_ = false;
        file_problem_.clear();
        changed_locked();  // every page hears that nothing is left unsaved
    }
    result.changes = std::move(changes);
    return result;
}

// ---- The files on disk ----

live_panel::file_stamp live_panel::stamp_of(const std::filesystem::path& file) {
    std::error_code ec;
    // A missing file, one that is not regular or any error gives an empty stamp, which differs
    // from that of a file that is there. So a file that goes or comes back is seen as a change.
    if (!std::filesystem::is_regular_file(file, ec) || ec) return {};
    uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return {};
    auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return {};
    return {.there = true, .size = size, .written = static_cast<int64_t>(written.time_since_epoch().count())};
}

void live_panel::check_files() {
    std::lock_guard lock(mutex_);
    bool changed = false;
    if (!options_.panel_file.empty()) {
        file_stamp now = stamp_of(options_.panel_file);
        // At the first look there is no stamp, so the file is read once; after that, when its
        // stamp differs.
        if (!panel_stamp_ || *panel_stamp_ != now) {
            panel_stamp_ = now;  // taken before the bytes are read: a change after it is seen next time
            changed = look_at_file_locked();
        }
    }
    if (look_at_backgrounds_locked()) changed = true;
    if (changed) changed_locked();
}

std::optional<panel_config> live_panel::file_on_disk_locked(std::string& problem) const {
    file_bytes on_disk = read_regular_file(options_.panel_file, MAX_CONFIG_BYTES);
    // `problem` is filled in exactly when nothing is returned.
    if (on_disk.result != file_bytes::read) {
        problem = unreadable_because(options_.panel_file, on_disk);
        return std::nullopt;
    }
    try {
        return parse_panel_config(on_disk.bytes, document_.config().where);
    } catch (const panel_config_error& e) {
        problem = e.what();
        return std::nullopt;
    }
}

// True when what the state says of the file changed.
bool live_panel::look_at_file_locked() {
    bool was_pending = file_pending_;
    std::string was_problem = file_problem_;
    file_bytes on_disk = read_regular_file(options_.panel_file, MAX_CONFIG_BYTES);
    // Bytes decide, not the stamp: a file written again with the same text ends a pending change
    // instead of starting one.
    if (on_disk.result == file_bytes::read && on_disk.bytes == document_.base_text()) {  // touched, or saved by us
        file_pending_ = false;
        file_problem_.clear();
        return was_pending || !was_problem.empty();
    }
    std::string problem;
    std::optional<panel_config> config;
    if (on_disk.result != file_bytes::read) {
        problem = unreadable_because(options_.panel_file, on_disk);
    } else {
        try {
            config = parse_panel_config(on_disk.bytes, document_.config().where);
        } catch (const panel_config_error& e) {
            problem = e.what();
        }
    }
    // Loaded by itself when it parses and no edit would be lost. Otherwise the panel stays as it
    // is and the change is offered as pending, with a problem text if the file could not be read
    // or parsed.
    if (config && document_.text() == document_.base_text()) {
        load_file_locked(std::move(*config));
    } else {
        ++file_changes_;
        file_pending_ = true;
        file_problem_ = problem;
    }
    return true;
}

// Nothing unsaved: the file as it is now becomes the layout, its gauges kept where their
// lines are.
void live_panel::load_file_locked(panel_config config) {
    panel_document before = document_;
    document_ = panel_document(std::move(config));
    ++file_loads_;  // before the layout is published: the pages hear both at once
    file_pending_ = false;
    file_problem_.clear();
    try {
        relayout_locked(before.text());
    } catch (const panel_config_error& e) {  // it reads, but cannot be laid out: offered as a change
        // relayout_locked throws before it touches the gauges, so putting the document and the
        // count back is enough.
        document_ = std::move(before);
        --file_loads_;
        ++file_changes_;
        file_pending_ = true;
        file_problem_ = e.what();
    }
}

// The bitmaps shown, each with the stamp it had when it was read (a new one's now).
void live_panel::note_backgrounds_locked() {
    std::map<std::filesystem::path, file_stamp> shown;
    for (const window_scene& ws : scene_.windows) {
        if (!ws.background) continue;
        const std::filesystem::path& file = ws.background->file;
        auto known = background_stamps_.find(file);
        // The earlier stamp is kept for a bitmap already shown: a new one taken here would hide a
        // change made since it was read.
        shown[file] = known != background_stamps_.end() ? known->second : stamp_of(file);
    }
    // Replaced as a whole, so bitmaps no longer shown are no longer watched.
    background_stamps_ = std::move(shown);
}

bool live_panel::look_at_backgrounds_locked() {
    bool changed = false;
    for (auto& [file, stamp] : background_stamps_) {
        file_stamp now = stamp_of(file);
        if (now == stamp) continue;
        // The new stamp stays even if the arrangement fails below, so the same change is not tried
        // again at every look.
        stamp = now;  // taken before it is read again
        changed = true;
    }
    if (!changed) return false;
    backgrounds_ = background_cache(folder_);  // every bitmap read afresh, within the budget
    try {
        // The same text before and after, so each line is carried onto itself and no new layout
        // version is counted.
        relayout_locked(document_.text(), false);
    } catch (const panel_config_error& e) {  // a bitmap's new size would take a window past the layout's limit
        warnings_ << "bench: warning: a background changed on disk is left out: " << e.what() << "\n";
        return false;
    }
    ++backgrounds_version_;
    return true;
}

// The layout arranged again and the live gauges made to match it: a gauge whose line is
// still there and names the same module keeps its instance (its line found again by
// carried_lines, else by its window and key), a new one is loaded and started, a gone one
// killed.
void live_panel::relayout_locked(std::string_view before, bool new_version) {
    // The one step here that refuses a layout, and it comes first: after it the old gauges are
    // taken apart.
    panel_scene scene = arrange_panel(shown_config(), loader_, backgrounds_, screen_);
    std::vector<live_gauge> old = std::move(gauges_);
    gauges_.clear();
    std::vector<int> carried = carried_lines(before, document_.text());
    std::map<int, std::size_t> by_line;  // a line of the text now: the old gauge whose line it is
    std::map<std::tuple<int, std::string, gauge_module*>, std::size_t> by_key;
    for (std::size_t i = 0; i < old.size(); ++i) {
        int line = old[i].placement.line;
        if (line > 0 && static_cast<std::size_t>(line) < carried.size() && carried[line] > 0)
            by_line.emplace(carried[line], i);
        // emplace keeps the first entry, so of several old gauges with the same window, key and
        // module the first is the one found.
        by_key.emplace(std::tuple{old[i].window, lower_ascii(old[i].placement.key), old[i].module}, i);
    }
    std::vector<bool> kept(old.size(), false);
    std::vector<std::optional<std::size_t>> match(scene.gauges.size());
    // Lines are matched for the whole scene before keys are tried, so a match by key cannot take a
    // gauge whose own line is still there.
    for (std::size_t n = 0; n < scene.gauges.size(); ++n) {
        const placed_gauge& p = scene.gauges[n];
        auto found = by_line.find(p.placement.line);
        // The module is compared as well, since a line that was kept may now name another gauge.
        if (found != by_line.end() && !kept[found->second] && old[found->second].module == p.module) {
            kept[found->second] = true;
            match[n] = found->second;
        }
    }
    for (std::size_t n = 0; n < scene.gauges.size(); ++n) {  // a line rewritten beyond its numbers: by its key
        const placed_gauge& p = scene.gauges[n];
        if (match[n]) continue;
        auto found = by_key.find(std::tuple{p.window, lower_ascii(p.placement.key), p.module});
        if (found != by_key.end() && !kept[found->second]) {
            kept[found->second] = true;
            match[n] = found->second;
        }
    }
    for (std::size_t n = 0; n < scene.gauges.size(); ++n) {
        const placed_gauge& p = scene.gauges[n];
        if (match[n]) {
            // Only its place changes: the instance, and with it what the gauge remembers, moves
            // along.
            live_gauge& g = old[*match[n]];
            g.window = p.window;
            g.placement = p.placement;
            g.box = p.box;
            // gauges_.size() is the id it is about to get. With gauge 1 removed, old gauge 2
            // becomes 1, and without a picture redraw_locked draws it again under a new picture
            // version.
            if (*match[n] != gauges_.size())
                g.picture.reset();  // its id changes: its pictures go out afresh under the new one
            gauges_.push_back(std::move(g));
        } else {
            gauges_.push_back({.name = p.module->gauge_name(),
                               .window = p.window,
                               .placement = p.placement,
                               .box = p.box,
                               .module = p.module});
        }
    }
    for (std::size_t i = 0; i < old.size(); ++i) {
        // Killed before the new gauges start; the instances themselves are destroyed with `old`
        // when the function ends.
        if (!kept[i] && old[i].instance) old[i].instance->kill();
    }
    scene_ = std::move(scene);
    note_backgrounds_locked();
    missing_ = scene_.missing;
    pressed_.clear();  // pressed areas are held by gauge id, and ids follow the layout
    // Starts the gauges added above, which must have an instance before describe_locked reads
    // their tooltips and areas.
    start_new_gauges_locked();
    if (new_version) {
        ++layout_version_;
        history_.remember(layout_version_, document_.text());
    }
    // Counted against the text the document started from, so an edit that is taken back brings the
    // number down again.
    unsaved_ = document_.changes().size();
    describe_locked(false);
    changed_locked();
}

}  // namespace bench::web
