// Inside the preview server: what its connections share. Everything here lives on the
// server's one I/O thread but panel_changed() and what on_panel() hands to the panel's thread.
#pragma once

#include "bench/web/limits.h"
#include "bench/web/panel_protocol.h"
#include "bench/web/router.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench::web {

class http_session;
class live_socket;

struct server_core;

// The way back from the panel's thread: open while the server is; closed before it goes,
// and never while a job of the server's runs on the panel's thread.
struct panel_gate {
    std::mutex mutex;
    server_core* core = nullptr;  // null: closed
};

struct server_core {
    server_core(boost::asio::io_context& io, panel_protocol& protocol, std::string listen, server_limits limits)
        : io(io), protocol(protocol), panel(protocol.panel()), listen(std::move(listen)), limits(limits) {
        gate->core = this;
    }

    // A page elsewhere on the web may not drive the preview through the user's browser: the
    // Host must name this server (no DNS rebinding), whatever address it listens on: a
    // loopback name, the address it listens on, the address the connection reached
    // (`reached`), or a name it was told (allowed_hosts).
    bool host_allowed(std::string_view host, const boost::asio::ip::address& reached) const;
    // A socket is opened only by this server's own page (or by a program, which sends no
    // Origin): the Origin must be this server as the Host names it.
    bool origin_allowed(std::string_view origin, std::string_view host) const;

    // A new snapshot: pushed to every live socket, and the waiting requests it satisfies
    // answered. From any thread; runs on the I/O thread, one run for a burst of changes.
    void panel_changed();
    void deliver();

    // Runs `work` on the panel's thread, after what was asked of it before, then `done` with
    // what it made, here. `done` waits here meanwhile with whatever it holds, so the panel's
    // thread holds nothing of a connection. `work` must not throw.
    template <typename Result>
    void on_panel(std::function<Result()> work, std::function<void(Result)> done) {
        uint64_t ticket = ++last_ticket;
        auto result = std::make_shared<std::optional<Result>>();
        awaiting.emplace(ticket, [result, done = std::move(done)] {
            if (*result) done(std::move(**result));
        });
        panel.post([gate = gate, result, ticket, work = std::move(work)] {
            std::lock_guard lock(gate->mutex);
            if (!gate->core) return;
            *result = work();
            boost::asio::post(gate->core->io, [core = gate->core, ticket] { core->answered(ticket); });
        });
    }
    void answered(uint64_t ticket) {
        auto waiting_for = awaiting.extract(ticket);
        if (!waiting_for.empty()) waiting_for.mapped()();
    }
    // The server goes: nothing more comes back from the panel's thread, and whatever waits
    // for it is let go.
    void close() {
        {
            std::lock_guard lock(gate->mutex);
            gate->core = nullptr;
        }
        auto gone = std::move(awaiting);
        gone.clear();
    }

    boost::asio::io_context& io;
    panel_protocol& protocol;
    live_panel& panel;
    router routes;
    std::string listen;
    server_limits limits;
    std::vector<std::string> allowed_hosts = {};  // as host_name_of gives them
    std::size_t open = 0;                         // connections open now
    client_id last_client = LOCAL_CLIENT;
    std::map<client_id, std::weak_ptr<live_socket>> sockets;
    std::map<client_id, std::weak_ptr<http_session>> waiting;  // GET /api/state, parked
    std::atomic<bool> change_posted = false;
    std::size_t closed_since_trim = 0;  // live sockets closed since the allocator last gave memory back
    std::shared_ptr<panel_gate> gate = std::make_shared<panel_gate>();
    uint64_t last_ticket = 0;
    std::map<uint64_t, std::function<void()>> awaiting;  // by ticket: what to do with each answer of the panel's
};

// One open connection counted against the limit, its pressed areas released when it goes
// (on the panel's thread, after whatever the connection asked of it).
class connection_slot {
public:
    explicit connection_slot(server_core& core) : core_(&core), id_(++core.last_client) { ++core.open; }
    connection_slot(connection_slot&& other) noexcept : core_(std::exchange(other.core_, nullptr)), id_(other.id_) {}
    connection_slot& operator=(connection_slot&&) = delete;
    ~connection_slot() {
        if (!core_) return;
        --core_->open;
        core_->panel.post([panel = &core_->panel, id = id_] { panel->release(id); });
    }
    client_id id() const { return id_; }
    server_core& core() const { return *core_; }

private:
    server_core* core_;
    client_id id_;
};

}  // namespace bench::web
