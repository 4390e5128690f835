// Inside the preview server: what its connections share. Everything here lives on the
// server's one I/O thread but news(), which any thread may call.
#pragma once

#include "bench/web/limits.h"
#include "bench/web/live_panel.h"
#include "bench/web/router.h"

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace bench::web {

class http_session;
class live_socket;

// Header values and host names compare without regard to case.
std::string lower_case(std::string_view s);

struct server_core {
    server_core(boost::asio::io_context& io, live_panel& panel, std::string listen, server_limits limits)
        : io(io), panel(panel), listen(std::move(listen)), limits(limits) {}

    // A page elsewhere on the web may not drive the preview through the user's browser: the
    // Host must name this server (no DNS rebinding) unless it listens on every address.
    bool host_allowed(std::string_view host) const;
    // A socket is opened only by this server's own page (or by a program, which sends no
    // Origin): the Origin must be this server as the Host names it.
    bool origin_allowed(std::string_view origin, std::string_view host) const;

    // A new snapshot: pushed to every live socket, and the waiting requests it satisfies
    // answered. From any thread; runs on the I/O thread, one run for a burst of news.
    void news();
    void deliver();

    boost::asio::io_context& io;
    live_panel& panel;
    router routes;
    std::string listen;
    server_limits limits;
    std::size_t open = 0;           // connections open now
    client_id last_client = LOCAL_CLIENT;
    std::map<client_id, std::weak_ptr<live_socket>> sockets;
    std::map<client_id, std::weak_ptr<http_session>> waiting;  // GET /api/state, parked
    std::atomic<bool> news_posted = false;
};

// One open connection counted against the limit, its pressed areas released when it goes.
class connection_slot {
public:
    explicit connection_slot(server_core& core) : core_(&core), id_(++core.last_client) { ++core.open; }
    connection_slot(connection_slot&& other) noexcept : core_(std::exchange(other.core_, nullptr)), id_(other.id_) {}
    connection_slot& operator=(connection_slot&&) = delete;
    ~connection_slot() {
        if (!core_) return;
        --core_->open;
        core_->panel.release(id_);
    }
    client_id id() const { return id_; }
    server_core& core() const { return *core_; }

private:
    server_core* core_;
    client_id id_;
};

}  // namespace bench::web
