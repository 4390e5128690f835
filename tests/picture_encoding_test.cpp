// The renderer's fast paths give what the plain ones gave: a picture's PNG bytes decode to
// its own pixels (partly transparent ones included), and a renderer that keeps its text
// layouts from picture to picture draws what a new renderer draws. Native only, as the
// renderer is.
#if !defined(_WIN32)

#include "bench/draw/render.h"
#include "png_decoding.h"
#include "resource_files.h"
#include "test_environment.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::picture;
using test_env::running_gauge;

// Every pixel of the decoded PNG against the picture's own, alpha undone.
void expect_png_holds(const picture& p) {
    std::vector<uint8_t> png = p.png();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    const png_decoding::decoded_png decoded = png_decoding::decode(png);
    ASSERT_TRUE(decoded.decoded()) << decoded.error;
    const int width = decoded.width, height = decoded.height;
    EXPECT_EQ(width, p.width());
    EXPECT_EQ(height, p.height());
    EXPECT_EQ(decoded.channels, 4) << "RGBA";
    int wrong = 0;
    for (int y = 0; y < std::min(height, p.height()); ++y) {
        for (int x = 0; x < std::min(width, p.width()); ++x) {
            const uint8_t* d = decoded.pixel(x, y);
            picture::rgba want = p.pixel(x, y);
            if (picture::rgba{d[0], d[1], d[2], d[3]} != want && ++wrong <= 3) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(d[0]) << " " << int(d[1]) << " " << int(d[2])
                              << " " << int(d[3]) << ", the picture has " << int(want.r) << " " << int(want.g) << " "
                              << int(want.b) << " " << int(want.a);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ";
}

TEST(PictureEncoding, PngDecodesToThePicturesPixels) {
    // Opaque, clear and partly covered pixels, in rows that repeat and rows that do not.
    picture p(97, 61);
    cairo_t* cr = cairo_create(p.surface());
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_rectangle(cr, 0, 0, 60, 61);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1.0, 0.5, 0.0, 0.37);
    cairo_arc(cr, 60, 30, 25, 0, 6.2832);
    cairo_fill(cr);
    for (int x = 0; x < 97; x += 3) {
        cairo_set_source_rgba(cr, x / 97.0, 1.0 - x / 97.0, 0.5, (x % 7) / 6.0);
        cairo_rectangle(cr, x, 50, 2, 11);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    expect_png_holds(p);
    expect_png_holds(picture(1, 1));  // all clear
}

TEST(PictureEncoding, ShippedGaugesDecodeToTheirPixels) {
    int drawn = 0;
    for (const std::string& name : resource_files::shipped_gauges()) {
        SCOPED_TRACE(name);
        std::error_code ignored;
        if (!std::filesystem::exists(test_env::gauge_dir() / bench::module_file_name(name), ignored)) continue;
        running_gauge g(test_env::gauge_dir(), name);
        g.gauge.initialize();
        g.gauge.update_cycle();
        bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(resource_files::shipped_file(name));
        std::ostringstream warnings;
        bench::renderer renderer(bitmaps, warnings);
        expect_png_holds(renderer.draw(g.gauge, bench::view::day));
        g.gauge.kill();
        ++drawn;
    }
    if (drawn == 0) GTEST_SKIP() << "no shipped gauges in " << resource_files::shipped_dir() << ": run make first";
}

// A renderer keeps one layout per string element and lays it out again only when the text
// or its font changes: through changes of every kind, it draws what a fresh renderer draws.
TEST(PictureEncoding, KeptTextLayoutsDrawAsNewOnes) {
    const char* name = "QK_Quill_Transponder";
    if (!std::filesystem::exists(resource_files::shipped_file(name))) GTEST_SKIP() << "run make first";
    running_gauge g(test_env::gauge_dir(), name);
    g.gauge.initialize();
    bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(resource_files::shipped_file(name));
    std::ostringstream warnings;
    bench::renderer kept(bitmaps, warnings);
    for (uint32_t code : {0x1200u, 0x1201u, 0x1201u, 0x7777u, 0x0A00u, 0x0000u, 0xFFFFu, 0x1200u}) {
        SCOPED_TRACE(testing::Message() << "code word 0x" << std::hex << code);
        g.host.variables().set_word(38, code);
        g.gauge.update_cycle();
        for (bench::view v : {bench::view::day, bench::view::night}) {
            picture a = kept.draw(g.gauge, v);
            bench::renderer fresh(bitmaps, warnings);
            picture b = fresh.draw(g.gauge, v);
            ASSERT_EQ(a.width(), b.width());
            int differ = 0;
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
            }
            EXPECT_EQ(differ, 0) << (v == bench::view::day ? "by day" : "at night");
        }
    }
    // The layouts follow a string element's font too: a fixture's text in a box of another height.
    std::vector<bench::element_state> states = g.gauge.elements();
    auto layers = kept.layers(states, bench::view::day);
    for (bench::layer& l : layers) {
        if (auto* t = std::get_if<bench::text_layer>(&l)) t->box.height += 9;
    }
    bench::renderer fresh(bitmaps, warnings);
    picture a = kept.paint(layers, {498, 140});
    picture b = fresh.paint(layers, {498, 140});
    int differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
    }
    EXPECT_EQ(differ, 0) << "after the font's size changed";
    g.gauge.kill();
}

}  // namespace

#endif
