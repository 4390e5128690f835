#include "bench/web/server.h"

#include "bench/web/page_files.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace bench::web {
namespace {

using nlohmann::json;

constexpr int STATE_WAIT_MS = 1000;

void answer_json(httplib::Response& res, const json& body, int status = 200) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n", "application/json");
}

void answer_error(httplib::Response& res, int status, const std::string& message) {
    answer_json(res, json{{"error", message}}, status);
}

std::optional<uint64_t> query_number(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) return uint64_t{0};
    std::string text = req.get_param_value(name);
    uint64_t v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* reason_of(int status) {
    switch (status) {
    case 400: return "malformed request";
    case 403: return "forbidden";
    case 404: return "no such resource";
    case 405: return "method not allowed";
    case 408: return "request timed out";
    case 413: return "request body too large: at most 64 KiB";
    case 414: return "request line too long";
    case 415: return "unsupported media type: send application/json";
    default: return status >= 500 ? "internal error" : "request refused";
    }
}

}  // namespace

bool is_loopback(const std::string& address) {
    std::string a = lower(address);
    if (a == "localhost" || a == "::1" || a == "[::1]") return true;
    in_addr v4{};
    return inet_pton(AF_INET, a.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

preview_server::preview_server(live_panel& panel, server_options options)
    : panel_(panel), options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_->set_payload_max_length(MAX_REQUEST_BYTES);
    server_->set_keep_alive_timeout(2);
    server_->set_tcp_nodelay(true);
    // A port another server holds is an error, not shared with it: no SO_REUSEPORT.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });  // an answer goes out at once, not after a delayed acknowledgement
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    routes();
}

preview_server::~preview_server() { stop(); }

// A page elsewhere on the web may not drive the preview through the user's browser: the
// Host must name this server (no DNS rebinding) unless it listens on every address.
bool preview_server::host_allowed(const std::string& host) const {
    std::string name = lower(host);
    if (name.starts_with("[")) {
        auto close = name.find(']');
        name = close == std::string::npos ? name : name.substr(0, close + 1);
    } else if (auto colon = name.rfind(':'); colon != std::string::npos) {
        name = name.substr(0, colon);
    }
    if (options_.listen == "0.0.0.0" || options_.listen == "::") return true;
    return name == "localhost" || name == lower(options_.listen) || name == "[" + lower(options_.listen) + "]" ||
           (is_loopback(name) && is_loopback(options_.listen));
}

void preview_server::routes() {
    httplib::Server& s = *server_;
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!host_allowed(req.get_header_value("Host"))) {
            answer_error(res, 403, "this server answers only requests addressed to " + options_.listen);
            return httplib::Server::HandlerResponse::Handled;
        }
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        if (req.method == "POST") {
            std::string type = lower(req.get_header_value("Content-Type"));
            if (!type.starts_with("application/json")) {
                answer_error(res, 415, "send the request body as application/json");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty() || res.get_header_value("Content-Type") != "application/json") {
            answer_error(res, res.status, reason_of(res.status));
        }
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        answer_error(res, 500, "internal error");
    });

    // Every handler's failures become one line of JSON with their status.
    auto guarded = [](auto handler) {
        return [handler](const httplib::Request& req, httplib::Response& res) {
            try {
                handler(req, res);
            } catch (const request_error& e) {
                answer_error(res, e.status, e.what());
            } catch (const json::exception& e) {
                answer_error(res, 400, std::string("malformed JSON: ") + e.what());
            } catch (const std::exception& e) {
                answer_error(res, 500, e.what());
            }
        };
    };
    auto body = [](const httplib::Request& req) {
        json parsed = json::parse(req.body, nullptr, false);
        if (parsed.is_discarded()) throw request_error(400, "the request body is not JSON");
        if (!parsed.is_object()) throw request_error(400, "the request body must be a JSON object");
        return parsed;
    };

    for (const page_file& file : page_files()) {
        std::string path = file.name == "index.html" ? "/" : "/" + std::string(file.name);
        s.Get(path, [&file](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Security-Policy",
                           "default-src 'self'; img-src 'self' blob:; style-src 'self'; script-src 'self'; "
                           "connect-src 'self'; frame-ancestors 'none'");
            res.set_header("Cache-Control", "no-cache");
            res.set_content(std::string(file.content), std::string(file.type));
        });
    }
    s.Get("/api/panel", guarded([this](const httplib::Request&, httplib::Response& res) { answer_json(res, panel_.describe()); }));
    s.Get("/api/state", guarded([this](const httplib::Request& req, httplib::Response& res) {
        auto after = query_number(req, "after"), events = query_number(req, "events");
        if (!after || !events) throw request_error(400, "after and events must be whole numbers");
        answer_json(res, panel_.state(*after, *events, std::chrono::milliseconds(STATE_WAIT_MS)));
    }));
    s.Get(R"(/api/gauges/([0-9]{1,9})/picture\.png)", guarded([this](const httplib::Request& req, httplib::Response& res) {
        auto png = panel_.picture_png(std::stoi(req.matches[1].str()));
        if (!png) throw request_error(404, "that gauge has no picture yet");
        res.set_header("Cache-Control", "no-store");
        res.set_content(reinterpret_cast<const char*>(png->data()), png->size(), "image/png");
    }));
    s.Post("/api/mouse", guarded([this, body](const httplib::Request& req, httplib::Response& res) {
        answer_json(res, panel_.mouse(body(req)));
    }));
    s.Post("/api/variable", guarded([this, body](const httplib::Request& req, httplib::Response& res) {
        answer_json(res, panel_.set_variable(body(req)));
    }));
    s.Post("/api/control", guarded([this, body](const httplib::Request& req, httplib::Response& res) {
        answer_json(res, panel_.control(body(req)));
    }));

    // Layout editing and the pictures it shows: each route one call of the live panel's.
    auto png = [](httplib::Response& res, const std::shared_ptr<const std::vector<uint8_t>>& bytes) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(reinterpret_cast<const char*>(bytes->data()), bytes->size(), "image/png");
    };
    s.Get(R"(/api/windows/([0-9]{1,4})/background\.png)", guarded([this, png](const httplib::Request& req, httplib::Response& res) {
        png(res, panel_.background_png(std::stoi(req.matches[1].str())));
    }));
    s.Get(R"(/api/modules/([A-Za-z0-9_.-]{1,128})/picture\.png)", guarded([this, png](const httplib::Request& req, httplib::Response& res) {
        png(res, panel_.module_picture_png(req.matches[1].str()));
    }));
    s.Post("/api/layout", guarded([this, body](const httplib::Request& req, httplib::Response& res) {
        answer_json(res, panel_.edit_layout(body(req)));
    }));
    s.Post("/api/layout/save", guarded([this, body](const httplib::Request& req, httplib::Response& res) {
        answer_json(res, panel_.save_layout(body(req)));
    }));
}

void preview_server::bind() {
    std::string where = options_.listen + ":" + std::to_string(options_.port);
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.listen);
        if (port_ < 0) throw std::runtime_error("cannot listen on " + options_.listen + ": name an address of this machine with --listen");
        return;
    }
    if (!server_->bind_to_port(options_.listen, options_.port)) {
        throw std::runtime_error("cannot listen on " + where +
                                 ": the port is taken or the address is not this machine's; choose another with --port N or --listen ADDR");
    }
    port_ = options_.port;
}

void preview_server::run() { server_->listen_after_bind(); }

void preview_server::stop() {
    if (server_) server_->stop();
}

}  // namespace bench::web
