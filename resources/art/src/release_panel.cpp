// The release's panel folder (resources/release/panel/): the background bitmap of each window
// its panel.cfg names, drawn to the layout that file gives, so the two cannot disagree. The
// main panel is a panel face under a glareshield, with a recess, screws and labels where each
// instrument sits, and its windshield pure black (the host shows the outside view there);
// the radio stack is a rack; the engine quadrant is the pedestal the levers stand on.
#include "pictures.h"
#include "toolkit.h"

#include "bench/core/panel_config.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace art {
namespace {

constexpr double PI = std::numbers::pi;

// ---- The layout, as panel.cfg gives it ----

struct placed_gauge {
    std::string gauge;
    rect box;  // in the window's units, which are its background's pixels
};

// A hole the panel leaves for one of the aircraft's own instruments.
struct hole {
    std::string label;
    rect box;
};

struct window {
    std::string file;
    int width = 0, height = 0;
    std::vector<placed_gauge> gauges;
    std::vector<hole> holes;
};

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Read by the bench's own reader, as the simulator reads it: only each window's file=,
// size_mm= and gauge lines matter here, and the release's lines give a gauge's width and height.
std::map<int, window> read_layout(const std::filesystem::path& file) {
    const bench::panel_config config = bench::read_panel_config(file);
    if (!config.warnings.empty()) throw std::runtime_error(config.warnings.front().text());
    std::map<int, window> windows;
    for (const bench::panel_window& pw : config.windows) {
        const std::string where = file.string() + ":" + std::to_string(pw.line);
        if (!pw.width || !pw.height) throw std::runtime_error(where + ": size_mm takes a width and a height");
        window& w = windows[pw.number];
        w.file = pw.file;
        w.width = *pw.width;
        w.height = *pw.height;
        for (const bench::gauge_placement& g : pw.gauges) {
            if (!g.width || !g.height) {
                throw std::runtime_error(file.string() + ":" + std::to_string(g.line) +
                                         ": the panel's gauges give X, Y, WIDTH, HEIGHT");
            }
            w.gauges.push_back(
                {g.gauge.empty() ? g.file : g.gauge, {double(g.x), double(g.y), double(*g.width), double(*g.height)}});
        }
        for (const bench::panel_hole& h : pw.holes) {
            w.holes.push_back({h.label, {double(h.x), double(h.y), double(h.width), double(h.height)}});
        }
    }
    return windows;
}

const window& window_drawing(const std::map<int, window>& windows, const std::string& file) {
    for (const auto& [number, window] : windows) {
        if (lowered(window.file) == file) return window;
    }
    throw std::runtime_error("the release panel.cfg names no window with file=" + file);
}

// ---- How each gauge sits in the panel ----

enum class seat_kind { round, framed, knob };
struct mount {
    const char* gauge;
    seat_kind seat;
    rect face;  // the gauge's opaque part, in fractions of its box; the recess lies under it
};
constexpr mount MOUNTS[] = {
    {"QK_Pell_map1", seat_kind::round, {0, 0, 1, 1}},
    {"QK_Pell_map2", seat_kind::round, {0, 0, 1, 1}},
    {"QKV_Vardo_RPM1", seat_kind::round, {0, 0, 1, 1}},
    {"QKV_Vardo_RPM2", seat_kind::round, {0, 0, 1, 1}},
    {"QK_Vardo_TriploL", seat_kind::framed, {0.03, 0.03, 0.94, 0.94}},
    {"QK_Vardo_TriploR", seat_kind::framed, {0.03, 0.03, 0.94, 0.94}},
    {"QK_Mell_Oil_Press12", seat_kind::framed, {0.03, 0.03, 0.94, 0.94}},
    {"QK_Mell_Oil_Temp12", seat_kind::framed, {0.03, 0.03, 0.94, 0.94}},
    {"QK_Tarn_OMI", seat_kind::framed, {0, 0, 1, 1}},
    {"QK_Osk_StallWng", seat_kind::framed, {0.04, 0.06, 0.92, 0.88}},
    {"QK_Mell_FlapsInd", seat_kind::framed, {0.02, 0.02, 0.96, 0.96}},
    {"QK_Vardo_ctrls", seat_kind::framed, {0.275, 0.11, 0.717, 0.879}},  // the lever swings left of the plate
    {"QK_VardoPrk", seat_kind::knob, {0.12, 0.06, 0.76, 0.62}},
    {"QK_Tarn_Magnetos2", seat_kind::framed, {0.011, 0.028, 0.978, 0.944}},
    {"QK_Tarn_AP_Pnl", seat_kind::framed, {0, 0, 1, 1}},
    {"QK_Tarn_COM_Pnl", seat_kind::framed, {0.01, 0.02, 0.98, 0.96}},
    {"QK_Tarn_NavFreq_Pnl", seat_kind::framed, {0.01, 0.02, 0.98, 0.96}},
    {"QK_Tarn_AdfPnl", seat_kind::framed, {0.01, 0.02, 0.98, 0.96}},
    {"QK_Quill_Transponder", seat_kind::framed, {0.01, 0.03, 0.98, 0.94}},
    {"QK_Vardo_PwrQuadr", seat_kind::framed, {0.03, 0.48, 0.88, 0.51}},  // its levers stand over the pedestal
};

const mount& mount_of(const std::string& gauge) {
    for (const mount& m : MOUNTS) {
        if (gauge == m.gauge) return m;
    }
    throw std::runtime_error("the release panel has no mount drawn for " + gauge);
}

rect face_of(const placed_gauge& p) {
    const rect f = mount_of(p.gauge).face;
    return {p.box.x + f.x * p.box.w, p.box.y + f.y * p.box.h, f.w * p.box.w, f.h * p.box.h};
}

point centre(rect r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

const placed_gauge& placed(const window& w, const std::string& gauge) {
    for (const placed_gauge& p : w.gauges) {
        if (p.gauge == gauge) return p;
    }
    throw std::runtime_error("the release panel.cfg does not place " + gauge + " on " + w.file);
}

// The box around several boxes.
rect bounding(const std::vector<rect>& boxes) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const rect& b : boxes) {
        x0 = std::min(x0, b.x);
        y0 = std::min(y0, b.y);
        x1 = std::max(x1, b.x + b.w);
        y1 = std::max(y1, b.y + b.h);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The box around several placed gauges.
rect around(const window& w, std::initializer_list<const char*> gauges) {
    std::vector<rect> boxes;
    for (const char* g : gauges) boxes.push_back(placed(w, g).box);
    return bounding(boxes);
}

constexpr const char* SIX_PACK[] = {"AIRSPEED", "ATTITUDE", "ALTIMETER", "TURN", "HEADING", "VERTICAL SPEED"};

const hole& hole_of(const window& w, const char* label) {
    for (const hole& h : w.holes) {
        if (h.label == label) return h;
    }
    throw std::runtime_error(std::string("the release panel.cfg has no hole <") + label + "> on " + w.file);
}

rect around_holes(const window& w) {
    std::vector<rect> boxes;
    for (const char* label : SIX_PACK) boxes.push_back(hole_of(w, label).box);
    return bounding(boxes);
}

// ---- Drawing ----

struct stop {
    double at;
    rgb colour;
    double alpha = 1.0;
};

// Fills the current path, and keeps it, with colours running from one point to another.
void fill_gradient(cairo_t* cr, point from, point to, std::initializer_list<stop> stops) {
    cairo_pattern_t* g = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    for (const stop& s : stops) cairo_pattern_add_color_stop_rgba(g, s.at, s.colour.r, s.colour.g, s.colour.b, s.alpha);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
}

constexpr rgb FACE = rgb8(60, 62, 66);    // the panel face
constexpr rgb RECESS = rgb8(13, 13, 14);  // the holes the instruments sit in
constexpr rgb FRAME = rgb8(34, 35, 38);   // windshield posts, rack rails
constexpr text_style LABEL{.size = 9.5, .bold = true, .colour = colour::MARKING, .letter_spacing = 0.8};

// The instrument's seat: a hole under its face with a soft shadow around it, and for the
// round dials four screws in the corners the dial leaves free.
void seat(cairo_t* cr, const placed_gauge& p) {
    const mount& m = mount_of(p.gauge);
    const rect f = face_of(p);
    saved s(cr);
    if (m.seat == seat_kind::round) {
        const point c = centre(p.box);
        const double r = p.box.w / 2;
        cairo_arc(cr, c.x + 1.5, c.y + 2, r + 3, 0, 2 * PI);
        cairo_pattern_t* shade = cairo_pattern_create_radial(c.x + 1.5, c.y + 2, r - 2, c.x + 1.5, c.y + 2, r + 3);
        cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.75);
        cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.0);
        cairo_set_source(cr, shade);
        cairo_fill(cr);
        cairo_pattern_destroy(shade);
        cairo_arc(cr, c.x, c.y, r - 1, 0, 2 * PI);
        set_colour(cr, RECESS);
        cairo_fill(cr);
        const double corner = r * 1.2;  // between the dial's rim and the box's corner
        for (int i = 0; i < 4; ++i) {
            const double a = PI / 4 + i * PI / 2;
            screw(cr, {c.x + corner * std::cos(a), c.y + corner * std::sin(a)}, r * 0.055, 30 + 47 * i);
        }
        return;
    }
    if (m.seat == seat_kind::knob) {  // a knob on a round escutcheon
        const point c = centre(f);
        const double r = std::max(f.w, f.h) / 2 + 3;
        cairo_arc(cr, c.x + 1, c.y + 1.5, r + 2, 0, 2 * PI);
        set_colour(cr, rgb8(0, 0, 0), 0.45);
        cairo_fill(cr);
        cairo_arc(cr, c.x, c.y, r, 0, 2 * PI);
        set_colour(cr, rgb8(40, 41, 44));
        cairo_fill(cr);
        return;
    }
    for (int k = 4; k >= 1; --k) {  // a shadow falling down and to the right
        rounded_rect(cr, {f.x - k + 2, f.y - k + 2.5, f.w + 2 * k, f.h + 2 * k}, 2 + k);
        set_colour(cr, rgb8(0, 0, 0), 0.16);
        cairo_fill(cr);
    }
    rounded_rect(cr, {f.x + 1, f.y + 1, f.w - 2, f.h - 2}, 2);
    set_colour(cr, RECESS);
    cairo_fill(cr);
}

// An empty instrument hole: a round recess with a bezel ring and four screws, as a round
// instrument's seat, and its placard under it.
void empty_hole(cairo_t* cr, const hole& h) {
    saved s(cr);
    const point c = centre(h.box);
    const double r = std::min(h.box.w, h.box.h) / 2;
    cairo_arc(cr, c.x + 1.5, c.y + 2, r + 3, 0, 2 * PI);
    cairo_pattern_t* shade = cairo_pattern_create_radial(c.x + 1.5, c.y + 2, r - 2, c.x + 1.5, c.y + 2, r + 3);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.75);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.0);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    cairo_arc(cr, c.x, c.y, r - 1, 0, 2 * PI);
    cairo_pattern_t* depth = cairo_pattern_create_radial(c.x, c.y - r * 0.3, r * 0.1, c.x, c.y, r);
    cairo_pattern_add_color_stop_rgb(depth, 0, 0.085, 0.085, 0.09);
    cairo_pattern_add_color_stop_rgb(depth, 1, 0.03, 0.03, 0.035);
    cairo_set_source(cr, depth);
    cairo_fill(cr);
    cairo_pattern_destroy(depth);
    cairo_arc(cr, c.x, c.y, r - 2.5, 0, 2 * PI);  // the lip of the cut-out catching the light
    set_colour(cr, rgb8(96, 98, 102), 0.55);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    const double corner = r * 1.2;
    for (int i = 0; i < 4; ++i) {
        const double a = PI / 4 + i * PI / 2;
        screw(cr, {c.x + corner * std::cos(a), c.y + corner * std::sin(a)}, r * 0.055, 90 + 31 * i);
    }
}

// A line of text on a small dark placard.
void placard(cairo_t* cr, const std::vector<std::string>& lines, rect r) {
    plate(cr, r, 2.5, rgb8(30, 31, 33), 911);
    const double step = r.h / (lines.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text(cr, lines[i], {r.x + r.w / 2, r.y + step * (i + 1)},
             {.size = 6.5, .bold = true, .colour = rgb8(226, 226, 216), .letter_spacing = 0.3});
    }
}

void label_above(cairo_t* cr, const std::string& s, rect r, double gap = 10) {
    text(cr, s, {r.x + r.w / 2, r.y - gap}, LABEL);
}

void label_below(cairo_t* cr, const std::string& s, rect r, double gap = 10) {
    text(cr, s, {r.x + r.w / 2, r.y + r.h + gap}, LABEL);
}

// The glareshield's upper edge: lowest at the sides, as it curves over the panel.
double glareshield_top(double x, double width) {
    const double u = (x - width / 2) / (width / 2);
    return 296 + 30 * u * u;
}
constexpr double GLARESHIELD_DEPTH = 34;

void windshield_frame(cairo_t* cr, double w) {
    saved s(cr);
    const auto post = [&](std::initializer_list<point> corners) {
        bool first = true;
        for (point p : corners) {
            if (first) cairo_move_to(cr, p.x, p.y);
            else cairo_line_to(cr, p.x, p.y);
            first = false;
        }
        cairo_close_path(cr);
        fill_gradient(cr, {0, 0}, {w, 0},
                      {{0, {0.16, 0.165, 0.18}}, {0.5, {0.12, 0.125, 0.135}}, {1, {0.16, 0.165, 0.18}}});
        set_colour(cr, rgb8(10, 10, 11));  // the rubber seal along the glass
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    };
    const double bottom = glareshield_top(0, w) + 4;
    post({{0, 0}, {76, 0}, {30, bottom}, {0, bottom}});
    post({{w - 76, 0}, {w, 0}, {w, bottom}, {w - 30, bottom}});
    const double centre_bottom = glareshield_top(w / 2, w) + 4;
    post({{w / 2 - 9, 0}, {w / 2 + 9, 0}, {w / 2 + 6, centre_bottom}, {w / 2 - 6, centre_bottom}});
}

void glareshield(cairo_t* cr, double w, double h) {
    saved s(cr);
    const int steps = 64;
    auto edge = [&](double depth, bool reverse) {
        for (int i = 0; i <= steps; ++i) {
            const double x = w * (reverse ? steps - i : i) / steps;
            cairo_line_to(cr, x, glareshield_top(x, w) + depth);
        }
    };
    // The shadow it casts on the panel face.
    cairo_new_path(cr);
    edge(GLARESHIELD_DEPTH - 2, false);
    edge(GLARESHIELD_DEPTH + 22, true);
    cairo_close_path(cr);
    const double lip = glareshield_top(w / 2, w) + GLARESHIELD_DEPTH;
    fill_gradient(cr, {0, lip}, {0, lip + 22}, {{0, rgb8(0, 0, 0), 0.55}, {1, rgb8(0, 0, 0), 0.0}});
    // The shield itself: matte, dark, a little lighter where its lip turns down.
    cairo_new_path(cr);
    edge(0, false);
    edge(GLARESHIELD_DEPTH, true);
    cairo_close_path(cr);
    fill_gradient(cr, {0, glareshield_top(w / 2, w)}, {0, glareshield_top(0, w) + GLARESHIELD_DEPTH},
                  {{0, {0.075, 0.075, 0.08}}, {0.75, {0.11, 0.11, 0.12}}, {1, {0.17, 0.17, 0.18}}});
    cairo_clip(cr);
    crinkle(cr, static_cast<int>(w), static_cast<int>(h), 4711, 0.05);
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    edge(GLARESHIELD_DEPTH - 1, false);
    set_colour(cr, rgb8(88, 88, 92), 0.8);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

// The face: one crinkle plate, split in three by seams with a row of screws along each.
void panel_face(cairo_t* cr, double w, double h, std::initializer_list<double> seams) {
    const double top = glareshield_top(w / 2, w) + 10;
    plate(cr, {0, top, w, h - top}, 0, FACE, 2026);
    saved s(cr);
    cairo_rectangle(cr, 0, top, w, h - top);
    fill_gradient(cr, {0, top}, {0, h},
                  {{0, rgb8(0, 0, 0), 0.0}, {1, rgb8(0, 0, 0), 0.30}});  // darker toward the knees
    cairo_new_path(cr);
    for (double x : seams) {
        cairo_move_to(cr, x, top);
        cairo_line_to(cr, x, h);
        set_colour(cr, rgb8(18, 18, 20));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_move_to(cr, x + 1.5, top);
        cairo_line_to(cr, x + 1.5, h);
        set_colour(cr, rgb8(110, 112, 116), 0.5);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        for (double y : {glareshield_top(x, w) + GLARESHIELD_DEPTH + 16, h - 14}) screw(cr, {x - 8, y}, 3.6, 20 + x);
    }
    for (double x : {14.0, w - 14}) {
        for (double y : {glareshield_top(x, w) + GLARESHIELD_DEPTH + 16, h - 14}) screw(cr, {x, y}, 3.6, 60 + y);
    }
}

void draw_main_panel(cairo_canvas& c, const window& w) {
    cairo_t* cr = c.cr();
    const double width = c.width(), height = c.height();
    // The six holes lie left of the seam, the engine instruments right of it.
    const rect six = around_holes(w);
    const rect engines = around(w, {"QK_Pell_map1", "QKV_Vardo_RPM2"});
    // Everything above the glareshield is left clear: pure black, the outside view.
    panel_face(cr, width, height, {(six.x + six.w + engines.x) / 2});
    {
        saved s(cr);
        cairo_move_to(cr, 0, 0);
        for (int i = 0; i <= 64; ++i) cairo_line_to(cr, width * i / 64, glareshield_top(width * i / 64, width) + 1);
        cairo_line_to(cr, width, 0);
        cairo_close_path(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cr);
    }
    windshield_frame(cr, width);
    glareshield(cr, width, height);
    for (const char* label : SIX_PACK) {
        const hole& h = hole_of(w, label);
        empty_hole(cr, h);
        const double pw = std::max(62.0, 7.2 * std::string_view(label).size() + 14);
        placard(cr, {label}, {h.box.x + h.box.w / 2 - pw / 2, h.box.y + h.box.h + 4, pw, 13});
    }
    for (const placed_gauge& p : w.gauges) seat(cr, p);
    label_above(cr, "MANIFOLD PRESSURE", around(w, {"QK_Pell_map1", "QK_Pell_map2"}), 10);
    label_above(cr, "ENGINE SPEED", around(w, {"QKV_Vardo_RPM1", "QKV_Vardo_RPM2"}), 10);
    label_above(cr, "LEFT", placed(w, "QK_Vardo_TriploL").box, 10);
    label_above(cr, "RIGHT", placed(w, "QK_Vardo_TriploR").box, 10);
    label_above(cr, "OIL", around(w, {"QK_Mell_Oil_Press12", "QK_Mell_Oil_Temp12"}), 10);
    label_above(cr, "MARKERS", placed(w, "QK_Tarn_OMI").box, 9);
    label_above(cr, "STALL", placed(w, "QK_Osk_StallWng").box, 10);
    label_above(cr, "FLAPS", placed(w, "QK_Mell_FlapsInd").box, 8);
    label_below(cr, "PARKING BRAKE", placed(w, "QK_VardoPrk").box, 7);
    // Placards in the free corner right of the parking brake, under the holes.
    const rect brake = placed(w, "QK_VardoPrk").box;
    const double left = brake.x + brake.w + 20, right = six.x + six.w;
    placard(cr, {"NO SMOKING"}, {left, brake.y + 2, right - left, 18});
    placard(cr, {"MANEUVERING", "SPEED 140 KIAS"}, {left, brake.y + 26, right - left, 30});
}

void draw_radio_stack(cairo_canvas& c, const window& w) {
    cairo_t* cr = c.cr();
    const double width = c.width(), height = c.height();
    plate(cr, {0, 0, width, height}, 4, rgb8(36, 37, 40), 1977);
    for (double x : {3.0, width - 9}) {  // the rack's rails, with their holes
        saved s(cr);
        cairo_rectangle(cr, x, 4, 6, height - 8);
        set_colour(cr, FRAME);
        cairo_fill(cr);
        for (double y = 14; y < height - 8; y += 24) {
            cairo_arc(cr, x + 3, y, 1.4, 0, 2 * PI);
            set_colour(cr, rgb8(8, 8, 9));
            cairo_fill(cr);
        }
    }
    for (const placed_gauge& p : w.gauges) {
        seat(cr, p);
        for (double y : {p.box.y + 6, p.box.y + p.box.h - 6}) {  // each radio held at its corners
            screw(cr, {6, y}, 2.6, y);
            screw(cr, {width - 6, y}, 2.6, y + 40);
        }
    }
}

void draw_engine_quadrant(cairo_canvas& c, const window& w) {
    cairo_t* cr = c.cr();
    const double width = c.width(), height = c.height();
    plate(cr, {0, 0, width, height}, 14, rgb8(44, 45, 48), 1904);
    const placed_gauge& quadrant = placed(w, "QK_Vardo_PwrQuadr");
    {  // the well the levers travel in
        saved s(cr);
        const rect well{quadrant.box.x - 6, quadrant.box.y - 6, quadrant.box.w + 12, quadrant.box.h + 12};
        rounded_rect(cr, well, 8);
        fill_gradient(cr, {0, well.y}, {0, well.y + well.h}, {{0, {0.07, 0.07, 0.075}}, {1, {0.13, 0.13, 0.14}}});
        cairo_new_path(cr);
    }
    seat(cr, quadrant);
    const rect b = quadrant.box;
    const text_style small{.size = 7.5, .bold = true, .colour = colour::MARKING, .letter_spacing = 0.4};
    const double y = b.y + b.h + 11;
    text(cr, "PROP", {b.x + b.w * 0.19, y}, small);
    text(cr, "THROTTLE", {b.x + b.w * 0.57, y}, small);
    text(cr, "MIXTURE", {b.x + b.w * 0.57, y + 10}, small);
    text(cr, "CARB HEAT", {b.x + b.w * 0.88, y + 10}, small);
    for (double x : {12.0, width - 12}) {
        for (double sy : {12.0, height - 12}) screw(cr, {x, sy}, 3.4, x + sy);
    }
}

}  // namespace

gauge_art release_panel_art(const std::filesystem::path& resources) {
    const std::map<int, window> windows = read_layout(resources / "release" / "panel" / "panel.cfg");
    struct drawn_window {
        const char* file;
        void (*draw)(cairo_canvas&, const window&);
        int bits;
    };
    const drawn_window drawn[] = {
        {"main_panel.bmp", draw_main_panel, 8},
        {"radio_stack.bmp", draw_radio_stack, 8},
        {"engine_quadrant.bmp", draw_engine_quadrant, 8},
    };
    gauge_art art{.module = "release/panel", .pictures = {}, .proofs = {}};
    for (const drawn_window& d : drawn) {
        const window& w = window_drawing(windows, d.file);
        picture picture = named_picture(d.file, w.width, w.height, d.bits);
        d.draw(*picture.canvas, w);
        art.pictures.push_back(std::move(picture));
    }
    return art;
}

}  // namespace art
