// What the live panel shows of each gauge, as the page draws it: the layers the geometry
// makes of its elements (geometry.h), each element's part of them in the wire's JSON, and
// its module's fixed part (size, bitmaps, each element's kind and place) made once and
// shared by every gauge of that module. No pixels are made here: the page paints the
// layers, and a picture of them (picture.png, the editor's palette) is painted by the
// function the command line gives (the renderer, natively), where one is given.
//
// The panel knows none of this: it asks the painter made here for what a gauge shows when
// its elements' states have changed, and hands what it gets on.
#pragma once

#include "bench/draw/geometry.h"
#include "bench/web/live_panel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace bench::web {

// Paints layers over the module's bitmaps to a PNG file's bytes.
using layer_painter = std::function<std::vector<uint8_t>(const bitmap_set&, std::span<const layer>, extent)>;

// A module as the page draws it, made once for each loaded module.
struct module_look {
    std::string file = {};   // the module's file name, which names it on the wire
    std::string gauge = {};  // the gauge's name, as /api/panel lists it
    extent size = {};
    std::shared_ptr<const bitmap_set> bitmaps = {};
    // Every bitmap an element of it can draw, in id order, with its PNG (8-bit RGB, as
    // the module holds it: pure black left black, for the page to see through where an
    // element's flag 1 asks).
    struct bitmap {
        int32_t id = 0;
        int32_t width = 0, height = 0;
        std::shared_ptr<const std::vector<uint8_t>> png = {};
    };
    std::vector<bitmap> used = {};
    std::string elements = {};  // each element's fixed part, a JSON array
};

// What a gauge shows as published, never changed after.
class published_picture {
public:
    published_picture(uint32_t gauge, uint64_t version, bool night, std::shared_ptr<const module_look> module,
                      std::vector<layer> layers, std::vector<std::string> elements)
        : gauge_(gauge), version_(version), night_(night), module_(std::move(module)), layers_(std::move(layers)),
          elements_(std::move(elements)) {}
    uint32_t gauge() const { return gauge_; }
    uint64_t version() const { return version_; }
    bool night() const { return night_; }
    const std::shared_ptr<const module_look>& module() const { return module_; }
    const std::vector<layer>& layers() const { return layers_; }
    // Each element's state in the wire's JSON, in chain order: what places it; "null" for
    // one that draws nothing.
    const std::vector<std::string>& elements() const { return elements_; }

private:
    uint32_t gauge_;
    uint64_t version_;
    bool night_;
    std::shared_ptr<const module_look> module_;
    std::vector<layer> layers_;
    std::vector<std::string> elements_;
};

// The live socket's binary message of one bitmap: u32 kind (BITMAP_MESSAGE), u32 its
// index in the page's list (little-endian), then the PNG file's bytes.
inline constexpr uint32_t BITMAP_MESSAGE = 2;
inline constexpr std::size_t BITMAP_HEADER_BYTES = 8;

// What one page has been sent of the gauges' looks, and what it is to be sent next: the
// modules it has not had (each bitmap once, however many gauges show it), and of each
// gauge whose version it lacks, its whole state or only the elements that changed.
class look_sender {
public:
    struct update {
        std::string modules = {};  // a JSON array, empty when none is new
        std::string gauges = {};   // a JSON object by gauge id, empty when nothing changed
        // Binary messages, after the text: each its header (BITMAP_HEADER_BYTES: the kind and
        // the index the page knows it by) and the module's PNG, shared by every page sent it.
        struct bitmap {
            std::array<uint8_t, BITMAP_HEADER_BYTES> header = {};
            std::shared_ptr<const std::vector<uint8_t>> png = {};
            std::size_t size() const { return header.size() + png->size(); }
        };
        std::vector<bitmap> bitmaps = {};
    };
    // `fresh`: the page starts afresh (a hello), having nothing.
    update next(std::span<const std::shared_ptr<const published_picture>> now, bool fresh);

private:
    std::map<const module_look*, std::size_t> modules_;           // by the index the page knows it under
    std::vector<std::shared_ptr<const module_look>> kept_;        // those indexed, so no other takes their address
                                                                  // while a gauge the page has shows them
    std::size_t next_module_ = 0, bitmaps_ = 0;                   // the next indexes given
    std::vector<std::shared_ptr<const published_picture>> sent_;  // what the page has, by gauge id
};

// An element's state on the wire, from its layer (none: it draws nothing).
std::string element_json(const element_header& element, const layer* drawn);

// The painter a live panel is given: each gauge's layers from its module's geometry, by
// day or by night; null where every element stands as in `before`.
gauge_painter element_painter();

// The pictures the layout editor shows, PNG, each made once: safe from any thread.
class editor_pictures {
public:
    explicit editor_pictures(layer_painter painter = {}) : painter_(std::move(painter)) {}
    // A window's background bitmap at its own pixels, pure black see-through; made again
    // when the file was read again.
    std::shared_ptr<const std::vector<uint8_t>> background(const background_bitmap& bitmap);
    // The same once made; null until then.
    std::shared_ptr<const std::vector<uint8_t>> made_background(const background_bitmap& bitmap) const;
    // A module kept by its file name: null until at_rest() has made it.
    std::shared_ptr<const std::vector<uint8_t>> module(const std::string& file) const;
    // A module at rest, its elements as its records hold them: no callback runs, so no gauge on the panel is
    // disturbed. Painted by the painter given; without one, its background bitmap alone.
    std::shared_ptr<const std::vector<uint8_t>> at_rest(const gauge_module& module);
    // A gauge as published, painted; none without a painter.
    std::shared_ptr<const std::vector<uint8_t>> gauge(const published_picture& shown) const;
    bool paints() const { return static_cast<bool>(painter_); }

private:
    layer_painter painter_;
    mutable std::mutex mutex_;
    struct kept_background {
        std::shared_ptr<const rgb_image> image;  // the bitmap as read: read again (repainted), it is made again
        std::shared_ptr<const std::vector<uint8_t>> png;
    };
    std::map<std::filesystem::path, kept_background> backgrounds_;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> modules_;
};

}  // namespace bench::web
