// The release's panel folder (resources/release/panel) read as the simulator reads it: its
// panel.cfg puts each of the twenty gauges on one of its three windows, inside the window,
// and each window's background is a bitmap the simulator draws, as large as the window's
// units; on the main panel the windshield is pure black and every gauge sits on the panel
// face, never on the outside view. In front of the pilot lie six empty holes for the
// aircraft's own flight instruments, one size, in two rows of three.
#if !defined(_WIN32)

#include "all_gauges.h"
#include "bench/core/panel_config.h"
#include "bench/draw/render_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;

const fs::path FOLDER = fs::path(SOURCE_DIR) / "resources" / "release" / "panel";

std::vector<uint8_t> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each window's file= line, by window number: the bench's reader passes over the key.
std::map<int, std::string> background_files() {
    std::ifstream in(FOLDER / "panel.cfg");
    std::map<int, std::string> files;
    int window = -1;
    const std::regex section(R"(\s*\[window(\d+)\]\s*)", std::regex::icase),
        file(R"(\s*file\s*=\s*(\S+)\s*)", std::regex::icase);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, m, section)) window = std::stoi(m[1]);
        else if (line.starts_with("[")) window = -1;
        else if (window >= 0 && std::regex_match(line, m, file)) files[window] = m[1];
    }
    return files;
}

struct background {
    bench::rgb_image image;
    uint16_t bits = 0;
};

background read_background(const std::string& name) {
    std::vector<uint8_t> bmp = read_bytes(FOLDER / name);
    EXPECT_GT(bmp.size(), 14u) << name;
    std::span<const uint8_t> dib(bmp.data() + 14, bmp.size() - 14);  // past the file header
    return {bench::decode_dib(dib, name), bench::read_dib_header(dib, name).bits_per_pixel};
}

TEST(ReleasePanel, EveryGaugeOnceInsideItsWindow) {
    bench::panel_config config = bench::read_panel_config(FOLDER / "panel.cfg");
    ASSERT_EQ(config.windows.size(), 3u);
    std::vector<std::string> titles;
    for (const auto& w : config.windows) titles.push_back(w.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Main Panel", "Radio Stack", "Engine Quadrant"}));
    std::multiset<std::string> placed;
    for (const bench::panel_window& w : config.windows) {
        SCOPED_TRACE(w.title);
        ASSERT_TRUE(w.width && w.height) << "size_mm";
        for (const bench::gauge_placement& g : w.gauges) {
            SCOPED_TRACE(g.file);
            placed.insert(g.file);
            EXPECT_EQ(g.gauge, g.file);
            ASSERT_TRUE(g.width && g.height) << "each line gives the gauge's size";
            EXPECT_GE(g.x, 0);
            EXPECT_GE(g.y, 0);
            EXPECT_LE(g.x + *g.width, *w.width);
            EXPECT_LE(g.y + *g.height, *w.height);
        }
    }
    EXPECT_EQ(placed, std::multiset<std::string>(all_gauges::NAMES.begin(), all_gauges::NAMES.end()));
}

TEST(ReleasePanel, EachWindowHasItsBackgroundAtItsSize) {
    bench::panel_config config = bench::read_panel_config(FOLDER / "panel.cfg");
    std::map<int, std::string> files = background_files();
    std::set<std::string> in_folder;
    for (const auto& entry : fs::directory_iterator(FOLDER)) {
        if (entry.path().extension() == ".bmp") in_folder.insert(entry.path().filename().string());
    }
    std::set<std::string> named;
    for (const bench::panel_window& w : config.windows) {
        SCOPED_TRACE(w.title);
        ASSERT_TRUE(files.contains(w.number)) << "a file= line";
        named.insert(files[w.number]);
        ASSERT_TRUE(in_folder.contains(files[w.number])) << files[w.number];
        background b = read_background(files[w.number]);
        EXPECT_TRUE(b.bits == 8 || b.bits == 24) << b.bits;
        EXPECT_EQ(b.image.width, *w.width);
        EXPECT_EQ(b.image.height, *w.height);
    }
    EXPECT_EQ(named, in_folder) << "every bitmap of the folder is a window's";
}

// The windshield: the top rows between the posts are the outside view, pure black; every
// gauge's middle lies on the panel face, which is never pure black.
TEST(ReleasePanel, TheMainPanelShowsTheOutsideAboveItsFace) {
    bench::panel_config config = bench::read_panel_config(FOLDER / "panel.cfg");
    const bench::panel_window& main = config.windows.front();
    background b = read_background(background_files().at(main.number));
    const bench::rgb black{0, 0, 0};
    int clear = 0, rows = b.image.height / 3;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < b.image.width; ++x) clear += b.image.at(x, y) == black;
    }
    EXPECT_GT(clear, rows * b.image.width * 3 / 4) << "most of the top third is the outside view";
    int face_top = b.image.height;
    for (const bench::gauge_placement& g : main.gauges) {
        SCOPED_TRACE(g.file);
        face_top = std::min(face_top, g.y);
        for (int dx : {-1, 0, 1}) {
            EXPECT_NE(b.image.at(g.x + *g.width / 2 + dx, g.y + *g.height / 2), black);
        }
    }
    for (int x = 0; x < b.image.width; ++x) EXPECT_NE(b.image.at(x, face_top), black) << "x " << x;
}

// The holes: the six-pack in its usual order, of one size, in rows and columns, free of every
// gauge, their keys the next after the gauges so that filling them in order leaves no gap;
// the background shows each as a recess darker than the panel face around it.
TEST(ReleasePanel, SixHolesForTheFlightInstrumentsInTwoRowsOfThree) {
    bench::panel_config config = bench::read_panel_config(FOLDER / "panel.cfg");
    const bench::panel_window& main = config.windows.front();
    ASSERT_EQ(main.holes.size(), 6u);
    const std::string labels[] = {"AIRSPEED", "ATTITUDE", "ALTIMETER", "TURN", "HEADING", "VERTICAL SPEED"};
    background b = read_background(background_files().at(main.number));
    auto grey = [&](int x, int y) {
        const bench::rgb c = b.image.at(x, y);
        return (int(c.r) + c.g + c.b) / 3;
    };
    const bench::panel_hole& first = main.holes.front();
    for (std::size_t i = 0; i < 6; ++i) {
        const bench::panel_hole& h = main.holes[i];
        SCOPED_TRACE(h.line_text);
        EXPECT_EQ(h.label, labels[i]);
        EXPECT_EQ(h.slot, static_cast<int>(main.gauges.size() + i));
        EXPECT_EQ(std::tie(h.width, h.height), std::tie(first.width, first.width)) << "round, all of one size";
        const bench::panel_hole& row_start = main.holes[i / 3 * 3];
        const bench::panel_hole& column_top = main.holes[i % 3];
        EXPECT_EQ(h.y, row_start.y);
        EXPECT_EQ(h.x, column_top.x);
        if (i % 3) {
            EXPECT_GT(h.x, main.holes[i - 1].x + main.holes[i - 1].width) << "left to right, apart";
        }
        if (i >= 3) {
            EXPECT_GT(h.y, column_top.y + column_top.height) << "the second row under the first";
        }
        EXPECT_GE(h.x, 0);
        EXPECT_LE(h.y + h.height, *main.height);
        for (const bench::gauge_placement& g : main.gauges) {
            const bool apart =
                g.x >= h.x + h.width || h.x >= g.x + *g.width || g.y >= h.y + h.height || h.y >= g.y + *g.height;
            EXPECT_TRUE(apart) << g.key << " lies over the hole";
        }
        const int cx = h.x + h.width / 2, cy = h.y + h.height / 2;
        EXPECT_NE(b.image.at(cx, cy), (bench::rgb{0, 0, 0})) << "the recess is drawn, not the outside view";
        EXPECT_LT(grey(cx, cy) + 20, grey(h.x + h.width + 8, cy)) << "darker than the face beside it";
    }
    EXPECT_LT(main.holes[0].x + main.holes[2].x + main.holes[2].width, *main.width) << "on the pilot's, the left, side";
}

}  // namespace

#endif
