// Windows' background bitmaps as the simulator finds and shows them: read from the
// configuration's folder with the name matched without regard to case, file_1024= on
// screens 1024 wide or more where it is there, 8-bit and 24-bit bitmaps alike, pure
// black where the outside view shows; whatever cannot be had is a warning, never an error.
#include "bench/draw/backgrounds.h"
#include "scratch_files.h"

#if !defined(_WIN32)
#include "bench/draw/panel.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::rgb;

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// A BMP file of `rows` (top row first), bottom-up as such files are stored: 24-bit, or 8-bit
// with the palette of the colours used; `bits` and `compression` as the header says.
std::string bmp_file(const std::vector<std::vector<rgb>>& rows, int bits, uint32_t compression = 0, uint32_t gap = 0) {
    int32_t w = static_cast<int32_t>(rows[0].size()), h = static_cast<int32_t>(rows.size());
    std::vector<rgb> palette;
    if (bits == 8) {
        for (const auto& row : rows) {
            for (const rgb& c : row) {
                if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
            }
        }
    }
    uint32_t stride = (static_cast<uint32_t>(w) * bits / 8 + 3) / 4 * 4;
    uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(palette.size()) + gap;
    std::string out = "BM";
    put32(out, offset + stride * static_cast<uint32_t>(h));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(w));
    put32(out, static_cast<uint32_t>(h));
    put16(out, 1);
    put16(out, static_cast<uint16_t>(bits));
    put32(out, compression);
    put32(out, 0);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, static_cast<uint32_t>(palette.size()));
    put32(out, 0);
    for (const rgb& c : palette) out += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r), 0};
    out += std::string(gap, '\x55');
    for (int32_t y = h - 1; y >= 0; --y) {
        std::string row;
        for (const rgb& c : rows[static_cast<std::size_t>(y)]) {
            if (bits == 8) row += static_cast<char>(std::find(palette.begin(), palette.end(), c) - palette.begin());
            else row += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
            if (bits == 32) row += '\xFF';
        }
        row.resize(stride, '\0');
        out += row;
    }
    return out;
}

// A small face, 8 x 6: grey, red in the middle right, pure black in its top left corner.
std::vector<std::vector<rgb>> face() {
    std::vector<std::vector<rgb>> rows(6, std::vector<rgb>(8, rgb{120, 124, 128}));
    for (int y = 3; y < 5; ++y) {
        for (int x = 4; x < 7; ++x) rows[y][x] = {200, 30, 20};
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) rows[y][x] = {0, 0, 0};
    }
    return rows;
}

class Backgrounds : public testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "Art");
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const fs::path& name, const std::string& bytes) { scratch_files::write(dir / name, bytes); }
    bench::panel_window window(const std::string& keys) {
        bench::panel_config c = bench::parse_panel_config("[Window00]\n" + keys, "my.cfg");
        return c.windows.at(0);
    }
    fs::path dir = scratch_files::path("backgrounds");
};

TEST_F(Backgrounds, BothDepthsReadAlikePureBlackKept) {
    write("eight.bmp", bmp_file(face(), 8));
    write("true.bmp", bmp_file(face(), 24));
    write("gap.bmp", bmp_file(face(), 24, 0, 12));
    for (const char* name : {"eight.bmp", "true.bmp", "gap.bmp"}) {
        SCOPED_TRACE(name);
        bench::rgb_image image = bench::read_bmp_file(dir / name);
        ASSERT_EQ(image.width, 8);
        ASSERT_EQ(image.height, 6);
        const auto expected = face();
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) EXPECT_EQ(image.at(x, y), expected[y][x]) << x << "," << y;
        }
    }
}

TEST_F(Backgrounds, FoundAsWindowsFindsThem) {
    write("Art/Main_Panel.BMP", bmp_file(face(), 8));
    write("wide.bmp", bmp_file(std::vector<std::vector<rgb>>(3, std::vector<rgb>(16, rgb{1, 2, 3})), 24));
    bench::background_cache cache(dir);
    struct row {
        const char* what;
        std::string keys;
        bench::extent screen;
        const char* file;     // the one shown; none: no background
        const char* warning;  // empty: none
    };
    // clang-format off
    const row rows[] = {
        {"the name in another case, in a folder", "file=art\\main_panel.bmp\n", {800, 600}, "Art/Main_Panel.BMP", ""},
        {"file_1024 on a screen 1024 wide", "file=art/main_panel.bmp\nfile_1024=WIDE.bmp\n", {1024, 768}, "wide.bmp", ""},
        {"file on a narrower one", "file=art/main_panel.bmp\nfile_1024=wide.bmp\n", {1023, 768}, "Art/Main_Panel.BMP", ""},
        {"file_1024 that is not there: file", "file=art/main_panel.bmp\nfile_1024=gone.bmp\n", {1280, 1024}, "Art/Main_Panel.BMP", ""},
        {"a bitmap that is not there", "file=gone.bmp\n", {1024, 768}, nullptr, "my.cfg:2: file='gone.bmp': no gone.bmp in "},
        {"a name leaving the folder", "file=..\\..\\etc\\passwd\n", {1024, 768}, nullptr, "is not a name within the panel's folder"},
        {"an absolute path", "file=/etc/passwd\n", {1024, 768}, nullptr, "is not a name within the panel's folder"},
        {"none", "size_mm=10,10\n", {1024, 768}, nullptr, ""},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<bench::config_warning> warnings;
        std::optional<bench::background_bitmap> shown = cache.for_window(window(r.keys), "my.cfg", r.screen, warnings);
        if (r.file) {
            ASSERT_TRUE(shown);
            EXPECT_TRUE(fs::equivalent(shown->file, dir / r.file))
                << shown->file;  // spelled as written where the system ignores case
        } else {
            EXPECT_FALSE(shown);
        }
        if (*r.warning) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].text().find(r.warning), std::string::npos) << warnings[0].text();
            EXPECT_NE(warnings[0].text().find("the window is drawn without it"), std::string::npos);
        } else {
            EXPECT_TRUE(warnings.empty()) << warnings[0].text();
        }
    }
}

TEST_F(Backgrounds, WhatCannotBeReadIsAWarning) {
    write("rle.bmp", bmp_file(face(), 8, 1));
    write("deep.bmp", bmp_file(face(), 32));
    write("text.bmp", "not a bitmap at all, only words");
    std::string cut = bmp_file(face(), 24);
    write("cut.bmp", cut.substr(0, cut.size() - 20));
    std::string huge = bmp_file(face(), 24);
    huge[18] = 0x01;  // 8193 pixels wide, or near it
    huge[19] = 0x20;
    write("huge.bmp", huge);
    struct row {
        const char* file;
        const char* warning;
    };
    const row rows[] = {
        {"rle.bmp", "is a compressed bitmap: save the background as an uncompressed 8-bit or 24-bit BMP"},
        {"deep.bmp", "has 32 bits a pixel: save the background as an uncompressed 8-bit or 24-bit BMP"},
        {"text.bmp", "is not a BMP file"},
        {"cut.bmp", "bytes for its palette and pixels but has"},
        {"huge.bmp", "is 8193 x 6 pixels: a background bitmap is at most 8192 pixels a side"},
    };
    bench::background_cache cache(dir);
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        std::vector<bench::config_warning> warnings;
        EXPECT_FALSE(cache.for_window(window(std::string("file=") + r.file + "\n"), "my.cfg", {1024, 768}, warnings));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].text().find(r.warning), std::string::npos) << warnings[0].text();
        EXPECT_EQ(warnings[0].line, 2);
    }
}

#if !defined(_WIN32)

// The bitmap stretched onto its window's rectangle, the outside view where it is pure
// black; a window without one is filled with its colour.
TEST_F(Backgrounds, DrawnStretchedOverTheOutsideView) {
    write("face.bmp", bmp_file(face(), 8));
    bench::rgb_image image = bench::read_bmp_file(dir / "face.bmp");
    const bench::extent screen{100, 80};
    bench::picture outside = bench::compose_screen(screen, {}, bench::view::day);
    std::vector<bench::screen_window> windows = {
        {.rect = {10, 20, 80, 60}, .units = {8, 6}, .background = &image},
        {.rect = {0, 0, 5, 5}, .units = {5, 5}, .fill = bench::colour{10, 200, 30}},
    };
    bench::picture p = bench::compose_screen(screen, windows, bench::view::day);
    ASSERT_EQ(p.width(), 100);
    ASSERT_EQ(p.height(), 80);
    // Each bitmap pixel is 10 x 10 screen pixels; inside a patch of one colour they show it.
    auto middle = [](int bx, int by) { return std::pair{10 + bx * 10 + 5, 20 + by * 10 + 5}; };
    auto [rx, ry] = middle(5, 3);
    EXPECT_EQ(p.pixel(rx, ry), (bench::picture::rgba{200, 30, 20, 255}));
    auto [gx, gy] = middle(3, 0);
    EXPECT_EQ(p.pixel(gx, gy), (bench::picture::rgba{120, 124, 128, 255}));
    auto [bx, by] = middle(1, 1);
    EXPECT_EQ(p.pixel(bx, by), outside.pixel(bx, by)) << "pure black shows the outside view";
    EXPECT_NE(p.pixel(bx, by), (bench::picture::rgba{0, 0, 0, 255}));
    EXPECT_EQ(p.pixel(2, 2), (bench::picture::rgba{10, 200, 30, 255}));
    EXPECT_EQ(p.pixel(95, 5), outside.pixel(95, 5)) << "no window there";
    // As the page gets it: the bitmap's own pixels, pure black see-through.
    bench::picture own = bench::background_picture(image);
    EXPECT_EQ(own.width(), 8);
    EXPECT_EQ(own.pixel(0, 0).a, 0);
    EXPECT_EQ(own.pixel(5, 3), (bench::picture::rgba{200, 30, 20, 255}));
}

#endif

}  // namespace
