// The preview's HTTP server: the page (its files are compiled into the bench, so no
// request names a file) and a small JSON interface to a live panel:
//   GET  /api/panel                    the layout, gauges, areas, variables, event names
//   GET  /api/state?after=V&events=N   the state once newer than version V (waits up to 1 s)
//   GET  /api/gauges/ID/picture.png    a gauge's latest picture
//   POST /api/mouse                    {"gauge", "action": down|repeat|move|up, "x", "y" | "area" | "points"}
//   POST /api/variable                 {"token", "value" | "word"} or {"name", "value"}
//   POST /api/control                  {"action": pause|run|step|night|day|reset|approach}
// Every error is a 4xx answer with one line of JSON, {"error": "..."}.
#pragma once

#include "bench/web/live_panel.h"

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace bench::web {

inline constexpr int DEFAULT_PORT = 8018;
inline constexpr std::size_t MAX_REQUEST_BYTES = 64 * 1024;

struct server_options {
    std::string listen = "127.0.0.1";
    int port = DEFAULT_PORT;  // 0: any free port
};

// True for an address on this machine only: 127.0.0.0/8, ::1, localhost.
bool is_loopback(const std::string& address);

class preview_server {
public:
    preview_server(live_panel& panel, server_options options);
    ~preview_server();
    preview_server(const preview_server&) = delete;
    preview_server& operator=(const preview_server&) = delete;

    // Binds the address and port; throws std::runtime_error saying what to do when the port
    // is taken or the address cannot be had.
    void bind();
    int port() const { return port_; }
    // Serves until stop() is called (from another thread or a signal's watcher).
    void run();
    void stop();

private:
    void routes();
    bool host_allowed(const std::string& host) const;

    live_panel& panel_;
    server_options options_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
};

}  // namespace bench::web
