// The live panel behind the preview, without a browser: the pictures it sends are the
// pixels the renderer draws; a gauge the bench lacks is listed as missing; only gauges
// whose picture changed are drawn again; mouse actions, typed values and switches reach
// the gauges and the model; and requests it cannot take are refused with their status.
// Native only: the preview is.
#if !defined(_WIN32)

#include "bench/draw/geometry.h"
#include "bench/pe/pe_resources.h"
#include "bench/web/gauge_pictures.h"
#include "bench/web/server.h"
#include "json_panel.h"
#include "png_decoding.h"
#include "resource_files.h"
#include "scratch_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

namespace {

using bench::view;
using nlohmann::json;
constexpr double NaN_VALUE = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITY_VALUE = std::numeric_limits<double>::infinity();
using bench::web::request_error;
using json_panel_fixture::json_panel;

using decoded = png_decoding::decoded_png;
using png_decoding::decode;

bench::panel_config layout(const std::string& text) { return bench::parse_panel_config(text, "test.cfg"); }

// A token variable's entry in an answer of the live panel.
json variable_in(const json& answer, uint32_t token) {
    for (const json& v : answer["variables"]) {
        if (v["token"] == token) return v;
    }
    // A null value for a token not listed. Looking up "text" in it gives null again, which equals
    // no expected text, while get<double>() on it throws; either way the test fails.
    return nullptr;
}

struct LivePanel : testing::Test {
    void SetUp() override {
        if (!std::filesystem::exists(resource_files::shipped_file("QK_Quill_Transponder"))) {
            GTEST_SKIP() << "no built .gau files in " << resource_files::shipped_dir() << ": run make first";
        }
    }
    std::unique_ptr<json_panel> open(const std::string& config) {
        return std::make_unique<json_panel>(
            bench::web::live_options{.module_dir = test_env::gauge_dir(),
                                     .gau_dir = resource_files::shipped_dir(),
                                     .values_file = SOURCE_DIR "/resources/panel/cruise.txt",
                                     .layout = layout(config),
                                     .cycles_per_second = 18},
            warnings);
    }
    std::ostringstream warnings;
};

// Five entries of which two load. The other three each fail differently: no such module, a path
// where a module name belongs, and a module that holds a gauge of another name. gauge01 also gives
// a width, 177, half of its picture's 354, so scaling is covered too.
const char* TWO_GAUGES =
    "[Window00]\nsize_mm=900,400\n"
    "gauge00=QK_Quill_Transponder!QK_Quill_Transponder, 0, 0\n"
    "gauge01=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 0, 200, 177\n"
    "gauge02=QK_Nowhere!QK_Nowhere, 500, 0\n"
    "gauge03=../up/QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 500, 100\n"
    "gauge04=QK_Tarn_Magnetos2!Another, 500, 200\n";

TEST(PicturePng, StoredAndDeflatedHoldTheSamePixels) {
    bench::picture p(37, 5);
    cairo_t* cr = cairo_create(p.surface());
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 37, 0);
    cairo_pattern_add_color_stop_rgba(ramp, 0, 1, 0.2, 0, 0);          // transparent
    cairo_pattern_add_color_stop_rgba(ramp, 0.5, 0.1, 0.9, 0.4, 0.5);  // half covered
    cairo_pattern_add_color_stop_rgba(ramp, 1, 0, 0.3, 1, 1);          // opaque
    cairo_set_source(cr, ramp);
    cairo_paint(cr);
    cairo_pattern_destroy(ramp);
    cairo_destroy(cr);
    decoded wire = decode(p.png(bench::picture::compression::stored)), file = decode(p.png());
    ASSERT_EQ(wire.width, 37);
    ASSERT_EQ(wire.height, 5);
    EXPECT_EQ(wire.rgba, file.rgba);
}

// What the socket says of each element: what places it, by the geometry's rules, and its
// light; null where it draws nothing. The fixture: a face, an icon of 8 frames, a luminous
// needle, a string in white on black, a slider of x scale 1 and y scale -2.
TEST(ElementWire, EachKindsStateIsWhatPlacesIt) {
    enum { FACE, ICON, NEEDLE, STRING, SLIDER };
    test_env::running_gauge g{test_env::fixture_dir(), "QK_Test_Frame"};
    g.gauge.initialize();
    g.gauge.update_cycle();
    std::ostringstream warnings;
    bench::gauge_geometry geometry(warnings);
    struct row {
        const char* what;
        std::size_t element;
        std::function<void(bench::element_state&)> set;
        view v;
        json expected;  // null: draws nothing
    };
    const double bearing =
        *bench::needle_bearing(*reinterpret_cast<const needle_element*>(g.gauge.elements()[NEEDLE].element), 0.37);
    // clang-format off
    const row rows[] = {
        {"the face by day", FACE, [](auto&) {}, view::day, {{"l", 1.0}, {"m", 0}}},
        {"the face by night", FACE, [](auto&) {}, view::night, {{"l", bench::NIGHT_LIGHT_PLAIN}, {"m", 0}}},
        {"an icon's frame, truncated", ICON, [](auto& s) { s.value = 2.7; }, view::day, {{"l", 1.0}, {"m", 0}, {"f", 2}}},
        {"an icon's last frame", ICON, [](auto& s) { s.value = 7.99; }, view::day, {{"l", 1.0}, {"m", 0}, {"f", 7}}},
        {"an icon past its frames", ICON, [](auto& s) { s.value = 8; }, view::day, nullptr},
        {"an icon below them", ICON, [](auto& s) { s.value = -0.5; }, view::day, {{"l", 1.0}, {"m", 0}, {"f", 0}}},
        {"a needle's bearing, to a ten-thousandth", NEEDLE, [](auto& s) { s.value = 0.37; }, view::day,
         {{"l", 1.0}, {"m", 0}, {"a", std::round(bearing * 1e4) / 1e4}}},
        {"a luminous needle by night", NEEDLE, [](auto& s) { s.value = 0.37; }, view::night,
         {{"l", 1.0}, {"m", 0}, {"a", std::round(bearing * 1e4) / 1e4}}},
        {"a needle of no number", NEEDLE, [](auto& s) { s.value = NaN_VALUE; }, view::day, nullptr},
        {"a slider displaced in whole pixels", SLIDER, [](auto& s) { s.x_value = 3.6; s.y_value = 1.2; }, view::day,
         {{"l", 1.0}, {"m", 0}, {"dx", 4}, {"dy", -2}}},
        {"a slider of no finite displacement", SLIDER, [](auto& s) { s.x_value = INFINITY_VALUE; }, view::day, nullptr},
        {"a string's Latin-1 text in UTF-8, its colours", STRING, [](auto& s) { s.text = "A\xE9 1"; }, view::day,
         {{"t", "A\u00e9 1"}, {"w", 400}, {"fg", 0xFFFFFF}, {"bg", nullptr}, {"l", 1.0}}},  // black on a see-through string: no fill
        {"a string by night, as bright as its callback marks it", STRING, [](auto& s) { s.text = "8"; }, view::night,
         {{"t", "8"}, {"w", 400}, {"fg", 0xFFFFFF}, {"bg", nullptr}, {"l", -1}}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<bench::element_state> states = g.gauge.elements();
        r.set(states[r.element]);
        std::vector<bench::layer> layers = geometry.layers(states, r.v);
        const bench::layer* drawn = nullptr;
        for (const bench::layer& l : layers) {
            if (std::visit([](const auto& x) { return x.element; }, l) == r.element) drawn = &l;
        }
        json expected = r.expected;
        // "m": the element's flags 1 and 0x80 as its record holds them (the frame sets both by default).
        const uint32_t flags = states[r.element].element->image_flags;
        if (expected.is_object() && expected.contains("m"))
            expected["m"] = flags & (IMAGE_TRANSPARENT | IMAGE_BILINEAR_COLOR);
        if (expected.is_object() && expected["l"] == -1) {
            expected["l"] = flags & IMAGE_BRIGHT ? bench::NIGHT_LIGHT_BRIGHT : bench::NIGHT_LIGHT_PLAIN;
        }
        EXPECT_EQ(json::parse(bench::web::element_json(*states[r.element].element, drawn)), expected);
    }
}

// The web room builds where no drawing library is: none of its files includes one, or the
// renderer's headers.
TEST(WebRoom, IncludesNoDrawingLibrary) {
    const std::string forbidden[] = {"<cairo", "<pango", "\"bench/draw/render.h\"", "\"bench/draw/panel.h\""};
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR "/bench/web")) {
        std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.rfind("#include", 0) != 0) continue;
            for (const std::string& f : forbidden) {
                EXPECT_EQ(line.find(f), std::string::npos)
                    << entry.path().filename().string() << ":" << number << ": " << line;
            }
        }
    }
    EXPECT_GT(files, 10);
}

TEST_F(LivePanel, APressedAreaBelongsToTheClientThatPressedIt) {
    auto panel = open(TWO_GAUGES);
    const json down = {{"gauge", 0}, {"action", "down"}, {"area", 1}};  // the tens knob's up area: it repeats
    // The point lies inside area 1, which starts at 358, 77 and is 23 wide and 45 high.
    const json repeat = {{"gauge", 0}, {"action", "repeat"}, {"x", 369}, {"y", 99}};
    const json up = {{"gauge", 0}, {"action", "up"}};
    // Gives the status of a refusal, or 0 when the request was taken, so a request wrongly
    // accepted shows up as 0 against 409.
    auto refused = [&](const json& request, bench::web::client_id client) {
        try {
            panel->mouse(request, client);
            return 0;
        } catch (const request_error& e) {
            return e.status;
        }
    };
    EXPECT_EQ(panel->mouse(down, 1)["calls"], 1);
    EXPECT_EQ(refused(repeat, 2), 409) << "another client's repeat does not reach it";
    EXPECT_EQ(refused(repeat, bench::web::LOCAL_CLIENT), 409);
    // A release by a client that holds nothing is not refused as a repeat is. It is answered with
    // no area and leaves the other client's press alone, as the repeat below shows.
    EXPECT_EQ(panel->mouse(up, 2)["area"], nullptr) << "nor does its release";
    json fired = panel->mouse(repeat, 1);
    EXPECT_EQ(fired["calls"], 1);
    EXPECT_EQ(fired["events_sent"], 1);
    // Each step adds one to the tens digit, hex 10: from the cruise value 0x1200 to 0x1210 on the
    // press and 0x1220 on the repeat.
    EXPECT_EQ(variable_in(fired, 38)["text"], "0x1220") << "down and repeat: two steps";
    // The same end as a lost connection: everything the client holds is let go.
    panel->release(1);
    EXPECT_EQ(panel->pressed_count(), 0u);
    EXPECT_EQ(refused(repeat, 1), 409) << "released with its client";
    // Two clients may hold areas at once, each its own.
    panel->mouse(down, 1);
    panel->mouse(down, 2);
    EXPECT_EQ(panel->pressed_count(), 2u);
    // The first client's release must not end the second one's press on the same area, so the
    // repeat after it still gets through.
    panel->mouse(up, 1);
    EXPECT_EQ(panel->mouse(repeat, 2)["calls"], 1);
    panel->control({{"action", "reset"}});
    EXPECT_EQ(panel->pressed_count(), 0u) << "the areas go with the modules a reset unloads";
}

TEST_F(LivePanel, LoadsWhatItHasListsWhatItLacks) {
    auto panel = open(TWO_GAUGES);
    json d = panel->describe();
    ASSERT_EQ(d["gauges"].size(), 2u);
    EXPECT_EQ(d["gauges"][0]["name"], "QK_Quill_Transponder");
    EXPECT_EQ(d["gauges"][1]["box"], (json{{"x", 0}, {"y", 200}, {"width", 177}, {"height", 72}}))
        << "143 x 177/354, rounded";
    ASSERT_EQ(d["missing"].size(), 3u);
    EXPECT_NE(d["missing"][0]["reason"].get<std::string>().find("no QK_Nowhere.gau"), std::string::npos);
    EXPECT_NE(d["missing"][1]["reason"].get<std::string>().find("not a module file name"), std::string::npos);
    EXPECT_NE(d["missing"][2]["reason"].get<std::string>().find("holds the gauge QK_Tarn_Magnetos2, not Another"),
              std::string::npos);
    std::string lines = warnings.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
    // The variables the two read, as their declarations and lookups give them.
    std::set<uint32_t> read;
    for (const json& v : d["variables"]) {
        if (v["read"]) read.insert(v["token"].get<uint32_t>());
    }
    EXPECT_EQ(read, (std::set<uint32_t>{38}));
    EXPECT_EQ(d["gauges"][1]["tooltip"], "Magnetos");
    EXPECT_EQ(d["gauges"][0]["areas"][0], (json{{"index", 1},
                                                {"x", 358},
                                                {"y", 77},
                                                {"width", 23},
                                                {"height", 45},
                                                {"cursor", "up"},
                                                {"click", true},
                                                {"repeat", true},
                                                {"drag", false}}));
}

// The variables listed as read are those the gauges on the panel read now: an edit that
// removes a gauge takes its own off the list and leaves the others' (the ADF's lookup of
// its own among them), as loading the panel without it would.
TEST_F(LivePanel, TheVariablesReadAreThoseOfTheGaugesOnThePanel) {
    const std::string transponder = "gauge00=QK_Quill_Transponder!QK_Quill_Transponder, 0, 0\n";
    const std::string adf = "gauge01=QK_Tarn_AdfPnl!QK_Tarn_AdfPnl, 0, 200\n";
    const std::string window = "[Window00]\nsize_mm=900,400\n";
    auto read_in = [](const json& described) {
        std::set<uint32_t> read;
        for (const json& v : described["variables"]) {
            if (v["read"]) read.insert(v["token"].get<uint32_t>());
        }
        return read;
    };
    const std::set<uint32_t> by_transponder = read_in(open(window + transponder)->describe());
    const std::set<uint32_t> by_adf = read_in(open(window + adf)->describe());
    ASSERT_TRUE(by_adf.contains(18)) << "looked up by the ADF itself";
    std::set<uint32_t> by_both = by_transponder;
    by_both.insert(by_adf.begin(), by_adf.end());
    ASSERT_NE(by_both, by_adf);

    auto panel = open(window + transponder + adf);
    EXPECT_EQ(read_in(panel->describe()), by_both);
    json removed = panel->edit_layout({{"action", "remove"}, {"window", 0}, {"key", "gauge00"}});
    EXPECT_EQ(read_in(removed), by_adf);
    EXPECT_EQ(read_in(panel->describe()), by_adf);
    json added =
        panel->edit_layout({{"action", "add"}, {"window", 0}, {"name", "QK_Quill_Transponder"}, {"x", 0}, {"y", 0}});
    EXPECT_EQ(read_in(added), by_both) << "and come back with it";
}

TEST_F(LivePanel, SendsThePicturesOfBenchRenderAndRedrawsOnlyWhatChanged) {
    auto panel = open(TWO_GAUGES);
    decoded shown = decode(*panel->picture_png(0));
    EXPECT_EQ(shown.width, 498);
    EXPECT_EQ(shown.height, 140);
    // The magneto panel shows BOTH from its first pre-draw on, so from the second cycle.
    panel->run_cycle();
    json before = panel->state();
    for (int i = 0; i < 5; ++i) panel->run_cycle();
    json after = panel->state();
    EXPECT_EQ(after["pictures"], before["pictures"]) << "nothing changed, nothing drawn again";
    json clicked = panel->mouse({{"gauge", 0}, {"action", "down"}, {"area", 1}});  // tens digit up
    EXPECT_EQ(clicked["area"], 1);
    EXPECT_EQ(clicked["events_sent"], 1);
    EXPECT_GT(clicked["pictures"][0], before["pictures"][0]);
    EXPECT_EQ(clicked["pictures"][1], before["pictures"][1]) << "the magneto panel did not change";
    EXPECT_NE(decode(*panel->picture_png(0)).rgba, shown.rgba);
    json events = panel->state()["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "transponder tens digit up");
    EXPECT_EQ(variable_in(clicked, 38)["text"], "0x1210");
}

// A bench built without the renderer (the Windows bench) serves the same panel: picture.png
// answers that the Linux bench draws pictures, and the palette shows each module's
// background bitmap, made without a drawing library.
TEST_F(LivePanel, WithoutTheRendererPicturesAreRefusedAndThePaletteIsTheBackground) {
    bench::web::live_panel panel(bench::web::live_options{.module_dir = test_env::gauge_dir(),
                                                          .gau_dir = resource_files::shipped_dir(),
                                                          .values_file = SOURCE_DIR "/resources/panel/cruise.txt",
                                                          .layout = layout(TWO_GAUGES),
                                                          .cycles_per_second = 18},
                                 bench::web::element_painter(), warnings);
    bench::web::panel_protocol protocol(panel);
    try {
        protocol.gauge_png(0);
        ADD_FAILURE() << "painted without a painter";
    } catch (const request_error& e) {
        EXPECT_EQ(e.status, 501);
        EXPECT_NE(std::string(e.what()).find("Linux bench"), std::string::npos) << e.what();
    }
    decoded palette = decode(*protocol.module_png("QK_Tarn_Magnetos2"));
    auto look = panel.snapshot()->pictures.at(1)->module();
    ASSERT_EQ(look->gauge, "QK_Tarn_Magnetos2");
    int32_t first = json::parse(look->elements)[0]["bitmap"];
    bench::bitmap_set held = bench::bitmap_set::from_module_file(resource_files::shipped_file("QK_Tarn_Magnetos2"));
    const bench::rgb_image* background = held.find(first);
    ASSERT_TRUE(background);
    ASSERT_EQ(palette.width, background->width);
    ASSERT_EQ(palette.height, background->height);
    std::vector<uint8_t> expected;
    for (const bench::rgb& c : background->pixels) expected.insert(expected.end(), {c.r, c.g, c.b, 255});
    EXPECT_EQ(palette.rgba, expected) << "the background bitmap as the module holds it";
}

// A page open across many resets holds no module a reset replaced: its bitmaps go with it.
TEST_F(LivePanel, APageLetsGoOfTheModulesAResetReplaced) {
    auto panel = open(TWO_GAUGES);
    bench::web::look_sender page;
    std::weak_ptr<const bench::web::module_look> old;
    {
        auto first = panel->runtime().snapshot();
        page.next(first->pictures, true);
        old = first->pictures.at(0)->module();
    }
    for (int i = 0; i < 3; ++i) {
        panel->control({{"action", "reset"}});
        bench::web::look_sender::update update = page.next(panel->runtime().snapshot()->pictures, false);
        EXPECT_EQ(json::parse(update.modules).size(), 2u) << "the modules loaded afresh";
        EXPECT_FALSE(update.bitmaps.empty());
    }
    EXPECT_TRUE(old.expired()) << "what a page was sent before the resets is let go";
}

// A reset loads every module afresh, bitmaps and all: a bitmap whose pixels are as they were
// keeps the PNG it had, one changed on disk since gets a PNG of its new pixels.
TEST_F(LivePanel, AResetMakesAPngOnlyForABitmapThatChanged) {
    namespace fs = std::filesystem;
    const fs::path gau_dir = scratch_files::path("reset-bitmaps");
    fs::remove_all(gau_dir);
    fs::create_directories(gau_dir);
    for (const char* gauge : {"QK_Quill_Transponder", "QK_Tarn_Magnetos2"})
        fs::copy_file(resource_files::shipped_file(gauge), gau_dir / (std::string(gauge) + ".gau"));
    json_panel panel(bench::web::live_options{.module_dir = test_env::gauge_dir(),
                                              .gau_dir = gau_dir,
                                              .values_file = SOURCE_DIR "/resources/panel/cruise.txt",
                                              .layout = layout(TWO_GAUGES),
                                              .cycles_per_second = 18},
                     warnings);
    // Each module's look, by file name, as the latest snapshot shows it.
    auto looks = [&] {
        std::map<std::string, std::shared_ptr<const bench::web::module_look>> out;
        for (const auto& picture : panel.runtime().snapshot()->pictures)
            out[picture->module()->file] = picture->module();
        return out;
    };
    auto before = looks();
    ASSERT_EQ(before.size(), 2u);
    const auto& transponder = *before.at("QK_Quill_Transponder");
    ASSERT_FALSE(transponder.used.empty());
    const int32_t changed_id = transponder.used.front().id;

    // One byte of that bitmap's pixel data changed in the module file, so that a pixel differs.
    const fs::path file = gau_dir / "QK_Quill_Transponder.gau";
    std::string bytes = scratch_files::read(file);
    const bench::rgb_image original = *bench::bitmap_set::from_module_file(file).find(changed_id);
    {
        bench::pe_resources resources = bench::pe_resources::read_file(file);
        const bench::resource_entry* dib =
            resources.find(bench::RESOURCE_TYPE_BITMAP, static_cast<uint32_t>(changed_id), bench::LANGUAGE_ENGLISH_US);
        ASSERT_NE(dib, nullptr);
        auto at = std::search(bytes.begin(), bytes.end(), dib->data.begin(), dib->data.end(),
                              [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
        ASSERT_NE(at, bytes.end());
        const std::size_t middle = static_cast<std::size_t>(at - bytes.begin()) + dib->data.size() / 2;
        bool differs = false;
        for (std::size_t i = middle; i < middle + 64 && !differs; ++i) {
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
            scratch_files::write(file, bytes);
            differs = bench::bitmap_set::from_module_file(file).find(changed_id)->pixels != original.pixels;
        }
        ASSERT_TRUE(differs) << "a byte of the bitmap's pixels changed";
    }

    panel.control({{"action", "reset"}});
    auto after = looks();
    ASSERT_EQ(after.size(), 2u);
    for (const auto& [name, look] : after) {
        SCOPED_TRACE(name);
        EXPECT_NE(look, before.at(name)) << "a module loaded afresh has a look of its own";
        ASSERT_EQ(look->used.size(), before.at(name)->used.size());
        for (std::size_t i = 0; i < look->used.size(); ++i) {
            const auto &now = look->used[i], &was = before.at(name)->used[i];
            SCOPED_TRACE(now.id);
            ASSERT_EQ(now.id, was.id);
            const bench::rgb_image& image = *look->bitmaps->find(now.id);
            decoded png = decode(*now.png);
            ASSERT_EQ(png.width, image.width);
            ASSERT_EQ(png.height, image.height);
            std::vector<uint8_t> expected;
            for (const bench::rgb& c : image.pixels) expected.insert(expected.end(), {c.r, c.g, c.b, 255});
            EXPECT_EQ(png.rgba, expected) << "the PNG holds the bitmap's pixels as loaded now";
            if (name == "QK_Quill_Transponder" && now.id == changed_id)
                EXPECT_NE(now.png, was.png) << "the changed bitmap's PNG is made afresh";
            else EXPECT_EQ(now.png, was.png) << "an unchanged bitmap keeps its PNG";
        }
    }
    fs::remove_all(gau_dir);
}

TEST_F(LivePanel, MouseSwitchesAndValuesReachTheGaugesAndTheModel) {
    auto panel = open(TWO_GAUGES);
    auto value = [&](uint32_t token) { return variable_in(panel->state(), token)["value"].get<double>(); };
    // Switch 1 OFF: the model's engine 1 winds down; BOTH again: it runs up.
    panel->mouse({{"gauge", 1}, {"action", "down"}, {"x", 20}, {"y", 70}});
    panel->mouse({{"gauge", 1}, {"action", "up"}});
    for (int i = 0; i < 18 * 10; ++i) panel->run_cycle();
    EXPECT_EQ(value(390), 0);
    EXPECT_EQ(value(429), 2280);
    // Pause: no cycles from the timer; a step runs one; typed values show at once.
    panel->control({{"action", "pause"}});
    uint64_t cycle = panel->state()["cycle"];
    panel->control({{"action", "step"}});
    EXPECT_EQ(panel->state()["cycle"], cycle + 1);
    json typed = panel->set_variable({{"token", 38}, {"word", "0x7777"}});
    EXPECT_EQ(variable_in(typed, 38)["word"], 0x7777);
    panel->set_variable({{"name", "airspeed"}, {"value", 50}});
    panel->control({{"action", "step"}});
    EXPECT_EQ(value(67), 1) << "below the stall warning speed";
    // Night: every gauge drawn again, darker.
    json day = panel->state();
    json night = panel->control({{"action", "night"}});
    EXPECT_TRUE(night["night"]);
    EXPECT_GT(night["pictures"][1], day["pictures"][1]);
    // Reset: the modules start afresh, the model and the values are cruise again.
    panel->control({{"action", "reset"}});
    EXPECT_EQ(variable_in(panel->state(), 38)["word"], 0x1200);
    EXPECT_EQ(value(390), 2280) << "engine 1 runs again";
    EXPECT_EQ(panel->state()["model"][0]["value"], 150) << "cruise airspeed";
}

// A variable the model drives (engine speed) holds a typed value while it is held, and
// follows the model again once released; a reset releases every hold.
TEST_F(LivePanel, AHeldValueStandsAgainstTheModelUntilReleased) {
    auto panel = open(TWO_GAUGES);
    auto value = [&](uint32_t token) { return variable_in(panel->state(), token)["value"].get<double>(); };
    json held = panel->set_variable({{"token", 390}, {"value", 1000}, {"hold", true}});
    EXPECT_EQ(held["held"], (json{{"390", "1000"}}));
    for (int i = 0; i < 18 * 3; ++i) panel->run_cycle();
    EXPECT_EQ(value(390), 1000) << "held against the model's engine";
    json released = panel->set_variable({{"token", 390}, {"hold", false}});
    EXPECT_EQ(released["held"], json::object());
    for (int i = 0; i < 18 * 3; ++i) panel->run_cycle();
    double free = value(390);
    EXPECT_GT(free, 1000) << "the model drives it again";
    // Held as it stands when no value comes with the hold.
    panel->set_variable({{"token", 390}, {"hold", true}});
    for (int i = 0; i < 18; ++i) panel->run_cycle();
    EXPECT_EQ(value(390), free);
    for (const json& bad : {json{{"token", 390}, {"value", 1}, {"hold", "yes"}},
                            json{{"name", "airspeed"}, {"value", 60}, {"hold", true}}}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(panel->set_variable(bad), request_error);
    }
    uint64_t resets = panel->state()["resets"];
    json reset = panel->control({{"action", "reset"}});
    EXPECT_EQ(reset["held"], json::object());
    EXPECT_EQ(reset["resets"], resets + 1);
}

// The answer to a typed value is the state after it, with what follows from it at once:
// below the stall warning speed the light is on in that answer, not a cycle later.
TEST_F(LivePanel, ATypedValueIsAnsweredWithWhatFollowsFromIt) {
    auto panel = open(TWO_GAUGES);
    // Paused, and no cycle is run in this test, so the light in the answers can only come from the
    // typed value itself.
    panel->control({{"action", "pause"}});
    EXPECT_EQ(variable_in(panel->set_variable({{"name", "airspeed"}, {"value", 50}}), 67)["value"], 1);
    // The way back is checked as well: at 120 the warning goes out, again in the same answer.
    EXPECT_EQ(variable_in(panel->set_variable({{"name", "airspeed"}, {"value", 120}}), 67)["value"], 0);
}

// The rate is measured over time running: a pause does not count, so the rate shown just
// after it is the one before it, and the first second after it measures only that second.
TEST(RateMeter, PausedTimeIsNotCounted) {
    using clock = bench::web::rate_meter::clock;
    // The test hands the meter its time, so nothing sleeps and the results are exact.
    clock::time_point t{};
    bench::web::rate_meter meter(t);
    // Moves the time on before each tick. A paused tick is passed on as one without a cycle.
    auto run = [&](int cycles, std::chrono::milliseconds each, bool paused) {
        for (int i = 0; i < cycles; ++i) {
            t += each;
            meter.tick(t, !paused, paused);
        }
    };
    // 20 cycles of 50 ms fill one second, the first that can be measured.
    run(20, std::chrono::milliseconds(50), false);
    EXPECT_DOUBLE_EQ(meter.rate(), 20);
    // Three seconds pass without a cycle.
    run(60, std::chrono::milliseconds(50), true);
    EXPECT_DOUBLE_EQ(meter.rate(), 20) << "kept while paused";
    run(10, std::chrono::milliseconds(50), false);
    EXPECT_DOUBLE_EQ(meter.rate(), 20) << "half a second after: still the last measured";
    // This completes the first second of running since the pause: 20 cycles in 1 s. Had the three
    // paused seconds counted, they would be spread over 4 s and come to 5.
    run(10, std::chrono::milliseconds(50), false);
    EXPECT_DOUBLE_EQ(meter.rate(), 20) << "a second after: that second's cycles, not spread over the pause";
    // 10 cycles of 100 ms fill another second, so a slower pace shows as soon as that second is
    // over.
    run(10, std::chrono::milliseconds(100), false);
    EXPECT_DOUBLE_EQ(meter.rate(), 10);
}

// A request's JSON: a number past a double's range is named as such, not called "not JSON".
TEST(RequestChecks, ARequestsTextIsReadAsAnObjectOrRefusedSayingWhy) {
    struct row {
        const char* text;
        const char* message;  // empty: taken
    };
    // Too large and too small are treated differently: 1e999 has no double and is refused, while
    // 1e-999 merely rounds to zero and is taken. 1e308 still fits, just below the largest double
    // of about 1.8e308.
    const row rows[] = {
        {R"({"value": 1e999})", "1e999 is beyond the range of a number"},
        {R"({"value": -2e400, "token": 1})", "-2e400 is beyond the range of a number"},
        {R"({"value": 1e308})", ""},
        {R"({"value": 1e-999})", ""},
        {R"({"value": )", "the request body is not JSON"},
        {"", "the request body is not JSON"},
        {"[1, 2]", "the request body must be a JSON object"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        try {
            json taken = bench::web::parse_request(r.text);
            // Reached only when the text was taken, so a row that expects a message fails here.
            EXPECT_EQ(std::string(r.message), "") << "taken: " << taken;
        } catch (const request_error& e) {
            EXPECT_EQ(e.status, 400);
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix and leaves room for more detail after it.
            EXPECT_EQ(std::string(e.what()).rfind(r.message, 0), 0u) << e.what();
        }
    }
}

TEST_F(LivePanel, RefusesWhatItCannotTakeWithItsStatus) {
    auto panel = open(TWO_GAUGES);
    struct row {
        const char* what;
        json request;
        int status;
        const char* kind;  // mouse, variable or control
    };
    const row rows[] = {
        {"no gauge", {{"action", "down"}, {"x", 1}, {"y", 1}}, 400, "mouse"},
        {"a gauge not on the panel", {{"gauge", 2}, {"action", "down"}, {"x", 1}, {"y", 1}}, 404, "mouse"},
        {"a negative gauge", {{"gauge", -1}, {"action", "down"}, {"x", 1}, {"y", 1}}, 404, "mouse"},
        {"a gauge that is not a number", {{"gauge", "0"}, {"action", "down"}, {"x", 1}, {"y", 1}}, 400, "mouse"},
        {"an area that is not a child area", {{"gauge", 0}, {"action", "down"}, {"area", 0}}, 404, "mouse"},
        {"an area past the list", {{"gauge", 0}, {"action", "down"}, {"area", 500}}, 404, "mouse"},
        {"a point outside the gauge", {{"gauge", 0}, {"action", "down"}, {"x", 498}, {"y", 0}}, 400, "mouse"},
        {"a fractional point", {{"gauge", 0}, {"action", "down"}, {"x", 1.5}, {"y", 0}}, 400, "mouse"},
        {"a repeat with no button down", {{"gauge", 0}, {"action", "repeat"}, {"x", 1}, {"y", 1}}, 409, "mouse"},
        {"an unknown action", {{"gauge", 0}, {"action", "wiggle"}}, 400, "mouse"},
        {"a token no gauge reads", {{"token", 4}, {"value", 1}}, 404, "variable"},
        {"a value that is not a number", {{"token", 38}, {"value", "1200"}}, 400, "variable"},
        {"a word of nine digits", {{"token", 38}, {"word", "0x123456789"}}, 400, "variable"},
        {"a word without its 0x", {{"token", 38}, {"word", "1200"}}, 400, "variable"},
        {"a negative word", {{"token", 38}, {"word", -1}}, 400, "variable"},
        {"a model quantity it does not have", {{"name", "altitude"}, {"value", 1}}, 404, "variable"},
        {"a model quantity set by the model", {{"name", "gear"}, {"value", 1}}, 400, "variable"},
        {"no action", json::object(), 400, "control"},
        {"an unknown action", {{"action", "fly"}}, 400, "control"},
        {"not an object", json::array({1, 2}), 400, "control"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            std::string kind = r.kind;
            if (kind == "mouse") panel->mouse(r.request);
            else if (kind == "variable") panel->set_variable(r.request);
            else panel->control(r.request);
            ADD_FAILURE() << "taken";
        } catch (const request_error& e) {
            EXPECT_EQ(e.status, r.status) << e.what();
        }
    }
    // Points of a drag may leave the gauge, not the screen's reach.
    panel->mouse({{"gauge", 0}, {"action", "down"}, {"area", 1}});
    EXPECT_THROW(panel->mouse({{"gauge", 0}, {"action", "move"}, {"points", json::array({json::array({1, 2e9})})}}),
                 request_error);
    EXPECT_THROW(panel->mouse({{"gauge", 0}, {"action", "move"}, {"points", json::array({1, 2})}}), request_error);
    EXPECT_THROW(panel->picture_png(7), request_error);
}

TEST(PreviewServer, APortTakenIsAnErrorNotShared) {
    std::ostringstream warnings;
    json_panel panel({.module_dir = test_env::gauge_dir(),
                      .gau_dir = resource_files::shipped_dir(),
                      .values_file = {},
                      .layout = layout("[Window00]\nsize_mm=10,10\n"),
                      .cycles_per_second = 18},
                     warnings);
    bench::web::preview_server first(panel.protocol(), {.listen = "127.0.0.1", .port = 0});
    first.bind();
    bench::web::preview_server second(panel.protocol(), {.listen = "127.0.0.1", .port = first.port()});
    try {
        second.bind();
        ADD_FAILURE() << "two servers on port " << first.port();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("the port is taken"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("choose another with --port N or --listen ADDR"), std::string::npos)
            << e.what();
    }
    // The command that started it names its own way to another port.
    bench::web::preview_server third(panel.protocol(),
                                     {.listen = "127.0.0.1", .port = first.port(), .other_port = "PORT=N"});
    try {
        third.bind();
        ADD_FAILURE() << "two servers on port " << first.port();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with("choose another with PORT=N")) << e.what();
    }
}

TEST(PreviewServer, LoopbackAddresses) {
    for (const char* a : {"127.0.0.1", "127.1.2.3", "localhost", "::1", "[::1]", "LOCALHOST"})
        EXPECT_TRUE(bench::web::is_loopback(a)) << a;
    for (const char* a : {"0.0.0.0", "10.0.0.1", "128.0.0.1", "example.com", "", "::"})
        EXPECT_FALSE(bench::web::is_loopback(a)) << a;
}

}  // namespace

#endif
