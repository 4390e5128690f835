// A test of the live panel over a copy of the twin fixture (resources/panel/twin) in a
// scratch folder of its own, opened as the preview opens a panel builder's file; and the
// lookups those tests make in the panel's JSON. Native only: the preview is.
#pragma once

#include "json_panel.h"
#include "resource_files.h"
#include "scratch_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

namespace twin_panel_fixture {

using nlohmann::json;

// The first item of `list` whose `field` is `value`, or null.
inline const json* find_by(const json& list, const char* field, const json& value) {
    for (const json& item : list) {
        if (item[field] == value) return &item;
    }
    return nullptr;
}

// A pixel rectangle as the layout rounds it: each edge to the nearest pixel.
inline json rect_of(double x, double y, double w, double h) {
    auto px = [](double v) { return static_cast<int64_t>(std::llround(v)); };
    return {{"x", px(x)}, {"y", px(y)}, {"width", px(x + w) - px(x)}, {"height", px(y + h) - px(y)}};
}

// A fresh copy of the twin fixture in `dir` (what was there removed first); its panel.cfg.
inline std::filesystem::path copy_of_twin(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(std::filesystem::path(SOURCE_DIR) / "resources/panel/twin", dir / "twin",
                          std::filesystem::copy_options::recursive);
    return dir / "twin" / "panel.cfg";
}

class twin_panel_test : public testing::Test {
protected:
    explicit twin_panel_test(const std::string& scratch) : dir(scratch_files::path(scratch)) {}

    void SetUp() override {
        if (!std::filesystem::exists(resource_files::shipped_file("QK_Quill_Transponder"))) {
            GTEST_SKIP() << "no built .gau files in " << resource_files::shipped_dir() << ": run make first";
        }
        copy_of_twin(dir);
        original = scratch_files::read(file);
    }
    void TearDown() override {
        std::error_code ignored;  // a test may leave the file read-only
        std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(dir);
    }

    // The options the preview opens the copy with: writable, on a 1024 x 768 screen.
    bench::web::live_options options() const {
        return {.module_dir = test_env::gauge_dir(),
                .gau_dir = resource_files::shipped_dir(),
                .values_file = SOURCE_DIR "/resources/panel/cruise.txt",
                .layout = bench::read_panel_config(file),
                .cycles_per_second = 18,
                .panel_file = file,
                .writable = true,
                .screen = {1024, 768}};
    }
    std::unique_ptr<json_panel_fixture::json_panel> open_with(bench::web::live_options o) {
        return std::make_unique<json_panel_fixture::json_panel>(std::move(o), warnings);
    }

    std::filesystem::path dir;
    std::filesystem::path file = dir / "twin" / "panel.cfg";
    std::string original;  // the copy's bytes as the test starts
    std::ostringstream warnings;
};

}  // namespace twin_panel_fixture
