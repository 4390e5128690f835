/*
 * Takes a request from its target to its reply. split_target cuts the target into an unescaped
 * path and query; dispatch splits the path into segments, finds the route whose pattern and method
 * fit, fills in the path parameters, parses a POST's body and runs the handler. Whatever is thrown
 * on the way from parsing to the handler's return becomes an error reply through refusal_of.
 * Routes are tried in the order they were added, so the earlier of two that fit wins.
 */
#include "bench/web/router.h"

#include <algorithm>
#include <charconv>

namespace bench::web {
namespace {

using nlohmann::json;

// Patterns and request paths both go through here, so they compare segment by segment. Empty
// segments are kept: "/" gives one empty segment and "/a/" gives "a" and "", which is why a
// trailing slash makes a different path. An empty path gives none.
std::vector<std::string> segments_of(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 1;  // past the leading '/'
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The -1 lets the caller tell a character that is no hex digit from the digit 0.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes undone (and '+' as a blank in a query); false for a broken escape.
bool unescape(std::string_view in, bool query, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // Both digits must be there: "%4" at the end of the text is a broken escape.
            if (i + 2 >= in.size()) return false;
            int high = hex_digit(in[i + 1]), low = hex_digit(in[i + 2]);
            if (high < 0 || low < 0) return false;
            // For example, "%2F" gives 2 * 16 + 15 = 47, a slash.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += query && c == '+' ? ' ' : c;
        }
    }
    return true;
}

}  // namespace

// The replace handler puts a substitute character where a string is not valid UTF-8; the default
// handler would throw while the reply is being written.
reply reply::json(const nlohmann::json& body, int status) {
    return json_text(body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n", status);
}

reply reply::json_text(std::string text, int status) {
    reply r;
    r.status = status;
    r.body = std::move(text);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

reply reply::error(int status, const std::string& message) { return json({{"error", message}}, status); }

reply reply::bytes(const std::vector<uint8_t>& data, std::string type) {
    reply r;
    r.content_type = std::move(type);
    r.body.assign(reinterpret_cast<const char*>(data.data()), data.size());
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

// An absent parameter reads as 0, but one given without a value is refused. from_chars stops at
// the first character that is no digit, so the end is compared too: "12a" would otherwise pass as
// 12. A minus sign or a value past 64 bits is refused as well.
uint64_t request_context::query_number(const std::string& name) const {
    auto found = query.find(name);
    if (found == query.end()) return 0;
    const std::string& text = found->second;
    uint64_t v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw request_error(400, name + " must be a whole number");
    }
    return v;
}

// A bad number here is part of the path, so the answer is 404 where query_number gives 400. At
// most 9 characters are taken, and an index past the parameters reads as empty text and is refused
// the same way.
int request_context::param_number(std::size_t i) const {
    const std::string& text = i < params.size() ? params[i] : std::string();
    int v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || text.size() > 9 || error != std::errc() || end != text.data() + text.size() || v < 0) {
        throw request_error(404, "no such resource: '" + text.substr(0, 40) + "' is not a number");
    }
    return v;
}

// The pattern is split once here. A body_limit of 0 means the route has no limit of its own.
void router::add(std::string method, std::string pattern, handler run, std::size_t body_limit) {
    routes_.push_back({std::move(method), segments_of(pattern), std::move(run), body_limit});
}

// Goes by the path alone, so a route's limit holds for its path whatever the method. The first
// matching route with a limit decides, and the fallback serves when none has one.
std::size_t router::body_limit(std::string_view path, std::size_t fallback) const {
    std::vector<std::string> segments = segments_of(path);
    for (const route& r : routes_) {
        if (r.body_limit && match(r, segments, nullptr)) return r.body_limit;
    }
    return fallback;
}

std::size_t router::largest_body_limit(std::size_t fallback) const {
    std::size_t most = fallback;
    for (const route& r : routes_) most = std::max(most, r.body_limit);
    return most;
}

// A "{}" takes exactly one segment and never an empty one, so "/a/{}" fits "/a/7" but neither
// "/a/" nor "/a/7/b". With null params it only tests; otherwise params may be left partly filled
// when the answer is false.
bool router::match(const route& r, const std::vector<std::string>& segments, std::vector<std::string>* params) {
    if (r.pattern.size() != segments.size()) return false;
    if (params) params->clear();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (r.pattern[i] == "{}") {
            if (segments[i].empty()) return false;
            if (params) params->push_back(segments[i]);
        } else if (r.pattern[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

bool router::knows(std::string_view path) const {
    std::vector<std::string> segments = segments_of(path);
    for (const route& r : routes_) {
        if (match(r, segments, nullptr)) return true;
    }
    return false;
}

reply router::dispatch(request_context& request) const {
    std::vector<std::string> segments = segments_of(request.path);
    const route* found = nullptr;
    bool path_known = false;
    for (const route& r : routes_) {
        // The search goes on after a path fits with another method, because a later route may
        // serve the same path; path_known then separates 405 from 404.
        if (!match(r, segments, nullptr)) continue;
        path_known = true;
        if (r.method == request.method) {
            found = &r;
            break;
        }
    }
    if (!found) {
        return path_known ? reply::error(405, "method not allowed: " + request.method + " is not taken here")
                          : reply::error(404, "no such resource");
    }
    // The search passed no params, so they are filled now, before the handler can call
    // param_number.
    match(*found, segments, &request.params);
    try {
        // Parsing inside the try turns a malformed body into its 400 reply, and the handler is not
        // run. For other methods the body is left unparsed.
        if (request.method == "POST") {
            request.body = parse_request(request.body_text);
        }
        return found->run(request);
    } catch (...) {
        refusal refused = refusal_of(std::current_exception());
        return reply::error(refused.status, refused.message);
    }
}

// The target is cut at '?', '&' and '=' before anything is unescaped, so an escaped separator
// stays part of its value: "/p?a=x%26y+z&b" gives path "/p", a as "x&y z" and b as an empty
// string. On false, path and query may already be partly written.
bool split_target(std::string_view target, std::string& path, std::map<std::string, std::string>& query) {
    if (target.empty() || target.front() != '/') return false;
    std::size_t mark = target.find('?');
    if (!unescape(target.substr(0, mark), false, path)) return false;
    query.clear();
    if (mark == std::string_view::npos) return true;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        std::size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        // Empty pairs, as in "a=1&&b=2", are passed over.
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string name, value;
        if (!unescape(pair.substr(0, eq), true, name)) return false;
        if (eq != std::string_view::npos && !unescape(pair.substr(eq + 1), true, value)) return false;
        query.emplace(std::move(name), std::move(value));  // the first of two equal names wins
    }
    return true;
}

}  // namespace bench::web
