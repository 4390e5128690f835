// Checks of the JSON requests the preview takes: each member as the request must give it,
// or a request_error with the HTTP status to answer and one line that says what is wrong.
#pragma once

#include "bench/web/limits.h"
#include "frame/host.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench::web {

// A request the panel cannot take: the HTTP status to answer with and why.
struct request_error : std::runtime_error {
    request_error(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

inline constexpr int32_t MAX_POINT =
    100000;  // pixels from a gauge's corner; a drag may leave the gauge, not the screen

// How deep arrays and objects nest in JSON text (brackets in strings not counted); the
// count stops past `most`.
std::size_t json_depth(std::string_view text, std::size_t most);
// A request's text as a JSON object; 400 when it nests deeper than MAX_JSON_DEPTH (before
// it is parsed), when it is not JSON, holds a number beyond a
// double's range (1e999: its own message, it is JSON), or is not an object.
nlohmann::json parse_request(std::string_view text);
// The request's member `name`; 400 when the request is not an object or lacks it.
const nlohmann::json& member(const nlohmann::json& request, const char* name);
// The member where the request has it.
const nlohmann::json* optional_member(const nlohmann::json& request, const char* name);
// A whole number within [low, high] (a float with no fraction counts).
int64_t whole_number(const nlohmann::json& v, const char* name, int64_t low, int64_t high);
double finite_number(const nlohmann::json& v, const char* name);
std::string text_member(const nlohmann::json& request, const char* name);
// A point within MAX_POINT of a gauge's corner.
pixel_point point_of(const nlohmann::json& x, const nlohmann::json& y);

}  // namespace bench::web
