// The marker beacon lights: the declaration as the bench reads it, the one icon whose
// frame is the marker state as it stands, a gauge that takes no clicks, and its first
// frame, the module's one 24-bit bitmap, the same picture as the background.
#include "bench/core/instance.h"
#include "bench/pe/pe_resources.h"
#include "bench/draw/render_bitmap.h"
#include "declaration_check.h"
#include "resource_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include "bench/draw/render.h"

#include <sstream>
#endif

#include <cmath>
#include <limits>
#include <vector>

namespace {

using test_env::running_gauge;

constexpr const char* MARKER = "QK_Tarn_OMI";
constexpr uint32_t MARKER_STATE = 354;
constexpr std::size_t LIGHTS = 1;  // the icon, element #2
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

class MarkerLights : public testing::Test {
protected:
    running_gauge g{test_env::gauge_dir(), MARKER};

    void start() {
        g.gauge.initialize();
        g.gauge.update_cycle();
    }
    double frame_for(double state) {
        g.host.variables().set_number(MARKER_STATE, state);
        g.gauge.update_cycle();
        return g.gauge.elements()[LIGHTS].value;
    }
};

TEST_F(MarkerLights, DeclarationReadsAsDeclared) {
    using namespace declaration_check;
    const gauge_header& header = g.gauge.gauge();
    EXPECT_STREQ(header.name, MARKER);
    const element_row elements[] = {
        {ELEMENT_STATIC_IMAGE, 256, {0, 0}, {0, 0}, 0x83},
        {ELEMENT_ICON, 4352, {0, 0}, {0, 0}, 0x83},
    };
    const icon_row icons[] = {{MARKER_STATE, 3}};
    std::vector<element_header*> chain = expect_elements(header, elements);
    expect_icons(chain, LIGHTS, icons);
    expect_no_mouse_areas(header);
}

// 0, 1 and 2 pick the dark, O and M pictures; anything else is passed on as it stands,
// 3 included, for which there is no frame: the I light is never lit.
TEST_F(MarkerLights, TheFrameIsTheStateUnchanged) {
    start();
    std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    for (double state : {0.0, 1.0, 2.0, 3.0, 0.5, 1.75, -1.0, -0.25, -0.0, 250.0, INF, -INF}) {
        SCOPED_TRACE(state);
        double frame = frame_for(state);
        EXPECT_EQ(frame, state);
        EXPECT_EQ(std::signbit(frame), std::signbit(state));
        EXPECT_EQ(chain[LIGHTS]->image_flags, 0x87u) << "the update adds bright";
    }
    EXPECT_TRUE(std::isnan(frame_for(NaN)));
    EXPECT_EQ(chain[0]->image_flags, 0x83u) << "the background has no callback";
}

TEST_F(MarkerLights, ClicksAnywhereDoNothing) {
    start();
    for (int32_t y = 0; y < 104; y += 3) {
        for (int32_t x = 0; x < 250; x += 3) {
            bench::mouse_report hit = g.gauge.click({x, y});
            ASSERT_EQ(hit.area, nullptr) << x << "," << y;
            ASSERT_EQ(hit.calls, 0);
        }
    }
    g.gauge.hold({45, 52}, 5);
    g.gauge.update_cycle();
    EXPECT_TRUE(g.host.key_events().empty());
    EXPECT_EQ(frame_for(1), 1.0);
}

// ---- The 24-bit frame ----

// As the bench reads the shipped module, and under Windows as the system loads it:
// frame 0 holds 24 bits a pixel and no palette, and shows the background pixel for pixel.
TEST(MarkerLightsBitmaps, FirstFrameIsTheBackgroundInTrueColour) {
    if (!std::filesystem::exists(resource_files::shipped_file(MARKER))) {
        GTEST_SKIP() << "no " << MARKER << ".gau in " << resource_files::shipped_dir() << ": run make first";
    }
    bench::pe_resources file = bench::pe_resources::read_file(resource_files::shipped_file(MARKER));
    auto bitmap = [&](uint32_t id) {
        const bench::resource_entry* e = file.find(bench::RESOURCE_TYPE_BITMAP, id, bench::LANGUAGE_ENGLISH_US);
        EXPECT_NE(e, nullptr) << "bitmap " << id;
        return e ? std::vector<uint8_t>(e->data.begin(), e->data.end()) : std::vector<uint8_t>{};
    };
    const std::vector<uint8_t> background = bitmap(256), dark = bitmap(4352);
    ASSERT_FALSE(background.empty());
    ASSERT_FALSE(dark.empty());
    bench::dib_header h = bench::read_dib_header(dark, "bitmap 4352");
    EXPECT_EQ(h.bits_per_pixel, 24);
    EXPECT_EQ(h.palette_size, 0u);
    EXPECT_EQ(h.pixel_offset, 40u) << "the pixels follow the header";
    EXPECT_EQ(h.row_bytes, 752u) << "250 pixels of 3 bytes, padded to 4";
    EXPECT_EQ(bench::read_dib_header(background, "bitmap 256").bits_per_pixel, 8);

    bench::rgb_image a = bench::decode_dib(background, "bitmap 256"), b = bench::decode_dib(dark, "bitmap 4352");
    ASSERT_EQ(a.width, 250);
    ASSERT_EQ(a.height, 104);
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    int differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] == b.pixels[i] ? 0 : 1;
    EXPECT_EQ(differing, 0) << "pixels of 4352 unlike 256";
    // The lit frames differ from the dark one only round their own lamp.
    for (uint32_t id : {4353u, 4354u}) {
        bench::rgb_image lit = bench::decode_dib(bitmap(id), "bitmap " + std::to_string(id));
        const int lamp_x = id == 4353 ? 45 : 125;
        int away = 0;
        for (int32_t y = 0; y < lit.height; ++y) {
            for (int32_t x = 0; x < lit.width; ++x) {
                if (std::abs(x - lamp_x) <= 36) continue;
                const bench::rgb p = lit.at(x, y), q = a.at(x, y);
                away += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24 ? 1 : 0;
            }
        }
        EXPECT_LT(away, 25) << "frame " << id << " differs from the dark picture away from its lamp";
    }

#if defined(_WIN32)
    bench::panel_system host;
    auto module = bench::loaded_module::load(test_env::gauge_dir(), MARKER, host);
    HMODULE loaded = GetModuleHandleA(module->file().string().c_str());
    ASSERT_NE(loaded, nullptr);
    // Both bitmaps as the system loads them, read back as 32-bit rows.
    auto system_pixels = [&](uint32_t id) {
        std::vector<uint32_t> pixels(250 * 104, 0xDEADBEEF);
        HBITMAP bitmap =
            static_cast<HBITMAP>(LoadImageA(loaded, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        EXPECT_NE(bitmap, nullptr) << "LoadImage " << id << ": error " << GetLastError();
        if (!bitmap) return pixels;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 250;
        info.bmiHeader.biHeight = -104;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC dc = GetDC(nullptr);
        int rows = GetDIBits(dc, bitmap, 0, 104, pixels.data(), &info, DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        DeleteObject(bitmap);
        EXPECT_EQ(rows, 104) << "GetDIBits " << id;
        return pixels;
    };
    std::vector<uint32_t> shown_background = system_pixels(256), shown_dark = system_pixels(4352);
    int unlike = 0;
    for (std::size_t i = 0; i < shown_background.size(); ++i)
        unlike += (shown_background[i] & 0xFFFFFF) == (shown_dark[i] & 0xFFFFFF) ? 0 : 1;
    EXPECT_EQ(unlike, 0) << "as the system loads them, 4352 and 256 differ";
    for (std::size_t i = 0; i < shown_dark.size(); i += 97) {
        const bench::rgb p = b.pixels[i];
        EXPECT_EQ(shown_dark[i] & 0xFFFFFF, uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b) << "pixel " << i;
    }
#endif
}

#if !defined(_WIN32)
// ---- As the bench draws it ----

class MarkerLightsDrawn : public MarkerLights {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(resource_files::shipped_file(MARKER))) {
            GTEST_SKIP() << "no " << MARKER << ".gau in " << resource_files::shipped_dir() << ": run make first";
        }
        bitmaps.emplace(bench::bitmap_set::from_module_file(resource_files::shipped_file(MARKER)));
        start();
    }
    // The gauge drawn in a state, and the background drawn alone.
    bench::picture drawn(double state, std::ostream& warnings) {
        g.host.variables().set_number(MARKER_STATE, state);
        g.gauge.update_cycle();
        bench::renderer renderer(*bitmaps, warnings);
        return renderer.draw(g.gauge, bench::view::day);
    }
    bench::picture background() {
        std::ostringstream warnings;
        bench::renderer renderer(*bitmaps, warnings);
        std::vector<bench::layer> layers = renderer.layers(g.gauge.elements(), bench::view::day);
        layers.resize(1);
        return renderer.paint(layers, {250, 104});
    }
    static int differing(const bench::picture& a, const bench::picture& b) {
        int n = 0;
        for (int32_t y = 0; y < a.height(); ++y) {
            for (int32_t x = 0; x < a.width(); ++x) n += a.pixel(x, y) == b.pixel(x, y) ? 0 : 1;
        }
        return n;
    }
    std::optional<bench::bitmap_set> bitmaps;
};

// All dark, the 24-bit frame over the background leaves the picture as it was; a value
// without a frame (3, or -1) draws the background alone.
TEST_F(MarkerLightsDrawn, DarkFrameAndNoFrameShowTheBackground) {
    const bench::picture plain = background();
    for (double state : {0.0, 0.5, -0.5, 3.0, -1.0}) {
        SCOPED_TRACE(state);
        std::ostringstream warnings;
        bench::picture p = drawn(state, warnings);
        EXPECT_EQ(differing(p, plain), 0);
        EXPECT_EQ(warnings.str().empty(), state > -1 && state < 3) << warnings.str();
    }
}

// The lamp a state lights glows in its colour; the others stay as the background has them.
TEST_F(MarkerLightsDrawn, OuterLightsBlueMiddleAmber) {
    const bench::picture plain = background();
    std::ostringstream warnings;
    for (double state : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(state);
        bench::picture p = drawn(state, warnings);
        const int32_t lit_x = state < 2 ? 45 : 125;
        // A point on the lens beside its letter.
        const bench::picture::rgba lens = p.pixel(lit_x + 14, 52);
        if (state < 2) {
            EXPECT_GT(lens.b, 200) << "bright blue";
            EXPECT_GT(lens.b, lens.r + 100);
        } else {
            EXPECT_GT(lens.r, 200) << "bright amber";
            EXPECT_GT(lens.g, 100);
            EXPECT_LT(lens.b, 100);
        }
        const bench::picture::rgba dark = plain.pixel(lit_x + 14, 52);
        EXPECT_GT(lens.r + lens.g + lens.b, 2 * (dark.r + dark.g + dark.b)) << "lit, against dark";
        for (int32_t x : {45, 125, 205}) {
            if (x == lit_x) continue;
            // Each frame has a palette of its own: the dark lamps agree to a few levels.
            const bench::picture::rgba a = p.pixel(x + 14, 52), b = plain.pixel(x + 14, 52);
            EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 9)
                << "the lamp at " << x << " stays dark";
        }
    }
    EXPECT_TRUE(warnings.str().empty()) << warnings.str();
}
#endif

}  // namespace
