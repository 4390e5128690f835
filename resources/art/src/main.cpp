// gauge_art OUTPUT_ROOT [PROOF_DIR]
// Draws every gauge bitmap and writes OUTPUT_ROOT/<Gauge>/<id>.bmp, 8-bit palette
// or, where a module declares one, 24-bit. With a second argument it also writes
// PNG composites of the elements placed on their backgrounds, for looking the art over.
#include "pictures.h"
#include "indexed.h"
#include "toolkit.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace art {

// The members left out keep their defaults; the caller draws on the canvas before handing the
// picture over to its gauge.
picture new_picture(int id, int width, int height) { return {id, std::make_unique<cairo_canvas>(width, height)}; }

// Carries no canvas: run() takes the colours from the picture whose id is `of`. That one must
// stand earlier in the same gauge, be a palette picture and have no file name, or the lookup
// throws. `of` must not be 0, which run() reads as "not a copy".
picture true_colour_copy(int id, int of) { return {id, nullptr, 24, of}; }

// The id stays 0 because run() registers no named picture by id, so neither a placement nor a copy
// can refer to one.
picture named_picture(const std::string& file, int width, int height, int bits) {
    return {0, std::make_unique<cairo_canvas>(width, height), bits, 0, file};
}

namespace {

constexpr int PROOF_SCALE = 3;

// Paints in layers, later ones on top: grey, background, placements in their listed order, texts,
// click boxes, dial points. An id absent from `shown` throws and ends the run.
void write_proof(const fs::path& dir, const gauge_art& gauge, const proof& proof,
                 const std::map<int, surface_ptr>& shown) {
    const cairo_surface_t* bg = shown.at(proof.background).get();
    auto* bgs = const_cast<cairo_surface_t*>(bg);
    const int w = cairo_image_surface_get_width(bgs), h = cairo_image_surface_get_height(bgs);
    cairo_canvas out(w * PROOF_SCALE, h * PROOF_SCALE);
    cairo_t* cr = out.cr();
    // A mid-grey panel shows what the host leaves see-through.
    cairo_set_source_rgb(cr, 0.42, 0.45, 0.48);
    cairo_paint(cr);
    cairo_scale(cr, PROOF_SCALE, PROOF_SCALE);
    auto place = [&](cairo_surface_t* s, double x, double y) {
        cairo_set_source_surface(cr, s, x, y);
        // The filter belongs to the source pattern, so it has to be set again after every change
        // of source. NEAREST keeps each bitmap pixel a sharp 3 by 3 block.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    };
    place(bgs, 0, 0);
    for (const placement& p : proof.placements) {
        cairo_surface_t* s = shown.at(p.id).get();
        if (!p.needle) {
            place(s, p.x, p.y);
            continue;
        }
        // Undoes the shift and turn at the end of each pass; otherwise the next placement would
        // inherit them.
        saved saved(cr);
        // Pixel centres: position, pivot and dial point each name a pixel.
        cairo_translate(cr, p.x + 0.5, p.y + 0.5);
        // Needles are drawn pointing right, and y grows downward, so a positive angle turns
        // clockwise. A pivot at (150, 72) aimed at (150, 27) gives atan2(-45, 0), a quarter turn
        // anticlockwise to straight up.
        cairo_rotate(cr, std::atan2(p.toward_y - p.y, p.toward_x - p.x));
        // Puts the centre of the pivot pixel on the origin, the point the rotation turns about:
        // pivot (7, 4) shifts the bitmap by (-7.5, -4.5).
        cairo_set_source_surface(cr, s, -p.pivot_x - 0.5, -p.pivot_y - 0.5);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
    }
    for (const proof_text& t : proof.texts) {
        // Roughly how the host fills a string box: the face's em fills the box.
        text(cr, t.text, {t.x + t.height * 0.25, t.y + t.height * 0.5},
             {.size = t.height * 0.8, .bold = false, .colour = rgb8(255, 255, 255), .serif = true});
    }
    for (const rect& b : proof.boxes) {
        cairo_set_source_rgba(cr, 0, 1, 1, 0.8);
        // One PNG pixel wide once the scale is applied.
        cairo_set_line_width(cr, 1.0 / PROOF_SCALE);
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        cairo_stroke(cr);
    }
    // Dial points in magenta, so a needle can be checked against its mark.
    for (const placement& p : proof.placements) {
        // A second pass, so that no needle covers a dial point.
        if (!p.needle) continue;
        cairo_set_source_rgba(cr, 1, 0, 1, 0.9);
        cairo_set_line_width(cr, 0.3);
        // 6.3 is just over a full turn, which closes the circle.
        cairo_arc(cr, p.toward_x + 0.5, p.toward_y + 0.5, 0.9, 0, 6.3);
        cairo_stroke(cr);
    }
    const fs::path file = dir / (gauge.module + "_" + proof.name + ".png");
    cairo_surface_write_to_png(out.surface(), file.c_str());
}

// A null proof_dir means bitmaps only. Errors pass up to main(), and files already written stay.
int run(const fs::path& root, const fs::path* proof_dir) {
    // Every gauge is drawn here, before the loop below writes its first bitmap.
    const gauge_art gauges[] = {
        magneto_art(),    transponder_art(),       adf_art(),           com_radio_art(),
        nav_radio_art(),  triple_right_art(),      triple_left_art(),   power_quadrant_art(),
        flap_gear_art(),  flap_indicator_art(),    parking_brake_art(), stall_light_art(),
        autopilot_art(),  marker_lights_art(),     rpm1_art(),          rpm2_art(),
        manifold1_art(),  manifold2_art(),         oil_pressure_art(),  oil_temperature_art(),
        twin_panel_art(), release_panel_art(root),
    };
    for (const gauge_art& gauge : gauges) {
        const fs::path dir = root / gauge.module;
        fs::create_directories(dir);
        // Both maps start empty for each gauge, since ids repeat between gauges: 4352 is a magneto
        // knob and also a marker light frame.
        std::map<int, surface_ptr> shown;
        std::map<int, indexed_image> written;  // the palette pictures, for copies of them
        for (const picture& picture : gauge.pictures) {
            const bool named = !picture.file.empty();
            const fs::path file = dir / (named ? picture.file : std::to_string(picture.id) + ".bmp");
            surface_ptr drawn;
            if (picture.bits == 24) {
                const true_colour_image image =
                    picture.copy_of ? expand(written.at(picture.copy_of)) : true_colour(*picture.canvas);
                write_bmp(file, image);
                drawn = to_surface(image);
            } else {
                indexed_image image = quantize(*picture.canvas);
                write_bmp(file, image);
                // Built from the reduced image, not the canvas, so the proofs show the colours the
                // file holds.
                drawn = to_surface(image);
                if (!named) written.emplace(picture.id, std::move(image));
            }
            if (proof_dir) {
                const int width = cairo_image_surface_get_width(drawn.get());
                const int height = cairo_image_surface_get_height(drawn.get());
                cairo_canvas big(width * PROOF_SCALE, height * PROOF_SCALE);
                cairo_set_source_rgb(big.cr(), 0.42, 0.45, 0.48);
                cairo_paint(big.cr());
                cairo_scale(big.cr(), PROOF_SCALE, PROOF_SCALE);
                cairo_set_source_surface(big.cr(), drawn.get(), 0, 0);
                cairo_pattern_set_filter(cairo_get_source(big.cr()), CAIRO_FILTER_NEAREST);
                cairo_paint(big.cr());
                std::string stem =
                    gauge.module + "_" + (named ? fs::path(picture.file).stem().string() : std::to_string(picture.id));
                std::replace(stem.begin(), stem.end(), '/', '_');
                const fs::path proof = *proof_dir / (stem + ".png");
                cairo_surface_write_to_png(big.surface(), proof.c_str());
            }
            // Ids must be unique within a gauge: emplace keeps the first picture of an id, while
            // the file on disk would be the last.
            if (!named) shown.emplace(picture.id, std::move(drawn));
        }
        if (proof_dir) {
            // Waits until all the gauge's pictures are in `shown`, as a proof may place any of
            // them.
            for (const proof& proof : gauge.proofs) write_proof(*proof_dir, gauge, proof, shown);
        }
        std::cout << dir.string() << ": " << gauge.pictures.size() << " bitmaps\n";
    }
    return 0;
}

}  // namespace
}  // namespace art

// Exit status: 0 when done, 1 after an exception, 2 for a wrong argument count.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: gauge_art OUTPUT_ROOT [PROOF_DIR]\n"
                     "  writes OUTPUT_ROOT/<Gauge>/<id>.bmp for every gauge bitmap;\n"
                     "  PROOF_DIR, if given, receives PNG composites for review\n";
        return 2;
    }
    try {
        const fs::path root(argv[1]);
        if (argc == 3) {
            const fs::path proofs(argv[2]);
            // Made up front because cairo's PNG writer does not create folders.
            fs::create_directories(proofs);
            return art::run(root, &proofs);
        }
        return art::run(root, nullptr);
    } catch (const std::exception& e) {
        std::cerr << "gauge_art: " << e.what() << "\n";
        return 1;
    }
}
