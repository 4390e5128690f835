// What the tests know of the fixture module QK_Test_Frame: its elements in chain order,
// the tokens it reads and the points of its areas.
#pragma once

#include "frame/host.h"

#include <cstdint>

namespace fixture_gauge {

constexpr const char* FIXTURE = "QK_Test_Frame";
constexpr const char* MAGNETOS = "QK_Tarn_Magnetos2";

enum fixture_element { FACE, ICON, NEEDLE, STRING, SLIDER };
constexpr uint32_t LOOKED_UP_TOKEN = 999;
constexpr uint32_t NEEDLE_TOKEN = 100;
constexpr uint32_t STRING_TOKEN = 38;
constexpr pixel_point SET_STATE_POINT = {105, 15};   // sends 70005 and stores 5 in its state
constexpr pixel_point FORBIDDEN_POINT = {105, 35};   // calls a table slot no module may use
constexpr pixel_point SENDS_POINT = {65, 35};        // sends<70006>: 70006 with the value 0
constexpr pixel_point SENDS_VALUE_POINT = {65, 50};  // sends<70007, 0xFFFFFFFE>, repeating while held
constexpr uint32_t SENDS_EVENT = 70006;
constexpr uint32_t SENDS_VALUE_EVENT = 70007;
constexpr uint32_t SENDS_VALUE = 0xFFFFFFFE;

}  // namespace fixture_gauge
