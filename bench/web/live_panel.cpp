/*
 * Keeps one gauge panel running: the layout is arranged into a scene, each placed gauge gets an
 * instance, and every cycle steps the model, updates the gauges, redraws what changed and
 * publishes an immutable snapshot. Mouse, variable, control and layout requests work on the same
 * state under mutex_ and publish before they answer, so an answer already shows their effect.
 * Methods ending in _locked expect mutex_ to be held by the caller. Snapshots are handed over
 * under a mutex of their own, so fetching one does not wait for a running cycle. A gauge's index
 * in gauges_ is its id in requests, pictures and descriptions.
 */
#include "bench/web/live_panel.h"

#include "bench/core/text_file.h"
#include "bench/draw/panel.h"
#include "bench/sim/tokens.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

namespace bench::web {
namespace {

using nlohmann::json;

// Key events kept for readers; the oldest goes when one more is logged. Event numbers go on
// counting, so a reader can tell from a gap that it missed some.
constexpr std::size_t EVENT_LOG_LENGTH = 500;
// Points taken in one move request. Each point is a call into the gauge made with mutex_ held, so
// this bounds how long one request can keep the cycles waiting.
constexpr std::size_t MAX_DRAG_POINTS = 512;

// The cast is unchecked: the caller picks Record by header->kind first, and the header has to sit
// at the start of the record.
template <typename Record>
Record& as(element_header* header) {
    return *reinterpret_cast<Record*>(header);
}

// What an element shows, as bytes: equal bytes draw the same picture.
void append_shown(std::string& out, const element_state& s) {
    // Raw bytes, so representations are compared and not values: two values that compare equal but
    // differ in their bits cost one needless redraw and nothing else.
    auto put = [&](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); };
    put(&s.value, sizeof s.value);
    put(&s.x_value, sizeof s.x_value);
    put(&s.y_value, sizeof s.y_value);
    put(&s.element->image_flags, sizeof s.element->image_flags);
    out += s.text;
    // The terminator keeps one element's text from running into the bytes of the next element,
    // which could make two different states look equal.
    out += '\0';
}

// Six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457e+06". A value that is not
// finite comes out as a word such as "nan" or "inf".
std::string number_text(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// Four hex digits at least and as many as needed above that: 0x12 gives "0x0012", 0x12345 gives
// "0x12345". The longest result is ten characters, well within the buffer.
std::string word_text(uint32_t w) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", w);
    return text;
}

// Text of a configuration for JSON: UTF-8 as it stands, else read as Latin-1 (files written
// in Windows' own code page), so that no title or line is lost to a replacement mark.
std::string display_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the sequence: 0xC3 shifted right by 5 is 6, so two
        // bytes. A length of 0 marks a byte that cannot start a sequence, such as a continuation
        // byte met on its own.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size();
        // Each byte after the lead must have the form 10xxxxxx. The length test before it has made
        // sure that these bytes lie within the text.
        for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 0x2;
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            // Only bytes from 0x80 up get here, since a lower one is valid by itself. Such a byte
            // becomes the two-byte form of the same code point: 0xE9 gives 0xC3 0xA9. One byte is
            // consumed, so the next one is judged afresh.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return out;
}

// Numbers without a name of their own go out as "none", so that the page gets a usable word for
// whatever a module declares.
const char* cursor_name(int32_t cursor) {
    switch (cursor) {
    case 1: return "up";
    case 2: return "down";
    case 5: return "hand";
    default: return "none";
    }
}

// A short name for what the page depends on: equal for equal descriptions.
std::string identity_of(const json& description) {
    uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a, 64 bits
    // json keeps the keys of an object sorted, so equal descriptions dump to the same bytes
    // whatever order they were built in. The replace handler keeps a string that is not valid
    // UTF-8 from throwing here.
    for (unsigned char c : description.dump(-1, ' ', false, json::error_handler_t::replace)) {
        hash = (hash ^ c) * 0x100000001b3ULL;
    }
    // Sixteen digits and the terminator; the zero padding gives every identity the same length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

published_picture::published_picture(uint32_t gauge, uint64_t version, std::shared_ptr<const bench::picture> pixels,
                                     uint64_t base, picture_rect change)
    : gauge_(gauge), version_(version), base_(base), pixels_(std::move(pixels)) {
    // A base of 0 means there is no earlier picture to build on, and then no patch is made.
    // Otherwise the patch is encoded at once, because the changed rectangle is not kept for later.
    if (base_ != 0) {
        patch_ = std::make_shared<const std::vector<uint8_t>>(picture_message(
            *pixels_, {.gauge = gauge_, .version = version_, .base = base_, .width = pixels_->width(),
                       .height = pixels_->height(), .rect = change}));
    }
}

// The full picture is encoded only when someone first asks, and then shared. call_once lets
// several threads ask at the same time; if encoding throws, the next caller tries again. Base 0
// and a rectangle over the whole picture mark the message as standing on its own.
std::shared_ptr<const std::vector<uint8_t>> published_picture::whole() const {
    std::call_once(whole_once_, [this] {
        whole_ = std::make_shared<const std::vector<uint8_t>>(picture_message(
            *pixels_, {.gauge = gauge_, .version = version_, .base = 0, .width = pixels_->width(),
                       .height = pixels_->height(), .rect = {0, 0, pixels_->width(), pixels_->height()}}));
    });
    return whole_;
}

// Stored, not deflated: loopback carries the bytes in a fraction of what deflating costs.
std::shared_ptr<const std::vector<uint8_t>> published_picture::png() const {
    // Made on first use and shared like the message of whole(), so a picture that is never fetched
    // as PNG costs no encoding.
    std::call_once(png_once_, [this] {
        png_ = std::make_shared<const std::vector<uint8_t>>(pixels_->png(bench::picture::compression::stored));
    });
    return png_;
}

// An id missing from the table is still reported, as "key event" and its number. The value goes
// out signed: 0xFFFFFFFF reaches the page as -1.
json event_json(const logged_event& e) {
    auto info = sim::find_key_event(e.event.id);
    return {{"number", e.number}, {"cycle", e.cycle}, {"id", e.event.id},
            {"name", info ? std::string(info->name) : "key event " + std::to_string(e.event.id)},
            {"value", static_cast<int32_t>(e.event.value)}};
}

std::string panel_snapshot::answer_text(uint64_t events_after) const {
    // The state is dumped once for each snapshot and the text shared by all its readers. The
    // events depend on what the caller has seen already, so they are built for each call and
    // spliced into the text instead of dumping the state again.
    std::call_once(text_once_, [this] { text_ = state.dump(-1, ' ', false, json::error_handler_t::replace); });
    json events = json::array();
    // The local list hides the member of the same name, hence this->. A snapshot without an event
    // list answers with an empty one.
    if (this->events) {
        for (const logged_event& e : *this->events) {
            if (e.number > events_after) events.push_back(event_json(e));
        }
    }
    std::string out = text_;
    if (out.size() < 2 || out.back() != '}') return out + "\n";  // not an object: nothing to add to
    out.pop_back();
    // With the closing brace gone, an empty object is just "{" and takes no comma. {"cycle":7}
    // becomes {"cycle":7,"events":[...]}. This relies on the state having no "events" member of
    // its own.
    out += out.size() > 1 ? ",\"events\":" : "\"events\":";
    out += events.dump(-1, ' ', false, json::error_handler_t::replace);
    out += "}\n";
    return out;
}

// The initialisers after options_ read the stored copy, since the argument has been moved from.
// The body loads, starts and draws the panel before it publishes, so snapshot() has something to
// return as soon as the constructor is done.
live_panel::live_panel(live_options options, std::ostream& warnings)
    : options_(std::move(options)), warnings_(warnings), model_(host_.variables()),
      loader_(options_.module_dir, options_.gau_dir, host_, warnings_),
      backgrounds_(options_.panel_file.empty() ? std::filesystem::path(options_.layout.where).parent_path()
                                               : std::filesystem::absolute(options_.panel_file).parent_path()),
      document_(options_.layout), screen_(options_.screen) {
    // Written as the negation of the good range so that a NaN fails it too and gets the default.
    if (!(options_.cycles_per_second > 0 && options_.cycles_per_second <= 1000)) options_.cycles_per_second = 18;
    if (!options_.values_file.empty()) read_values_file(options_.values_file);  // fails early on a bad file
    std::lock_guard lock(mutex_);
    load_values();
    model_.reset();
    load_modules();
    start_gauges();
    for (gauge_module* m : loader_.available()) available_.push_back({m->file, m->name(), m->size});
    // Keeps the layout as first loaded, so that a later restore can come back to it.
    remember_text_locked();
    // Taken after the gauges have started, because the description lists the variables they were
    // seen to read, and before publishing, because the snapshot carries the identity.
    identity_ = identity_of(describe_locked());
    publish_locked();
}

live_panel::~live_panel() {
    // The thread is joined before mutex_ is taken: it needs that mutex in each pass, so joining
    // with it held would wait forever. After that no cycle can touch the modules while they are
    // unloaded.
    stop();
    std::lock_guard lock(mutex_);
    unload_modules();
}

void live_panel::load_values() {
    // Variables are zeroed first so that one the values file does not name keeps nothing from
    // before a reset. The loop walks a copy, which set_word cannot disturb.
    for (auto& [token, value] : std::map<uint32_t, var_value>(host_.variables().all())) host_.variables().set_word(token, 0);
    if (options_.values_file.empty()) return;
    for (const token_value& v : read_values_file(options_.values_file)) {
        if (v.word) host_.variables().set_word(v.token, *v.word);
        else host_.variables().set_number(v.token, v.number);
    }
}

// Windows are filtered from a copy. The document keeps them all, so an edit or a save with only
// one window shown does not lose the others.
panel_config live_panel::shown_config() const {
    panel_config shown = document_.config();
    if (options_.only_window) std::erase_if(shown.windows, [&](const panel_window& w) { return w.number != *options_.only_window; });
    return shown;
}

// Fills scene_ and gauges_ but makes no instances. Code that walks the gauges expects each to have
// one, so start_gauges() has to follow before the next cycle, redraw or description.
void live_panel::load_modules() {
    scene_ = arrange_panel(shown_config(), loader_, backgrounds_, screen_);
    missing_ = scene_.missing;
    for (const placed_gauge& p : scene_.gauges) {
        gauges_.push_back({.name = p.module->gauge_name(), .window = p.window, .placement = p.placement, .box = p.box, .module = p.module});
    }
    if (!missing_names_.empty() || announced_) return;
    // Said once, when the panel is first loaded: a reset loads the same again.
    announced_ = true;
    for (const config_warning& w : scene_.warnings) warnings_ << "bench: warning: " << w.text() << "\n";
    for (const missing_gauge& m : missing_) {
        // A gauge placed several times is reported once, with the line of its first placement.
        // Entries marked unreadable are not listed here.
        if (m.unreadable || std::ranges::find(missing_names_, m.name) != missing_names_.end()) continue;
        warnings_ << "bench: " << m.name << " (" << document_.config().where << ":" << m.line << ") is missing and left out: " << m.reason << "\n";
        missing_names_.push_back(m.name);
    }
}

// The order matters: instances are ended while their module is still loaded, then the entries
// pointing at the modules go, and only then the modules. tokens_read_ is emptied because
// note_tokens_locked() only ever adds to it.
void live_panel::unload_modules() {
    for (live_gauge& g : gauges_) {
        if (g.instance) g.instance->kill();
    }
    gauges_.clear();
    tokens_read_.clear();
    loader_.unload();
}

// As the host sets a panel up: each gauge pre-initialised, then one cycle for all; what
// the gauges look up themselves shows in that cycle.
void live_panel::start_gauges() { start_new_gauges_locked(0); }

// Gauges from `first_new` on that have no instance yet are started; what they read joins
// what the others read.
void live_panel::start_new_gauges_locked(std::size_t first_new) {
    std::vector<live_gauge*> started;
    for (std::size_t i = first_new; i < gauges_.size(); ++i) {
        live_gauge& g = gauges_[i];
        // A relayout passes 0 and relies on this test: a gauge carried over keeps its instance and
        // its inner state and is not initialised again.
        if (g.instance) continue;
        g.instance = std::make_unique<gauge_instance>(*g.module->module, host_);
        g.instance->initialize();
        started.push_back(&g);
    }
    // Drops the look-ups made while initialising, so that the trace holds those of the first cycle
    // alone. All new gauges are initialised before the first of them is updated.
    host_.clear_trace();
    for (live_gauge* g : started) g->instance->update_cycle();
    note_tokens_locked();
    hear_key_events_locked();
    redraw_locked(false);
}

// What the gauges read: the sources their elements name, and what they looked up since
// the trace was cleared.
void live_panel::note_tokens_locked() {
    // Starts from what is known already, so a token stays listed even if the gauge that read it
    // has left the layout; unload_modules() is what clears the list.
    std::set<uint32_t> tokens(tokens_read_.begin(), tokens_read_.end());
    for (const trace_entry& t : host_.trace()) {
        if (t.kind == trace_kind::lookup_var) tokens.insert(static_cast<uint32_t>(t.number));
    }
    for (live_gauge& g : gauges_) {
        for (element_header* e : element_chain(g.instance->gauge())) {
            auto add = [&](const module_var& v) {
                // Token 0 stands for an element without a source.
                if (v.token_id != 0) tokens.insert(v.token_id);
            };
            switch (e->kind) {
            case ELEMENT_NEEDLE: add(as<needle_element>(e).source); break;
            case ELEMENT_ICON: add(as<icon_element>(e).source); break;
            case ELEMENT_SLIDER:
                add(as<slider_element>(e).x_source);
                add(as<slider_element>(e).y_source);
                break;
            case ELEMENT_STRING:
                for (const module_var& v : as<string_element>(e).sources) add(v);
                break;
            default: break;
            }
        }
    }
    host_.clear_trace();
    // Coming from a set, the list is sorted and free of duplicates. The binary searches in
    // describe_locked() and set_variable() depend on that order.
    tokens_read_.assign(tokens.begin(), tokens.end());
}

// A second call while the thread runs does nothing. After stop() the thread is no longer joinable,
// so the cycles can be started again.
void live_panel::start() {
    if (cycles_.joinable()) return;
    cycles_ = std::jthread([this](std::stop_token stop) { cycle_loop(stop); });
}

// Must not be called with mutex_ held or from the change listener, because the thread being joined
// may need that mutex or be the one running the listener. The wait can last about a cycle, since
// the sleep in the loop is not cut short.
void live_panel::stop() {
    if (!cycles_.joinable()) return;
    cycles_.request_stop();
    cycles_.join();
}

// Counts cycles over windows of at least one second: 18 cycles in 1.02 s give a rate of 17.6.
// While paused, the window keeps starting over and the last rate stands, so the time spent paused
// does not pull the next figure down.
void rate_meter::tick(clock::time_point now, bool ran, bool paused) {
    if (paused) {
        window_start_ = now;
        cycles_ = 0;
        return;
    }
    if (ran) ++cycles_;
    if (now - window_start_ >= std::chrono::seconds(1)) {
        rate_ = cycles_ / std::chrono::duration<double>(now - window_start_).count();
        window_start_ = now;
        cycles_ = 0;
    }
}

void live_panel::cycle_loop(std::stop_token stop) {
    using clock = std::chrono::steady_clock;
    auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / options_.cycles_per_second));
    auto next = clock::now() + period;
    rate_meter meter(clock::now());
    while (!stop.stop_requested()) {
        std::this_thread::sleep_until(next);
        {
            // Held for the cycle alone and released before the next sleep, which is when requests
            // get their turn.
            std::lock_guard lock(mutex_);
            bool ran = !paused_;
            if (ran) cycle_locked(true);
            meter.tick(clock::now(), ran, paused_);
            measured_rate_ = meter.rate();
        }
        // Counted from the planned time and not from now, so that the small delay of each wake-up
        // does not add up to a slower rate.
        next += period;
        // At 18 cycles a second a period is about 56 ms, so a lag beyond about 280 ms is given up.
        // A smaller one is made good, because sleep_until returns at once for a time already past.
        if (clock::now() - next > 5 * period) next = clock::now() + period;  // fell behind: do not race to catch up
    }
}

// Only writes the values: nothing is run or published, so they show with the next cycle. That
// cycle also puts back any variable that is held.
void live_panel::apply_values(const std::vector<token_value>& values) {
    std::lock_guard lock(mutex_);
    for (const token_value& v : values) {
        if (v.word) host_.variables().set_word(v.token, *v.word);
        else host_.variables().set_number(v.token, v.number);
    }
}

// Runs a full cycle even while the panel is paused; only the loop of the thread looks at paused_.
void live_panel::run_cycle() {
    std::lock_guard lock(mutex_);
    cycle_locked(true);
}

// With advance_model false the gauges are updated and redrawn without simulated time moving on.
// That is how a click or a typed value shows at once, also while paused. Either way a new version
// is published.
void live_panel::cycle_locked(bool advance_model) {
    hear_key_events_locked();  // what a click sent since the last cycle shows in this one
    if (advance_model) {
        // The step is the nominal period, not the time measured, so when the loop runs slow the
        // simulation runs slow with it.
        model_.step(1.0 / options_.cycles_per_second);
        ++cycle_;
    } else {
        model_.refresh();
    }
    // After the model has written its variables and before the gauges read them; earlier, the
    // model could overwrite a held value, and later, the gauges would show the model's.
    apply_held_locked();
    for (live_gauge& g : gauges_) g.instance->update_cycle();
    // Look-ups are recorded for note_tokens_locked() when gauges start. Those of an ordinary cycle
    // are not used, and clearing them here keeps them from piling up.
    host_.clear_trace();
    // Key events the gauges sent during this cycle reach the model and the log now, so they are in
    // the snapshot published below.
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
        // Numbers are not restarted by a reset, so a reader's events_after keeps its meaning when
        // the log itself is emptied.
        events_.push_back({++events_logged_, cycle_, e});
        if (events_.size() > EVENT_LOG_LENGTH) events_.pop_front();
    }
    host_.clear_key_events();
}

void live_panel::redraw_locked(bool force) {
    view v = night_ ? view::night : view::day;
    for (std::size_t i = 0; i < gauges_.size(); ++i) {
        live_gauge& g = gauges_[i];
        // Day or night is part of what is compared, since the same element values draw another
        // picture under the other view.
        std::string shown(1, night_ ? 'n' : 'd');
        for (const element_state& s : g.instance->elements()) append_shown(shown, s);
        if (!force && g.picture && shown == g.shown) continue;
        g.shown = std::move(shown);
        auto drawn = std::make_shared<const bench::picture>(g.module->drawer->draw(*g.instance, v));
        cairo_surface_flush(drawn->surface());  // drawn for good: read from here on, by any thread
        // Without an earlier picture the whole area counts as changed.
        picture_rect change = g.picture ? changed_rect(*g.picture, *drawn) : picture_rect{0, 0, drawn->width(), drawn->height()};
        // The values changed but no pixel did, as when a needle moves less than can be seen. The
        // old picture and version stay, so pages fetch nothing; shown has been updated already, so
        // the gauge is not drawn again for the same values.
        if (g.picture && change.empty()) continue;
        // The patch applies only to a page that holds exactly this version; any other needs the
        // whole picture.
        uint64_t base = g.picture ? g.picture_version : 0;
        // One counter serves all gauges, so a version is not used twice on this panel, even when
        // an id passes to another gauge after a layout edit.
        g.picture_version = ++picture_counter_;
        g.published = std::make_shared<const published_picture>(static_cast<uint32_t>(i), g.picture_version, drawn, base, change);
        g.picture = std::move(drawn);
    }
}

// The version is raised before publishing so that the snapshot carries it. Waiters in state() are
// woken last and find the new snapshot in place once the caller lets go of mutex_.
void live_panel::changed_locked() {
    ++version_;
    publish_locked();
    changed_.notify_all();
}

void live_panel::publish_locked() {
    auto s = std::make_shared<panel_snapshot>();
    s->version = version_;
    s->identity = identity_;
    s->state = answer_locked();
    // Events are only appended, dropped from the front or cleared, and their numbers rise. The
    // same length and the same last number therefore mean the same list, and the previous copy is
    // shared instead of copying up to 500 events in each cycle.
    bool events_changed = !published_events_ || published_events_->size() != events_.size() ||
                          (!events_.empty() && published_events_->back().number != events_.back().number);
    if (events_changed) published_events_ = std::make_shared<const std::vector<logged_event>>(events_.begin(), events_.end());
    s->events = published_events_;
    s->pictures.reserve(gauges_.size());
    for (const live_gauge& g : gauges_) s->pictures.push_back(g.published);
    {
        std::lock_guard lock(snapshot_mutex_);
        // Only the pointer is exchanged under this lock, so readers are never held up while a
        // snapshot is being built.
        snapshot_ = std::move(s);
    }
    // Called with mutex_ held. The listener may call snapshot(), but not version(), describe() or
    // another method that takes mutex_, as that would deadlock.
    if (listener_) listener_();
}

// The caller shares ownership: its snapshot stays whole and unchanged however many newer ones are
// published meanwhile.
std::shared_ptr<const panel_snapshot> live_panel::snapshot() const {
    std::lock_guard lock(snapshot_mutex_);
    return snapshot_;
}

// Replaces the earlier listener. Since listeners run under mutex_, the old one is neither running
// nor called again once this returns. An empty function turns notification off.
void live_panel::on_change(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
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

uint64_t live_panel::version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

json live_panel::describe() const {
    std::lock_guard lock(mutex_);
    json d = describe_locked();
    // Added here and not in describe_locked(), because the identity is itself the hash of what
    // that method returns.
    d["identity"] = identity_;
    return d;
}

json live_panel::describe_locked() const {
    const panel_config& config = document_.config();
    auto box_json = [](const pixel_box& b) { return json{{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}}; };
    json windows = json::array();
    for (const window_scene& ws : scene_.windows) {
        const window_place& place = ws.place;
        // The lookup relies on scene_ having been arranged from this very document, so the two
        // have to change together; edit_layout() puts the old document back when arranging fails.
        const panel_window& w = *config.window(place.number);
        json gauges = json::array(), missing = json::array();
        for (std::size_t i = 0; i < gauges_.size(); ++i) {
            if (gauges_[i].window == w.number) gauges.push_back(i);
        }
        for (const missing_gauge& m : missing_) {
            if (m.window == w.number) missing.push_back(display_text(m.name));
        }
        json colour = w.background_color ? json::array({(*w.background_color)[0], (*w.background_color)[1], (*w.background_color)[2]})
                                         : json(nullptr);
        windows.push_back({{"number", w.number}, {"title", display_text(w.title)}, {"ident", display_text(w.ident)},
                           {"line", w.line}, {"units", {{"width", place.units.width}, {"height", place.units.height}}},
                           {"width", place.units.width}, {"height", place.units.height}, {"rect", box_json(place.rect)},
                           {"order", place.order}, {"visible", place.visible}, {"position", w.position.value_or(DEFAULT_POSITION)},
                           {"background", ws.background ? json("/api/windows/" + std::to_string(w.number) + "/background.png")
                                                        : json(nullptr)},
                           {"background_color", colour}, {"gauges", gauges}, {"missing", missing}});
    }
    json gauges = json::array();
    for (std::size_t i = 0; i < gauges_.size(); ++i) {
        const live_gauge& g = gauges_[i];
        json areas = json::array();
        std::span<mouse_area> list = mouse_list(g.instance->gauge());
        for (std::size_t a = 0; a < list.size(); ++a) {
            const mouse_area& area = list[a];
            // Only child areas are described, but the index sent counts every entry of the list,
            // because mouse() looks an "area" up in that same full list.
            if (area.type != MOUSE_CHILD) continue;
            areas.push_back({{"index", a},
                             {"x", area.box.x}, {"y", area.box.y}, {"width", area.box.width}, {"height", area.box.height},
                             {"cursor", cursor_name(area.cursor)},
                             {"click", (area.flags & MOUSE_LEFT_SINGLE) == MOUSE_LEFT_SINGLE},
                             {"repeat", (area.flags & MOUSE_DOWN_REPEAT) != 0},
                             {"drag", (area.flags & MOUSE_LEFT_DRAG) != 0}});
        }
        std::optional<std::string> tooltip = tooltip_text(g.instance->gauge());
        gauges.push_back({{"id", i}, {"name", g.name}, {"window", g.window}, {"key", display_text(g.placement.key)},
                          {"slot", g.placement.slot}, {"line", g.placement.line}, {"line_text", display_text(g.placement.line_text)},
                          {"width", g.module->size.width}, {"height", g.module->size.height}, {"box", box_json(g.box)},
                          {"tooltip", tooltip ? json(*tooltip) : json(nullptr)}, {"areas", areas}});
    }
    json missing = json::array();
    for (const missing_gauge& m : missing_) {
        // Where its line puts it, when the line can be read: a box without its size still has a place.
        json x = nullptr, y = nullptr;
        if (const panel_window* w = config.window(m.window)) {
            for (const gauge_placement& g : w->gauges) {
                if (g.line != m.line) continue;
                x = g.x;
                y = g.y;
            }
        }
        missing.push_back({{"name", display_text(m.name)}, {"key", display_text(m.key)}, {"window", m.window}, {"slot", m.slot},
                           {"line", m.line}, {"line_text", display_text(m.line_text)}, {"x", x}, {"y", y},
                           {"box", m.box ? box_json(*m.box) : json(nullptr)}, {"reason", display_text(m.reason)}});
    }
    json warnings = json::array();
    for (const config_warning& w : scene_.warnings) {
        warnings.push_back({{"file", display_text(w.file)}, {"line", w.line}, {"message", display_text(w.message)}});
    }
    json vcockpits = json::array();
    for (const panel_vcockpit& vc : config.vcockpits) {
        json list = json::array();
        auto optional = [](const std::optional<int32_t>& v) { return v ? json(*v) : json(nullptr); };
        for (const gauge_placement& g : vc.gauges) {
            list.push_back({{"key", display_text(g.key)}, {"name", display_text(g.name())}, {"line", g.line},
                            {"line_text", display_text(g.line_text)}, {"x", g.x}, {"y", g.y}, {"width", optional(g.width)},
                            {"height", optional(g.height)}});
        }
        vcockpits.push_back({{"number", vc.number}, {"line", vc.line}, {"gauges", list}});
    }
    json available = json::array();
    for (const available_gauge& a : available_) {
        available.push_back({{"name", a.name}, {"width", a.size.width}, {"height", a.size.height},
                             {"picture", "/api/modules/" + a.file + "/picture.png"}});
    }
    json variables = json::array();
    for (uint32_t token : listed_tokens_locked()) {
        auto info = sim::find_variable(token);
        variables.push_back({{"token", token},
                             {"read", std::ranges::binary_search(tokens_read_, token)},
                             {"meaning", info ? std::string(info->meaning) : "read by a gauge, not modelled"},
                             {"unit", info ? std::string(info->unit) : ""},
                             {"packed", info && info->read_as == sim::reading::packed_digits}});
    }
    json model = json::array();
    for (const sim::model_reading& r : model_.readings()) {
        model.push_back({{"name", r.name}, {"meaning", r.meaning}, {"unit", r.unit}, {"editable", r.editable}});
    }
    json events = json::object();
    for (const sim::key_event_info& e : sim::key_events()) events[std::to_string(e.id)] = e.name;
    std::filesystem::path file = options_.panel_file.empty() ? std::filesystem::path(config.where) : options_.panel_file;
    return {{"panel", {{"file", display_text(file.filename().string())}, {"path", display_text(file.string())}}},
            {"screen", {{"width", screen_.width}, {"height", screen_.height}}},
            {"cycles_per_second", options_.cycles_per_second}, {"windows", windows}, {"gauges", gauges}, {"missing", missing},
            {"warnings", warnings}, {"vcockpits", vcockpits}, {"available", available},
            {"read_only", !options_.writable || options_.panel_file.empty()}, {"layout_version", layout_version_},
            {"variables", variables}, {"model", model}, {"key_events", events}};
}

// The union of what the gauges read and what the simulation knows, sorted and without duplicates.
// The description and the state both list variables in this order.
std::vector<uint32_t> live_panel::listed_tokens_locked() const {
    std::set<uint32_t> tokens(tokens_read_.begin(), tokens_read_.end());
    for (const sim::variable_info& v : sim::variables()) tokens.insert(v.token);
    return {tokens.begin(), tokens.end()};
}

std::string live_panel::value_text_locked(uint32_t token) const {
    auto info = sim::find_variable(token);
    bool packed = info && info->read_as == sim::reading::packed_digits;
    // Packed digits are given as the hex word, where each digit can be read off directly: the word
    // 0x2345 shows as "0x2345".
    return packed ? word_text(host_.variables().word(token)) : number_text(host_.variables().number(token));
}

json live_panel::variables_locked() const {
    json out = json::array();
    for (uint32_t token : listed_tokens_locked()) {
        double v = host_.variables().number(token);
        out.push_back({{"token", token},
                       {"value", std::isfinite(v) ? json(v) : json(nullptr)},
                       {"word", host_.variables().word(token)},
                       {"text", value_text_locked(token)}});
    }
    return out;
}

// The part of the state that is the same for every reader. Events are left out because each reader
// wants those after a number of its own; state() and answer_text() add them.
json live_panel::answer_locked() const {
    json pictures = json::array();
    // Indexed by gauge id. A page compares these versions with those it has to find which pictures
    // to renew.
    for (const live_gauge& g : gauges_) pictures.push_back(g.picture_version);
    json model = json::array();
    for (const sim::model_reading& r : model_.readings()) {
        model.push_back({{"name", r.name}, {"value", r.value}, {"text", r.text}});
    }
    json held = json::object();
    for (const auto& [token, value] : held_) held[std::to_string(token)] = value_text_locked(token);
    return {{"version", version_}, {"cycle", cycle_}, {"paused", paused_}, {"night", night_},
            {"rate", measured_rate_}, {"pictures", pictures}, {"variables", variables_locked()}, {"model", model},
            {"held", held}, {"resets", resets_}, {"layout_version", layout_version_}, {"unsaved", unsaved_}};
}

json live_panel::state(uint64_t after, uint64_t events_after, std::chrono::milliseconds wait) const {
    {
        std::unique_lock lock(mutex_);
        // Gives up mutex_ while waiting, so cycles go on. A timeout is no error: the caller gets
        // the current state even if it has seen it. The snapshot taken afterwards may be newer
        // than the one that ended the wait, but not older.
        changed_.wait_for(lock, wait, [&] { return version_ > after; });
    }
    std::shared_ptr<const panel_snapshot> now = snapshot();
    json out = now->state;
    json events = json::array();
    for (const logged_event& e : *now->events) {
        if (e.number > events_after) events.push_back(event_json(e));
    }
    out["events"] = events;
    return out;
}

std::shared_ptr<const std::vector<uint8_t>> live_panel::picture_png(int gauge) const {
    std::shared_ptr<const panel_snapshot> now = snapshot();
    if (gauge < 0 || static_cast<std::size_t>(gauge) >= now->pictures.size()) {
        throw request_error(404, "no gauge " + std::to_string(gauge) + " on this panel");
    }
    // Null when the gauge has no picture published yet. Encoding works on the snapshot's own
    // pixels, outside mutex_, so a slow one delays no cycle.
    return now->pictures[gauge] ? now->pictures[gauge]->png() : nullptr;
}

live_panel::live_gauge& live_panel::gauge_at(const json& request) {
    int64_t id = whole_number(member(request, "gauge"), "gauge", INT32_MIN, INT32_MAX);
    // Checked before the index is used, negative ids first, since the unsigned cast would turn
    // them into huge ones. The reference returned holds only while mutex_ is held and gauges_ is
    // not rebuilt.
    if (id < 0 || static_cast<std::size_t>(id) >= gauges_.size()) {
        throw request_error(404, "no gauge " + std::to_string(id) + " on this panel");
    }
    return gauges_[id];
}

json live_panel::mouse(const json& request, client_id client) {
    std::lock_guard lock(mutex_);
    live_gauge& g = gauge_at(request);
    // A press belongs to one client on one gauge, so two pages can press the same gauge without
    // mixing up their drags. The pointer difference is the gauge's id.
    const auto key = std::pair{client, static_cast<std::size_t>(&g - gauges_.data())};
    const json& action = member(request, "action");
    if (!action.is_string()) throw request_error(400, "\"action\" must be down, repeat, move or up");
    std::string what = action.get<std::string>();
    int calls = 0;
    std::optional<mouse_report> hit;
    if (what == "down") {
        pixel_point p{};
        if (request.contains("area")) {
            int64_t index = whole_number(request["area"], "area", INT32_MIN, INT32_MAX);
            std::span<mouse_area> list = mouse_list(g.instance->gauge());
            if (index < 0 || static_cast<std::size_t>(index) >= list.size() || list[index].type != MOUSE_CHILD) {
                throw request_error(404, "gauge " + g.name + " has no child area " + std::to_string(index));
            }
            // An area named by index is pressed at its centre: x 10 and width 5 give 12, by
            // integer division.
            p = {list[index].box.x + list[index].box.width / 2, list[index].box.y + list[index].box.height / 2};
        } else {
            p = point_of(member(request, "x"), member(request, "y"));
            if (p.x < 0 || p.y < 0 || p.x >= g.module->size.width || p.y >= g.module->size.height) {
                throw request_error(400, "point " + std::to_string(p.x) + "," + std::to_string(p.y) + " is outside " +
                                             g.name + ", which is " + std::to_string(g.module->size.width) + " x " +
                                             std::to_string(g.module->size.height) + " pixels");
            }
        }
        mouse_report pressed = g.instance->press(p);
        calls = pressed.calls;
        // A second down from the same client on the same gauge replaces the first, so there is at
        // most one press for each pair.
        pressed_[key] = pressed;
        hit = pressed;
    } else if (what == "repeat" || what == "move") {
        auto held = pressed_.find(key);
        if (held == pressed_.end()) throw request_error(409, "no button is down on gauge " + g.name + " from this client: send down first");
        mouse_report& pressed = held->second;
        if (what == "repeat") {
            pixel_point p = point_of(member(request, "x"), member(request, "y"));
            calls = g.instance->repeat(pressed, p);
        } else {
            const json& points = member(request, "points");
            if (!points.is_array() || points.size() > MAX_DRAG_POINTS) {
                throw request_error(400, "\"points\" must be a list of at most " + std::to_string(MAX_DRAG_POINTS) + " [x, y] pairs");
            }
            std::vector<pixel_point> path;
            for (const json& p : points) {
                if (!p.is_array() || p.size() != 2) throw request_error(400, "each point must be an [x, y] pair");
                path.push_back(point_of(p[0], p[1]));
            }
            // Runs only once every point has been read, so a malformed point refuses the request
            // before the gauge has seen any of the path.
            for (pixel_point p : path) calls += g.instance->move(pressed, p);
        }
        hit = pressed;
    } else if (what == "up") {
        // An up without a press is no error: a reset, a layout edit or release() may have dropped
        // the press before the button came up.
        if (auto held = pressed_.find(key); held != pressed_.end()) {
            hit = held->second;
            g.instance->release(held->second);
            pressed_.erase(held);
        }
    } else {
        throw request_error(400, "unknown mouse action '" + what + "': use down, repeat, move or up");
    }
    // What the press sent is still waiting in the host and is counted by the cycle below. The
    // difference thus covers those events and the ones the gauges send during that cycle.
    uint64_t events_before = events_logged_;
    cycle_locked(false);
    json answer = answer_locked();
    answer["area"] = hit && hit->area ? json(hit->index) : json(nullptr);
    answer["calls"] = calls;
    answer["events_sent"] = events_logged_ - events_before;
    return answer;
}

void live_panel::release(client_id client) {
    std::lock_guard lock(mutex_);
    std::erase_if(pressed_, [&](const auto& held) { return held.first.first == client; });
}

std::size_t live_panel::pressed_count() const {
    std::lock_guard lock(mutex_);
    return pressed_.size();
}

// Takes one of two forms: "name" sets a quantity of the model, "token" writes a variable the
// gauges read. An unknown name or token is answered 404, a value that cannot be used 400.
json live_panel::set_variable(const json& request) {
    std::lock_guard lock(mutex_);
    if (!request.is_object()) throw request_error(400, "the request body must be a JSON object");
    if (request.contains("name")) {
        const json& name = request["name"];
        if (!name.is_string()) throw request_error(400, "\"name\" must be the name of a model quantity");
        double value = finite_number(member(request, "value"), "value");
        std::string n = name.get<std::string>();
        bool known = std::ranges::any_of(model_.readings(), [&](const sim::model_reading& r) { return r.name == n; });
        if (!known) throw request_error(404, "the model has no quantity '" + n + "'");
        if (!model_.set(n, value)) throw request_error(400, "the model's " + n + " is not set by hand");
        if (optional_member(request, "hold")) {
            throw request_error(400, "\"hold\" is for token variables: the model keeps its own " + n + " as typed");
        }
    } else {
        int64_t token = whole_number(member(request, "token"), "token", 0, UINT32_MAX);
        bool known = std::ranges::binary_search(tokens_read_, static_cast<uint32_t>(token)) ||
                     sim::find_variable(static_cast<uint32_t>(token));
        if (!known) throw request_error(404, "no gauge reads token variable " + std::to_string(token));
        const json* hold = optional_member(request, "hold");
        if (hold && !hold->is_boolean()) throw request_error(400, "\"hold\" must be true or false");
        if (request.contains("word")) {
            const json& w = request["word"];
            uint32_t word = 0;
            if (w.is_string()) {
                std::string text = w.get<std::string>();
                // A string is read as hex with or without the prefix: "0x1F" and "1F" both give
                // 31, and "10" gives 16, while the JSON number 10 stays ten. At most eight digits
                // are let through, so the result fits 32 bits.
                std::string digits = text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
                if (digits.empty() || digits.size() > 8 || !std::ranges::all_of(digits, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
                    throw request_error(400, "\"word\" '" + text + "' is not a 32-bit word: give up to 8 hex digits");
                }
                word = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
            } else {
                word = static_cast<uint32_t>(whole_number(w, "word", 0, UINT32_MAX));
            }
            host_.variables().set_word(static_cast<uint32_t>(token), word);
        } else if (request.contains("value") || !hold) {  // a hold alone keeps the value as it stands
            host_.variables().set_number(static_cast<uint32_t>(token), finite_number(member(request, "value"), "value"));
        }
        // Read back after the write above, so the hold keeps the new value, or the current one if
        // the request gave none. From here on each cycle writes it again, until a request with
        // hold false removes it.
        if (hold && hold->get<bool>()) held_[static_cast<uint32_t>(token)] = host_.variables().value(static_cast<uint32_t>(token));
        else if (hold) held_.erase(static_cast<uint32_t>(token));
    }
    cycle_locked(false);
    return answer_locked();
}

json live_panel::control(const json& request) {
    std::lock_guard lock(mutex_);
    const json& action = member(request, "action");
    // An action that is not a string becomes an empty one and ends in the 400 below like any
    // unknown word.
    std::string what = action.is_string() ? action.get<std::string>() : "";
    if (what == "pause") {
        paused_ = true;
        changed_locked();
    } else if (what == "run") {
        paused_ = false;
        changed_locked();
    } else if (what == "step") {
        cycle_locked(true);
    } else if (what == "night" || what == "day") {
        night_ = what == "night";
        // Forced, so each gauge is drawn in the other view; one that looks the same by day and
        // night still keeps its picture version.
        redraw_locked(true);
        changed_locked();
    } else if (what == "approach") {
        model_.start_approach();
        cycle_locked(false);
    } else if (what == "reset") {
        // Every gauge loaded afresh, so that what a module keeps of its own starts over too.
        pressed_.clear();  // the areas pressed go with their modules
        held_.clear();
        ++resets_;
        // Unloading comes before the values are set again, so no old instance sees them. The
        // document is left alone: layout edits not yet saved outlive a reset.
        unload_modules();
        load_values();
        model_.reset();
        load_modules();
        start_gauges();
        // Cleared after the gauges have started, so key events sent while starting are dropped
        // from the log too, though their numbers are used up.
        events_.clear();
        identity_ = identity_of(describe_locked());
        changed_locked();
    } else {
        throw request_error(400, "unknown action '" + what + "': use pause, run, step, night, day, reset or approach");
    }
    return answer_locked();
}

std::shared_ptr<const std::vector<uint8_t>> live_panel::background_png(int window) {
    std::lock_guard lock(mutex_);
    for (const window_scene& w : scene_.windows) {
        if (w.place.number != window || !w.background) continue;
        // Cached by file, so windows that share a bitmap share one encoded copy, and it is made
        // only when first asked for.
        auto& png = background_pictures_[w.background->file];
        if (!png) png = std::make_shared<const std::vector<uint8_t>>(background_picture(*w.background->image).png());
        return png;
    }
    throw request_error(404, "window " + std::to_string(window) + " has no background bitmap on this panel");
}

std::shared_ptr<const std::vector<uint8_t>> live_panel::module_picture_png(const std::string& module) {
    std::lock_guard lock(mutex_);
    // The name is only compared with the list made at construction, and it is the list's own entry
    // that goes to the loader.
    auto known = std::ranges::find(available_, module, &available_gauge::file);
    if (known == available_.end()) throw request_error(404, "the bench has no gauge module " + excerpt(module, 40));
    if (auto cached = module_pictures_.find(known->file); cached != module_pictures_.end()) return cached->second;
    gauge_loader::found found = loader_.find({.file = known->file});
    if (!found.module) throw request_error(404, found.reason);
    // At rest, as declared: no callback runs, so no gauge on the panel is disturbed.
    std::vector<element_state> rest;
    for (element_header* e : element_chain(found.module->module->gauge())) rest.push_back({.element = e});
    renderer& drawer = *found.module->drawer;
    auto png = std::make_shared<const std::vector<uint8_t>>(drawer.paint(drawer.layers(rest, view::day), found.module->size).png());
    module_pictures_.emplace(known->file, png);
    return png;
}

namespace {

gauge_numbers numbers_of(const json& request) {
    constexpr int64_t M = MAX_CONFIG_NUMBER;
    // A position may be negative, but a width or height must be at least 1. A size not given stays
    // unset and is left to the document to deal with.
    gauge_numbers n{.x = static_cast<int32_t>(whole_number(member(request, "x"), "x", -M, M)),
                    .y = static_cast<int32_t>(whole_number(member(request, "y"), "y", -M, M))};
    if (const json* w = optional_member(request, "width")) n.width = static_cast<int32_t>(whole_number(*w, "width", 1, M));
    if (const json* h = optional_member(request, "height")) n.height = static_cast<int32_t>(whole_number(*h, "height", 1, M));
    return n;
}

json changes_json(const std::vector<line_change>& changes) {
    json list = json::array();
    for (const line_change& c : changes) {
        // Null stands for a side on which the line has no text.
        list.push_back({{"key", display_text(c.key)}, {"window", c.window}, {"line", c.line},
                        {"before", c.before ? json(display_text(*c.before)) : json(nullptr)},
                        {"after", c.after ? json(display_text(*c.after)) : json(nullptr)}});
    }
    return list;
}

}  // namespace

json live_panel::edit_layout(const json& request) {
    std::lock_guard lock(mutex_);
    std::string action = text_member(request, "action");
    // Kept whole because a limit may show only in relayout_locked(), when document_ or screen_ has
    // been changed already.
    panel_document before = document_;
    extent screen_before = screen_;
    std::optional<std::string> added;
    try {
        if (action == "move" || action == "resize" || action == "remove") {
            int window = static_cast<int>(whole_number(member(request, "window"), "window", 0, 9999));
            std::string key = text_member(request, "key");
            if (action == "remove") document_.remove(window, key);
            else document_.move(window, key, numbers_of(request));
        } else if (action == "add") {
            int window = static_cast<int>(whole_number(member(request, "window"), "window", 0, 9999));
            added = document_.add(window, text_member(request, "name"), numbers_of(request));
        } else if (action == "screen") {
            screen_ = {static_cast<int32_t>(whole_number(member(request, "width"), "width", 1, MAX_SCREEN_SIDE)),
                       static_cast<int32_t>(whole_number(member(request, "height"), "height", 1, MAX_SCREEN_SIDE))};
        } else if (action == "restore") {
            auto version = static_cast<uint64_t>(whole_number(member(request, "layout_version"), "layout_version", 1, INT32_MAX));
            auto kept = std::ranges::find(history_, version, &decltype(history_)::value_type::first);
            if (kept == history_.end()) {
                throw request_error(404, "layout version " + std::to_string(version) + " is no longer kept: the last " +
                                             std::to_string(HISTORY_VERSIONS) + " versions are, within " +
                                             std::to_string(HISTORY_BYTES >> 20) + " MiB of text");
            }
            // A restore goes through the relayout like any edit and gets a new version number, so
            // it can itself be taken back.
            document_.restore(*kept->second);
        } else {
            throw request_error(400, "unknown layout action " + excerpt(action, 40) + ": use move, resize, add, remove, screen or restore");
        }
        relayout_locked();
    } catch (const panel_edit_error& e) {
        throw request_error(e.what_kind == panel_edit_error::not_found ? 404 : 400, e.what());
    } catch (const panel_config_error& e) {  // the layout passed a limit: the edit is undone
        // Putting these two back is enough: relayout_locked() arranges the scene before it touches
        // anything else, so after such an error gauges_ and scene_ are still those of the old
        // layout.
        document_ = std::move(before);
        screen_ = screen_before;
        throw request_error(400, e.what());
    }
    json answer = describe_locked();
    answer["identity"] = identity_;  // as GET /api/panel has it: the page tells which panel it describes
    if (added) answer["key"] = *added;
    return answer;
}

json live_panel::save_layout(const json& request) {
    std::lock_guard lock(mutex_);
    if (!request.is_object()) throw request_error(400, "the request body must be a JSON object");
    if (!options_.writable || options_.panel_file.empty()) {
        throw request_error(403, "this panel is read-only: start bench serve with --panel FILE, without --read-only, to save its layout");
    }
    // Taken before saving, so that the answer can list what was written. Without changes the file
    // is not touched and "written" is false.
    std::vector<line_change> changes = document_.changes();
    if (!changes.empty()) {
        try {
            document_.save(options_.panel_file);
        } catch (const panel_changed_error& e) {
            // On either failure unsaved_ keeps its count and nothing is published, so pages go on
            // showing the edits as unsaved.
            throw request_error(409, e.what());
        } catch (const panel_write_error& e) {
            throw request_error(500, e.what());
        }
        unsaved_ = 0;
        changed_locked();  // every page hears that nothing is left unsaved
    }
    return {{"file", display_text(options_.panel_file.string())}, {"written", !changes.empty()}, {"changes", changes_json(changes)}};
}

void live_panel::relayout_locked() {
    // First of all, because it can throw and the panel must then still be intact.
    panel_scene scene = arrange_panel(shown_config(), loader_, backgrounds_, screen_);
    std::vector<live_gauge> old = std::move(gauges_);
    gauges_.clear();
    std::vector<bool> kept(old.size(), false);
    for (const placed_gauge& p : scene.gauges) {
        std::size_t i = 0;
        // A gauge is carried over when window, module and key agree, the key without regard to
        // case. kept stops one old gauge from being matched twice, so equal keys pair up in order.
        while (i < old.size() && (kept[i] || old[i].window != p.window || old[i].module != p.module ||
                                  lower_ascii(old[i].placement.key) != lower_ascii(p.placement.key))) {
            ++i;
        }
        if (i < old.size()) {
            kept[i] = true;
            old[i].placement = p.placement;
            old[i].box = p.box;
            // The size of gauges_ is the id the gauge is about to get. With gauge 1 of 0, 1, 2
            // removed, old gauge 2 becomes 1; without a picture it is drawn anew and published
            // whole, not as a patch on what pages hold for id 1.
            if (i != gauges_.size()) {  // its id changes: its pictures go out afresh under the new one
                old[i].picture.reset();
                old[i].published.reset();
            }
            gauges_.push_back(std::move(old[i]));
        } else {
            gauges_.push_back({.name = p.module->gauge_name(), .window = p.window, .placement = p.placement, .box = p.box, .module = p.module});
        }
    }
    for (std::size_t i = 0; i < old.size(); ++i) {
        // Gauges that found no place in the new layout are ended here, before old goes out of
        // scope. Their modules stay loaded.
        if (!kept[i] && old[i].instance) old[i].instance->kill();
    }
    scene_ = std::move(scene);
    missing_ = scene_.missing;
    pressed_.clear();  // pressed areas are held by gauge id, and ids follow the layout
    // Starts the gauges that are new and redraws where needed, so the snapshot published at the
    // end has a picture entry for each id of the new layout.
    start_new_gauges_locked(0);
    ++layout_version_;
    unsaved_ = document_.changes().size();
    // After the version has been raised, so the text is filed under the number that pages are
    // told.
    remember_text_locked();
    changed_locked();
}

void live_panel::remember_text_locked() {
    const std::string& text = document_.text();
    // A version whose text is the last one's (a screen changed) shares it.
    auto kept = !history_.empty() && *history_.back().second == text ? history_.back().second
                                                                      : std::make_shared<const std::string>(text);
    // A text shared by several versions in a row counts once.
    if (history_.empty() || kept != history_.back().second) history_bytes_ += kept->size();
    history_.emplace_back(layout_version_, std::move(kept));
    // Drops the oldest until both limits are met. The byte limit does not remove the last entry,
    // so the current layout stays restorable even if its text alone is over it.
    while (history_.size() > HISTORY_VERSIONS || (history_.size() > 1 && history_bytes_ > HISTORY_BYTES)) {
        auto oldest = history_.front().second;
        history_.pop_front();
        // Only neighbours share a text, so a look at the next entry is enough. If versions 3 and 4
        // share 1000 bytes, dropping 3 frees nothing and dropping 4 takes the 1000 off.
        if (history_.front().second != oldest) history_bytes_ -= oldest->size();
    }
}

}  // namespace bench::web
