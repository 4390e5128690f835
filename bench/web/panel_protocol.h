// The one way a request reaches the live panel, whether it comes as an HTTP request or a
// live-socket message: its JSON read into the panel's typed call, the call made, and the
// answer written from the snapshot after it; every refusal mapped to its status in one
// place. The panel's snapshots in the wire's JSON, each made once, are here too: the
// requests that only read them are answered without the panel.
#pragma once

#include "bench/web/gauge_pictures.h"
#include "bench/web/live_panel.h"
#include "bench/web/request_checks.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bench::web {

inline constexpr std::size_t MAX_DRAG_POINTS = 512;  // in one move
// POST /api/palette: another configuration's bytes in base64 (a third more than the 4 MiB
// a configuration holds) and room for its name.
inline constexpr std::size_t MAX_PALETTE_BODY_BYTES = (MAX_CONFIG_BYTES + 2) / 3 * 4 + 4096;

// A request refused: the status it is answered with, and one line that says why.
struct refusal {
    int status = 500;
    std::string message = {};
};
// What a request threw, as its answer: a request_error its own status; a panel_refusal by
// its reason (malformed 400, not found 404, forbidden 403, conflict 409, failed 500); JSON
// that is not what was asked for 400; anything else 500.
refusal refusal_of(std::exception_ptr error);

// The requests that need the panel: each the body of a POST over HTTP, and a message of
// its name over the live socket, with the same fields.
enum class panel_request { mouse, variable, control, layout, save };
struct panel_request_route {
    panel_request what;
    std::string_view name;  // the live socket's "type"
    std::string_view path;  // the POST's
};
std::span<const panel_request_route> panel_request_routes();
std::optional<panel_request> panel_request_named(std::string_view name);

nlohmann::json event_json(const logged_event& e);

// A description in the wire's JSON, made once.
class described_json;

// The panel as of one snapshot, in the wire's JSON: each part made when first asked for,
// from whichever thread asks, and then kept.
class panel_view {
public:
    panel_view(std::shared_ptr<const panel_snapshot> snapshot, std::shared_ptr<const described_json> description);
    const panel_snapshot& snapshot() const { return *snapshot_; }
    uint64_t version() const { return snapshot_->version(); }
    const std::string& identity() const { return snapshot_->identity(); }
    // The state answer (version, cycle, switches, rate, pictures, variables, model, held,
    // resets, layout version, unsaved), without the key events.
    const nlohmann::json& state() const;
    // The key events numbered past `after`, oldest first.
    nlohmann::json events(uint64_t after) const;
    // GET /api/state's answer: the state with the key events past `events_after`, one line.
    std::string state_text(uint64_t events_after) const;
    // GET /api/panel's answer: the layout, the gauges and their areas, the variables, the
    // model's quantities, the key events' names and the identity.
    const nlohmann::json& description() const;
    const std::string& description_text() const;

private:
    std::shared_ptr<const panel_snapshot> snapshot_;
    std::shared_ptr<const described_json> description_;
    mutable std::once_flag state_once_, text_once_;
    mutable nlohmann::json state_;
    mutable std::string text_;  // state_ written out
};

// What a request that needs the panel answers.
struct panel_answer {
    panel_request what = panel_request::control;
    std::shared_ptr<const panel_view> after = {};  // the panel just after the request
    // What the request answers beside the state: a mouse action's "area", "calls" and
    // "events_sent"; a layout edit's "description" (with the "key" of a gauge added); a
    // save's "file", "written" and "changes".
    nlohmann::json own = nlohmann::json::object();
    // The POST's answer: for a mouse action, a value or a switch, the state with what the
    // request answers beside it; a layout edit's new description; what a save wrote.
    std::string http_text() const;
};

class panel_protocol {
public:
    // The panel's only listener while this lives. `painter` paints a gauge's layers for
    // picture.png and the editor's palette (the renderer, natively); without one,
    // picture.png is refused with 501 and the palette shows each module's background.
    explicit panel_protocol(live_panel& panel, layer_painter painter = {});
    ~panel_protocol();
    panel_protocol(const panel_protocol&) = delete;
    panel_protocol& operator=(const panel_protocol&) = delete;

    live_panel& panel() const { return panel_; }
    // The latest view of the panel; a new one after each snapshot.
    std::shared_ptr<const panel_view> latest() const;
    // Called after each new view, from the thread that made it, with the panel locked: it
    // may only hand the change on.
    void on_change(std::function<void()> listener);

    // The request made of the panel. The server calls it on the panel's thread; any thread
    // may, and then waits for the panel. Throws what refusal_of maps.
    panel_answer run(panel_request what, const nlohmann::json& request, client_id client = LOCAL_CLIENT);

    // A gauge's latest picture, painted now (501 without a painter), and a window's
    // background bitmap, from the latest view: 404 for a gauge or window the panel lacks,
    // or a window without a background.
    std::shared_ptr<const std::vector<uint8_t>> gauge_png(int gauge) const;
    std::shared_ptr<const std::vector<uint8_t>> background_png(int window);
    // The same once made (null until then, or for a window without one): no work done.
    std::shared_ptr<const std::vector<uint8_t>> kept_background_png(int window) const;
    // A module the bench has, at rest; 404 for one it lacks. Drawn the first time with the
    // painter, on the panel; kept_module_png has it without the panel once made.
    std::shared_ptr<const std::vector<uint8_t>> module_png(const std::string& module);
    std::shared_ptr<const std::vector<uint8_t>> kept_module_png(const std::string& module) const;

    // GET /api/palettes/N: the gauge lines of the Nth configuration the bench offers, read
    // now with the same reader, read only: each line's name, key, window, place and size,
    // and whether the bench has its module (then its picture). 404 for one it does not
    // offer, 409 for one that cannot be read.
    nlohmann::json palette(std::size_t number) const;
    // POST /api/palette, {"name": the file's name, "base64": its bytes}: the same of a file
    // the page read; 413 past MAX_CONFIG_BYTES, 400 for one that cannot be read. Nothing
    // is kept of it.
    nlohmann::json uploaded_palette(const nlohmann::json& request) const;

private:
    void take(const std::shared_ptr<const panel_snapshot>& snapshot);

    live_panel& panel_;
    editor_pictures pictures_;
    mutable std::mutex mutex_;
    std::shared_ptr<const panel_view> latest_;
    std::shared_ptr<const described_json> description_;  // the latest view's; only take() touches it
    std::function<void()> listener_;
};

}  // namespace bench::web
