/*
 * Turns JSON requests into calls on the live panel, and the panel's snapshots into the JSON and
 * picture bytes that are sent back. For each snapshot take() builds a view (description and state
 * as JSON) and publishes it under a lock; readers fetch it with latest() and keep it as long as
 * they hold the pointer. A request goes through run(): a reader such as mouse_of() or edit_of()
 * checks it and throws on bad input, the panel acts, and the answer carries the view published by
 * then. Exceptions become a status and a message in refusal_of(). Description and state are each
 * converted once and then shared, so a view must not be altered after it is published.
 */
#include "bench/web/panel_protocol.h"

#include "bench/core/element_names.h"
#include "bench/core/text.h"
#include "bench/core/text_file.h"
#include "bench/sim/tokens.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace bench::web {

using nlohmann::json;

namespace {

// Compact, on one line. The replace handler matters: by default dump() throws on a string that is
// not UTF-8, and one odd byte in a name would then cost the whole answer.
std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Six significant digits, for display only: 0.1 gives "0.1" and 1234567 gives "1.23457e+06". Where
// the exact number matters, it is sent beside this text.
std::string number_text(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// At least four hex digits, more when the word needs them: 0x12 gives "0x0012", 0x12345678 gives
// all eight. The longest text is ten characters and its end mark, within the buffer.
std::string word_text(uint32_t w) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", w);
    return text;
}

// A token's value as the side panel shows it: packed digits as their word, else the number.
std::string value_text(const variable_value& v) {
    // A token without an entry is shown as its number, as there is nothing to say that its word
    // holds digits.
    auto info = sim::find_variable(v.token);
    return info && info->read_as == sim::reading::packed_digits ? word_text(v.word) : number_text(v.number);
}

// Text of a configuration for JSON: UTF-8 as it stands, else read as Latin-1 (files written
// in Windows' own code page), so that no title or line is lost to a replacement mark.
std::string display_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The length a UTF-8 lead byte announces: 0xC3 begins with bits 110, so 2; 0xE9 begins
        // with 1110, so 3. A continuation byte or 0xF8 and above gives 0, which sends it to the
        // Latin-1 branch.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size();
        // The bytes that follow must each begin with bits 10. This is what tells the encodings
        // apart: a Latin-1 0xE9 followed by plain letters announces three bytes but fails here,
        // and is then taken alone.
        for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 0x2;
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            // Latin-1 codes equal the Unicode ones, so a byte from 0x80 up becomes two UTF-8
            // bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Plain ASCII does not get
            // here, as its length of 1 is valid at once.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
            // Only the one byte is used up, so that the next one is judged afresh and may begin a
            // valid sequence.
            ++i;
        }
    }
    return out;
}

json box_json(const pixel_box& b) { return {{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}}; }

// A gauge the bench has at rest, at an address of its module file's version.
std::string module_picture_address(const available_gauge& a) {
    // The version is part of the address so that a changed module file gets a new address, and a
    // picture cached under the old one is not shown for it.
    return "/api/modules/" + a.file + "/picture.png?v=" + a.version;
}

// A window's keys that the page edits, as the reader took them: text to show and change,
// null where the file does not give the key.
json window_keys_json(const panel_window& w) {
    // Whether the key was given decides, not whether its text is empty: a key given with an empty
    // value shows as "", one not given as null. Both arguments are worked out before the call, so
    // the callers below must not dereference an unset optional even when the result is to be null.
    auto text_or_null = [](bool given, const std::string& text) {
        return given ? json(display_text(text)) : json(nullptr);
    };
    // "300" for a width alone, "300,200" with a height. A height without a width gives nothing,
    // and size_mm is then null.
    std::string size = w.width ? std::to_string(*w.width) + (w.height ? "," + std::to_string(*w.height) : "") : "";
    return {
        {"size_mm", text_or_null(w.width.has_value(), size)},
        {"window_pos", text_or_null(w.window_pos.has_value(), w.window_pos ? fraction_pair_text(*w.window_pos) : "")},
        {"window_size",
         text_or_null(w.window_size.has_value(), w.window_size ? fraction_pair_text(*w.window_size) : "")},
        {"position", text_or_null(w.position.has_value(), std::to_string(w.position.value_or(0)))},
        {"visible", w.visible ? "1" : "0"},
        {"ident", display_text(w.ident)},
        {"zorder", text_or_null(w.zorder.has_value(), std::to_string(w.zorder.value_or(0)))},
        {"file", display_text(w.file)},
        {"file_1024", display_text(w.file_1024)}};
}

// The part of the panel that stays the same from one state to the next. Text that comes from the
// configuration goes through display_text(), so that file names and lines in an older encoding
// still read properly on the page.
json description_json(const panel_description& d) {
    json windows = json::array();
    for (const described_window& w : d.windows) {
        // Three numbers in the order they are stored, or null where the window has no colour of
        // its own.
        json colour = w.background_color
                          ? json::array({(*w.background_color)[0], (*w.background_color)[1], (*w.background_color)[2]})
                          : json(nullptr);
        json missing = json::array();
        for (const std::string& m : w.missing) missing.push_back(display_text(m));
        const window_place& place = w.place;
        // The width and height of the window's units are given twice, inside "units" and beside
        // it; a change to one must be made to the other. The background's address carries the
        // window's number, which background_png() looks up, and the version of the bitmap.
        windows.push_back({{"number", place.number},
                           {"title", display_text(w.title)},
                           {"ident", display_text(w.ident)},
                           {"line", w.line},
                           {"units", {{"width", place.units.width}, {"height", place.units.height}}},
                           {"width", place.units.width},
                           {"height", place.units.height},
                           {"rect", box_json(place.rect)},
                           {"order", place.order},
                           {"visible", place.visible},
                           {"position", w.position},
                           {"background", w.background ? json("/api/windows/" + std::to_string(place.number) +
                                                              "/background.png?v=" + w.background_version)
                                                       : json(nullptr)},
                           {"background_color", colour},
                           {"gauges", w.gauges},
                           {"missing", missing},
                           {"keys", window_keys_json(w.keys)}});
    }
    json gauges = json::array();
    for (std::size_t i = 0; i < d.gauges.size(); ++i) {
        const described_gauge& g = d.gauges[i];
        json areas = json::array();
        for (const described_area& a : g.areas) {
            // A click needs the whole of its mask to be set, so a flag that shares only some of
            // its bits does not count as one. For repeat and drag any bit of the mask is enough.
            areas.push_back({{"index", a.index},
                             {"x", a.box.x},
                             {"y", a.box.y},
                             {"width", a.box.width},
                             {"height", a.box.height},
                             {"cursor", cursor_name(a.cursor)},
                             {"click", (a.flags & MOUSE_LEFT_SINGLE) == MOUSE_LEFT_SINGLE},
                             {"repeat", (a.flags & MOUSE_DOWN_REPEAT) != 0},
                             {"drag", (a.flags & MOUSE_LEFT_DRAG) != 0}});
        }
        // The id is the gauge's position in this list, so it means something only together with
        // this description: after a layout change the same number may be another gauge.
        gauges.push_back({{"id", i},
                          {"name", g.name},
                          {"window", g.window},
                          {"key", display_text(g.placement.key)},
                          {"slot", g.placement.slot},
                          {"line", g.placement.line},
                          {"line_text", display_text(g.placement.line_text)},
                          {"width", g.size.width},
                          {"height", g.size.height},
                          {"box", box_json(g.box)},
                          {"tooltip", g.tooltip ? json(*g.tooltip) : json(nullptr)},
                          {"areas", areas}});
    }
    json missing = json::array();
    for (const described_missing& dm : d.missing) {
        const missing_gauge& m = dm.gauge;
        // x, y and box are null where they are not known, so the page must not count on having a
        // place for a missing gauge.
        missing.push_back({{"name", display_text(m.name)},
                           {"key", display_text(m.key)},
                           {"window", m.window},
                           {"slot", m.slot},
                           {"line", m.line},
                           {"line_text", display_text(m.line_text)},
                           {"x", dm.x ? json(*dm.x) : json(nullptr)},
                           {"y", dm.y ? json(*dm.y) : json(nullptr)},
                           {"box", m.box ? box_json(*m.box) : json(nullptr)},
                           {"reason", display_text(m.reason)}});
    }
    json warnings = json::array();
    for (const config_warning& w : d.warnings) {
        warnings.push_back({{"file", display_text(w.file)}, {"line", w.line}, {"message", display_text(w.message)}});
    }
    json vcockpits = json::array();
    for (const panel_vcockpit& vc : d.vcockpits) {
        json list = json::array();
        // A size the line leaves out is sent as null rather than 0, so the page can tell "not
        // given" from a number.
        auto optional = [](const std::optional<int32_t>& v) { return v ? json(*v) : json(nullptr); };
        for (const gauge_placement& g : vc.gauges) {
            list.push_back({{"key", display_text(g.key)},
                            {"name", display_text(g.name())},
                            {"line", g.line},
                            {"line_text", display_text(g.line_text)},
                            {"x", g.x},
                            {"y", g.y},
                            {"width", optional(g.width)},
                            {"height", optional(g.height)}});
        }
        vcockpits.push_back({{"number", vc.number}, {"line", vc.line}, {"gauges", list}});
    }
    json available = json::array();
    for (const available_gauge& a : d.available) {
        available.push_back({{"name", a.name},
                             {"width", a.size.width},
                             {"height", a.size.height},
                             {"picture", module_picture_address(a)}});
    }
    json palettes = json::array();
    for (std::size_t i = 0; i < d.palettes.size(); ++i) {
        // The address holds the position in the list, which palette() takes as its number;
        // reordering the list changes what an address means.
        palettes.push_back({{"name", display_text(d.palettes[i].name)}, {"url", "/api/palettes/" + std::to_string(i)}});
    }
    json variables = json::array();
    for (const listed_variable& v : d.variables) {
        auto info = sim::find_variable(v.token);
        // A token the simulation does not know is still listed, with a meaning that says so and an
        // empty unit, so the page shows what a gauge reads even when nothing drives it.
        variables.push_back({{"token", v.token},
                             {"read", v.read},
                             {"meaning", info ? std::string(info->meaning) : "read by a gauge, not modelled"},
                             {"unit", info ? std::string(info->unit) : ""},
                             {"packed", info && info->read_as == sim::reading::packed_digits}});
    }
    json model = json::array();
    for (const sim::model_reading& r : d.model) {
        model.push_back({{"name", r.name}, {"meaning", r.meaning}, {"unit", r.unit}, {"editable", r.editable}});
    }
    json events = json::object();
    // Names in a JSON object are strings, so the ids are written as decimal text; the page has to
    // look an event up by that text.
    for (const sim::key_event_info& e : sim::key_events()) events[std::to_string(e.id)] = e.name;
    return {{"panel", {{"file", display_text(d.file.filename().string())}, {"path", display_text(d.file.string())}}},
            {"screen", {{"width", d.screen.width}, {"height", d.screen.height}}},
            {"cycles_per_second", d.cycles_per_second},
            {"windows", windows},
            {"gauges", gauges},
            {"missing", missing},
            {"warnings", warnings},
            {"vcockpits", vcockpits},
            {"available", available},
            {"palettes", palettes},
            {"read_only", d.read_only},
            {"layout_version", d.layout_version},
            {"variables", variables},
            {"model", model},
            {"key_events", events},
            {"identity", d.identity}};
}

// What changes as the panel runs. Key events are left out on purpose: which ones are due depends
// on the reader, and state_text() adds them for each.
json state_json(const panel_state& s) {
    json variables = json::array();
    for (const variable_value& v : s.variables) {
        // JSON has no NaN or infinity, so such a value is sent as null. The text beside it still
        // shows what it is, as printf writes it, and the word gives the raw bits.
        variables.push_back({{"token", v.token},
                             {"value", std::isfinite(v.number) ? json(v.number) : json(nullptr)},
                             {"word", v.word},
                             {"text", value_text(v)}});
    }
    json model = json::array();
    for (const sim::model_reading& r : s.model)
        model.push_back({{"name", r.name}, {"value", r.value}, {"text", r.text}});
    json held = json::object();
    // Tokens held against the model, by token number as text, with the value written the same way
    // as in "variables". With nothing held this is an empty object, not null.
    for (const variable_value& v : s.held) held[std::to_string(v.token)] = value_text(v);
    return {{"version", s.version},
            {"cycle", s.cycle},
            {"paused", s.paused},
            {"night", s.night},
            {"rate", s.rate},
            {"pictures", s.pictures},
            {"variables", variables},
            {"model", model},
            {"held", held},
            {"resets", s.resets},
            {"layout_version", s.layout_version},
            {"unsaved", s.unsaved},
            {"disk",
             {{"loaded", s.disk.loaded},
              {"changed", s.disk.changed},
              {"problem", s.disk.problem.empty() ? json(nullptr) : json(display_text(s.disk.problem))}}},
            {"backgrounds", s.backgrounds}};
}

// A line has "before" as null where the change has no earlier text and "after" as null where it
// has no later one; an empty was_key is sent as null too, so the page need not test for empty
// strings.
json changes_json(const std::vector<line_change>& changes) {
    json list = json::array();
    for (const line_change& c : changes) {
        list.push_back({{"key", display_text(c.key)},
                        {"window", c.window},
                        {"line", c.line},
                        {"before", c.before ? json(display_text(*c.before)) : json(nullptr)},
                        {"after", c.after ? json(display_text(*c.after)) : json(nullptr)},
                        {"renumbered", c.renumbered},
                        {"was_key", c.was_key.empty() ? json(nullptr) : json(display_text(c.was_key))}});
    }
    return list;
}

// ---- Requests read into the panel's calls ----

mouse_request mouse_of(const json& request) {
    mouse_request m{.gauge = whole_number(member(request, "gauge"), "gauge", INT32_MIN, INT32_MAX)};
    const json& action = member(request, "action");
    if (!action.is_string()) throw request_error(400, "\"action\" must be down, repeat, move or up");
    std::string what = action.get<std::string>();
    if (what == "down") {
        m.action = mouse_action::down;
        // An area, when given, wins: x and y are then not even read. Without one the point is
        // required.
        if (request.contains("area")) m.area = whole_number(request["area"], "area", INT32_MIN, INT32_MAX);
        else m.point = point_of(member(request, "x"), member(request, "y"));
    } else if (what == "repeat") {
        m.action = mouse_action::repeat;
        m.point = point_of(member(request, "x"), member(request, "y"));
    } else if (what == "move") {
        m.action = mouse_action::move;
        const json& points = member(request, "points");
        // The count is checked before any pair is read, so an overlong list is refused without
        // filling the path. An empty list passes and gives an empty path.
        if (!points.is_array() || points.size() > MAX_DRAG_POINTS) {
            throw request_error(
                400, "\"points\" must be a list of at most " + std::to_string(MAX_DRAG_POINTS) + " [x, y] pairs");
        }
        for (const json& p : points) {
            // The size is checked first because p[0] and p[1] on a shorter constant array would
            // read past its end.
            if (!p.is_array() || p.size() != 2) throw request_error(400, "each point must be an [x, y] pair");
            m.path.push_back(point_of(p[0], p[1]));
        }
    } else if (what == "up") {
        // Letting go needs no point: anything else in the request is ignored.
        m.action = mouse_action::up;
    } else {
        throw request_error(400, "unknown mouse action " + excerpt(what, 40) + ": use down, repeat, move or up");
    }
    return m;
}

uint32_t word_of(const json& w) {
    // A JSON number is taken as the word itself, from 0 to 4294967295; text is read as hex below.
    // So 16 and "0x10" mean the same word.
    if (!w.is_string()) return static_cast<uint32_t>(whole_number(w, "word", 0, UINT32_MAX));
    std::string text = w.get<std::string>();
    std::optional<uint32_t> word = parse_hex_word(text);
    if (!word)
        throw request_error(400, "\"word\" " + excerpt(text, 40) + " is not a 32-bit word: give " + HEX_WORD_FORM);
    return *word;
}

// {"token", "value" | "word"} or {"name", "value"}; with "hold": true a token keeps the
// value given (or the one it has) against the model until "hold": false releases it.
variable_request variable_of(const json& request) {
    // Checked before the fields are looked for, as contains() simply says false on a list or a
    // number and the complaint would then be about a field rather than about the body.
    if (!request.is_object()) throw request_error(400, "the request body must be a JSON object");
    variable_request v;
    // A model quantity goes by name, a variable by token. With both in the request the name wins
    // and the token is not read.
    if (request.contains("name")) {
        const json& name = request["name"];
        if (!name.is_string()) throw request_error(400, "\"name\" must be the name of a model quantity");
        v.quantity = name.get<std::string>();
        v.number = finite_number(member(request, "value"), "value");
        if (optional_member(request, "hold")) v.hold = true;  // refused by the panel, whatever it says
        return v;
    }
    v.token = static_cast<uint32_t>(whole_number(member(request, "token"), "token", 0, UINT32_MAX));
    if (const json* hold = optional_member(request, "hold")) {
        if (!hold->is_boolean()) throw request_error(400, "\"hold\" must be true or false");
        v.hold = hold->get<bool>();
    }
    // A word wins over a value. Neither is needed with "hold": true: {"token": 7, "hold": true}
    // leaves both unset, which keeps the value the token has. A request without "hold" must bring
    // one of them.
    if (request.contains("word")) v.word = word_of(request["word"]);
    else if (request.contains("value") || !v.hold) v.number = finite_number(member(request, "value"), "value");
    return v;
}

panel_switch switch_of(const json& request) {
    const json& action = member(request, "action");
    // An action that is not a string becomes "", which is in no row of the table, so it ends in
    // the same refusal as an unknown name.
    std::string what = action.is_string() ? action.get<std::string>() : "";
    static constexpr std::pair<std::string_view, panel_switch> SWITCHES[] = {
        {"pause", panel_switch::pause},       {"run", panel_switch::run}, {"step", panel_switch::step},
        {"night", panel_switch::night},       {"day", panel_switch::day}, {"reset", panel_switch::reset},
        {"approach", panel_switch::approach},
    };
    // Names are compared exactly, capitals included. A new switch needs a row above and its name
    // in the refusal below.
    for (const auto& [name, s] : SWITCHES) {
        if (what == name) return s;
    }
    throw request_error(
        400, "unknown action " + excerpt(what, 40) + ": use pause, run, step, night, day, reset or approach");
}

gauge_numbers numbers_of(const json& request) {
    // Signed and 64 bits wide, so that -M is a true negative bound whatever the type of the
    // constant.
    constexpr int64_t M = MAX_CONFIG_NUMBER;
    gauge_numbers n{.x = static_cast<int32_t>(whole_number(member(request, "x"), "x", -M, M)),
                    .y = static_cast<int32_t>(whole_number(member(request, "y"), "y", -M, M))};
    // Width and height are each optional and stay unset when left out, which is different from 0:
    // a size below 1 is refused. x and y are required and may be negative.
    if (const json* w = optional_member(request, "width"))
        n.width = static_cast<int32_t>(whole_number(*w, "width", 1, M));
    if (const json* h = optional_member(request, "height"))
        n.height = static_cast<int32_t>(whole_number(*h, "height", 1, M));
    return n;
}

// A window's key's value as a request gives it: a string, or null to clear the key.
std::optional<std::string> window_value_of(const json& request) {
    const json& v = member(request, "value");
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) throw request_error(400, "\"value\" must be a string, or null to clear the key");
    // An empty string is handed on as a value; only null means that the key is to be cleared.
    return v.get<std::string>();
}

// A length on the screen in pixels, within the layout's reach.
double screen_number(const json& v, const char* name, double low) {
    // The number has to be finite before its range is checked: a NaN is neither below nor above
    // anything and would pass both comparisons.
    double d = finite_number(v, name);
    if (d < low || d > static_cast<double>(MAX_WINDOW_REACH)) {
        throw request_error(400, std::string("\"") + name + "\" must lie between " + number_text(low) + " and " +
                                     std::to_string(MAX_WINDOW_REACH) + " screen pixels");
    }
    return d;
}

// {"action": "move"|"resize"|"add"|"remove"|"screen"|"restore"|"set_window"|"place_window"|
// "add_window"|"remove_window"|"reload", ...}: gauges in window units, windows on the screen in pixels.
layout_edit edit_of(const json& request) {
    std::string action = text_member(request, "action");
    std::optional<uint64_t> from_version;
    // Read for all actions alike, ahead of the branches, so a bad version is refused whichever
    // edit is asked. It goes into the edit at the end and stays unset when the request does not
    // name one.
    if (const json* from = optional_member(request, "from_layout_version")) {
        from_version = static_cast<uint64_t>(whole_number(*from, "from_layout_version", 1, INT64_MAX));
    }
    // A function rather than a value, so that only the actions that work on a window ask for one;
    // "screen", "restore", "add_window" and "reload" do without.
    auto window = [&] { return static_cast<int>(whole_number(member(request, "window"), "window", 0, 9999)); };
    layout_edit e;
    if (action == "move" || action == "resize" || action == "remove") {
        e.action = action == "move"     ? layout_edit::kind::move
                   : action == "resize" ? layout_edit::kind::resize
                                        : layout_edit::kind::remove;
        e.window = window();
        e.key = text_member(request, "key");
        // Removing needs only the window and the key; moving and resizing both take the full set
        // of numbers, so x and y must be sent even for a resize.
        if (e.action != layout_edit::kind::remove) e.numbers = numbers_of(request);
    } else if (action == "add") {
        e.action = layout_edit::kind::add;
        e.window = window();
        // A gauge to be added has no key in the window yet, so it is told by its name where the
        // other gauge edits go by key.
        e.name = text_member(request, "name");
        e.numbers = numbers_of(request);
    } else if (action == "screen") {
        e.action = layout_edit::kind::screen;
        e.screen = {static_cast<int32_t>(whole_number(member(request, "width"), "width", 1, MAX_SCREEN_SIDE)),
                    static_cast<int32_t>(whole_number(member(request, "height"), "height", 1, MAX_SCREEN_SIDE))};
    } else if (action == "restore") {
        e.action = layout_edit::kind::restore;
        e.layout_version =
            static_cast<uint64_t>(whole_number(member(request, "layout_version"), "layout_version", 1, INT32_MAX));
    } else if (action == "set_window") {
        e.action = layout_edit::kind::set_window;
        e.window = window();
        e.key = text_member(request, "key");
        e.value = window_value_of(request);
    } else if (action == "place_window") {
        e.action = layout_edit::kind::place_window;
        e.window = window();
        double reach = static_cast<double>(MAX_WINDOW_REACH);
        // Negative positions are allowed, down to the same reach as positive ones, so a window may
        // lie to the left of the screen or above it.
        e.place.x = screen_number(member(request, "x"), "x", -reach);
        e.place.y = screen_number(member(request, "y"), "y", -reach);
        const json* w = optional_member(request, "width");
        const json* h = optional_member(request, "height");
        // The two negations turn the pointers into "left out" flags, and they differ when just one
        // size was sent: a width alone gives false and true, so it is refused. This is also what
        // lets the block below dereference h after testing only w.
        if (!w != !h) throw request_error(400, "a window's place takes \"width\" and \"height\" together, or neither");
        if (w) {
            e.place.width = screen_number(*w, "width", 1);
            e.place.height = screen_number(*h, "height", 1);
        }
    } else if (action == "add_window") {
        e.action = layout_edit::kind::add_window;
        e.title = text_member(request, "title");
        if (const json* settings = optional_member(request, "settings")) {
            // No more pairs than there are keys to edit, checked before any is copied. Whether a
            // key is one of them, or comes twice, is not looked at here; the pairs go on in the
            // order given.
            if (!settings->is_array() || settings->size() > EDITED_WINDOW_KEYS.size()) {
                throw request_error(400, "\"settings\" must be a list of at most " +
                                             std::to_string(EDITED_WINDOW_KEYS.size()) + " [key, value] pairs");
            }
            for (const json& pair : *settings) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                    throw request_error(400, "each setting must be a [key, value] pair of strings");
                }
                e.settings.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
            }
        }
    } else if (action == "remove_window") {
        e.action = layout_edit::kind::remove_window;
        e.window = window();
    } else if (action == "reload") {
        e.action = layout_edit::kind::reload;
    } else {
        throw request_error(
            400, "unknown layout action " + excerpt(action, 40) +
                     ": use move, resize, add, remove, screen, restore, set_window, place_window, add_window, "
                     "remove_window or reload");
    }
    e.from_version = from_version;
    return e;
}

save_options save_of(const json& request) {
    // The body must be an object even though its one field is optional: {} is a plain save with
    // the default options.
    if (!request.is_object()) throw request_error(400, "the request body must be a JSON object");
    save_options o;
    if (const json* over = optional_member(request, "over_changed")) {
        if (!over->is_boolean()) throw request_error(400, "\"over_changed\" must be true or false");
        o.over_changed = over->get<bool>();
    }
    return o;
}

// ---- Another configuration's gauges, for the palette ----

// A name a user gave a file, fit for a message: its last part, printable, not too long.
std::string shown_file_name(std::string_view given) {
    // Both separators count, whatever system the page runs on: "C:\fakepath\panel.cfg", as
    // browsers give it, becomes "panel.cfg".
    std::size_t slash = given.find_last_of("/\\");
    if (slash != std::string_view::npos) given.remove_prefix(slash + 1);
    std::string out;
    // Control characters become question marks, so the name cannot break a message's line. The
    // cast is needed: where char is signed, bytes from 0x80 up are negative and would all be
    // replaced. A name that ends in a separator leaves nothing, and the stand-by wording is used.
    for (char c : given.substr(0, 100)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out.empty() ? "the file chosen" : out;
}

std::optional<std::vector<uint8_t>> base64_decoded(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    // Whole groups of four only, so line breaks or missing padding are refused. Empty text passes
    // and gives an empty result, not a failure.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        // Padding counts only in the last group. Elsewhere "=" has no value and is refused in the
        // loop below, as it is in a last group such as "A===", where the second character is still
        // read.
        int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        if (pad == 1 && text[i + 2] == '=') return std::nullopt;  // "x=y=" is no padding
        uint32_t bits = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            int v = value(text[i + k]);
            if (v < 0) return std::nullopt;
            // Each character gives six bits, from the top of 24 down. "QUI=" has the values 16, 20
            // and 8, which make 0x414200; with one padding mark the first two bytes, 0x41 and
            // 0x42, are kept.
            bits |= static_cast<uint32_t>(v) << (18 - 6 * k);
        }
        out.push_back(static_cast<uint8_t>(bits >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>(bits >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(bits));
    }
    return out;
}

// Lists another configuration's gauges and matches each with what this bench has, so the page
// knows which ones it can offer with a picture. The listing is only compared with the description,
// and neither is changed.
json palette_json(const std::string& name, const gauge_listing& listing, const panel_description& here) {
    std::map<std::string, const available_gauge*> by_file;
    // File names are matched without regard to capitals, as Windows does. Where two modules differ
    // only in that, the first listed is kept, since emplace() leaves an existing entry alone. The
    // map points into the description, which must outlive it.
    for (const available_gauge& a : here.available) by_file.emplace(lower_ascii(a.file), &a);
    auto optional = [](const std::optional<int32_t>& v) { return v ? json(*v) : json(nullptr); };
    json gauges = json::array();
    for (const listed_gauge& listed : listing.gauges) {
        const gauge_placement& g = listed.placement;
        const available_gauge* has = nullptr;
        if (auto found = by_file.find(lower_ascii(g.file)); found != by_file.end()) {
            // The part after "!" is the gauge's own name: "File!Gauge" gives "Gauge". Without a
            // "!" find() gives npos, and npos + 1 wraps to 0, so the whole name is used.
            std::string own = found->second->name.substr(found->second->name.find('!') + 1);
            // A line that names only the file takes the module as it is. One that names a gauge
            // must name this one, else it counts as not available although the file is here.
            if (g.gauge.empty() || lower_ascii(g.gauge) == lower_ascii(own)) has = found->second;
        }
        // With the module at hand its own size can fill in what the line leaves out; without it
        // there is only what the line says, and the size is null if that is not enough.
        std::optional<pixel_box> box = has ? std::optional(placed_box(g, has->size)) : given_box(g);
        gauges.push_back({{"key", display_text(g.key)},
                          {"window", listed.window},
                          {"vcockpit", listed.virtual_cockpit},
                          {"title", display_text(listed.window_title)},
                          {"line", g.line},
                          {"name", display_text(g.name())},
                          {"x", g.x},
                          {"y", g.y},
                          {"width", optional(g.width)},
                          {"height", optional(g.height)},
                          {"size", box ? json{{"width", box->width}, {"height", box->height}} : json(nullptr)},
                          {"available", has != nullptr},
                          {"picture", has ? json(module_picture_address(*has)) : json(nullptr)}});
    }
    json warnings = json::array();
    for (const config_warning& w : listing.warnings) {
        warnings.push_back({{"file", display_text(w.file)}, {"line", w.line}, {"message", display_text(w.message)}});
    }
    return {{"name", display_text(name)}, {"gauges", gauges}, {"warnings", warnings}};
}

// The one table of request names and addresses, used by both the route list and the lookup by
// name, so the two cannot drift apart. A new request needs a row here and a case in run(), and in
// http_text() too if it is not answered with the state.
constexpr panel_request_route ROUTES[] = {
    {panel_request::mouse, "mouse", "/api/mouse"},       {panel_request::variable, "variable", "/api/variable"},
    {panel_request::control, "control", "/api/control"}, {panel_request::layout, "layout", "/api/layout"},
    {panel_request::save, "save", "/api/layout/save"},
};

}  // namespace

// Rethrows so that the catch clauses can sort the error by type. The first clause that fits is
// taken, so std::exception has to stay below the types derived from it. The pointer must hold an
// exception: rethrowing an empty one is undefined.
refusal refusal_of(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const request_error& e) {
        return {e.status, e.what()};
    } catch (const panel_refusal& e) {
        using reason = panel_refusal::reason;
        // Reasons not named here fall through to 500, so a new reason a client can cause needs its
        // own line.
        int status = e.why == reason::malformed   ? 400
                     : e.why == reason::not_found ? 404
                     : e.why == reason::forbidden ? 403
                     : e.why == reason::conflict  ? 409
                                                  : 500;
        return {status, e.what()};
    } catch (const json::exception& e) {
        return {400, std::string("malformed JSON: ") + e.what()};
    } catch (const std::exception& e) {
        return {500, std::string("internal error: ") + e.what()};
    } catch (...) {
        return {500, "internal error"};
    }
}

// The span points at a constant table that lasts as long as the program, so callers may keep it.
std::span<const panel_request_route> panel_request_routes() { return ROUTES; }

std::optional<panel_request> panel_request_named(std::string_view name) {
    for (const panel_request_route& r : ROUTES) {
        if (r.name == name) return r.what;
    }
    return std::nullopt;
}

json event_json(const logged_event& e) {
    auto info = sim::find_key_event(e.event.id);
    // The value is shown signed, so 0xFFFFFFFF reads as -1. An id without an entry gets a name
    // made of its number, so "name" is there in either case.
    return {{"number", e.number},
            {"cycle", e.cycle},
            {"id", e.event.id},
            {"name", info ? std::string(info->name) : "key event " + std::to_string(e.event.id)},
            {"value", static_cast<int32_t>(e.event.value)}};
}

// ---- Views ----

class described_json {
public:
    // Shares ownership for more than reading: take() tells descriptions apart by address, and
    // while this object keeps its own alive that address cannot be reused by a newer one. The
    // pointer must not be null, as value() dereferences it.
    explicit described_json(std::shared_ptr<const panel_description> description)
        : description_(std::move(description)) {}
    const panel_description* source() const { return description_.get(); }
    const json& value() const {
        // The JSON and its text are made together, once, however many threads ask; the others wait
        // and then read what no longer changes. Should the making throw, the flag stays unset and
        // the next call tries again.
        std::call_once(once_, [this] {
            json_ = description_json(*description_);
            text_ = dumped(json_) + "\n";
        });
        return json_;
    }
    const std::string& text() const {
        // Called for its effect: text_ is empty until value() has run.
        value();
        return text_;
    }

private:
    std::shared_ptr<const panel_description> description_;
    // Mutable because the conversion happens inside const methods. The flag cannot be copied or
    // moved, so neither can the object, and it is passed around by shared pointer.
    mutable std::once_flag once_;
    mutable json json_;
    mutable std::string text_;
};

panel_view::panel_view(std::shared_ptr<const panel_snapshot> snapshot,
                       std::shared_ptr<const described_json> description)
    : snapshot_(std::move(snapshot)), description_(std::move(description)) {}

const json& panel_view::state() const {
    // Made on the first call and kept. The reference stays good for as long as the view does, so a
    // caller must hold on to the view while using it.
    std::call_once(state_once_, [this] { state_ = state_json(snapshot_->state); });
    return state_;
}

json panel_view::events(uint64_t after) const {
    json out = json::array();
    // A snapshot may come without an event list, which gives an empty array. The number passed in
    // is the last one the reader has, so 5 yields 6 and up.
    if (snapshot_->events) {
        for (const logged_event& e : *snapshot_->events) {
            if (e.number > after) out.push_back(event_json(e));
        }
    }
    return out;
}

std::string panel_view::state_text(uint64_t events_after) const {
    // The state's text is the same for all readers and is made once; only the events differ.
    // Splicing them into a copy saves writing the whole state again for each reader.
    std::call_once(text_once_, [this] { text_ = dumped(state()); });
    std::string out = text_;
    // With {"version":3} as the state and no events the result is {"version":3,"events":[]} and a
    // line end. It works because dumped() is compact, so the last character is the closing brace,
    // and because the state has fields, so the comma is right. The state itself must not have an
    // "events" field.
    out.pop_back();  // the state is an object: its events go in before its end
    out += ",\"events\":";
    out += dumped(events(events_after));
    out += "}\n";
    return out;
}

const json& panel_view::description() const { return description_->value(); }
const std::string& panel_view::description_text() const { return description_->text(); }

std::string panel_answer::http_text() const {
    // A layout edit is answered with the new description and a save with its own report; the rest
    // get the state with their own fields added.
    switch (what) {
    case panel_request::layout: return dumped(own.at("description")) + "\n";
    case panel_request::save: return dumped(own) + "\n";
    default: break;
    }
    // A copy, since the view is shared. A field of the answer replaces one of the same name in the
    // state, so new fields must not reuse a state's name unless that is meant.
    json body = after->state();
    for (const auto& [key, value] : own.items()) body[key] = value;
    return dumped(body) + "\n";
}

// ---- The protocol ----

panel_protocol::panel_protocol(live_panel& panel, layer_painter painter)
    : panel_(panel), pictures_(std::move(painter)) {
    // The callback holds a bare pointer to this object, so the object must stay where it is and
    // the panel must outlive it.
    panel_.on_change([this](const std::shared_ptr<const panel_snapshot>& s) { take(s); });
}

// Takes the callback back before the members go, else the panel's next snapshot would call into a
// destroyed object.
panel_protocol::~panel_protocol() { panel_.on_change({}); }

// Made on the panel's thread, as each snapshot is: the server's thread only reads them.
void panel_protocol::take(const std::shared_ptr<const panel_snapshot>& snapshot) {
    // Most of the work is saved here: while snapshots share one description object, its JSON is
    // reused. The comparison is by address, not content, so a changed description must come as a
    // new object. description_ is used without the lock, which holds only while take() runs on a
    // single thread.
    if (!description_ || description_->source() != snapshot->description.get()) {
        description_ = std::make_shared<const described_json>(snapshot->description);
        // Asked for only to have it made now; the result is kept inside. The same goes for the
        // state below.
        description_->text();
    }
    auto view = std::make_shared<const panel_view>(snapshot, description_);
    view->state();
    // Locked only once the costly part is done, so readers wait no longer than it takes to swap a
    // pointer.
    std::lock_guard lock(mutex_);
    latest_ = std::move(view);
    // Called with the lock held, so that on_change() cannot swap the listener out in the middle of
    // a call. The listener should therefore only pass the word on, and leave latest() to be read
    // later from elsewhere.
    if (listener_) listener_();
}

// Hands out a shared pointer, so a caller works on one consistent view while newer ones replace
// it. It is null until the first snapshot has come, and the methods below use it without a test,
// so they are to be called after that.
std::shared_ptr<const panel_view> panel_protocol::latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

// Waits for a call in progress on another thread; once this returns, the former listener is not
// called again. An empty function turns the calls off.
void panel_protocol::on_change(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

panel_answer panel_protocol::run(panel_request what, const json& request, client_id client) {
    panel_answer answer{.what = what};
    // In each case the request is read in full before the panel is called, so a malformed one
    // throws without having changed anything.
    switch (what) {
    case panel_request::mouse: {
        mouse_result hit = panel_.mouse(mouse_of(request), client);
        // An area of null tells the page that the mouse hit none, which is an answer and not a
        // refusal.
        answer.own = {{"area", hit.area ? json(*hit.area) : json(nullptr)},
                      {"calls", hit.calls},
                      {"events_sent", hit.events_sent}};
        break;
    }
    case panel_request::variable: panel_.set_variable(variable_of(request)); break;
    case panel_request::control: panel_.control(switch_of(request)); break;
    case panel_request::layout: {
        edit_outcome made = panel_.edit_layout(edit_of(request));
        // Read after the edit, so that the description is the one the edit led to. The case
        // returns by itself, since a second latest() at the end could already be a newer view than
        // the one described.
        answer.after = latest();
        // A copy on purpose: the key and window of this edit belong to this answer alone, while
        // the view's description is shared with all other readers.
        json description = answer.after->description();
        if (made.key) description["key"] = *made.key;
        if (made.window) description["window"] = *made.window;
        answer.own = {{"description", std::move(description)}};
        return answer;
    }
    case panel_request::save: {
        save_result saved = panel_.save_layout(save_of(request));
        json notes = json::array();
        for (const std::string& n : saved.notes) notes.push_back(display_text(n));
        answer.own = {{"file", display_text(saved.file.string())},
                      {"written", saved.written},
                      {"changes", changes_json(saved.changes)},
                      {"over_changed", saved.over_changed},
                      {"notes", notes}};
        break;
    }
    }
    // Taken after the panel's call, as a view fetched earlier could not show what the request did.
    answer.after = latest();
    return answer;
}

std::shared_ptr<const std::vector<uint8_t>> panel_protocol::gauge_png(int gauge) const {
    std::shared_ptr<const panel_view> now = latest();
    // A reference into the snapshot, good only because "now" is held to the end of the method.
    const auto& pictures = now->snapshot().pictures;
    // The sign is tested before the cast, and the range before the picture is looked at. The order
    // also settles the answer: an unknown gauge is a 404 even on a bench that cannot paint at all.
    if (gauge < 0 || static_cast<std::size_t>(gauge) >= pictures.size()) {
        throw request_error(404, "no gauge " + std::to_string(gauge) + " on this panel");
    }
    if (!pictures[gauge]) throw request_error(404, "that gauge has no picture yet");
    if (!pictures_.paints()) {
        throw request_error(
            501, "the Linux bench draws pictures: this one has no renderer, and its page draws every gauge itself");
    }
    return pictures_.gauge(*pictures[gauge]);
}

std::shared_ptr<const std::vector<uint8_t>> panel_protocol::background_png(int window) {
    std::shared_ptr<const panel_view> now = latest();
    for (const described_window& w : now->snapshot().description->windows) {
        // Both must hold: a window that exists but has no bitmap gets the same 404 as a number
        // that is not there.
        if (w.place.number == window && w.background) return pictures_.background(*w.background);
    }
    throw request_error(404, "window " + std::to_string(window) + " has no background bitmap on this panel");
}

// The counterpart of background_png() that asks only for a bitmap already made. An unknown window
// gives null here instead of a refusal, so callers must test the result.
std::shared_ptr<const std::vector<uint8_t>> panel_protocol::kept_background_png(int window) const {
    std::shared_ptr<const panel_view> now = latest();
    for (const described_window& w : now->snapshot().description->windows) {
        if (w.place.number == window && w.background) return pictures_.made_background(*w.background);
    }
    return nullptr;
}

std::shared_ptr<const std::vector<uint8_t>> panel_protocol::module_png(const std::string& module) {
    std::shared_ptr<const std::vector<uint8_t>> png = pictures_.module(module);
    // The panel is troubled only when no picture is kept yet. The module is used inside the
    // callback alone, and png is filled in by reference, so this rests on the callback having run
    // by the time with_module() returns.
    if (!png) panel_.with_module(module, [&](const gauge_module& m) { png = pictures_.at_rest(m); });
    return png;
}

// Looks up and nothing more: it does not go to the panel to have a picture made.
std::shared_ptr<const std::vector<uint8_t>> panel_protocol::kept_module_png(const std::string& module) const {
    return pictures_.module(module);
}

json panel_protocol::palette(std::size_t number) const {
    std::shared_ptr<const panel_view> now = latest();
    const panel_description& d = *now->snapshot().description;
    if (number >= d.palettes.size())
        throw request_error(404, "no palette " + std::to_string(number) + ": the bench offers " +
                                     count_of(d.palettes.size(), "configuration"));
    const palette_source& source = d.palettes[number];
    try {
        // The listing is asked for anew at each request, and none is kept here. A file that cannot
        // be used is a 409, since the request itself was fine; the same error in an upload is a
        // 400.
        return palette_json(source.name, read_gauge_listing(source.file), d);
    } catch (const panel_config_error& e) {
        throw request_error(409, e.what());
    }
}

json panel_protocol::uploaded_palette(const json& request) const {
    // The name serves only for messages and the listing, so one that is absent or not a string is
    // no error and becomes "the file chosen".
    std::string name = shown_file_name(
        optional_member(request, "name") && request["name"].is_string() ? request["name"].get<std::string>() : "");
    const json& text = member(request, "base64");
    if (!text.is_string()) throw request_error(400, "\"base64\" must be the file's bytes in base64");
    const std::string& encoded = text.get_ref<const std::string&>();
    // Refuses an oversized file before decoding it. Padding makes this count up to two bytes too
    // high, hence the + 2: with a limit of 10, ten bytes come as 16 characters, which count as 12
    // and pass. Eleven bytes count as 12 too, so the exact size is checked again after decoding.
    if (encoded.size() / 4 * 3 > MAX_CONFIG_BYTES + 2) {
        throw request_error(
            413, name + " is larger than " + size_text(MAX_CONFIG_BYTES) + ", the most a panel configuration holds");
    }
    std::optional<std::vector<uint8_t>> bytes = base64_decoded(encoded);
    if (!bytes) throw request_error(400, "\"base64\" is not base64: send the file's bytes as btoa gives them");
    if (bytes->size() > MAX_CONFIG_BYTES) {
        throw request_error(
            413, name + " is larger than " + size_text(MAX_CONFIG_BYTES) + ", the most a panel configuration holds");
    }
    std::shared_ptr<const panel_view> now = latest();
    try {
        panel_config config =
            parse_panel_config(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), name);
        // The fields are filled in the order written, so the gauges are listed while the
        // configuration is still whole, and only then are its warnings moved out.
        gauge_listing listing{.where = name, .gauges = list_gauges(config), .warnings = std::move(config.warnings)};
        // The running panel is only consulted for the gauges the bench has; the uploaded
        // configuration is neither stored nor loaded into it.
        return palette_json(name, listing, *now->snapshot().description);
    } catch (const panel_config_error& e) {
        throw request_error(400, e.what());
    }
}

}  // namespace bench::web
