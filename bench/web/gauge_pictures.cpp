#include "bench/web/gauge_pictures.h"

#include "bench/core/element_names.h"
#include "bench/core/little_endian.h"
#include "bench/draw/png_writer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <set>

namespace bench::web {
namespace {

using nlohmann::json;

std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

int colour_number(const rgb& c) { return c.r << 16 | c.g << 8 | c.b; }

// A bearing to a ten-thousandth of a degree: a needle's tip a hundred pixels out moves
// by a fiftieth of a pixel at most, and a value that jitters below it sends nothing.
double rounded_bearing(double degrees) { return std::round(degrees * 1e4) / 1e4; }

// An element's fixed part: what the page needs beside its state to draw it.
json fixed_part(const element_header* e) {
    json out = {{"kind", element_kind_key(e->kind)}, {"x", e->position.x}, {"y", e->position.y}};
    switch (e->kind) {
    case ELEMENT_STRING: {
        const auto& s = as<string_element>(e);
        std::string_view face(s.font_face, strnlen(s.font_face, sizeof s.font_face));
        out["box"] = {e->position.x, e->position.y, s.box_width, s.box_height};
        out["family"] = font_family_for(face);
        break;
    }
    case ELEMENT_NEEDLE: out["pivot"] = {e->pivot.x, e->pivot.y}; [[fallthrough]];
    default: out["bitmap"] = e->bitmap_id; break;
    }
    if (e->kind == ELEMENT_ICON) out["frames"] = as<icon_element>(e).frame_count;
    return out;
}

// The ids an element can draw that the module holds: an icon's frames, else its bitmap.
void add_used(const element_header* e, const bitmap_set& bitmaps, std::map<int32_t, const rgb_image*>& used) {
    if (e->kind == ELEMENT_STRING) return;
    int64_t first = e->bitmap_id, end = first + 1;
    if (e->kind == ELEMENT_ICON) end = first + int64_t{as<icon_element>(e).frame_count};
    for (auto it = bitmaps.all().lower_bound(static_cast<int32_t>(first)); it != bitmaps.all().end() && it->first < end;
         ++it) {
        used.emplace(it->first, &it->second);
    }
}

// The PNG of bitmap `id` as `before` holds it, when its pixels are the same as `image`'s.
std::shared_ptr<const std::vector<uint8_t>> same_png(const module_look* before, int32_t id, const rgb_image& image) {
    if (!before) return nullptr;
    auto kept = std::ranges::find(before->used, id, &module_look::bitmap::id);
    const rgb_image* was = before->bitmaps->find(id);
    if (kept == before->used.end() || !was || was->width != image.width || was->height != image.height ||
        was->pixels != image.pixels)
        return nullptr;
    return kept->png;
}

// `before`: the look the module had when it was last loaded, if anything still shows it. A
// module loaded afresh (a reset) has new bitmaps; those with the same pixels keep their PNG.
std::shared_ptr<const module_look> make_look(const gauge_module& module, const module_look* before) {
    auto look = std::make_shared<module_look>();
    look->file = module.file;
    look->gauge = module.gauge_name();
    look->size = module.size;
    look->bitmaps = module.bitmaps;
    json elements = json::array();
    std::map<int32_t, const rgb_image*> used;
    for (const element_header* e : element_chain(module.module->gauge())) {
        elements.push_back(fixed_part(e));
        add_used(e, *module.bitmaps, used);
    }
    look->elements = dumped(elements);
    for (const auto& [id, image] : used) {
        std::shared_ptr<const std::vector<uint8_t>> png = same_png(before, id, *image);
        if (!png) png = std::make_shared<const std::vector<uint8_t>>(png_of(*image));
        look->used.push_back({.id = id, .width = image->width, .height = image->height, .png = std::move(png)});
    }
    return look;
}

}  // namespace

std::string element_json(const element_header& e, const layer* drawn) {
    if (!drawn) return "null";
    if (const auto* text = std::get_if<text_layer>(drawn)) {
        return dumped({{"t", text->text},
                       {"w", text->weight},
                       {"fg", colour_number(text->colour)},
                       {"bg", text->back ? json(colour_number(*text->back)) : json(nullptr)},
                       {"l", text->light}});
    }
    const auto& image = std::get<image_layer>(*drawn);
    json out = {{"l", image.light},
                {"m", (image.transparent ? IMAGE_TRANSPARENT : 0u) | (image.bilinear ? IMAGE_BILINEAR_COLOR : 0u)}};
    switch (e.kind) {
    case ELEMENT_NEEDLE: out["a"] = rounded_bearing(image.bearing); break;
    case ELEMENT_SLIDER:
        out["dx"] = image.offset.x;
        out["dy"] = image.offset.y;
        break;
    case ELEMENT_ICON: out["f"] = image.frame; break;
    default: break;
    }
    return dumped(out);
}

gauge_painter element_painter() {
    // One look for each loaded module, while anything shows it: a module loaded afresh
    // (a reset) has new bitmaps, and so a new look.
    auto looks = std::make_shared<std::map<std::string, std::weak_ptr<const module_look>>>();
    return [looks](const paint_request& r) -> std::shared_ptr<const published_picture> {
        std::shared_ptr<const module_look> look = (*looks)[r.module.file].lock();
        if (!look || look->bitmaps != r.module.bitmaps) {
            look = make_look(r.module, look.get());
            (*looks)[r.module.file] = look;
        }
        std::span<const element_state> states = r.instance.elements();
        std::vector<layer> layers = r.module.geometry->layers(states, r.night ? view::night : view::day);
        std::vector<const layer*> by_element(states.size(), nullptr);
        for (const layer& l : layers) {
            std::size_t i = std::visit([](const auto& drawn) { return drawn.element; }, l);
            if (i < by_element.size()) by_element[i] = &l;
        }
        std::vector<std::string> elements;
        elements.reserve(states.size());
        for (std::size_t i = 0; i < states.size(); ++i)
            elements.push_back(element_json(*states[i].element, by_element[i]));
        if (r.before && r.before->module() == look && r.before->elements() == elements) return nullptr;
        return std::make_shared<const published_picture>(r.gauge, r.version, r.night, std::move(look),
                                                         std::move(layers), std::move(elements));
    };
}

look_sender::update look_sender::next(std::span<const std::shared_ptr<const published_picture>> now, bool fresh) {
    update out;
    if (fresh) {
        modules_.clear();
        kept_.clear();
        bitmaps_ = 0;
        next_module_ = 0;
        sent_.clear();
    }
    bool reshaped = now.size() < sent_.size();  // gauges gone, or shown whole: modules may be left unshown
    sent_.resize(now.size());
    json modules = json::array();
    std::string gauges;
    for (std::size_t id = 0; id < now.size(); ++id) {
        const std::shared_ptr<const published_picture>& shown = now[id];
        const std::shared_ptr<const published_picture>& had = sent_[id];
        if (!shown || shown == had) continue;
        const module_look* look = shown->module().get();
        auto known = modules_.find(look);
        if (known == modules_.end()) {
            known = modules_.emplace(look, next_module_++).first;
            kept_.push_back(shown->module());
            json bitmaps = json::object();
            for (const module_look::bitmap& b : look->used) {
                bitmaps[std::to_string(b.id)] = {{"index", bitmaps_}, {"width", b.width}, {"height", b.height}};
                update::bitmap message{.png = b.png};
                little_endian::write<uint32_t>(message.header.data(), BITMAP_MESSAGE);
                little_endian::write<uint32_t>(message.header.data() + 4, static_cast<uint32_t>(bitmaps_));
                out.bitmaps.push_back(std::move(message));
                ++bitmaps_;
            }
            modules.push_back({{"index", known->second},
                               {"file", look->file},
                               {"gauge", look->gauge},
                               {"width", look->size.width},
                               {"height", look->size.height},
                               {"elements", json::parse(look->elements)},
                               {"bitmaps", std::move(bitmaps)}});
        }
        gauges += gauges.empty() ? "{" : ",";
        gauges += "\"" + std::to_string(id) + "\":{\"v\":" + std::to_string(shown->version());
        const std::vector<std::string>& elements = shown->elements();
        if (had && had->module() == shown->module() && had->elements().size() == elements.size()) {
            gauges += ",\"e\":{";  // only what changed
            bool first = true;
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (elements[i] == had->elements()[i]) continue;
                gauges += (first ? "\"" : ",\"") + std::to_string(i) + "\":" + elements[i];
                first = false;
            }
            gauges += "}}";
        } else {
            reshaped = true;
            gauges += ",\"m\":" + std::to_string(known->second) + ",\"e\":[";
            for (std::size_t i = 0; i < elements.size(); ++i) gauges += (i == 0 ? "" : ",") + elements[i];
            gauges += "]}";
        }
        sent_[id] = shown;
    }
    if (!gauges.empty()) out.gauges = gauges + "}";
    if (!modules.empty()) out.modules = dumped(modules);
    // A module no gauge shows any more (a reset loads every module afresh) is let go: were
    // it shown again, it would go again under an index of its own.
    if (reshaped) {
        std::set<const module_look*> shown;
        for (const auto& p : sent_) {
            if (p) shown.insert(p->module().get());
        }
        std::erase_if(modules_, [&](const auto& m) { return !shown.contains(m.first); });
        std::erase_if(kept_, [&](const std::shared_ptr<const module_look>& m) { return !shown.contains(m.get()); });
    }
    return out;
}

std::shared_ptr<const std::vector<uint8_t>> editor_pictures::made_background(const background_bitmap& bitmap) const {
    std::lock_guard lock(mutex_);
    auto kept = backgrounds_.find(bitmap.file);
    return kept != backgrounds_.end() && kept->second.image == bitmap.image ? kept->second.png : nullptr;
}

std::shared_ptr<const std::vector<uint8_t>> editor_pictures::background(const background_bitmap& bitmap) {
    if (auto kept = made_background(bitmap)) return kept;
    // Made outside the lock: two asking at once make it twice, and nobody waits for it.
    auto png = std::make_shared<const std::vector<uint8_t>>(png_of(*bitmap.image, true, png_level::fast));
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
    std::vector<uint8_t> bytes;
    std::vector<element_header*> chain = element_chain(module.module->gauge());
    if (painter_) {
        std::vector<element_state> rest;
        for (element_header* e : chain) rest.push_back({.element = e});
        bytes = painter_(*module.bitmaps, module.geometry->layers(rest, view::day), module.size);
    } else if (const rgb_image* background = chain.empty() ? nullptr : module.bitmaps->find(chain.front()->bitmap_id)) {
        bytes = png_of(*background);
    }
    auto png = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    std::lock_guard lock(mutex_);
    return modules_.emplace(module.file, std::move(png)).first->second;
}

std::shared_ptr<const std::vector<uint8_t>> editor_pictures::gauge(const published_picture& shown) const {
    if (!painter_) return nullptr;
    const module_look& look = *shown.module();
    return std::make_shared<const std::vector<uint8_t>>(painter_(*look.bitmaps, shown.layers(), look.size));
}

}  // namespace bench::web
