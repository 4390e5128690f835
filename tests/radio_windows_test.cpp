// The radio faces' windows against the text the host draws in them: the widest frequency
// each window can show, laid out by the bench's text rule from its string box, falls inside
// the black window painted on the shipped face. Native only: the renderer is.
#if !defined(_WIN32)

#include "bench/draw/render.h"
#include "resource_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_env::running_gauge;

struct window_row {
    const char* gauge;
    std::size_t element;                                // the string element drawn in the window
    pixel_box window;                                   // the glass as the face paints it
    std::vector<std::pair<uint32_t, uint32_t>> widest;  // token variable, word: the widest text
};

const window_row WINDOWS[] = {
    // 1888.8 kHz: four digits and a tenth.
    {"QK_Tarn_AdfPnl", 1, {134, 64, 110, 39}, {{16, 0x0888}, {18, 0x0108}}},
    // 188.88 MHz: three digits and two decimals.
    {"QK_Tarn_COM_Pnl", 1, {66, 36, 106, 39}, {{23, 0x8888}}},
    {"QK_Tarn_COM_Pnl", 2, {203, 36, 106, 39}, {{870, 0x8888}}},
    {"QK_Tarn_NavFreq_Pnl", 1, {66, 36, 106, 39}, {{24, 0x8888}}},
    {"QK_Tarn_NavFreq_Pnl", 2, {203, 36, 106, 39}, {{27, 0x8888}}},
};

constexpr int MARGIN = 4;  // pixels of glass at least on every side of the text

void PrintTo(const window_row& r, std::ostream* out) { *out << r.gauge << " element #" << r.element + 1; }

class RadioWindow : public testing::TestWithParam<window_row> {};

TEST_P(RadioWindow, HoldsTheWidestFrequency) {
    const window_row& r = GetParam();
    const std::filesystem::path file = resource_files::shipped_file(r.gauge);
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no " << file << ": run make first";
    bench::bitmap_set bitmaps = bench::bitmap_set::from_module_file(file);

    // The glass is dark throughout, and not the transparent colour.
    const bench::rgb_image* face = bitmaps.find(256);
    ASSERT_NE(face, nullptr);
    for (int32_t y = r.window.y + 2; y < r.window.y + r.window.height - 2; ++y) {
        for (int32_t x = r.window.x + 2; x < r.window.x + r.window.width - 2; ++x) {
            const bench::rgb& p = face->at(x, y);
            ASSERT_LT(std::max({p.r, p.g, p.b}), 48) << "glass at " << x << "," << y;
            ASSERT_GT(std::max({p.r, p.g, p.b}), 0) << "see-through at " << x << "," << y;
        }
    }

    running_gauge g(test_env::gauge_dir(), r.gauge);
    g.gauge.initialize();
    for (auto [token, word] : r.widest) g.host.variables().set_word(token, word);
    g.gauge.update_cycle();
    std::ostringstream warnings;
    bench::renderer renderer(bitmaps, warnings);
    std::vector<bench::layer> text;
    for (const bench::layer& l : renderer.layers(g.gauge.elements(), bench::view::day)) {
        const auto* t = std::get_if<bench::text_layer>(&l);
        if (t && t->element == r.element) text.push_back(l);
    }
    ASSERT_EQ(text.size(), 1u);
    const bench::picture p = renderer.paint(text, {face->width, face->height});
    int left = p.width(), top = p.height(), right = -1, bottom = -1;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            if (p.pixel(x, y).a == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    SCOPED_TRACE("text " + std::get<bench::text_layer>(text[0]).text);
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_GE(left, r.window.x + MARGIN);
    EXPECT_LT(right, r.window.x + r.window.width - MARGIN);
    EXPECT_GE(top, r.window.y + MARGIN);
    EXPECT_LT(bottom, r.window.y + r.window.height - MARGIN);
}

INSTANTIATE_TEST_SUITE_P(RadioFaces, RadioWindow, testing::ValuesIn(WINDOWS),
                         [](const testing::TestParamInfo<window_row>& info) {
                             return std::string(info.param.gauge) + "_" + std::to_string(info.param.element + 1);
                         });

}  // namespace

#endif
