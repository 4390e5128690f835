// A live panel served on a loopback port of its own for a test, and the clients that talk
// to it: raw bytes for framings no well-behaved library would send, HTTP, and the live
// socket. Every read waits on what the server does, with a guard far beyond any answer's
// time that only keeps a broken server from hanging the run.
#pragma once

#include "bench/core/little_endian.h"
#include "bench/web/server.h"
#include "bench/web/gauge_pictures.h"
#include "json_panel.h"
#include "resource_files.h"
#include "test_environment.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <concepts>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace preview_fixture {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using json_panel_fixture::json_panel;
using nlohmann::json;

inline constexpr auto GUARD = std::chrono::seconds(30);

inline const char* TWO_GAUGES =
    "[Window00]\nsize_mm=900,400\n"
    "gauge00=QK_Quill_Transponder!QK_Quill_Transponder, 0, 0\n"
    "gauge01=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 0, 200, 177\n";

inline bool have_gauges() { return std::filesystem::exists(resource_files::shipped_file("QK_Quill_Transponder")); }

inline std::unique_ptr<json_panel> open_panel(const std::string& config, std::ostream& warnings) {
    return std::make_unique<json_panel>(
        bench::web::live_options{.module_dir = test_env::gauge_dir(),
                                 .gau_dir = resource_files::shipped_dir(),
                                 .values_file = SOURCE_DIR "/resources/panel/cruise.txt",
                                 .layout = bench::parse_panel_config(config, "test.cfg"),
                                 .cycles_per_second = 18},
        warnings);
}

// Polls `done` until it holds; false when the guard ran out first.
template <typename Predicate>
bool eventually(Predicate done) {
    auto give_up = std::chrono::steady_clock::now() + GUARD;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// What a job that holds the panel's thread waits on: released by let_go(), or when the test
// ends, however it ends, so that the panel goes on.
class panel_hold {
public:
    std::shared_future<void> released() const { return released_; }
    void let_go() {
        if (!std::exchange(done_, true)) release_.set_value();
    }
    ~panel_hold() { let_go(); }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool done_ = false;
};

// The served limits, but time enough for a test's clients however busy the machine is.
inline bench::web::server_limits patient_limits() {
    bench::web::server_limits limits;
    limits.header_time = limits.body_time = limits.socket_idle = std::chrono::minutes(2);
    return limits;
}

struct served_panel {
    explicit served_panel(const std::string& config = TWO_GAUGES, bench::web::server_limits limits = patient_limits(),
                          bool cycling = false)
        : served_panel(bench::web::server_options{.listen = "127.0.0.1", .port = 0, .limits = limits}, config,
                       cycling) {}
    // Served with these options (the port 0 they give: any free one).
    explicit served_panel(bench::web::server_options options, const std::string& config = TWO_GAUGES,
                          bool cycling = false)
        : panel(open_panel(config, warnings)),
          server(std::make_unique<bench::web::preview_server>(panel->protocol(), options)) {
        server->bind();
        if (cycling) panel->start();
        serving = std::jthread([this] { server->run(); });
    }
    // A panel of the test's own making (`make` is given the stream for its warnings).
    template <typename Make>
    requires std::invocable<Make, std::ostream&> served_panel(bench::web::server_options options, Make make)
        : panel(make(warnings)), server(std::make_unique<bench::web::preview_server>(panel->protocol(), options)) {
        server->bind();
        serving = std::jthread([this] { server->run(); });
    }
    ~served_panel() {
        server->stop();
        serving.join();
        panel->stop();
    }
    int port() const { return server->port(); }

    std::ostringstream warnings;
    std::unique_ptr<json_panel> panel;
    std::unique_ptr<bench::web::preview_server> server;
    std::jthread serving;
};

// One connection sending exactly the bytes it is given.
class raw_client {
public:
    explicit raw_client(int port) : socket_(io_) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        timeval guard{.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(GUARD).count(), .tv_usec = 0};
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
    }
    // False once the server has closed its side, or reset it.
    bool send(std::string_view bytes) {
        boost::system::error_code ec;
        asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
        return !ec;
    }
    // Whether the server has answered something (or closed) by now, without waiting.
    bool answered() {
        pollfd p{.fd = socket_.native_handle(), .events = POLLIN, .revents = 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // Waits until the server answers something or closes.
    bool wait_for_answer() {
        pollfd p{.fd = socket_.native_handle(), .events = POLLIN, .revents = 0};
        return ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(GUARD).count())) > 0;
    }
    // One whole answer; none when the connection closed without one, or none began within GUARD.
    std::optional<http::response<http::string_body>> answer() {
        // The guard: a blocking read through asio waits on its own, past SO_RCVTIMEO.
        if (buffer_.size() == 0 && !wait_for_answer()) return std::nullopt;
        http::response<http::string_body> r;
        boost::system::error_code ec;
        http::read(socket_, buffer_, r, ec);
        if (ec) return std::nullopt;
        return r;
    }
    // Everything until the server closes the connection.
    std::string rest() {
        std::string out(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        buffer_.clear();
        char chunk[4096];
        boost::system::error_code ec;
        for (;;) {
            std::size_t n = socket_.read_some(asio::buffer(chunk), ec);
            if (ec) break;
            out.append(chunk, n);
        }
        return out;
    }
    tcp::socket& socket() { return socket_; }

private:
    asio::io_context io_;
    tcp::socket socket_;
    beast::flat_buffer buffer_;
};

inline std::string request(std::string_view method, std::string_view target, std::string_view body = {},
                           std::string_view more_fields = {}) {
    std::string r = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    r += more_fields;
    if (!body.empty() || method == "POST") {
        r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return r + "\r\n" + std::string(body);
}

// One request on a connection of its own, its answer.
inline std::optional<http::response<http::string_body>> ask(int port, const std::string& bytes) {
    raw_client c(port);
    if (!c.send(bytes)) return std::nullopt;
    return c.answer();
}

// The live socket, as a page opens it.
class live_client {
public:
    // `host`: the Host field sent (the address and port connected to when empty).
    explicit live_client(int port, std::string origin = {}, std::string host = {}) : ws_(io_) {
        tcp::socket& s = ws_.next_layer();
        s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        timeval guard{.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(GUARD).count(), .tv_usec = 0};
        setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& r) {
            if (!origin.empty()) r.set(http::field::origin, origin);
        }));
        ws_.handshake(host.empty() ? "127.0.0.1:" + std::to_string(port) : host, "/api/live");
    }
    struct message {
        bool binary = false;
        json text = {};
        std::vector<uint8_t> bytes = {};
        std::optional<uint32_t> bitmap = {};  // a bitmap message's index
    };
    message next() {
        beast::flat_buffer b;
        ws_.read(b);
        message m;
        m.binary = ws_.got_binary();
        auto data = b.cdata();
        if (m.binary) {
            m.bytes.assign(static_cast<const uint8_t*>(data.data()),
                           static_cast<const uint8_t*>(data.data()) + data.size());
            auto u32 = [&](std::size_t at) { return bench::little_endian::u32(m.bytes.data() + at); };
            if (m.bytes.size() >= bench::web::BITMAP_HEADER_BYTES && u32(0) == bench::web::BITMAP_MESSAGE)
                m.bitmap = u32(4);
        } else {
            m.text = json::parse(std::string_view(static_cast<const char*>(data.data()), data.size()));
        }
        return m;
    }
    // Messages up to and including the text one that satisfies `wanted`.
    template <typename Predicate>
    std::vector<message> until(Predicate wanted) {
        std::vector<message> seen;
        for (;;) {
            seen.push_back(next());
            if (!seen.back().binary && wanted(seen.back().text)) return seen;
        }
    }
    void send(const json& request) { ws_.write(asio::buffer(request.dump())); }
    void send_text(const std::string& text) { ws_.write(asio::buffer(text)); }
    void close() { ws_.close(websocket::close_code::normal); }
    websocket::stream<tcp::socket>& stream() { return ws_; }

private:
    asio::io_context io_;
    websocket::stream<tcp::socket> ws_;
};

}  // namespace preview_fixture
