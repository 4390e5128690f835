// The live socket at /api/live: the panel pushed to one page, and the page's clicks,
// typed values and switches taken from it (messages: see server.h). What is pushed is
// made only when the socket can take it, from the latest snapshot against what this page
// was sent last, so a page that reads slowly gets fewer, newer states. What must wait (the
// answers to its requests, the bitmaps after a message) is held within
// socket_queue_bytes: past it, what waits is replaced by a fresh hello of the newest state
// with the answers and refusals still owed; still past it then, the socket is closed with
// the limit as its reason.
#pragma once

#include "bench/web/gauge_pictures.h"
#include "bench/web/server_core.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench::web {

class live_socket : public std::enable_shared_from_this<live_socket> {
public:
    live_socket(boost::asio::ip::tcp::socket&& socket, connection_slot slot);
    ~live_socket();
    // Completes the upgrade the request asks for, then greets the page.
    void accept(boost::beast::http::request<boost::beast::http::string_body> request);
    // A new snapshot: sent as soon as the socket is free.
    void push();

private:
    struct outgoing {
        bool binary = false;
        std::string text = {};
        look_sender::update::bitmap bitmap = {};
        std::optional<nlohmann::json> answer = {};  // an answer's own part, kept when its state is replaced
        bool refusal = false;                       // a request refused: kept as it is
    };

    void read();
    void on_read(boost::beast::error_code ec, std::size_t bytes);
    void take(const std::string& text);
    // A request refused, answered after the requests before it.
    void refuse(const nlohmann::json& id, const refusal& refused);
    // What changed since the last message to this page, up to `now`, as messages queued:
    // the state (with the answer to a request, if any, and the gauges' new looks), then
    // the bitmaps of modules the page has not had.
    void queue_update(const std::shared_ptr<const panel_view>& now, const nlohmann::json* answer);
    // Queues what was made, within socket_queue_bytes (see above).
    void enqueue(std::vector<outgoing> made);
    void enqueue(outgoing one) {
        std::vector<outgoing> made;
        made.push_back(std::move(one));
        enqueue(std::move(made));
    }
    // The messages of an update, sent_ and the looks moved on to `now`.
    std::vector<outgoing> make_update(const std::shared_ptr<const panel_view>& now, const nlohmann::json* answer);
    static std::size_t held_bytes(const outgoing& m);
    static outgoing refusal_text(std::string text);
    // Still behind past the limit: nothing more is queued, the socket closed with its reason.
    void close_behind();
    void write_next();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    connection_slot slot_;
    server_core& core_;
    boost::beast::flat_buffer in_;
    boost::asio::steady_timer give_up_;  // closing: the page is cut off when it takes nothing more
    std::deque<outgoing> queue_;
    std::size_t queued_bytes_ = 0;
    bool open_ = false, reading_ = false, writing_ = false, closing_ = false;
    // Requests with the panel: until they are answered no state goes out unasked, so that
    // each answer carries the state it made.
    std::size_t asked_ = 0;
    std::shared_ptr<const panel_view> sent_;  // the state this page has
    look_sender looks_;                       // what it has of each gauge's look
    uint64_t events_sent_ = 0;                // the number of the last key event it has
};

}  // namespace bench::web
