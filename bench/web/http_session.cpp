/*
 * Runs one connection as a chain of asynchronous steps: a header is read and checked, then the
 * body, then the router's answer is written, and a connection kept alive goes back to the next
 * header. Each pending handler holds a shared_ptr to the session, which ends when no handler is
 * left to hold it. The parser keeps the request from its header until the answer has been written,
 * since writing still asks it for method and version. Refusals take the same way out as answers,
 * but close the connection afterwards. A live socket takes the socket and the slot away with it.
 */
#include "bench/web/http_session.h"

#include "bench/core/text_file.h"
#include "bench/web/live_socket.h"
#include "bench/web/server.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <cctype>

namespace bench::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Spaces and tabs are the blanks HTTP allows around a field value; the result is a copy, so it
// outlives the view it was cut from.
std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// Whole KiB, rounded down: 65536 gives "64 KiB", 1000 gives "0 KiB".
std::string kib(std::size_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

// A transfer coding other than chunked (gzip, deflate, ...) compresses the body.
bool only_chunked(std::string_view codings) {
    // "gzip, chunked" fails on its first coding; "chunked" passes, and so does an empty list,
    // which is why the caller asks first whether the field is there.
    while (!codings.empty()) {
        std::size_t comma = codings.find(',');
        std::string coding = lower_ascii(trimmed(codings.substr(0, comma)));
        if (coding != "chunked") return false;
        codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
    }
    return true;
}

// Here timeout is the stream's own deadline running out, and partial_message a connection that
// ended inside a message; the session then ends without writing.
bool quietly_gone(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
           ec == asio::error::broken_pipe || ec == http::error::partial_message;
}

// Static storage matters: async_write keeps pointing at these bytes after on_header has returned.
constexpr std::string_view CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

// Members are built in the order the class declares them: core_ comes from slot_, not from the
// parameter already moved from, and buffer_ and wait_timer_ need core_ and stream_ built before
// them.
http_session::http_session(tcp::socket&& socket, connection_slot slot)
    : stream_(std::move(socket)), slot_(std::move(slot)), core_(slot_.core()),
      // Room for the whole header, or for a chunk's header line and the trailer, never more.
      buffer_(core_.limits.header_bytes * 2), wait_timer_(stream_.get_executor()) {}

http_session::~http_session() { core_.waiting.erase(slot_.id()); }

// Handlers are made with shared_from_this, so a shared_ptr must own the session before this is
// called; the constructor could not do it.
void http_session::start() { read_header(); }

void http_session::read_header() {
    // A parser takes one message, so each request gets a new one. buffer_ is left as it is: it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(core_.limits.header_bytes));
    // The most any route takes, until the path says which route it is.
    body_limit_ = core_.routes.largest_body_limit(core_.limits.body_bytes);
    parser_->body_limit(body_limit_);
    stream_.expires_after(core_.limits.header_time);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
}

// Errors of the read come first, then the checks on a whole header: its sizes, the host, the path,
// the live socket, the method, and what a POST must declare. Each refusal returns, so a later
// check may count on the earlier ones.
void http_session::on_header(beast::error_code ec) {
    const server_limits& limits = core_.limits;
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        // The parser takes the request line as soon as it is whole: none yet, it was too long.
        if (parser_->get().target().empty()) {
            return refuse(414, "request line too long: at most " + kib(limits.request_line_bytes));
        }
        return refuse(431, "request header too large: at most " + kib(limits.header_bytes) + " and " +
                               std::to_string(limits.header_fields) + " fields");
    }
    if (ec == http::error::body_limit) {  // a length past what any route takes: said with its own route's limit
        std::string path;
        std::map<std::string, std::string> query;
        split_target(parser_->get().target(), path, query);
        return refuse(413, "request body too large: at most " + kib(core_.routes.body_limit(path, limits.body_bytes)));
    }
    if (ec && quietly_gone(ec)) return;  // closed, or silent too long: nothing to answer
    if (ec) return refuse(400, "malformed request: " + ec.message());

    auto& req = parser_->get();
    // The 10 is the two spaces and "HTTP/1.1": for GET /a the sum is 3 + 2 + 10 = 15, the length
    // of that request line.
    if (req.method_string().size() + req.target().size() + 10 > limits.request_line_bytes) {
        return refuse(414, "request line too long: at most " + kib(limits.request_line_bytes));
    }
    // A name sent twice counts twice; with the default of 100, the 101st field is refused.
    if (static_cast<std::size_t>(std::distance(req.begin(), req.end())) > limits.header_fields) {
        return refuse(431, "request header too large: at most " + kib(limits.header_bytes) + " and " +
                               std::to_string(limits.header_fields) + " fields");
    }
    std::string_view host = req[http::field::host];
    beast::error_code no_address;
    // The address on this side that the client connected to. With an error_code the call does not
    // throw; on failure the address is a default one.
    asio::ip::address reached = stream_.socket().local_endpoint(no_address).address();
    if (!core_.host_allowed(host, reached)) {
        return refuse(
            403, "this server answers only requests addressed to its own names: start bench serve with --allow-host " +
                     excerpt(host_name_of(host), 60) + " to be reached by that name");
    }
    std::string path;
    std::map<std::string, std::string> query;
    if (!split_target(req.target(), path, query)) return refuse(400, "malformed request target: expected a path");

    if (path == "/api/live") {
        if (!beast::websocket::is_upgrade(req)) return refuse(426, "/api/live is a WebSocket: open it as one");
        if (!core_.origin_allowed(req[http::field::origin], host)) {
            return refuse(403, "the live socket is opened only by this server's own page");
        }
        // The header's deadline comes off before the socket leaves the stream. Socket, slot and
        // request all move to the live_socket, so nothing may be read or written here afterwards.
        stream_.expires_never();
        auto socket = std::make_shared<live_socket>(stream_.release_socket(), std::move(slot_));
        socket->accept(parser_->release());
        return;
    }
    if (req.method() != http::verb::get && req.method() != http::verb::head && req.method() != http::verb::post) {
        // No CORS here: a page elsewhere is not to be told it may send anything.
        return refuse(405, "method not allowed: use GET or POST");
    }
    if (req.method() == http::verb::post) {
        std::string encoding = lower_ascii(trimmed(req[http::field::content_encoding]));
        if (!encoding.empty() && encoding != "identity") {
            return refuse(415, "compressed request bodies are not taken: send the JSON as it is");
        }
        if (req.count(http::field::transfer_encoding) && !only_chunked(req[http::field::transfer_encoding])) {
            return refuse(415,
                          "compressed request bodies are not taken: send the JSON as it is, with a length or chunked");
        }
        // Without a length or chunks nothing says where the body ends while the connection stays
        // open for an answer.
        if (!req.count(http::field::content_length) && !parser_->chunked()) {
            return refuse(411, "a POST needs a Content-Length or a chunked body");
        }
        // A prefix is compared, so that parameters may follow, as in "application/json;
        // charset=utf-8".
        if (!lower_ascii(req[http::field::content_type]).starts_with("application/json")) {
            return refuse(415, "send the request body as application/json");
        }
    }
    // The route's own limit, counted as the body arrives, whether it has a length or is chunked.
    body_limit_ = core_.routes.body_limit(path, limits.body_bytes);
    // A declared length is refused before any of the body is read: with a limit of 65536, 65536
    // goes on and 65537 does not. A chunked body has no length here and is counted by the parser.
    if (auto length = parser_->content_length(); length && *length > body_limit_) {
        return refuse(413, "request body too large: at most " + kib(body_limit_));
    }
    parser_->body_limit(body_limit_);
    // A request without a body is whole already; there is nothing to wait for.
    if (parser_->is_done()) return answer();
    // Such a client holds its body back until it is told to go on. The checks above have passed by
    // now, so a body that would be refused for its declared length is not asked for.
    if (lower_ascii(req[http::field::expect]) == "100-continue") {
        stream_.expires_after(limits.write_time);
        asio::async_write(stream_, asio::buffer(CONTINUE.data(), CONTINUE.size()),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!ec) self->read_body();
                          });
        return;
    }
    read_body();
}

void http_session::read_body() {
    // Set once for the whole body: bytes trickling in do not push the deadline back.
    stream_.expires_after(core_.limits.body_time);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
}

void http_session::on_body(beast::error_code ec) {
    if (ec == http::error::body_limit) {
        return refuse(413, "request body too large: at most " + kib(body_limit_));
    }
    if (ec == http::error::buffer_overflow || ec == http::error::header_limit) {
        return refuse(431, "chunk header or trailer too large: at most " + kib(core_.limits.header_bytes));
    }
    if (ec && quietly_gone(ec)) return;
    if (ec) return refuse(400, "malformed request body: " + ec.message());
    answer();
}

bool http_session::is_head() const { return parser_ && parser_->get().method() == http::verb::head; }

// HEAD goes to the router as GET, and write drops the body. The reply then takes one of three
// ways: made later through a callback, parked until a newer state, or written now.
void http_session::answer() {
    auto& req = parser_->get();
    request_context request;
    request.method = req.method() == http::verb::head ? "GET" : std::string(req.method_string());
    split_target(req.target(), request.path, request.query);
    // The body alone is moved out; the header fields stay in the parser for write and is_head.
    request.body_text = std::move(req.body());
    request.client = slot_.id();
    reply r;
    try {
        r = core_.routes.dispatch(request);
    } catch (const std::exception& e) {
        r = reply::error(500, std::string("internal error: ") + e.what());
    }
    bool keep_alive = req.keep_alive();
    if (r.later) {
        // The callback holds the session, so the connection stays open until the reply is made.
        return r.later(
            [self = shared_from_this(), keep_alive](reply made) { self->write(std::move(made), keep_alive); });
    }
    if (r.wait) {
        parked_keep_alive_ = keep_alive;
        return park(std::move(*r.wait));
    }
    write(std::move(r), keep_alive);
}

void http_session::park(reply::deferred wait) {
    // A newer state may be there already: waiting for more than 7 with 8 published is answered at
    // once, without a timer.
    if (core_.protocol.latest()->version() > wait.after) return write(wait.then(), parked_keep_alive_);
    parked_ = std::move(wait);
    // A weak pointer, so that the map does not keep a session alive; the timer's handler does
    // that.
    core_.waiting[slot_.id()] = weak_from_this();
    stream_.expires_never();  // the wait's own timer bounds it
    wait_timer_.expires_after(core_.limits.state_wait);
    wait_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->unpark();
    });
}

void http_session::state_ready(uint64_t version) {
    if (parked_ && version > parked_->after) unpark();
}

// Reached from the timer or from state_ready, whichever is first. The other finds parked_ empty
// and returns, even a timer handler that was queued before the cancel. After a timeout the same
// function makes the answer.
void http_session::unpark() {
    if (!parked_) return;
    wait_timer_.cancel();
    core_.waiting.erase(slot_.id());
    std::function<reply()> then = std::move(parked_->then);
    parked_.reset();
    reply r;
    try {
        r = then();
    } catch (const std::exception& e) {
        r = reply::error(500, std::string("internal error: ") + e.what());
    }
    write(std::move(r), parked_keep_alive_);
}

void http_session::write(reply r, bool keep_alive) {
    // A member rather than a local, because async_write reads from it until on_write is called.
    response_ = {};
    response_.version(parser_ ? parser_->get().version() : 11);
    response_.result(static_cast<unsigned>(r.status));
    response_.set(http::field::content_type, r.content_type);
    response_.set("X-Content-Type-Options", "nosniff");
    response_.set("Referrer-Policy", "no-referrer");
    // set replaces a field of the same name, so a route's header wins over the ones above.
    for (const auto& [name, value] : r.headers) response_.set(name, value);
    response_.body() = std::move(r.body);
    response_.keep_alive(keep_alive);
    // Must come before the body is cleared: a HEAD for a 120-byte answer then says Content-Length
    // 120 and sends no body.
    response_.prepare_payload();
    if (is_head()) response_.body().clear();  // the length stays that of the GET's answer
    stream_.expires_after(core_.limits.write_time);
    http::async_write(stream_, response_, [self = shared_from_this(), keep_alive](beast::error_code ec, std::size_t) {
        self->on_write(ec, keep_alive);
    });
}

void http_session::on_write(beast::error_code ec, bool keep_alive) {
    if (ec) return;
    if (!keep_alive) return close_gracefully();
    read_header();
}

// The connection is not kept: what is left of the refused request would otherwise be read as the
// next one.
void http_session::refuse(int status, const std::string& message) { write(reply::error(status, message), false); }

// The client may still be sending what was refused: read it away for a moment before
// closing, so that its side sees the answer rather than a reset.
void http_session::close_gracefully() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // One second for the whole draining, not for each read.
    stream_.expires_after(std::chrono::seconds(1));
    drained_ = 0;
    drain();
}

// Reads into scratch_ and throws the bytes away until the client closes, the second is over or
// more than 1 MiB (1 << 20) has come.
void http_session::drain() {
    stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->drained_ += n;
        if (ec || self->drained_ > (std::size_t{1} << 20)) {
            beast::error_code ignored;
            self->stream_.socket().close(ignored);
            return;
        }
        self->drain();
    });
}

}  // namespace bench::web
