// The live panel's picture path: each gauge drawn by the renderer, the same pixels as
// bench render, and published with the socket messages made of it (wire_picture.h); and
// the pictures of the layout editor, each made once and kept. The panel knows none of
// this: it asks the painter made here for a gauge's picture when what the gauge shows has
// changed, and hands what it gets on.
#pragma once

#include "bench/draw/render.h"
#include "bench/web/live_panel.h"
#include "bench/web/wire_picture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bench::web {

// A gauge's picture as published, never drawn on again; its messages are made of it.
class published_picture {
public:
    // `change` is where the picture differs from version `base` of the same gauge (0: none).
    published_picture(uint32_t gauge, uint64_t version, std::shared_ptr<const bench::picture> pixels, uint64_t base,
                      picture_rect change);
    uint64_t version() const { return version_; }
    uint64_t base() const { return base_; }
    const bench::picture& pixels() const { return *pixels_; }
    // The socket message that turns version base() into this one; null when base() is 0.
    const std::shared_ptr<const std::vector<uint8_t>>& patch() const { return patch_; }
    // The whole picture as a socket message, and as PNG (stored, not deflated): each made
    // when first asked for, from whichever thread asks.
    std::shared_ptr<const std::vector<uint8_t>> whole() const;
    std::shared_ptr<const std::vector<uint8_t>> png() const;

private:
    uint32_t gauge_;
    uint64_t version_, base_;
    std::shared_ptr<const bench::picture> pixels_;
    std::shared_ptr<const std::vector<uint8_t>> patch_;
    mutable std::once_flag whole_once_, png_once_;
    mutable std::shared_ptr<const std::vector<uint8_t>> whole_, png_;
};

// The painter a live panel is given: the gauge drawn with its module's renderer, by day or
// by night; null where every pixel is as in the picture before.
gauge_painter renderer_painter();

// The pictures the layout editor shows, PNG, each made once: safe from any thread.
class editor_pictures {
public:
    // A window's background bitmap at its own pixels, pure black see-through; made again
    // when the file was read again.
    std::shared_ptr<const std::vector<uint8_t>> background(const background_bitmap& bitmap);
    // A module kept by its file name: null until at_rest() has made it.
    std::shared_ptr<const std::vector<uint8_t>> module(const std::string& file) const;
    // A module at rest, as declared: no callback runs, so no gauge on the panel is disturbed.
    // Draws with the module's renderer: call it where the panel's gauges are drawn.
    std::shared_ptr<const std::vector<uint8_t>> at_rest(const gauge_module& module);

private:
    mutable std::mutex mutex_;
    struct kept_background {
        std::shared_ptr<const rgb_image> image;  // the bitmap as read: read again (repainted), it is made again
        std::shared_ptr<const std::vector<uint8_t>> png;
    };
    std::map<std::filesystem::path, kept_background> backgrounds_;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> modules_;
};

}  // namespace bench::web
