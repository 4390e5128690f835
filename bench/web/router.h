// The preview's table of requests: each route one line, a method, a path pattern whose
// {} parts match one path segment each, and its handler. A handler takes the request
// (with a POST's body parsed, always a JSON object) and gives a reply, or a reply to come;
// what it throws becomes one line of JSON with the status refusal_of gives it.
#pragma once

#include "bench/web/live_panel.h"
#include "bench/web/panel_protocol.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench::web {

struct reply {
    int status = 200;
    std::string content_type = "application/json";
    std::string body = {};
    std::vector<std::pair<std::string, std::string>> headers = {};  // beside the ones every answer has
    // A reply that waits: made by `then` once the panel's version is past `after`, or
    // after the server's longest wait.
    struct deferred {
        uint64_t after = 0;
        std::function<reply()> then;
    };
    std::optional<deferred> wait = {};
    // A reply made elsewhere (on the panel's thread): `later` is given the function to
    // answer with, which the server's thread calls once, when the answer is there.
    using answer = std::function<void(reply)>;
    std::function<void(answer)> later = {};

    static reply json(const nlohmann::json& body, int status = 200);
    static reply json_text(std::string text, int status = 200);  // a JSON document already written out
    static reply error(int status, const std::string& message);
    static reply bytes(const std::vector<uint8_t>& data, std::string type);
};

struct request_context {
    std::string method = {};  // GET, POST (HEAD is asked as GET)
    std::string path = {};
    std::vector<std::string> params = {};  // what each {} of the pattern matched, in order
    std::map<std::string, std::string> query = {};
    std::string body_text = {};
    nlohmann::json body = {};  // a POST's body, parsed: an object
    client_id client = LOCAL_CLIENT;

    // A query parameter as a whole number; 0 when it is absent. Throws request_error 400.
    uint64_t query_number(const std::string& name) const;
    // A {} part as a whole number from 0 to 999999999. Throws request_error 404.
    int param_number(std::size_t i) const;
};

using handler = std::function<reply(const request_context&)>;

class router {
public:
    // `body_limit`: the most a request's body may hold for this route; 0, the server's.
    void add(std::string method, std::string pattern, handler run, std::size_t body_limit = 0);
    // The most a body sent to `path` may hold, `fallback` unless its route says otherwise;
    // and the most any route takes.
    std::size_t body_limit(std::string_view path, std::size_t fallback) const;
    std::size_t largest_body_limit(std::size_t fallback) const;
    // The reply of the route that matches: 404 when no pattern matches the path, 405 when
    // one does but for another method. Parses a POST's body first (400 when it is not a
    // JSON object); never throws.
    reply dispatch(request_context& request) const;
    // Whether some route takes this path, for any method.
    bool knows(std::string_view path) const;

private:
    struct route {
        std::string method;
        std::vector<std::string> pattern;  // segments; "{}" matches any one
        handler run;
        std::size_t body_limit = 0;
    };
    static bool match(const route& r, const std::vector<std::string>& segments, std::vector<std::string>* params);
    std::vector<route> routes_;
};

// The path and query of a request target: "/a/b?x=1&y=2". Percent escapes are undone in
// each; false for a target that is not a path.
bool split_target(std::string_view target, std::string& path, std::map<std::string, std::string>& query);

}  // namespace bench::web
