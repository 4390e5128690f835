/*
 * Runs the preview's HTTP server: decides which Host and Origin values it answers, accepts
 * connections up to a cap, and registers the handlers for pages, API and pictures. Control passes
 * between two threads. Handlers start on the I/O thread and answer from the latest snapshot where
 * they can; work that needs the panel is queued to its thread, and the finished reply is posted
 * back. In the other direction the protocol's change listener posts one delivery that wakes live
 * sockets and parked requests. The shared server_core is touched on the I/O thread, so other
 * threads must enter through a post, the gate or stop().
 */
#include "bench/web/server.h"

#include "bench/core/text_file.h"

#include "bench/web/http_session.h"
#include "bench/web/listen_platform.h"
#include "bench/web/live_socket.h"
#include "bench/web/page_files.h"
#include "bench/web/server_core.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <cctype>
#include <future>
#include <stdexcept>

namespace bench::web {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Inline scripts and styles are refused under this policy, so the page's code and styling must
// stay in files of their own; blob: lets it show images built in memory.
constexpr const char* PAGE_POLICY =
    "default-src 'self'; img-src 'self' blob:; style-src 'self'; script-src 'self'; connect-src 'self'; "
    "frame-ancestors 'none'";

}  // namespace

// The port is cut before the dot, so "Bench.local.:8018" loses both and gives "bench.local". A
// bracketed address returns early, "[::1]:8018" as "::1", and one with no closing bracket comes
// back whole.
std::string host_name_of(std::string_view host) {
    std::string name = lower_ascii(host);
    if (name.starts_with("[")) {
        auto close = name.find(']');
        return close == std::string::npos ? name : name.substr(1, close - 1);
    }
    // One colon: a port follows; more: an IPv6 address without brackets (--allow-host ::1).
    if (auto colon = name.find(':'); colon != std::string::npos && name.find(':', colon + 1) == std::string::npos) {
        name.resize(colon);
    }
    if (name.ends_with(".")) name.pop_back();
    return name;
}

// Addresses are tried first, because an IPv6 address holds colons that the character check below
// would refuse.
std::optional<std::string> host_name_problem(std::string_view given) {
    std::string name = host_name_of(given);
    boost::system::error_code ec;
    asio::ip::make_address(name, ec);
    if (!ec) return std::nullopt;
    if (name.empty() || name.size() > 253) return "a host name has 1 to 253 characters";
    for (char c : name) {
        // The cast is needed: isalnum is undefined for a negative char, which a non-ASCII byte can
        // be.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) {
            return "a host name holds letters, digits, '-' and '.' only (no port, no path, no scheme)";
        }
    }
    // Looks at the text as given, since host_name_of has already dropped the port: "bench:80"
    // reaches the loop above as "bench" and passes it.
    if (given.find(':') != std::string_view::npos) return "give the name without a port";
    return std::nullopt;
}

std::string allowed_hosts_text(const server_options& options) {
    std::string out = "localhost, 127.0.0.1, [::1]";
    std::string listen = host_name_of(options.listen);
    // A wildcard listen address is not a name a client can use, so the text describes the reached
    // address instead of printing it. A loopback one adds nothing to the fixed three.
    bool every = listen == "0.0.0.0" || listen == "::";
    if (!every && !is_loopback(listen)) out += ", " + options.listen;
    out += every ? ", the address of this machine a client reached it by" : "";
    for (const std::string& name : options.allowed_hosts) out += ", " + name;
    return out;
}

bool is_loopback(const std::string& address) {
    std::string a = lower_ascii(address);
    if (a == "localhost" || a == "::1" || a == "[::1]") return true;
    std::optional<uint32_t> v4 = ipv4_address(a);
    return v4 && (*v4 >> 24) == 127;
}

// Goes from fixed names to the connection's own address. The name is compared as text or parsed as
// a literal but never looked up, since a DNS name that resolves to this machine proves nothing
// about who chose it.
bool server_core::host_allowed(std::string_view host, const asio::ip::address& reached) const {
    std::string name = host_name_of(host);
    if (name.empty()) return false;
    if (is_loopback(name) || std::ranges::find(allowed_hosts, name) != allowed_hosts.end()) return true;
    std::string listening = host_name_of(listen);
    // The wildcards are left out here; such a Host can still pass only by equalling the reached
    // address below.
    if (name == listening && listening != "0.0.0.0" && listening != "::") return true;
    // An address literal names this machine when it is the one the connection came in by.
    boost::system::error_code ec;
    asio::ip::address named = asio::ip::make_address(name, ec);
    if (ec) return false;
    auto plain = [](asio::ip::address a) {
        if (a.is_v6() && a.to_v6().is_v4_mapped())
            return asio::ip::address(asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()));
        return a;
    };
    return plain(named) == plain(reached);
}

bool server_core::origin_allowed(std::string_view origin, std::string_view host) const {
    if (origin.empty()) return true;  // not a browser: a browser always names the page's origin
    return lower_ascii(origin) == "http://" + lower_ascii(host);
}

void server_core::panel_changed() {
    if (change_posted.exchange(true)) return;  // one delivery takes every snapshot made before it
    asio::post(io, [this] {
        // Cleared before delivering, not after: a change that arrives during deliver() then posts
        // another run instead of being lost.
        change_posted = false;
        deliver();
    });
}

void server_core::deliver() {
    // Strong references are gathered first, so the calls below don't run while the maps are being
    // walked and may alter them. Entries whose connection has gone are skipped.
    std::vector<std::shared_ptr<live_socket>> pages;
    for (const auto& [id, socket] : sockets) {
        if (auto s = socket.lock()) pages.push_back(std::move(s));
    }
    std::vector<std::shared_ptr<http_session>> parked;
    for (const auto& [id, session] : waiting) {
        if (auto s = session.lock()) parked.push_back(std::move(s));
    }
    uint64_t version = protocol.latest()->version();
    for (const auto& page : pages) page->push();
    for (const auto& session : parked) session->state_ready(version);
}

// The connections' shared state outlives the I/O context, whose end destroys them.
struct preview_server::state {
    state(panel_protocol& protocol, const server_options& options)
        : core(io, protocol, options.listen, options.limits), acceptor(io), retry(io) {
        // Normalised once here, because host_allowed compares these with an already normalised
        // name by plain equality.
        for (const std::string& name : options.allowed_hosts) core.allowed_hosts.push_back(host_name_of(name));
    }
    // Declaration order matters. core is built first and may only keep the reference to io, which
    // does not exist yet; on the way out the timer and acceptor go before io, and core goes last.
    server_core core;
    asio::io_context io{1};
    tcp::acceptor acceptor;
    asio::steady_timer retry;

    void accept();
    void refuse_at_once(tcp::socket& socket) const;
};

// Keeps one accept pending and starts the next from its handler, so connections are admitted one
// at a time and the count below is current.
void preview_server::state::accept() {
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (ec) {  // out of descriptors, most likely: try again shortly rather than spin
            retry.expires_after(std::chrono::milliseconds(100));
            retry.async_wait([this](boost::system::error_code e) {
                if (!e) accept();
            });
            return;
        }
        // The connection_slot made below raises the count at once and its destruction lowers it;
        // with a cap of 2, a third connection is refused while two are open.
        if (core.open >= core.limits.connections) {
            refuse_at_once(socket);
        } else {
            boost::system::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);  // an answer goes out at once, not after a delayed ack
            std::make_shared<http_session>(std::move(socket), connection_slot(core))->start();
        }
        accept();
    });
}

// Past the cap a connection costs the server one short write, whatever the client does.
void preview_server::state::refuse_at_once(tcp::socket& socket) const {
    std::string body = "{\"error\": \"too many connections: at most " + std::to_string(core.limits.connections) +
                       " at once; close some and try again\"}\n";
    std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" + body;
    boost::system::error_code ignored;
    // Non-blocking, so the reads stop when nothing more is there and the write cannot hold up the
    // I/O thread. At most 16 reads of 4096 bytes, 65536 in all, are drained; closing with unread
    // input could reset the connection and lose the answer.
    socket.non_blocking(true, ignored);
    char sink[4096];
    for (int i = 0; i < 16 && socket.read_some(asio::buffer(sink), ignored) > 0;)
        ++i;  // what came already: no reset for it
    socket.write_some(asio::buffer(answer), ignored);
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

// The state is built from options_, as the parameter has been moved from by then. The listener is
// set last, when the core it points to is complete.
preview_server::preview_server(panel_protocol& protocol, server_options options)
    : protocol_(protocol), options_(std::move(options)), state_(std::make_unique<state>(protocol, options_)) {
    routes();
    protocol_.on_change([core = &state_->core] { core->panel_changed(); });
}

// run() must have returned before this. The order matters: no new change notices, then no more
// handlers, then close(), which waits for a job running on the panel's thread and drops the
// pending answers while the sockets they may hold still have their I/O context.
preview_server::~preview_server() {
    protocol_.on_change({});
    stop();
    state_->core.close();  // before the connections' I/O context goes
    state_.reset();
}

void preview_server::routes() {
    router& r = state_->core.routes;
    for (const page_file& file : page_files()) {
        std::string path = file.name == "index.html" ? "/" : "/" + std::string(file.name);
        // The entry is captured by reference, so page_files() must hand out entries that outlive
        // the router.
        r.add("GET", path, [&file](const request_context&) {
            reply page;
            page.content_type = std::string(file.type);
            page.body = std::string(file.content);
            page.headers = {{"Content-Security-Policy", PAGE_POLICY}, {"Cache-Control", "no-cache"}};
            return page;
        });
    }
    // What only reads the latest snapshot is answered here, never waiting for the panel.
    r.add("GET", "/api/panel",
          [this](const request_context&) { return reply::json_text(protocol_.latest()->description_text()); });
    r.add("GET", "/api/state", [this](const request_context& c) {
        // Read before the wait begins, so a bad number is refused at once, and copied because the
        // request is only borrowed. The text is made when the wait ends: after=41 is answered with
        // version 42 or whatever is newest by then.
        uint64_t after = c.query_number("after"), events = c.query_number("events");
        return reply{.wait = reply::deferred{
                         after, [this, events] { return reply::json_text(protocol_.latest()->state_text(events)); }}};
    });
    r.add("GET", "/api/gauges/{}/picture.png", [this](const request_context& c) {
        return reply::bytes(*protocol_.gauge_png(c.param_number(0)), "image/png");
    });
    // Another configuration's gauge lines: one the bench offers, or one the page read and
    // sends; no request names a file here.
    r.add("GET", "/api/palettes/{}", [this](const request_context& c) {
        // param_number never gives a negative, so the cast cannot wrap.
        return reply::json(protocol_.palette(static_cast<std::size_t>(c.param_number(0))));
    });
    r.add(
        "POST", "/api/palette",
        [this](const request_context& c) { return reply::json(protocol_.uploaded_palette(c.body)); },
        MAX_PALETTE_BODY_BYTES);

    // What needs the panel goes to its thread, and its answer comes back here; a refusal is
    // answered with its status and message.
    server_core* core = &state_->core;
    auto on_panel = [core](std::function<reply()> work) {
        // Exceptions are caught inside the job because it runs after dispatch has returned, and
        // server_core::on_panel requires work that does not throw.
        std::function<reply()> answered = [work = std::move(work)] {
            try {
                return work();
            } catch (...) {
                refusal refused = refusal_of(std::current_exception());
                return reply::error(refused.status, refused.message);
            }
        };
        // Nothing is queued until the server calls `later`, which must happen on the I/O thread:
        // core->on_panel changes the ticket map without a lock.
        return reply{.later = [core, answered = std::move(answered)](reply::answer answer) {
            core->on_panel(answered, std::move(answer));
        }};
    };
    for (const panel_request_route& route : panel_request_routes()) {
        r.add("POST", std::string(route.path), [this, on_panel, what = route.what](const request_context& c) {
            // Body and client id are copied, since the job outlives the request. The id ties a
            // pressed button to its connection, whose slot releases it on closing.
            return on_panel([this, what, body = c.body, client = c.client] {
                return reply::json_text(protocol_.run(what, body, client).http_text());
            });
        });
    }
    // A background's or a module's PNG is made the first time it is asked for (a large one
    // takes a while): on the panel's thread, so that no other request waits for it; once
    // made, it is answered here.
    auto png = [](const std::shared_ptr<const std::vector<uint8_t>>& bytes) {
        return reply::bytes(*bytes, "image/png");
    };
    r.add("GET", "/api/windows/{}/background.png", [this, on_panel, png](const request_context& c) {
        int window = c.param_number(0);
        if (auto kept = protocol_.kept_background_png(window)) return png(kept);
        return on_panel([this, window, png] { return png(protocol_.background_png(window)); });
    });
    r.add("GET", "/api/modules/{}/picture.png", [this, on_panel, png](const request_context& c) {
        const std::string& module = c.params[0];
        if (auto kept = protocol_.kept_module_png(module)) return png(kept);
        // Capturing `module` by value copies the string, though it is a reference into the request
        // here.
        return on_panel([this, module, png] { return png(protocol_.module_png(module)); });
    });
}

void preview_server::bind() {
    std::string where = options_.listen + ":" + std::to_string(options_.port);
    boost::system::error_code ec;
    tcp::resolver resolver(state_->io);
    // Of the addresses found, only the first is bound.
    auto found = resolver.resolve(options_.listen, std::to_string(options_.port),
                                  tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        throw std::runtime_error("cannot listen on " + options_.listen +
                                 ": name an address of this machine with --listen");
    }
    tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor& acceptor = state_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    // A port another server holds is an error, not shared with it.
    if (!ec) claim_port(acceptor, ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        // Closing leaves the acceptor ready for another bind(). It also overwrites ec, so the
        // messages below do not use it.
        acceptor.close(ec);
        if (options_.port == 0) {
            throw std::runtime_error("cannot listen on " + options_.listen +
                                     ": name an address of this machine with --listen");
        }
        throw std::runtime_error("cannot listen on " + where +
                                 ": the port is taken or the address is not this machine's; choose another with " +
                                 options_.other_port);
    }
    // With port 0 the system picks one, so the real number is asked for.
    port_ = acceptor.local_endpoint().port();
}

void preview_server::run() {
    // A caller may bind() first, to learn port() or catch its error before serving.
    if (!state_->acceptor.is_open()) bind();
    // Must come before io.run(), which returns at once when it has nothing to wait for.
    state_->accept();
    state_->io.run();
}

std::size_t preview_server::open_connections() {
    std::promise<std::size_t> counted;
    std::future<std::size_t> count = counted.get_future();
    // Counted on the I/O thread, so `open` needs no lock. Called from that thread, this would wait
    // for itself forever; the references stay valid because get() blocks until the value is set.
    asio::post(state_->io, [&] { counted.set_value(state_->core.open); });
    return count.get();
}

void preview_server::stop() {
    // Handlers not yet run stay queued until the context is destroyed. A stop() before run() also
    // holds, and run() then returns at once.
    if (state_) state_->io.stop();
}

}  // namespace bench::web
