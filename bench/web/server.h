// The preview's server: the page (its files are compiled into the bench, so no request
// names a file), a small JSON interface to a live panel, and the live socket that pushes
// the panel to the page. One I/O thread serves every connection asynchronously: what only
// reads the panel it answers from the latest snapshot; what needs the panel it hands to the
// panel's own thread (panel_protocol.h), and writes the answer when it comes back. Limits:
// limits.h.
//
// HTTP (every error a 4xx answer with one line of JSON, {"error": "..."}):
//   GET  /api/panel                    the layout, gauges, areas, variables, event names, identity
//   GET  /api/state?after=V&events=N   the state once newer than version V (waits up to 1 s)
//   GET  /api/gauges/ID/picture.png    a gauge's latest picture, painted by the painter given (else 501)
//   GET  /api/windows/N/background.png a window's background (made on the panel's thread the first time)
//   POST /api/mouse                    {"gauge", "action": down|repeat|move|up, "x", "y" | "area" | "points"}
//   POST /api/variable                 {"token", "value" | "word"} or {"name", "value"}
//   POST /api/control                  {"action": pause|run|step|night|day|reset|approach}
//   POST /api/layout, /api/layout/save  the layout's edits and its save (panel_protocol.h)
//   GET  /api/palettes/N               the gauge lines of another configuration the bench offers
//   POST /api/palette                  {"name", "base64"}: those of one the page read (its own body limit)
// A button pressed over HTTP belongs to that connection: its repeat, move and up must come
// on the same kept-alive connection, and closing it releases the button.
//
// The live socket, GET /api/live as a WebSocket (same Host and Origin only):
//   server to page, text: one JSON object each, "type" says which.
//     {"type": "hello", "identity": I, ...the whole state..., "events": [...], "scene",
//      "modules", "gauges"} first, and again whenever the identity changes (the panel
//         was loaded afresh: read /api/panel again). "scene": the panel grey and the
//         background's night light; "modules": each module a gauge shows, once (its
//         size, each element's fixed part, its bitmaps by id with their index); "gauges":
//         {"ID": {"v": version, "m": module index, "e": [each element's state]}}.
//     {"type": "state", "version": V, "cycle": C, ...what changed...}
//         as each cycle ends, only what changed since the last message: a field of the
//         state when it changed (paused, night, rate, ...), of its lists only the changed
//         entries ("variables" and "model" entries carry their token or name; "pictures"
//         goes as {"ID": version}), "events" with the key events not sent yet, "modules"
//         the page has not had, and "gauges" whose version changed: a gauge whose look
//         the page has as {"v": V, "e": {"INDEX": state, ...}} with only the elements
//         that changed, else whole, as in the hello.
//         An answer to a request is such a message with "answer": {"id": its id, and
//         for a mouse request "area", "calls", "events_sent"}, sent at once with the state
//         after the request.
//     {"type": "error", "id": its id, "status": 4xx, "error": "..."}  a request refused.
//   server to page, binary: a bitmap (gauge_pictures.h), after the text that lists it:
//     u32 kind (2), u32 its index, little-endian; then its PNG file (8-bit RGB, pure black
//     kept: an element's flag 1 makes it see-through where the page draws it).
//   An element's state: null when it draws nothing; else "l" its light (1 by day), and
//     for a bitmap "m" its flags 1 and 0x80 as they stand, a needle's bearing "a" (degrees
//     clockwise from straight up), a slider's "dx", "dy" (whole pixels), an icon's frame
//     "f"; for a string its text "t", weight "w", colours "fg" and "bg" (0xRRGGBB; null:
//     no fill).
//   page to server, text: {"type": "mouse" | "variable" | "control" | "layout" | "save",
//     "id": any, and the fields of the matching POST's body (/api/layout, /api/layout/save)}.
//     A layout edit's answer holds the new description as "description"; a save's, what
//     it wrote. A button pressed belongs to this socket; a socket closed releases it.
#pragma once

#include "bench/web/limits.h"
#include "bench/web/panel_protocol.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench::web {

inline constexpr int DEFAULT_PORT = 8018;

struct server_options {
    std::string listen = "127.0.0.1";
    int port = DEFAULT_PORT;  // 0: any free port
    server_limits limits = {};
    // How the command that starts the server is given another port, for the message when the
    // port is taken: make preview takes PORT=N, bench serve --port N.
    std::string other_port = "--port N or --listen ADDR";
    // Host names the server answers besides its own addresses (--allow-host), as given.
    std::vector<std::string> allowed_hosts = {};
};

// True for an address on this machine only: 127.0.0.0/8, ::1, localhost.
bool is_loopback(const std::string& address);

// The name a Host field (or --allow-host) gives, as compared: lower-case, without its port
// or a trailing dot, an IPv6 address without its brackets.
std::string host_name_of(std::string_view host);
// A name --allow-host takes: a DNS name or an IP address, no port, no path; else why not.
std::optional<std::string> host_name_problem(std::string_view name);
// The Host names a server with these options answers, for its start-up line.
std::string allowed_hosts_text(const server_options& options);

class preview_server {
public:
    // Serves the panel the protocol speaks for; the protocol's listener while it lives.
    preview_server(panel_protocol& protocol, server_options options);
    ~preview_server();
    preview_server(const preview_server&) = delete;
    preview_server& operator=(const preview_server&) = delete;

    // Binds the address and port; throws std::runtime_error saying what to do when the port
    // is taken or the address cannot be had.
    void bind();
    int port() const { return port_; }
    // Serves on the calling thread until stop() is called (from any thread or a signal's
    // watcher); returns at once then, whatever the clients are doing.
    void run();
    void stop();
    // Connections open now (live sockets among them), as the serving thread counts them;
    // from another thread while run() serves.
    std::size_t open_connections();

private:
    struct state;
    void routes();

    panel_protocol& protocol_;
    server_options options_;
    std::unique_ptr<state> state_;
    int port_ = 0;
};

}  // namespace bench::web
