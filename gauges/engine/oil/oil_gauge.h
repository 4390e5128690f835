// The dual oil instruments, pressure and temperature, share one layout: one face with two
// crossing scales, the left needle for engine 1 and the right needle for engine 2. A
// module states its dial, its tables and its expressions, then includes the layout;
// everything but the gauge header is the module's own (an unnamed namespace):
//
//     #include "gauges/engine/oil/oil_gauge.h"
//     namespace {
//     ...its two update callbacks declared, its two tables...
//     constexpr oil_instrument OIL_INSTRUMENT = { ...its values... };
//     }
//     #include "gauges/engine/oil/oil_gauge.inc"
//     namespace {
//     ...its two update callbacks...
//     }
#pragma once

#include "frame/host.h"

#include <cstdint>

struct oil_needle {
    int32_t bitmap_id;
    uint32_t source_token;
    nonlinearity_row* table;
    uint32_t table_rows;
    needle_update_fn update;
};

struct oil_instrument {
    const char* gauge_name;          // equals the module's file name
    int32_t face_bitmap;
    oil_needle left;                 // engine 1
    oil_needle right;                // engine 2
    pixel_point right_position;      // the right needle's centre of rotation on the face
};
