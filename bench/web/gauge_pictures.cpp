#include "bench/web/gauge_pictures.h"

#include "bench/draw/panel.h"

#include <cairo.h>

namespace bench::web {

published_picture::published_picture(uint32_t gauge, uint64_t version, std::shared_ptr<const bench::picture> pixels,
                                     uint64_t base, picture_rect change)
    : gauge_(gauge), version_(version), base_(base), pixels_(std::move(pixels)) {
    if (base_ != 0) {
        patch_ = std::make_shared<const std::vector<uint8_t>>(picture_message(
            *pixels_, {.gauge = gauge_, .version = version_, .base = base_, .width = pixels_->width(),
                       .height = pixels_->height(), .rect = change}));
    }
}

std::shared_ptr<const std::vector<uint8_t>> published_picture::whole() const {
    std::call_once(whole_once_, [this] {
        whole_ = std::make_shared<const std::vector<uint8_t>>(picture_message(
            *pixels_, {.gauge = gauge_, .version = version_, .base = 0, .width = pixels_->width(),
                       .height = pixels_->height(), .rect = {0, 0, pixels_->width(), pixels_->height()}}));
    });
    return whole_;
}

// Stored, not deflated: loopback carries the bytes in a fraction of what deflating costs.
std::shared_ptr<const std::vector<uint8_t>> published_picture::png() const {
    std::call_once(png_once_, [this] {
        png_ = std::make_shared<const std::vector<uint8_t>>(pixels_->png(bench::picture::compression::stored));
    });
    return png_;
}

gauge_painter renderer_painter() {
    return [](const paint_request& r) -> std::shared_ptr<const published_picture> {
        auto drawn = std::make_shared<const bench::picture>(r.module.drawer->draw(r.instance, r.night ? view::night : view::day));
        cairo_surface_flush(drawn->surface());  // drawn for good: read from here on, by any thread
        const bench::picture* before = r.before ? &r.before->pixels() : nullptr;
        picture_rect change = before ? changed_rect(*before, *drawn) : picture_rect{0, 0, drawn->width(), drawn->height()};
        if (before && change.empty()) return nullptr;
        return std::make_shared<const published_picture>(r.gauge, r.version, std::move(drawn), r.before ? r.before->version() : 0,
                                                         change);
    };
}

std::shared_ptr<const std::vector<uint8_t>> editor_pictures::background(const background_bitmap& bitmap) {
    {
        std::lock_guard lock(mutex_);
        auto kept = backgrounds_.find(bitmap.file);
        if (kept != backgrounds_.end() && kept->second.image == bitmap.image) return kept->second.png;
    }
    // Made outside the lock: two asking at once make it twice, and nobody waits for it.
    auto png = std::make_shared<const std::vector<uint8_t>>(background_picture(*bitmap.image).png());
    std::lock_guard lock(mutex_);
    backgrounds_[bitmap.file] = {bitmap.image, png};
    return png;
}

std::shared_ptr<const std::vector<uint8_t>> editor_pictures::module(const std::string& file) const {
    std::lock_guard lock(mutex_);
    auto kept = modules_.find(file);
    return kept == modules_.end() ? nullptr : kept->second;
}

std::shared_ptr<const std::vector<uint8_t>> editor_pictures::at_rest(const gauge_module& module) {
    if (auto kept = this->module(module.file)) return kept;
    std::vector<element_state> rest;
    for (element_header* e : element_chain(module.module->gauge())) rest.push_back({.element = e});
    renderer& drawer = *module.drawer;
    auto png = std::make_shared<const std::vector<uint8_t>>(drawer.paint(drawer.layers(rest, view::day), module.size).png());
    std::lock_guard lock(mutex_);
    return modules_.emplace(module.file, std::move(png)).first->second;
}

}  // namespace bench::web
