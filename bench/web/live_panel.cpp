#include "bench/web/live_panel.h"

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

constexpr std::size_t EVENT_LOG_LENGTH = 500;
constexpr std::size_t MAX_DRAG_POINTS = 512;
constexpr int32_t MAX_POINT = 100000;  // pixels from a gauge's corner; a drag may leave the gauge, not the screen

template <typename Record>
Record& as(element_header* header) {
    return *reinterpret_cast<Record*>(header);
}

// What an element shows, as bytes: equal bytes draw the same picture.
void append_shown(std::string& out, const element_state& s) {
    auto put = [&](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); };
    put(&s.value, sizeof s.value);
    put(&s.x_value, sizeof s.x_value);
    put(&s.y_value, sizeof s.y_value);
    put(&s.element->image_flags, sizeof s.element->image_flags);
    out += s.text;
    out += '\0';
}

std::string number_text(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string word_text(uint32_t w) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", w);
    return text;
}

const json& member(const json& request, const char* name) {
    if (!request.is_object()) throw request_error(400, "the request body must be a JSON object");
    auto found = request.find(name);
    if (found == request.end()) throw request_error(400, std::string("the request needs \"") + name + "\"");
    return *found;
}

int64_t whole_number(const json& v, const char* name, int64_t low, int64_t high) {
    if (!v.is_number_integer() && !(v.is_number_float() && std::floor(v.get<double>()) == v.get<double>())) {
        throw request_error(400, std::string("\"") + name + "\" must be a whole number");
    }
    double d = v.get<double>();
    if (!(d >= static_cast<double>(low) && d <= static_cast<double>(high))) {
        throw request_error(400, std::string("\"") + name + "\" must lie between " + std::to_string(low) + " and " +
                                     std::to_string(high));
    }
    return v.is_number_integer() ? v.get<int64_t>() : static_cast<int64_t>(d);
}

double finite_number(const json& v, const char* name) {
    if (!v.is_number()) throw request_error(400, std::string("\"") + name + "\" must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) throw request_error(400, std::string("\"") + name + "\" must be a finite number");
    return d;
}

pixel_point point_of(const json& x, const json& y) {
    return {static_cast<int32_t>(whole_number(x, "x", -MAX_POINT, MAX_POINT)),
            static_cast<int32_t>(whole_number(y, "y", -MAX_POINT, MAX_POINT))};
}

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
    for (unsigned char c : description.dump(-1, ' ', false, json::error_handler_t::replace)) {
        hash = (hash ^ c) * 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

published_picture::published_picture(uint32_t gauge, uint64_t version, std::shared_ptr<const bench::picture> pixels,
                                     uint64_t base, picture_rect change)
    : gauge_(gauge), version_(version), base_(base), pixels_(std::move(pixels)) {
    if (base_ != 0) {
        patch_ = std::make_shared<const std::vector<uint8_t>>(picture_message(
            *pixels_, {.gauge = gauge_, .version = version_, .base = base_, .width = pixels_->width(),
                       .height = pixels_->height(), .rect = change}));
    }
}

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
    std::call_once(png_once_, [this] {
        png_ = std::make_shared<const std::vector<uint8_t>>(pixels_->png(bench::picture::compression::stored));
    });
    return png_;
}

json event_json(const logged_event& e) {
    auto info = sim::find_key_event(e.event.id);
    return {{"number", e.number}, {"cycle", e.cycle}, {"id", e.event.id},
            {"name", info ? std::string(info->name) : "key event " + std::to_string(e.event.id)},
            {"value", static_cast<int32_t>(e.event.value)}};
}

std::string panel_snapshot::answer_text(uint64_t events_after) const {
    std::call_once(text_once_, [this] { text_ = state.dump(-1, ' ', false, json::error_handler_t::replace); });
    json events = json::array();
    if (this->events) {
        for (const logged_event& e : *this->events) {
            if (e.number > events_after) events.push_back(event_json(e));
        }
    }
    std::string out = text_;
    if (out.size() < 2 || out.back() != '}') return out + "\n";  // not an object: nothing to add to
    out.pop_back();
    out += out.size() > 1 ? ",\"events\":" : "\"events\":";
    out += events.dump(-1, ' ', false, json::error_handler_t::replace);
    out += "}\n";
    return out;
}

std::vector<token_value> read_values_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read values file " + file.string() + ": name an existing file");
    std::vector<token_value> values;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::erase_if(line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
        if (line.empty()) continue;
        auto fail = [&](const std::string& what) {
            throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": " + what);
        };
        auto equals = line.find('=');
        if (equals == std::string::npos) fail("malformed line '" + line + "': expected TOKEN=VALUE");
        std::string token = line.substr(0, equals), value = line.substr(equals + 1);
        char* end = nullptr;
        errno = 0;
        unsigned long id = std::strtoul(token.c_str(), &end, 10);
        if (token.empty() || *end != '\0' || errno == ERANGE || id > UINT32_MAX || token.front() == '-') {
            fail("malformed token id '" + token + "': expected a whole number");
        }
        token_value v{.token = static_cast<uint32_t>(id), .word = {}, .number = 0};
        errno = 0;
        if (value.starts_with("0x") || value.starts_with("0X")) {
            unsigned long word = std::strtoul(value.c_str() + 2, &end, 16);
            if (value.size() == 2 || *end != '\0' || errno == ERANGE || word > UINT32_MAX) {
                fail("malformed value '" + value + "': a 32-bit word is 0x followed by up to 8 hex digits");
            }
            v.word = static_cast<uint32_t>(word);
        } else {
            v.number = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0') fail("malformed value '" + value + "': expected a number");
        }
        values.push_back(v);
    }
    return values;
}

live_panel::live_panel(live_options options, std::ostream& warnings)
    : options_(std::move(options)), warnings_(warnings), model_(host_.variables()) {
    if (!(options_.cycles_per_second > 0 && options_.cycles_per_second <= 1000)) options_.cycles_per_second = 18;
    if (!options_.values_file.empty()) read_values_file(options_.values_file);  // fails early on a bad file
    std::lock_guard lock(mutex_);
    load_values();
    model_.reset();
    load_modules();
    start_gauges();
    identity_ = identity_of(describe_locked());
    publish_locked();
}

live_panel::~live_panel() {
    stop();
    std::lock_guard lock(mutex_);
    unload_modules();
}

void live_panel::load_values() {
    for (auto& [token, value] : std::map<uint32_t, var_value>(host_.variables().all())) host_.variables().set_word(token, 0);
    if (options_.values_file.empty()) return;
    for (const token_value& v : read_values_file(options_.values_file)) {
        if (v.word) host_.variables().set_word(v.token, *v.word);
        else host_.variables().set_number(v.token, v.number);
    }
}

void live_panel::load_modules() {
    bool first_load = missing_names_.empty() && missing_.empty() && modules_.empty();
    missing_.clear();
    for (const panel_window& window : options_.layout.windows) {
        for (const gauge_placement& placement : window.gauges) {
            std::string reason;
            gauge_module* module = nullptr;
            if (!plain_module_name(placement.file)) {
                reason = "'" + placement.file + "' is not a module file name";
            } else if (auto found = modules_.find(placement.file); found != modules_.end()) {
                module = &found->second;
            } else {
                try {
                    gauge_module m;
                    std::filesystem::path gau = options_.gau_dir / (placement.file + ".gau");
                    std::error_code ignored;
                    if (!std::filesystem::is_regular_file(gau, ignored)) {
                        throw std::runtime_error("no " + placement.file + ".gau in " + options_.gau_dir.string());
                    }
                    m.bitmaps = std::make_unique<bitmap_set>(bitmap_set::from_module_file(gau));
                    m.module = loaded_module::load(options_.module_dir, placement.file, host_);
                    gauge_size size = size_of_gauge(m.module->gauge(), *m.bitmaps);
                    if (size.width <= 0 || size.height <= 0) throw std::runtime_error("its background has no size");
                    m.size = {size.width, size.height};
                    m.drawer = std::make_unique<renderer>(*m.bitmaps, warnings_);
                    module = &modules_.emplace(placement.file, std::move(m)).first->second;
                } catch (const std::exception& e) {
                    reason = e.what();
                }
            }
            if (module && placement.gauge != module->module->gauge().name) {
                reason = placement.file + " holds the gauge " + module->module->gauge().name + ", not " + placement.gauge;
                module = nullptr;
            }
            if (!module) {
                std::string name = placement.file + "!" + placement.gauge;
                if (first_load && std::ranges::find(missing_names_, name) == missing_names_.end()) {
                    warnings_ << "bench: " << name << " (" << options_.layout.where << ":" << placement.line
                              << ") is missing and left out: " << reason << "\n";
                    missing_names_.push_back(name);
                }
                missing_.push_back({name, window.number, placement.slot, placement.line, reason});
                continue;
            }
            live_gauge g{.name = placement.gauge, .window = window.number, .slot = placement.slot,
                         .line = placement.line, .box = placed_box(placement, module->size), .module = module};
            gauges_.push_back(std::move(g));
        }
    }
}

void live_panel::unload_modules() {
    for (live_gauge& g : gauges_) {
        if (g.instance) g.instance->kill();
    }
    gauges_.clear();
    modules_.clear();
}

// As the host sets a panel up: each gauge pre-initialised, then one cycle for all; what
// the gauges look up themselves shows in that cycle.
void live_panel::start_gauges() {
    for (live_gauge& g : gauges_) {
        g.instance = std::make_unique<gauge_instance>(*g.module->module, host_);
        g.instance->initialize();
    }
    host_.clear_trace();
    for (live_gauge& g : gauges_) g.instance->update_cycle();
    std::set<uint32_t> tokens;
    for (const trace_entry& t : host_.trace()) {
        if (t.kind == trace_kind::lookup_var) tokens.insert(static_cast<uint32_t>(t.number));
    }
    for (live_gauge& g : gauges_) {
        for (element_header* e : element_chain(g.instance->gauge())) {
            auto add = [&](const module_var& v) {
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
    tokens_read_.assign(tokens.begin(), tokens.end());
    hear_key_events_locked();
    redraw_locked(true);
}

void live_panel::start() {
    if (cycles_.joinable()) return;
    cycles_ = std::jthread([this](std::stop_token stop) { cycle_loop(stop); });
}

void live_panel::stop() {
    if (!cycles_.joinable()) return;
    cycles_.request_stop();
    cycles_.join();
}

void live_panel::cycle_loop(std::stop_token stop) {
    using clock = std::chrono::steady_clock;
    auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / options_.cycles_per_second));
    auto next = clock::now() + period;
    auto window_start = clock::now();
    int window_cycles = 0;
    while (!stop.stop_requested()) {
        std::this_thread::sleep_until(next);
        {
            std::lock_guard lock(mutex_);
            if (!paused_) {
                cycle_locked(true);
                ++window_cycles;
            }
            auto now = clock::now();
            if (now - window_start >= std::chrono::seconds(1)) {
                measured_rate_ = window_cycles / std::chrono::duration<double>(now - window_start).count();
                window_start = now;
                window_cycles = 0;
            }
        }
        next += period;
        if (clock::now() - next > 5 * period) next = clock::now() + period;  // fell behind: do not race to catch up
    }
}

void live_panel::apply_values(const std::vector<token_value>& values) {
    std::lock_guard lock(mutex_);
    for (const token_value& v : values) {
        if (v.word) host_.variables().set_word(v.token, *v.word);
        else host_.variables().set_number(v.token, v.number);
    }
}

void live_panel::run_cycle() {
    std::lock_guard lock(mutex_);
    cycle_locked(true);
}

void live_panel::cycle_locked(bool advance_model) {
    hear_key_events_locked();  // what a click sent since the last cycle shows in this one
    if (advance_model) {
        model_.step(1.0 / options_.cycles_per_second);
        ++cycle_;
    }
    for (live_gauge& g : gauges_) g.instance->update_cycle();
    host_.clear_trace();
    hear_key_events_locked();
    redraw_locked(false);
    changed_locked();
}

void live_panel::hear_key_events_locked() {
    for (const key_event& e : host_.key_events()) {
        model_.key_event(e.id, e.value);
        events_.push_back({++events_logged_, cycle_, e});
        if (events_.size() > EVENT_LOG_LENGTH) events_.pop_front();
    }
    host_.clear_key_events();
}

void live_panel::redraw_locked(bool force) {
    view v = night_ ? view::night : view::day;
    for (std::size_t i = 0; i < gauges_.size(); ++i) {
        live_gauge& g = gauges_[i];
        std::string shown(1, night_ ? 'n' : 'd');
        for (const element_state& s : g.instance->elements()) append_shown(shown, s);
        if (!force && g.picture && shown == g.shown) continue;
        g.shown = std::move(shown);
        auto drawn = std::make_shared<const bench::picture>(g.module->drawer->draw(*g.instance, v));
        cairo_surface_flush(drawn->surface());  // drawn for good: read from here on, by any thread
        picture_rect change = g.picture ? changed_rect(*g.picture, *drawn) : picture_rect{0, 0, drawn->width(), drawn->height()};
        if (g.picture && change.empty()) continue;
        uint64_t base = g.picture ? g.picture_version : 0;
        g.picture_version = ++picture_counter_;
        g.published = std::make_shared<const published_picture>(static_cast<uint32_t>(i), g.picture_version, drawn, base, change);
        g.picture = std::move(drawn);
    }
}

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
    bool events_changed = !published_events_ || published_events_->size() != events_.size() ||
                          (!events_.empty() && published_events_->back().number != events_.back().number);
    if (events_changed) published_events_ = std::make_shared<const std::vector<logged_event>>(events_.begin(), events_.end());
    s->events = published_events_;
    s->pictures.reserve(gauges_.size());
    for (const live_gauge& g : gauges_) s->pictures.push_back(g.published);
    {
        std::lock_guard lock(snapshot_mutex_);
        snapshot_ = std::move(s);
    }
    if (listener_) listener_();
}

std::shared_ptr<const panel_snapshot> live_panel::snapshot() const {
    std::lock_guard lock(snapshot_mutex_);
    return snapshot_;
}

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
    d["identity"] = identity_;
    return d;
}

json live_panel::describe_locked() const {
    json windows = json::array();
    for (const panel_window& w : options_.layout.windows) {
        std::vector<pixel_box> boxes;
        json gauges = json::array(), missing = json::array();
        for (std::size_t i = 0; i < gauges_.size(); ++i) {
            if (gauges_[i].window != w.number) continue;
            gauges.push_back(i);
            boxes.push_back(gauges_[i].box);
        }
        for (const missing_gauge& m : missing_) {
            if (m.window == w.number) missing.push_back(m.name);
        }
        for (const gauge_placement& p : w.gauges) boxes.push_back({p.x, p.y, p.width.value_or(1), p.height.value_or(1)});
        extent size = window_extent(w, boxes);
        windows.push_back({{"number", w.number}, {"title", w.title}, {"width", size.width}, {"height", size.height},
                           {"position", w.position}, {"visible", w.visible}, {"gauges", gauges}, {"missing", missing}});
    }
    json gauges = json::array();
    for (std::size_t i = 0; i < gauges_.size(); ++i) {
        const live_gauge& g = gauges_[i];
        json areas = json::array();
        std::span<mouse_area> list = mouse_list(g.instance->gauge());
        for (std::size_t a = 0; a < list.size(); ++a) {
            const mouse_area& area = list[a];
            if (area.type != MOUSE_CHILD) continue;
            areas.push_back({{"index", a},
                             {"x", area.box.x}, {"y", area.box.y}, {"width", area.box.width}, {"height", area.box.height},
                             {"cursor", cursor_name(area.cursor)},
                             {"click", (area.flags & MOUSE_LEFT_SINGLE) == MOUSE_LEFT_SINGLE},
                             {"repeat", (area.flags & MOUSE_DOWN_REPEAT) != 0},
                             {"drag", (area.flags & MOUSE_LEFT_DRAG) != 0}});
        }
        std::optional<std::string> tooltip = tooltip_text(g.instance->gauge());
        gauges.push_back({{"id", i}, {"name", g.name}, {"window", g.window}, {"slot", g.slot}, {"line", g.line},
                          {"width", g.module->size.width}, {"height", g.module->size.height},
                          {"box", {{"x", g.box.x}, {"y", g.box.y}, {"width", g.box.width}, {"height", g.box.height}}},
                          {"tooltip", tooltip ? json(*tooltip) : json(nullptr)}, {"areas", areas}});
    }
    json missing = json::array();
    for (const missing_gauge& m : missing_) {
        missing.push_back({{"name", m.name}, {"window", m.window}, {"slot", m.slot}, {"line", m.line}, {"reason", m.reason}});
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
    return {{"panel", options_.layout.where}, {"cycles_per_second", options_.cycles_per_second}, {"windows", windows},
            {"gauges", gauges}, {"missing", missing}, {"variables", variables}, {"model", model}, {"key_events", events}};
}

std::vector<uint32_t> live_panel::listed_tokens_locked() const {
    std::set<uint32_t> tokens(tokens_read_.begin(), tokens_read_.end());
    for (const sim::variable_info& v : sim::variables()) tokens.insert(v.token);
    return {tokens.begin(), tokens.end()};
}

json live_panel::variables_locked() const {
    json out = json::array();
    for (uint32_t token : listed_tokens_locked()) {
        auto info = sim::find_variable(token);
        bool packed = info && info->read_as == sim::reading::packed_digits;
        double v = host_.variables().number(token);
        uint32_t w = host_.variables().word(token);
        out.push_back({{"token", token},
                       {"value", std::isfinite(v) ? json(v) : json(nullptr)},
                       {"word", w},
                       {"text", packed ? word_text(w) : number_text(v)}});
    }
    return out;
}

json live_panel::answer_locked() const {
    json pictures = json::array();
    for (const live_gauge& g : gauges_) pictures.push_back(g.picture_version);
    json model = json::array();
    for (const sim::model_reading& r : model_.readings()) {
        model.push_back({{"name", r.name}, {"value", r.value}, {"text", r.text}});
    }
    return {{"version", version_}, {"cycle", cycle_}, {"paused", paused_}, {"night", night_},
            {"rate", measured_rate_}, {"pictures", pictures}, {"variables", variables_locked()}, {"model", model}};
}

json live_panel::state(uint64_t after, uint64_t events_after, std::chrono::milliseconds wait) const {
    {
        std::unique_lock lock(mutex_);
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
    return now->pictures[gauge] ? now->pictures[gauge]->png() : nullptr;
}

live_panel::live_gauge& live_panel::gauge_at(const json& request) {
    int64_t id = whole_number(member(request, "gauge"), "gauge", INT32_MIN, INT32_MAX);
    if (id < 0 || static_cast<std::size_t>(id) >= gauges_.size()) {
        throw request_error(404, "no gauge " + std::to_string(id) + " on this panel");
    }
    return gauges_[id];
}

json live_panel::mouse(const json& request, client_id client) {
    std::lock_guard lock(mutex_);
    live_gauge& g = gauge_at(request);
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
            for (pixel_point p : path) calls += g.instance->move(pressed, p);
        }
        hit = pressed;
    } else if (what == "up") {
        if (auto held = pressed_.find(key); held != pressed_.end()) {
            hit = held->second;
            g.instance->release(held->second);
            pressed_.erase(held);
        }
    } else {
        throw request_error(400, "unknown mouse action '" + what + "': use down, repeat, move or up");
    }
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
    } else {
        int64_t token = whole_number(member(request, "token"), "token", 0, UINT32_MAX);
        bool known = std::ranges::binary_search(tokens_read_, static_cast<uint32_t>(token)) ||
                     sim::find_variable(static_cast<uint32_t>(token));
        if (!known) throw request_error(404, "no gauge reads token variable " + std::to_string(token));
        if (request.contains("word")) {
            const json& w = request["word"];
            uint32_t word = 0;
            if (w.is_string()) {
                std::string text = w.get<std::string>();
                std::string digits = text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
                if (digits.empty() || digits.size() > 8 || !std::ranges::all_of(digits, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
                    throw request_error(400, "\"word\" '" + text + "' is not a 32-bit word: give up to 8 hex digits");
                }
                word = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
            } else {
                word = static_cast<uint32_t>(whole_number(w, "word", 0, UINT32_MAX));
            }
            host_.variables().set_word(static_cast<uint32_t>(token), word);
        } else {
            host_.variables().set_number(static_cast<uint32_t>(token), finite_number(member(request, "value"), "value"));
        }
    }
    cycle_locked(false);
    return answer_locked();
}

json live_panel::control(const json& request) {
    std::lock_guard lock(mutex_);
    const json& action = member(request, "action");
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
        redraw_locked(true);
        changed_locked();
    } else if (what == "approach") {
        model_.start_approach();
        cycle_locked(false);
    } else if (what == "reset") {
        // Every gauge loaded afresh, so that what a module keeps of its own starts over too.
        pressed_.clear();  // the areas pressed go with their modules
        unload_modules();
        load_values();
        model_.reset();
        load_modules();
        start_gauges();
        events_.clear();
        identity_ = identity_of(describe_locked());
        changed_locked();
    } else {
        throw request_error(400, "unknown action '" + what + "': use pause, run, step, night, day, reset or approach");
    }
    return answer_locked();
}

}  // namespace bench::web
