// One HTTP connection of the preview server: requests read under the server's limits,
// answered through the router, kept alive between them; a GET /api/state that waits is
// parked without holding anything but its socket; an upgrade to the live socket is
// handed on.
#pragma once

#include "bench/web/server_core.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <memory>
#include <optional>

namespace bench::web {

class http_session : public std::enable_shared_from_this<http_session> {
public:
    http_session(boost::asio::ip::tcp::socket&& socket, connection_slot slot);
    ~http_session();
    void start();
    // A newer state than the parked request waits for has been published.
    void state_ready(uint64_t version);

private:
    using request_parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

    void read_header();
    void on_header(boost::beast::error_code ec);
    void read_body();
    void on_body(boost::beast::error_code ec);
    void answer();
    void park(reply::deferred wait);
    void unpark();
    void write(reply r, bool keep_alive);
    void on_write(boost::beast::error_code ec, bool keep_alive);
    // Answers a request it will not read on, then closes the connection.
    void refuse(int status, const std::string& message);
    void close_gracefully();
    void drain();
    bool is_head() const;

    boost::beast::tcp_stream stream_;
    connection_slot slot_;
    server_core& core_;
    boost::beast::flat_buffer buffer_;
    std::optional<request_parser> parser_;
    boost::beast::http::response<boost::beast::http::string_body> response_;
    std::optional<reply::deferred> parked_;
    bool parked_keep_alive_ = false;
    boost::asio::steady_timer wait_timer_;
    std::array<char, 4096> scratch_{};
    std::size_t drained_ = 0;
    std::size_t body_limit_ = 0;  // of the request being read
};

}  // namespace bench::web
