/*
 * Turns a request's text into JSON and then its members into typed values, throwing a
 * request_error with status 400 at the first thing that does not fit. Nesting is measured before
 * the parser sees the text, and the parsed result has to be an object. Members are then looked up
 * by name and their values put through the type and range checks. Nothing is kept between calls.
 */
#include "bench/web/request_checks.h"

#include <algorithm>
#include <cmath>

namespace bench::web {

using nlohmann::json;

// One pass without recursion, so deep text costs no stack here. The kinds of bracket are not
// matched against each other: [{"a":1}] gives 2, and so does [{]}.
std::size_t json_depth(std::string_view text, std::size_t most) {
    std::size_t depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            // A backslash covers just the character after it, so \" does not end the string and
            // brackets further on in it stay uncounted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > most) return deepest;  // no need to look further
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket at depth 0 is skipped, since the unsigned count would wrap around.
            --depth;
        }
    }
    return deepest;
}

json parse_request(std::string_view text) {
    if (json_depth(text, MAX_JSON_DEPTH) > MAX_JSON_DEPTH) {
        throw request_error(400, "the request nests arrays and objects deeper than " + std::to_string(MAX_JSON_DEPTH) +
                                     " levels: send it flatter");
    }
    json request;
    try {
        request = json::parse(text);
    } catch (const json::out_of_range& e) {  // the parser's number overflow: its message quotes the number
        // Without two quotes in the message, open < close fails and the text falls back to "a
        // number". A long number is cut to 40 characters.
        std::string what = e.what();
        std::size_t open = what.find('\''), close = what.rfind('\'');
        std::string number =
            open < close ? what.substr(open + 1, std::min<std::size_t>(close - open - 1, 40)) : "a number";
        throw request_error(400, number + " is beyond the range of a number (about -1.8e308 to 1.8e308)");
    } catch (const json::exception&) {
        // out_of_range derives from json::exception, so its handler has to stand first to be
        // reached.
        throw request_error(400, "the request body is not JSON");
    }
    if (!request.is_object()) throw request_error(400, "the request body must be a JSON object");
    return request;
}

const json& member(const json& request, const char* name) {
    if (!request.is_object()) throw request_error(400, "the request body must be a JSON object");
    auto found = request.find(name);
    if (found == request.end()) throw request_error(400, std::string("the request needs \"") + name + "\"");
    return *found;
}

// An explicit null counts as absent here, while member() returns it and leaves the caller's type
// check to refuse it. The pointer leads into the request, so it is good only while that lives
// unchanged.
const json* optional_member(const json& request, const char* name) {
    if (!request.is_object()) throw request_error(400, "the request body must be a JSON object");
    auto found = request.find(name);
    return found == request.end() || found->is_null() ? nullptr : &*found;
}

int64_t whole_number(const json& v, const char* name, int64_t low, int64_t high) {
    if (!v.is_number_integer() && !(v.is_number_float() && std::floor(v.get<double>()) == v.get<double>())) {
        throw request_error(400, std::string("\"") + name + "\" must be a whole number");
    }
    // Comparing as a double keeps a large unsigned value large: 18446744073709551615 is seen as
    // about 1.8e19, where an int64_t would make it -1.
    double d = v.get<double>();
    if (!(d >= static_cast<double>(low) && d <= static_cast<double>(high))) {
        throw request_error(400, std::string("\"") + name + "\" must lie between " + std::to_string(low) + " and " +
                                     std::to_string(high));
    }
    // An integer is read directly, because passing through a double would round some values past
    // 2^53. A float has no fraction by now, so 3.0 becomes 3.
    return v.is_number_integer() ? v.get<int64_t>() : static_cast<int64_t>(d);
}

double finite_number(const json& v, const char* name) {
    if (!v.is_number()) throw request_error(400, std::string("\"") + name + "\" must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) throw request_error(400, std::string("\"") + name + "\" must be a finite number");
    return d;
}

std::string text_member(const json& request, const char* name) {
    const json& v = member(request, name);
    if (!v.is_string()) throw request_error(400, std::string("\"") + name + "\" must be a string");
    return v.get<std::string>();
}

// The range check comes before the casts, so both values fit an int32_t.
pixel_point point_of(const json& x, const json& y) {
    return {static_cast<int32_t>(whole_number(x, "x", -MAX_POINT, MAX_POINT)),
            static_cast<int32_t>(whole_number(y, "y", -MAX_POINT, MAX_POINT))};
}

}  // namespace bench::web
