// The live socket as a page uses it: the first message is the panel's identity, version
// and state, followed by every gauge's whole picture; a click is answered with the state
// after it and its new picture at once, as a rectangle onto the picture the page has; a
// pressed area belongs to the socket that pressed it and goes with it; refused requests are
// answered and the socket stays open. Native only: the preview is.
#if !defined(_WIN32)

#include "png_decoding.h"
#include "preview_fixture.h"

#include <atomic>
#include <future>
#include <map>
#include <set>

namespace {

using namespace preview_fixture;

struct LiveSocket : testing::Test {
    void SetUp() override {
        if (!have_gauges()) GTEST_SKIP() << "no built .gau files in " << resource_files::shipped_dir() << ": run make first";
    }
};

// A gauge's picture as a page holds it: RGBA rows, patched by each rectangle that comes.
struct shown_picture {
    int32_t width = 0, height = 0;
    uint64_t version = 0;
    std::vector<uint8_t> rgba;

    void take(const live_client::message& m) {
        ASSERT_TRUE(m.picture);
        const bench::web::picture_header& h = *m.picture;
        if (h.base == 0) {
            width = h.width;
            height = h.height;
            rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
        } else {
            ASSERT_EQ(h.base, version) << "a rectangle onto a picture the page does not have";
        }
        ASSERT_LE(h.rect.x + h.rect.width, width);
        ASSERT_LE(h.rect.y + h.rect.height, height);
        const uint8_t* pixels = m.bytes.data() + bench::web::PICTURE_HEADER_BYTES;
        for (int32_t y = 0; y < h.rect.height; ++y) {
            std::copy_n(pixels + static_cast<std::size_t>(y) * h.rect.width * 4, h.rect.width * 4,
                        rgba.begin() + (static_cast<std::size_t>(h.rect.y + y) * width + h.rect.x) * 4);
        }
        version = h.version;
    }
};

std::optional<json> variable_in(const json& message, uint32_t token) {
    for (const json& v : message.value("variables", json::array())) {
        if (v["token"] == token) return v;
    }
    return std::nullopt;
}

TEST_F(LiveSocket, FirstTheIdentityVersionAndStateThenEveryWholePicture) {
    served_panel served;
    live_client page(served.port());
    json hello = page.next().text;
    json described = served.panel->describe();
    EXPECT_EQ(hello["type"], "hello");
    EXPECT_EQ(hello["identity"], described["identity"]);
    EXPECT_EQ(hello["version"], served.panel->version());
    json state = served.panel->state();
    for (const auto& [key, value] : state.items()) {
        EXPECT_EQ(hello[key], value) << key << ": every field of the state answer";
    }
    EXPECT_EQ(variable_in(hello, 38).value()["text"], "0x1200");
    for (std::size_t i = 0; i < described["gauges"].size(); ++i) {
        live_client::message m = page.next();
        ASSERT_TRUE(m.binary && m.picture);
        EXPECT_EQ(m.picture->gauge, i);
        EXPECT_EQ(m.picture->base, 0u);
        EXPECT_EQ(m.picture->version, hello["pictures"][i]);
        EXPECT_EQ(m.picture->width, described["gauges"][i]["width"]);
        EXPECT_EQ(m.picture->height, described["gauges"][i]["height"]);
        EXPECT_EQ(m.picture->rect, (bench::web::picture_rect{0, 0, m.picture->width, m.picture->height}));
        shown_picture shown;
        shown.take(m);
        EXPECT_EQ(shown.rgba, png_decoding::decode(*served.panel->picture_png(static_cast<int>(i))).rgba)
            << "the pixels of the PNG";
    }
}

TEST_F(LiveSocket, AClickIsAnsweredWithTheStateAfterItThenItsPictureBeforeAnyCycle) {
    served_panel served;
    served.panel->run_cycle();  // the magneto panel shows BOTH from its second cycle on
    live_client page(served.port());
    page.next();
    std::map<uint32_t, shown_picture> shown;
    for (int i = 0; i < 2; ++i) shown[i].take(page.next());
    page.send({{"type", "control"}, {"id", 1}, {"action", "pause"}});
    EXPECT_EQ(page.until([](const json& m) { return m.contains("answer"); }).back().text["paused"], true);

    page.send({{"type", "mouse"}, {"id", "tens up"}, {"gauge", 0}, {"action", "down"}, {"area", 1}});
    json answer = page.next().text;
    EXPECT_EQ(answer["type"], "state");
    EXPECT_EQ(answer["answer"], (json{{"id", "tens up"}, {"area", 1}, {"calls", 1}, {"events_sent", 1}}));
    EXPECT_EQ(variable_in(answer, 38).value()["text"], "0x1210");
    ASSERT_EQ(answer["events"].size(), 1u);
    EXPECT_EQ(answer["events"][0]["name"], "transponder tens digit up");
    ASSERT_EQ(answer["pictures"].size(), 1u) << "only the transponder's picture is new: " << answer["pictures"];
    EXPECT_GT(answer["pictures"].value("0", uint64_t{0}), shown[0].version);
    EXPECT_FALSE(answer.contains("night")) << "only what changed";
    // The new picture follows at once: a rectangle onto the one the page has.
    live_client::message picture = page.next();
    ASSERT_TRUE(picture.binary && picture.picture);
    EXPECT_EQ(picture.picture->gauge, 0u);
    EXPECT_EQ(picture.picture->base, shown[0].version);
    EXPECT_LT(picture.picture->rect.width * picture.picture->rect.height, picture.picture->width * picture.picture->height)
        << "a digit changed, not the whole panel";
    shown[0].take(picture);
    EXPECT_EQ(shown[0].version, answer["pictures"]["0"]);
    EXPECT_EQ(shown[0].rgba, png_decoding::decode(*served.panel->picture_png(0)).rgba);

    page.send({{"type", "mouse"}, {"id", 3}, {"gauge", 0}, {"action", "up"}});
    json up = page.next().text;
    EXPECT_EQ(up["answer"]["id"], 3);
    EXPECT_FALSE(up.contains("events")) << "no new key event";
}

// Layout edits and saves go over the socket too (a refusal is then an answer, not a failed
// request): the answer holds the new description; a removal renumbers the gauges after it,
// and each one's whole picture follows under its new id, after the state that says so.
TEST_F(LiveSocket, ALayoutEditIsAnsweredWithTheNewDescriptionAndPicturesByTheNewIds) {
    served_panel served;
    live_client page(served.port());
    json hello = page.next().text;
    for (int i = 0; i < 2; ++i) page.next();
    uint64_t layout = hello["layout_version"];

    page.send({{"type", "layout"}, {"id", 1}, {"action", "move"}, {"window", 0}, {"key", "gauge01"}, {"x", 10}, {"y", 210}});
    json moved = page.until([](const json& m) { return m.contains("answer"); }).back().text;
    EXPECT_EQ(moved["layout_version"], layout + 1);
    const json& description = moved["answer"]["description"];
    EXPECT_EQ(description["layout_version"], layout + 1);
    EXPECT_EQ(description["identity"], hello["identity"]);
    EXPECT_EQ(description["gauges"][1]["box"]["x"], 10);

    page.send({{"type", "layout"}, {"id", 2}, {"action", "remove"}, {"window", 0}, {"key", "gauge00"}});
    json removed = page.until([](const json& m) { return m.contains("answer"); }).back().text;
    EXPECT_EQ(removed["layout_version"], layout + 2);
    ASSERT_EQ(removed["answer"]["description"]["gauges"].size(), 1u);
    EXPECT_EQ(removed["answer"]["description"]["gauges"][0]["name"], "QK_Tarn_Magnetos2");
    live_client::message picture = page.next();
    ASSERT_TRUE(picture.binary && picture.picture);
    EXPECT_EQ(picture.picture->gauge, 0u);
    EXPECT_EQ(picture.picture->base, 0u) << "whole: the page never had this gauge's picture under id 0";
    EXPECT_EQ(picture.picture->width, removed["answer"]["description"]["gauges"][0]["width"]);

    page.send({{"type", "save"}, {"id", 3}});
    json refused = page.until([](const json& m) { return m["type"] == "error"; }).back().text;
    EXPECT_EQ(refused["id"], 3);
    EXPECT_EQ(refused["status"], 403);
    page.send({{"type", "layout"}, {"id", 4}, {"action", "restore"}, {"layout_version", layout}});
    json restored = page.until([](const json& m) { return m.contains("answer"); }).back().text;
    EXPECT_EQ(restored["answer"]["description"]["gauges"].size(), 2u);
}

TEST_F(LiveSocket, APressedAreaBelongsToTheSocketThatPressedIt) {
    served_panel served;
    live_client a(served.port()), b(served.port());
    a.next();
    b.next();
    auto answer = [](live_client& page, json request) {
        page.send(request);
        return page.until([&](const json& m) {
            return (m.contains("answer") && m["answer"]["id"] == request["id"]) || (m["type"] == "error" && m["id"] == request["id"]);
        }).back().text;
    };
    json repeat = {{"type", "mouse"}, {"gauge", 0}, {"action", "repeat"}, {"x", 369}, {"y", 99}};
    EXPECT_EQ(answer(a, {{"type", "mouse"}, {"id", 1}, {"gauge", 0}, {"action", "down"}, {"area", 1}})["answer"]["calls"], 1);
    repeat["id"] = 2;
    json refused = answer(b, repeat);
    EXPECT_EQ(refused["type"], "error");
    EXPECT_EQ(refused["status"], 409);
    // The other page's own press and release of the same area leave the first one's alone.
    EXPECT_EQ(answer(b, {{"type", "mouse"}, {"id", 3}, {"gauge", 0}, {"action", "down"}, {"area", 1}})["answer"]["calls"], 1);
    EXPECT_EQ(answer(b, {{"type", "mouse"}, {"id", 4}, {"gauge", 0}, {"action", "up"}})["answer"]["id"], 4);
    repeat["id"] = 5;
    json fired = answer(a, repeat);
    EXPECT_EQ(fired["answer"]["calls"], 1);
    EXPECT_EQ(fired["answer"]["events_sent"], 1);
    EXPECT_EQ(served.panel->pressed_count(), 1u);
    a.close();
    EXPECT_TRUE(eventually([&] { return served.panel->pressed_count() == 0; })) << "a closed socket releases what it held";
    repeat["id"] = 6;
    EXPECT_EQ(answer(b, repeat)["status"], 409);
}

TEST_F(LiveSocket, RefusedRequestsAreAnsweredAndTheSocketStaysOpen) {
    served_panel served;
    live_client page(served.port());
    page.next();
    struct row {
        const char* what;
        std::string text;
        int status;
    };
    const row rows[] = {
        {"not JSON", "{\"type\": ", 400},
        {"not an object", "[1, 2]", 400},
        {"no type", R"({"id": 9, "gauge": 0})", 400},
        {"an unknown type", R"({"id": 9, "type": "fly"})", 400},
        {"a mouse request without its gauge", R"({"id": 9, "type": "mouse", "action": "down"})", 400},
        {"a gauge not on the panel", R"({"id": 9, "type": "mouse", "gauge": 7, "action": "down", "x": 1, "y": 1})", 404},
        {"a value that is not finite", R"({"id": 9, "type": "variable", "token": 38, "value": "1e999"})", 400},
        {"a number beyond a double's range", R"({"id": 9, "type": "variable", "token": 38, "value": 1e999})", 400},
        {"an unknown switch", R"({"id": 9, "type": "control", "action": "explode"})", 400},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        page.send_text(r.text);
        json refused = page.until([](const json& m) { return m["type"] == "error"; }).back().text;
        EXPECT_EQ(refused["status"], r.status) << refused;
        EXPECT_TRUE(refused["error"].is_string());
    }
    page.stream().binary(true);
    page.send_text("\x01\x02");
    EXPECT_EQ(page.until([](const json& m) { return m["type"] == "error"; }).back().text["status"], 400);
    page.stream().text(true);
    page.send({{"type", "control"}, {"id", 10}, {"action", "night"}});
    EXPECT_EQ(page.until([](const json& m) { return m.contains("answer"); }).back().text["night"], true);

    // A message over 64 KiB closes that socket, and only it.
    live_client big(served.port());
    big.next();
    big.send_text(R"({"type": "control", "action": ")" + std::string(70000, 'x') + "\"}");
    EXPECT_THROW(
        for (;;) big.next(), boost::system::system_error);
    page.send({{"type", "control"}, {"id", 11}, {"action", "day"}});
    EXPECT_EQ(page.until([](const json& m) { return m.contains("answer"); }).back().text["night"], false);
}

// A request is one request however it comes: each refused over the socket as over its
// POST, with the same status and the same words.
TEST_F(LiveSocket, EachRequestIsRefusedOverTheSocketAsOverHttp) {
    served_panel served;
    live_client page(served.port());
    page.next();
    const json bodies[] = {
        json::object(),
        {{"gauge", 9}, {"action", "down"}, {"x", 1}, {"y", 1}, {"token", 4}, {"value", 1}, {"window", 7},
         {"key", "gauge00"}, {"name", "altitude"}},
        {{"action", "fly"}, {"gauge", "0"}, {"token", -1}, {"value", "1e999"}, {"layout_version", 0}},
        {{"action", "remove"}, {"window", 0}, {"key", "gauge77"}, {"gauge", 0}, {"token", 38}, {"word", "xyz"}},
    };
    int id = 0;
    std::set<int> statuses;
    for (const bench::web::panel_request_route& route : bench::web::panel_request_routes()) {
        for (const json& body : bodies) {
            SCOPED_TRACE(std::string(route.name) + " " + body.dump());
            auto answer = ask(served.port(), request("POST", route.path, body.dump()));
            ASSERT_TRUE(answer);
            json message = body;
            message["type"] = route.name;
            message["id"] = ++id;
            page.send(message);
            json refused = page.until([&](const json& m) {
                return (m["type"] == "error" && m["id"] == id) || (m.contains("answer") && m["answer"]["id"] == id);
            }).back().text;
            if (answer->result_int() == 200u) {
                EXPECT_TRUE(refused.contains("answer")) << refused;
                continue;
            }
            EXPECT_EQ(refused["status"], answer->result_int());
            EXPECT_EQ(refused["error"], json::parse(answer->body())["error"]);
            statuses.insert(refused["status"].get<int>());
        }
    }
    EXPECT_EQ(statuses, (std::set<int>{400, 403, 404})) << "the bodies reach past the checks of each kind";
}

// A page's requests are answered in the order sent, a refusal among them in its turn, each
// answer with the state its request made, however many waited for a busy panel.
TEST_F(LiveSocket, RequestsAreAnsweredInTheOrderSent) {
    served_panel served;
    bench::web::live_panel& runtime = served.panel->runtime();
    live_client page(served.port());
    page.next();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> busy = false;
    runtime.post([&busy, released] {
        busy = true;
        released.wait();
    });
    struct let_go {
        std::promise<void>& release;
        bool done = false;
        void now() {
            if (!std::exchange(done, true)) release.set_value();
        }
        ~let_go() { now(); }
    } go{release};
    ASSERT_TRUE(eventually([&] { return busy.load(); }));
    constexpr int SENT = 150;
    for (int id = 1; id <= SENT; ++id) {
        if (id == 40) page.send({{"type", "fly"}, {"id", id}});
        else page.send({{"type", "control"}, {"id", id}, {"action", id % 2 ? "night" : "day"}});
    }
    ASSERT_TRUE(eventually([&] { return runtime.queued() >= 60; })) << "read on while the panel is busy";
    go.now();
    bool night = false;  // as the page has it: a state message carries only what changed
    for (int id = 1; id <= SENT; ++id) {
        json m = page.until([](const json& m) { return m.contains("answer") || m["type"] == "error"; }).back().text;
        if (id == 40) {
            EXPECT_EQ(m["type"], "error");
            EXPECT_EQ(m["id"], id);
        } else {
            ASSERT_EQ(m["answer"]["id"], id) << "out of order";
            night = m.value("night", night);
            EXPECT_EQ(night, id % 2 == 1) << "each answer carries the state it made";
        }
    }
}

TEST_F(LiveSocket, IsOpenedOnlyFromThisServersOwnPage) {
    served_panel served;
    std::string own = "http://127.0.0.1:" + std::to_string(served.port());
    EXPECT_EQ(live_client(served.port(), own).next().text["type"], "hello");
    EXPECT_EQ(live_client(served.port()).next().text["type"], "hello") << "a program sends no Origin";
    EXPECT_THROW(live_client(served.port(), "http://example.com"), boost::system::system_error);
    EXPECT_THROW(live_client(served.port(), "null"), boost::system::system_error);
    raw_client rebound(served.port());
    rebound.send("GET /api/live HTTP/1.1\r\nHost: rebound.example.com\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    auto answer = rebound.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result_int(), 403u);
}

TEST_F(LiveSocket, APageThatReadsNothingIsClosedAndItsPlaceFreed) {
    bench::web::server_limits limits = patient_limits();
    limits.connections = 1;
    limits.socket_idle = std::chrono::milliseconds(300);
    served_panel served(TWO_GAUGES, limits, true);
    live_client silent(served.port());
    silent.next();  // then never read again: no answer to the server's ping either
    EXPECT_TRUE(eventually([&] {
        auto panel = ask(served.port(), request("GET", "/api/panel"));
        return panel && panel->result_int() == 200;
    }));
}

TEST_F(LiveSocket, TheIdentityFollowsThePanelLoaded) {
    auto identity_of = [](const std::string& config) {
        std::ostringstream warnings;
        return open_panel(config, warnings)->identity();
    };
    std::string first = identity_of(TWO_GAUGES);
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(identity_of(TWO_GAUGES), first) << "the same panel again";
    std::string moved = TWO_GAUGES;
    moved.replace(moved.find("0, 200, 177"), 11, "0, 210, 177");
    EXPECT_NE(identity_of(moved), first);
    EXPECT_NE(identity_of("[Window00]\nsize_mm=900,400\ngauge00=QK_Quill_Transponder!QK_Quill_Transponder, 0, 0\n"), first);
    // A reset loads the same panel again: the same identity, every picture whole again.
    served_panel served;
    live_client page(served.port());
    page.next();
    page.next();
    page.next();
    page.send({{"type", "control"}, {"id", 1}, {"action", "reset"}});
    auto seen = page.until([](const json& m) { return m.contains("answer"); });
    EXPECT_EQ(seen.back().text["type"], "state");
    EXPECT_EQ(served.panel->identity(), first);
    for (int i = 0; i < 2; ++i) {
        live_client::message m = page.next();
        ASSERT_TRUE(m.picture);
        EXPECT_EQ(m.picture->base, 0u) << "the modules loaded afresh draw their pictures afresh";
    }
}

}  // namespace

#endif
