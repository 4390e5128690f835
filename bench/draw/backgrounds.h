// Windows' background bitmaps, read from the configuration's folder as the simulator finds
// them: file= names it, file_1024= another for screens 1024 pixels wide or more where that
// file is there; names matched without regard to case. Uncompressed 8-bit (palette) and
// 24-bit BMP files; pure black (0, 0, 0) is where the outside view shows. Anything that
// cannot be found or read is a warning, never an error.
#pragma once

#include "bench/core/extent.h"
#include "bench/core/panel_config.h"
#include "bench/draw/render_bitmap.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::size_t MAX_BACKGROUND_BYTES = 64 << 20;
inline constexpr int32_t MAX_BACKGROUND_SIDE = 8192;

// A .bmp file's picture. Throws bitmap_error saying what kind of file it is instead.
rgb_image read_bmp_file(const std::filesystem::path& file);

struct background_bitmap {
    std::filesystem::path file;
    std::shared_ptr<const rgb_image> image;
};

// Reads each file once; a window asks again when the screen changes.
class background_cache {
public:
    explicit background_cache(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // The bitmap a window shows on a screen of `screen`, or none; what could not be had is
    // added to `warnings` (`where` names the configuration).
    std::optional<background_bitmap> for_window(const panel_window& window, const std::string& where, extent screen,
                                         std::vector<config_warning>& warnings);

private:
    struct entry {
        std::shared_ptr<const rgb_image> image;
        std::string problem;
    };
    const entry& read(const std::filesystem::path& file);

    std::filesystem::path folder_;
    std::map<std::filesystem::path, entry> files_;
};

}  // namespace bench
