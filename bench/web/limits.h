// What the preview server takes from one client, whatever the form it comes in: every
// limit holds for a body sent with a length or chunked, for a header sent at once or a
// line every few seconds. Each refusal is a 4xx answer naming its limit, then the
// connection is closed; the server goes on serving everyone else.
#pragma once

#include <chrono>
#include <cstddef>

namespace bench::web {

// Arrays and objects nested in a request's JSON, in a body or a socket message: deeper is
// refused before it is parsed (the parser recurses for each level).
inline constexpr std::size_t MAX_JSON_DEPTH = 64;

struct server_limits {
    std::size_t body_bytes = 64 * 1024;         // 413: counted as it arrives, chunked or not
    std::size_t header_bytes = 16 * 1024;       // 431: request line and fields together
    std::size_t header_fields = 100;            // 431
    std::size_t request_line_bytes = 8 * 1024;  // 414
    // A request's whole header within this of the connection or of the previous answer
    // (a kept-alive connection left idle is closed after it too), its body within
    // body_time of the header, an answer written within write_time.
    std::chrono::milliseconds header_time{5000};
    std::chrono::milliseconds body_time{5000};
    std::chrono::milliseconds write_time{10000};
    // Connections open at once, the live sockets and the requests waiting for a state
    // among them; one more is answered 503 at once and closed.
    std::size_t connections = 512;
    std::size_t socket_message_bytes = 64 * 1024;  // one message from a page over the live socket
    // What waits to go out to one page. A page that falls behind past it has the states and
    // bitmaps not yet sent replaced by the newest (a fresh hello, the answers it waits for
    // kept); one still behind past it then is closed, with a reason naming this limit.
    std::size_t socket_queue_bytes = 4 * 1024 * 1024;
    // The system's buffer for what is sent to a page, fixed so that a page reading nothing
    // holds little there either.
    std::size_t socket_send_buffer = 256 * 1024;
    // A live socket from which nothing comes this long, not even the answer to a ping
    // sent halfway through, is closed; so is one whose page reads nothing.
    std::chrono::milliseconds socket_idle{20000};
    std::chrono::milliseconds handshake_time{5000};
    std::chrono::milliseconds state_wait{1000};  // GET /api/state waits at most this for a newer state
};

}  // namespace bench::web
