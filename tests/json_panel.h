// A live panel as the preview server has it, for tests: the panel runtime with the element
// painter, its protocol with the renderer painting its pictures, and the requests the server takes, each sent as its
// JSON through the protocol and answered as a POST answers it. A refusal is thrown as a request_error with the status
// the server answers it with.
#pragma once

#include "bench/draw/render.h"
#include "bench/web/gauge_pictures.h"
#include "bench/web/live_panel.h"
#include "bench/web/panel_protocol.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>
#include <string>

namespace json_panel_fixture {

using nlohmann::json;

class json_panel {
public:
    json_panel(bench::web::live_options options, std::ostream& warnings)
        : runtime_(
              std::make_unique<bench::web::live_panel>(std::move(options), bench::web::element_painter(), warnings)),
          protocol_(std::make_unique<bench::web::panel_protocol>(*runtime_, bench::layers_png)) {}

    bench::web::live_panel& runtime() { return *runtime_; }
    bench::web::panel_protocol& protocol() { return *protocol_; }

    // GET /api/panel's answer, and GET /api/state's (every key event).
    json describe() const { return protocol_->latest()->description(); }
    json state() const { return json::parse(protocol_->latest()->state_text(0)); }

    json call(bench::web::panel_request what, const json& request,
              bench::web::client_id client = bench::web::LOCAL_CLIENT) {
        try {
            return json::parse(protocol_->run(what, request, client).http_text());
        } catch (...) {
            bench::web::refusal refused = bench::web::refusal_of(std::current_exception());
            throw bench::web::request_error(refused.status, refused.message);
        }
    }
    json mouse(const json& request, bench::web::client_id client = bench::web::LOCAL_CLIENT) {
        return call(bench::web::panel_request::mouse, request, client);
    }
    json set_variable(const json& request) { return call(bench::web::panel_request::variable, request); }
    json control(const json& request) { return call(bench::web::panel_request::control, request); }
    json edit_layout(const json& request) { return call(bench::web::panel_request::layout, request); }
    json save_layout(const json& request) { return call(bench::web::panel_request::save, request); }

    template <typename Call>
    auto picture(Call make) -> decltype(make()) {
        try {
            return make();
        } catch (...) {
            bench::web::refusal refused = bench::web::refusal_of(std::current_exception());
            throw bench::web::request_error(refused.status, refused.message);
        }
    }
    std::shared_ptr<const std::vector<uint8_t>> picture_png(int gauge) {
        return picture([&] { return protocol_->gauge_png(gauge); });
    }
    std::shared_ptr<const std::vector<uint8_t>> background_png(int window) {
        return picture([&] { return protocol_->background_png(window); });
    }
    std::shared_ptr<const std::vector<uint8_t>> module_picture_png(const std::string& module) {
        return picture([&] { return protocol_->module_png(module); });
    }

    void run_cycle() { runtime_->run_cycle(); }
    void release(bench::web::client_id client) { runtime_->release(client); }
    std::size_t pressed_count() const { return runtime_->pressed_count(); }
    uint64_t version() const { return runtime_->version(); }
    std::string identity() const { return runtime_->identity(); }
    std::shared_ptr<const bench::web::panel_snapshot> snapshot() const { return runtime_->snapshot(); }
    void start() { runtime_->start(); }
    void stop() { runtime_->stop(); }

private:
    std::unique_ptr<bench::web::live_panel> runtime_;
    std::unique_ptr<bench::web::panel_protocol> protocol_;
};

}  // namespace json_panel_fixture
