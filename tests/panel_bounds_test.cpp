// What a panel may cost, whatever its folder and configuration hold: its windows'
// background bitmaps share one budget of decoded pixels (past it a bitmap is left out with
// a warning naming the limit, a bitmap shown by several windows counted once), and the
// screen draws only the windows that show, so a stack of windows costs what is seen.
#include "bench/core/text_file.h"
#include "bench/draw/backgrounds.h"
#include "scratch_files.h"

#if !defined(_WIN32)
#include "bench/draw/panel.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A 24-bit BMP file of one colour, bottom-up as such files are stored.
std::string plain_bmp(int32_t width, int32_t height, bench::rgb colour) {
    auto put = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4, size = stride * static_cast<uint32_t>(height);
    std::string out = "BM";
    put(out, 54 + size, 4), put(out, 0, 4), put(out, 54, 4);
    put(out, 40, 4), put(out, static_cast<uint32_t>(width), 4), put(out, static_cast<uint32_t>(height), 4);
    put(out, 1, 2), put(out, 24, 2), put(out, 0, 4), put(out, size, 4), put(out, 2835, 4), put(out, 2835, 4);
    put(out, 0, 4), put(out, 0, 4);
    for (int32_t y = 0; y < height; ++y) {
        std::string row;
        for (int32_t x = 0; x < width; ++x)
            row += {static_cast<char>(colour.b), static_cast<char>(colour.g), static_cast<char>(colour.r)};
        row.resize(stride, '\0');
        out += row;
    }
    return out;
}

class PanelBounds : public testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    bench::panel_window window(int number, const std::string& keys) {
        std::string text = "[Window" + std::string(number < 10 ? "0" : "") + std::to_string(number) + "]\n" + keys;
        return bench::parse_panel_config(text, "my.cfg").windows.at(0);
    }
    fs::path dir = scratch_files::path("panel-bounds");
};

TEST_F(PanelBounds, BackgroundsShareOneBudgetFirstComeFirstServed) {
    const std::size_t one = 40 * 30 * sizeof(bench::rgb);  // each bitmap's decoded size
    scratch_files::write(dir / "a.bmp", plain_bmp(40, 30, {200, 10, 10}));
    scratch_files::write(dir / "b.bmp", plain_bmp(40, 30, {10, 200, 10}));
    scratch_files::write(dir / "c.bmp", plain_bmp(40, 30, {10, 10, 200}));
    scratch_files::write(dir / "wide_1024.bmp", plain_bmp(80, 60, {90, 90, 90}));
    scratch_files::write(dir / "header_only.bmp", plain_bmp(40, 30, {1, 2, 3}).substr(0, 54));
    bench::background_cache cache(dir, 2 * one + one / 2);
    struct row {
        const char* keys;
        bool shown;
        const char* file;     // the one shown
        std::size_t decoded;  // after it
        const char* warning;  // none: no warning
    };
    const row rows[] = {
        {"file=a.bmp\n", true, "a.bmp", one, nullptr},
        {"file=b.bmp\n", true, "b.bmp", 2 * one, nullptr},
        {"file=A.BMP\n", true, "a.bmp", 2 * one, nullptr},  // shown by another window already: no more
        {"file=c.bmp\n", false, nullptr, 2 * one,
         "c.bmp is 40 x 30 pixels, 3.5 KiB decoded: the backgrounds of all windows take at most 9000 bytes decoded, and 7.0 KiB of it are taken"},
        // Past the budget, the header is enough to refuse it: the rest is not read.
        {"file=header_only.bmp\n", false, nullptr, 2 * one, "header_only.bmp is 40 x 30 pixels, 3.5 KiB decoded"},
        // Past the budget on a large screen, file_1024= gives way to file=, which is there.
        {"file=a.bmp\nfile_1024=wide_1024.bmp\n", true, "a.bmp", 2 * one, "wide_1024.bmp is 80 x 60 pixels"},
    };
    int number = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.keys);
        std::vector<bench::config_warning> warnings;
        auto shown = cache.for_window(window(number++, r.keys), "my.cfg", {1280, 1024}, warnings);
        ASSERT_EQ(shown.has_value(), r.shown);
        if (shown) {
            EXPECT_EQ(bench::lower_ascii(shown->file.filename().string()), r.file);  // on Windows as the line spells it
        }
        EXPECT_EQ(cache.decoded_bytes(), r.decoded);
        if (!r.warning) {
            EXPECT_TRUE(warnings.empty()) << warnings[0].text();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << "one warning";
        EXPECT_NE(warnings[0].message.find(r.warning), std::string::npos) << warnings[0].message;
        EXPECT_NE(warnings[0].message.find("take at most 9000 bytes decoded"), std::string::npos)
            << "it names the limit";
        EXPECT_NE(warnings[0].message.find("the window is drawn without it"), std::string::npos);
    }
    // The same window asked again (a new screen): the same answer, nothing read twice.
    std::vector<bench::config_warning> warnings;
    EXPECT_FALSE(cache.for_window(window(9, "file=c.bmp\n"), "my.cfg", {800, 600}, warnings));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(cache.decoded_bytes(), 2 * one);
}

#if !defined(_WIN32)

// The windows a stack hides are not drawn, and the screen is the same as if they were.
TEST_F(PanelBounds, WindowsHiddenUnderFilledWindowsAreNotDrawn) {
    scratch_files::write(dir / "frame.bmp", plain_bmp(8, 6, {200, 30, 20}));
    bench::rgb_image bitmap = bench::read_bmp_file(dir / "frame.bmp");
    const bench::extent screen{200, 150};
    using w = bench::screen_window;
    const bench::colour grey{90, 90, 90}, green{10, 200, 30};
    struct row {
        const char* what;
        std::vector<w> windows;
        std::vector<bool> shown;
    };
    std::vector<w> stack(300, w{.rect = {0, 0, 200, 150}, .units = {10, 10}, .fill = green});
    std::vector<bool> top_only(300, false);
    top_only.back() = true;
    const row rows[] = {
        {"a stack of the screen's size", stack, top_only},
        {"hidden by two together",
         {{.rect = {10, 10, 50, 50}, .units = {1, 1}},
          {.rect = {0, 0, 35, 150}, .units = {1, 1}, .fill = grey},
          {.rect = {35, 0, 165, 150}, .units = {1, 1}, .fill = green}},
         {false, true, true}},
        {"partly hidden",
         {{.rect = {10, 10, 50, 50}, .units = {1, 1}}, {.rect = {0, 0, 35, 150}, .units = {1, 1}, .fill = grey}},
         {true, true}},
        {"under a bitmap, which hides nothing",
         {{.rect = {10, 10, 50, 50}, .units = {1, 1}, .fill = grey},
          {.rect = {0, 0, 200, 150}, .units = {8, 6}, .background = &bitmap}},
         {true, true}},
        {"off the screen, or of no size",
         {{.rect = {-500, 10, 50, 50}, .units = {1, 1}},
          {.rect = {10, 10, 0, 50}, .units = {1, 1}},
          {.rect = {10, 10, 5, 5}, .units = {0, 1}}},
         {false, false, false}},
        {"far past the screen, hiding it all",
         {{.rect = {10, 10, 50, 50}, .units = {1, 1}},
          {.rect = {-1000000, -1000000, 2000000, 2000000}, .units = {1, 1}, .fill = green}},
         {false, true}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(bench::shown_windows(screen, r.windows), r.shown);
        std::vector<w> seen;
        for (std::size_t i = 0; i < r.windows.size(); ++i) {
            if (r.shown[i]) seen.push_back(r.windows[i]);
        }
        bench::picture all = bench::compose_screen(screen, r.windows, bench::view::day);
        bench::picture only = bench::compose_screen(screen, seen, bench::view::day);
        for (int32_t y = 0; y < screen.height; ++y) {
            for (int32_t x = 0; x < screen.width; ++x) ASSERT_EQ(all.pixel(x, y), only.pixel(x, y)) << x << ", " << y;
        }
    }
}

#endif

}  // namespace
