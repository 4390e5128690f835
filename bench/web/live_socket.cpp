#include "bench/web/live_socket.h"

#include "bench/core/text_file.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <cmath>
#include <variant>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench::web {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using nlohmann::json;

// While this many messages wait to go out, or requests wait for the panel, the page's
// next request is not read: a page that sends and never reads stops being read, and then
// is closed as silent; one that sends faster than the panel answers waits for it.
constexpr std::size_t QUEUED_BEFORE_READING = 64;

std::string error_message(const json& id, const refusal& refused) {
    return json{{"type", "error"}, {"id", id}, {"status", refused.status}, {"error", refused.message}}.dump(
        -1, ' ', false, json::error_handler_t::replace);
}

// What differs from `before` in the state `after`: version and cycle always; any other
// field when it changed; of a list of the same length, only its changed entries (entries
// that are objects carry their own key: a token, a name; others go as {"index": value}).
json state_change(const json& before, const json& after) {
    json out = json::object();
    for (const auto& [key, value] : after.items()) {
        auto old = before.find(key);
        if (key == "version" || key == "cycle" || old == before.end()) {
            out[key] = value;
            continue;
        }
        if (*old == value) continue;
        // Changed entries make sense to the page only against a list of the same length, so one
        // that grew or shrank goes whole.
        if (!value.is_array() || !old->is_array() || value.size() != old->size()) {
            out[key] = value;
            continue;
        }
        // The first entry decides for the list. Plain values need their place said: [5, 7, 9]
        // becoming [5, 8, 9] is sent as {"1": 8}.
        bool objects = !value.empty() && value[0].is_object();
        json changed = objects ? json::array() : json::object();
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == (*old)[i]) continue;
            if (objects) changed.push_back(value[i]);
            else changed[std::to_string(i)] = value[i];
        }
        out[key] = changed;
    }
    return out;
}

// What the page draws with beside the gauges' looks: the panel grey of a window with no
// bitmap and no colour, and how much light a window's background keeps at night.
json scene_json() {
    json grey = json::array();
    for (double share : PANEL_GREY) grey.push_back(static_cast<int>(std::lround(share * 255)));
    return {{"panel_grey", grey},
            {"background_light", NIGHT_LIGHT_BACKGROUND},
            {"digit_share", TEXT_FACE_DIGIT_SHARE},
            {"full_cell_digits", FULL_CELL_DIGITS}};
}

}  // namespace

live_socket::outgoing live_socket::refusal_text(std::string text) {
    outgoing m;
    m.text = std::move(text);
    m.refusal = true;
    return m;
}

live_socket::live_socket(asio::ip::tcp::socket&& socket, connection_slot slot)
    : ws_(std::move(socket)), slot_(std::move(slot)), core_(slot_.core()), give_up_(ws_.get_executor()) {}

live_socket::~live_socket() {
    core_.sockets.erase(slot_.id());
#if defined(__GLIBC__)
    // What a burst of pages held goes back to the system, not kept by the allocator.
    if (++core_.closed_since_trim >= 32 || core_.sockets.empty()) {
        core_.closed_since_trim = 0;
        malloc_trim(0);
    }
#endif
}

void live_socket::accept(beast::http::request<beast::http::string_body> request) {
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = core_.limits.handshake_time;
    timeouts.idle_timeout = core_.limits.socket_idle;
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    ws_.read_message_max(core_.limits.socket_message_bytes);
    ws_.auto_fragment(false);
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(
        asio::socket_base::send_buffer_size(static_cast<int>(core_.limits.socket_send_buffer)), ignored);
    auto upgrade = std::make_shared<beast::http::request<beast::http::string_body>>(std::move(request));
    ws_.async_accept(*upgrade, [self = shared_from_this(), upgrade](beast::error_code ec) {
        if (ec) return;
        self->open_ = true;
        self->core_.sockets[self->slot_.id()] = self->weak_from_this();
        self->write_next();
        self->read();
    });
}

void live_socket::push() { write_next(); }

void live_socket::read() {
    if (reading_ || !open_ || queue_.size() + asked_ > QUEUED_BEFORE_READING) return;
    reading_ = true;
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->on_read(ec, n); });
}

void live_socket::on_read(beast::error_code ec, std::size_t) {
    reading_ = false;
    if (ec) {
        open_ = false;  // closed, too large a message (closed with its code), or silent too long
        return;
    }
    std::string text = beast::buffers_to_string(in_.data());
    in_.consume(in_.size());
    if (ws_.got_text()) take(text);
    else refuse(nullptr, {400, "send requests as JSON text messages"});
    write_next();
    read();
}

// A request from the page: {"type": "mouse" | "variable" | "control" | "layout" | "save",
// "id": ..., and the fields of the matching POST's body}, made on the panel's thread.
void live_socket::take(const std::string& text) {
    json request, id;
    try {
        request = parse_request(text);
    } catch (...) {
        return refuse(id, refusal_of(std::current_exception()));
    }
    if (request.contains("id")) id = request["id"];
    const json* type = request.contains("type") && request["type"].is_string() ? &request["type"] : nullptr;
    std::string name = type ? type->get<std::string>() : "";
    std::optional<panel_request> what = panel_request_named(name);
    if (!what) {
        return refuse(
            id, {400, "unknown request type " + excerpt(name, 40) + ": use mouse, variable, control, layout or save"});
    }
    using outcome = std::variant<panel_answer, refusal>;
    ++asked_;
    core_.on_panel<outcome>(
        [protocol = &core_.protocol, what = *what, request = std::move(request), client = slot_.id()]() -> outcome {
            try {
                return protocol->run(what, request, client);
            } catch (...) {
                return refusal_of(std::current_exception());
            }
        },
        [self = shared_from_this(), id](outcome made) {
            --self->asked_;
            if (auto* refused = std::get_if<refusal>(&made)) {
                self->enqueue(refusal_text(error_message(id, *refused)));
            } else {
                const panel_answer& answer = std::get<panel_answer>(made);
                json own = answer.own;
                own["id"] = id;
                self->queue_update(answer.after, &own);
            }
            self->write_next();
            self->read();
        });
}

void live_socket::refuse(const json& id, const refusal& refused) {
    std::string message = error_message(id, refused);
    if (asked_ == 0) {
        enqueue(refusal_text(std::move(message)));
        return;
    }
    // Behind answers still to come: it goes out in its turn.
    ++asked_;
    core_.on_panel<std::string>([message] { return message; },
                                [self = shared_from_this()](std::string text) {
                                    --self->asked_;
                                    self->enqueue(refusal_text(std::move(text)));
                                    self->write_next();
                                    self->read();
                                });
}

std::vector<live_socket::outgoing> live_socket::make_update(const std::shared_ptr<const panel_view>& now,
                                                            const json* answer) {
    std::vector<outgoing> made;
    bool fresh = !sent_ || sent_->identity() != now->identity();
    if (!fresh && !answer && sent_->version() == now->version()) return made;
    const panel_snapshot& snapshot = now->snapshot();
    json message;
    if (fresh) {
        message = now->state();
        message["type"] = "hello";
        message["identity"] = now->identity();
        message["scene"] = scene_json();
        events_sent_ = 0;
    } else {
        message = state_change(sent_->state(), now->state());
        message["type"] = "state";
    }
    json events = now->events(events_sent_);
    if (snapshot.events && !snapshot.events->empty())
        events_sent_ = std::max(events_sent_, snapshot.events->back().number);
    if (fresh || !events.empty()) message["events"] = std::move(events);
    if (answer) message["answer"] = *answer;
    look_sender::update looks = looks_.next(snapshot.pictures, fresh);
    std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // The looks go as JSON text made once per gauge and element: spliced in, not parsed.
    text.pop_back();
    if (!looks.modules.empty()) text += ",\"modules\":" + looks.modules;
    if (!looks.gauges.empty()) text += ",\"gauges\":" + looks.gauges;
    text += '}';
    outgoing& state = made.emplace_back();
    state.text = std::move(text);
    if (answer) state.answer = *answer;
    sent_ = now;
    for (look_sender::update::bitmap& bitmap : looks.bitmaps) {
        outgoing& picture = made.emplace_back();
        picture.binary = true;
        picture.bitmap = std::move(bitmap);
    }
    return made;
}

void live_socket::queue_update(const std::shared_ptr<const panel_view>& now, const json* answer) {
    std::vector<outgoing> made = make_update(now, answer);
    if (!made.empty()) enqueue(std::move(made));
}

// What a socket holds of a message: its text, or a bitmap's header (the PNG is the module's).
std::size_t live_socket::held_bytes(const outgoing& m) { return m.binary ? m.bitmap.header.size() : m.text.size(); }

void live_socket::enqueue(std::vector<outgoing> made) {
    if (closing_) return;
    std::size_t bytes = 0;
    for (const outgoing& m : made) bytes += held_bytes(m);
    const std::size_t most = core_.limits.socket_queue_bytes;
    if (!queue_.empty() && queued_bytes_ + bytes > most) {
        // What waits, but the message on its way, is replaced by the newest state as a hello,
        // then the answers and refusals still owed, in their order.
        std::vector<outgoing> owed;
        std::size_t keep = writing_ ? 1 : 0;
        for (std::size_t i = keep; i < queue_.size(); ++i) {
            if (queue_[i].answer || queue_[i].refusal) owed.push_back(std::move(queue_[i]));
        }
        for (outgoing& m : made) {
            if (m.answer || m.refusal) owed.push_back(std::move(m));
        }
        queue_.resize(keep);
        queued_bytes_ = keep ? held_bytes(queue_.front()) : 0;
        sent_.reset();
        std::shared_ptr<const panel_view> newest = core_.protocol.latest();
        made = make_update(newest, nullptr);
        for (outgoing& m : owed) {
            if (!m.answer) {
                made.push_back(std::move(m));
                continue;
            }
            std::vector<outgoing> answered = make_update(newest, &*m.answer);
            for (outgoing& a : answered) made.push_back(std::move(a));
        }
    }
    for (outgoing& m : made) {
        queued_bytes_ += held_bytes(m);
        queue_.push_back(std::move(m));
    }
    if (queued_bytes_ > most && queue_.size() > 1) close_behind();  // past the limit with only what is owed
}

void live_socket::close_behind() {
    closing_ = true;
    queue_.resize(writing_ ? 1 : 0);  // what waits is let go at once
    queued_bytes_ = queue_.empty() ? 0 : held_bytes(queue_.front());
    std::string reason = "the page fell behind: more than " + std::to_string(core_.limits.socket_queue_bytes / 1024) +
                         " KiB waiting to be sent to it";
    // Goes once the message on its way has gone; a page that takes nothing more is cut off.
    ws_.async_close(websocket::close_reason(websocket::close_code::policy_error, reason),
                    [self = shared_from_this()](beast::error_code) { self->open_ = false; });
    give_up_.expires_after(core_.limits.write_time);
    give_up_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec) return;
        beast::get_lowest_layer(self->ws_).close();
    });
}

void live_socket::write_next() {
    if (writing_ || !open_ || closing_) return;
    if (queue_.empty() && asked_ == 0) queue_update(core_.protocol.latest(), nullptr);
    if (queue_.empty() || closing_) return;
    writing_ = true;
    const outgoing& next = queue_.front();
    ws_.binary(next.binary);
    auto done = [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->writing_ = false;
        if (ec) {
            self->open_ = false;
            return;
        }
        self->queued_bytes_ -= held_bytes(self->queue_.front());
        self->queue_.pop_front();
        self->write_next();
        self->read();  // resumes reading if a full queue had stopped it
    };
    if (next.binary) {
        std::array<asio::const_buffer, 2> buffers{asio::buffer(next.bitmap.header), asio::buffer(*next.bitmap.png)};
        ws_.async_write(buffers, std::move(done));
    } else {
        ws_.async_write(asio::buffer(next.text), std::move(done));
    }
}

}  // namespace bench::web
