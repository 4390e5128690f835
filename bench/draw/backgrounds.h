// Windows' background bitmaps, read from the configuration's folder as the simulator finds
// them: file= names it, file_1024= another for screens 1024 pixels wide or more where that
// file is there; names matched without regard to case. Uncompressed 8-bit (palette) and
// 24-bit BMP files; pure black (0, 0, 0) is where the outside view shows. Anything that
// cannot be found or read is a warning, never an error. All windows' backgrounds share one
// budget of decoded pixels: past it a background is left out, with a warning.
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
// Decoded (3 bytes a pixel), over every bitmap a panel's windows show: the largest bitmap
// (8192 x 8192, 192 MiB) fits, about 45 of 1600 x 1200.
inline constexpr std::size_t MAX_BACKGROUNDS_DECODED_BYTES = 256 << 20;

// A .bmp file's picture. Throws bitmap_error saying what kind of file it is instead.
rgb_image read_bmp_file(const std::filesystem::path& file);

struct background_bitmap {
    std::filesystem::path file;
    std::shared_ptr<const rgb_image> image;
};

// Reads each file once, when a window first shows it; a window asks again when the screen
// changes. The bitmaps read hold at most `budget` bytes decoded, first come first served.
class background_cache {
public:
    explicit background_cache(std::filesystem::path folder, std::size_t budget = MAX_BACKGROUNDS_DECODED_BYTES)
        : folder_(std::move(folder)), budget_(budget) {}
    std::size_t decoded_bytes() const { return decoded_; }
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
    std::size_t budget_ = MAX_BACKGROUNDS_DECODED_BYTES;
    std::size_t decoded_ = 0;
    std::map<std::filesystem::path, entry> files_;
};

}  // namespace bench
