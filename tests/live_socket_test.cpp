// The live socket as a page uses it: the first message is the panel's identity, version
// and state with every gauge's look (its module, once, with its bitmaps; each element's
// state), then each bitmap as it is in the module; a click is answered with the state
// after it and only the elements it changed, at once; a pressed area belongs to the socket
// that pressed it and goes with it; refused requests are answered and the socket stays
// open. Native only: the preview is.
#if !defined(_WIN32)

#include "bench/draw/geometry.h"
#include "png_decoding.h"
#include "preview_fixture.h"

#include <fstream>
#include <numeric>
#include <iostream>
#include <unistd.h>
#include <atomic>
#include <future>
#include <map>
#include <set>

namespace {

using namespace preview_fixture;

struct LiveSocket : testing::Test {
    void SetUp() override {
        if (!have_gauges())
            GTEST_SKIP() << "no built .gau files in " << resource_files::shipped_dir() << ": run make first";
    }
};

// The gauges as a page holds them: each module with the bitmaps it lists, each bitmap's PNG
// as it came, each gauge's element states, taken whole or patched by what changed.
struct page_scene {
    std::map<int, json> modules;                       // by index
    std::map<uint32_t, std::vector<uint8_t>> bitmaps;  // PNG files, by index
    std::map<int, json> gauges;                        // by id: {"v", "m", "e": [...]}
    int bitmap_messages = 0;

    // A text message, then the bitmap messages that follow it for the modules it lists.
    void take(const json& m, live_client& page) {
        std::set<uint32_t> listed;
        const json none = json::array();
        const json& listed_modules = m.contains("modules") ? m["modules"] : none;
        for (const json& module : listed_modules) {
            int index = module["index"].get<int>();
            ASSERT_FALSE(modules.contains(index)) << "module " << index << " listed twice";
            modules[index] = module;
            for (const auto& [id, b] : module["bitmaps"].items()) listed.insert(b["index"].get<uint32_t>());
        }
        const json no_gauges = json::object();
        const json& listed_gauges = m.contains("gauges") ? m["gauges"] : no_gauges;
        for (const auto& [key, g] : listed_gauges.items()) {
            int id = std::stoi(key);
            if (g.contains("m")) {
                ASSERT_TRUE(modules.contains(g["m"].get<int>())) << "gauge " << id << " of a module the page lacks";
                gauges[id] = g;
                continue;
            }
            ASSERT_TRUE(gauges.contains(id)) << "a change to gauge " << id << ", which the page lacks";
            json& had = gauges[id];
            had["v"] = g["v"];
            for (const auto& [index, state] : g["e"].items()) had["e"][std::stoi(index)] = state;
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            live_client::message b = page.next();
            ASSERT_TRUE(b.binary && b.bitmap) << "the bitmaps listed follow their text";
            ASSERT_TRUE(listed.contains(*b.bitmap));
            ASSERT_FALSE(bitmaps.contains(*b.bitmap)) << "bitmap " << *b.bitmap << " sent twice";
            bitmaps[*b.bitmap].assign(b.bytes.begin() + bench::web::BITMAP_HEADER_BYTES, b.bytes.end());
            ++bitmap_messages;
        }
    }
    const json& module_of(int id) { return modules.at(gauges.at(id)["m"].get<int>()); }
    // The texts a gauge's strings show, in chain order.
    std::string texts(int id) {
        std::string out;
        for (const json& e : gauges.at(id)["e"]) {
            if (e.is_object() && e.contains("t")) out += e["t"].get<std::string>();
        }
        return out;
    }
};

// Finds a variable by its token. A message without "variables" counts as an empty list and gives
// nullopt, on which the callers' value() throws and fails the test. The match is returned as a
// copy because the list being searched is a temporary.
std::optional<json> variable_in(const json& message, uint32_t token) {
    for (const json& v : message.value("variables", json::array())) {
        if (v["token"] == token) return v;
    }
    return std::nullopt;
}

TEST_F(LiveSocket, FirstTheIdentityVersionAndStateThenEveryGaugesLookAndEachBitmapAsTheModuleHoldsIt) {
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
    page_scene scene;
    scene.take(hello, page);
    ASSERT_EQ(scene.gauges.size(), described["gauges"].size());
    for (const json& g : described["gauges"]) {
        int id = g["id"];
        SCOPED_TRACE(g["name"].get<std::string>());
        EXPECT_EQ(scene.gauges[id]["v"], hello["pictures"][id]);
        const json& module = scene.module_of(id);
        EXPECT_EQ(module["gauge"], g["name"]);
        EXPECT_EQ(module["width"], g["width"]);
        EXPECT_EQ(module["height"], g["height"]);
        EXPECT_EQ(module["elements"].size(), scene.gauges[id]["e"].size()) << "a state for each element";
        // Each bitmap as the module file holds it, pure black kept black.
        bench::bitmap_set held = bench::bitmap_set::from_module_file(resource_files::shipped_file(module["file"]));
        ASSERT_FALSE(module["bitmaps"].empty());
        for (const auto& [key, listed] : module["bitmaps"].items()) {
            const bench::rgb_image* image = held.find(std::stoi(key));
            ASSERT_TRUE(image) << "bitmap " << key;
            png_decoding::decoded_png png = png_decoding::decode(scene.bitmaps.at(listed["index"].get<uint32_t>()));
            ASSERT_EQ(png.width, image->width);
            ASSERT_EQ(png.height, image->height);
            EXPECT_EQ(listed["width"], image->width);
            EXPECT_EQ(listed["height"], image->height);
            bool same = true;
            for (int y = 0; y < image->height && same; ++y) {
                for (int x = 0; x < image->width && same; ++x) {
                    const uint8_t* p = png.pixel(x, y);
                    same = p[0] == image->at(x, y).r && p[1] == image->at(x, y).g && p[2] == image->at(x, y).b &&
                           p[3] == 255;
                }
            }
            EXPECT_TRUE(same) << "bitmap " << key << " as the module holds it";
        }
    }
    EXPECT_EQ(scene.texts(0), "1200") << "the transponder's digits, code 0x1200";
}

TEST_F(LiveSocket, GaugesOfOneModuleShareItsBitmapsWhicheverPanelAndCount) {
    served_panel served(
        "[Window00]\nsize_mm=900,600\n"
        "gauge00=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 0, 0\n"
        "gauge01=QK_Quill_Transponder!QK_Quill_Transponder, 0, 200\n"
        "gauge02=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 300, 0, 150\n"
        "gauge03=qk_tarn_magnetos2!QK_Tarn_Magnetos2, 0, 400\n");
    live_client page(served.port());
    page_scene scene;
    scene.take(page.next().text, page);
    ASSERT_EQ(scene.gauges.size(), 4u);
    EXPECT_EQ(scene.modules.size(), 2u) << "each module once";
    int magnetos = scene.gauges[0]["m"];
    for (int id : {2, 3}) EXPECT_EQ(scene.gauges[id]["m"], magnetos) << id;
    std::size_t listed = 0;
    for (const auto& [index, module] : scene.modules) listed += module["bitmaps"].size();
    EXPECT_EQ(scene.bitmap_messages, static_cast<int>(listed)) << "each bitmap once";
}

TEST_F(LiveSocket, AClickIsAnsweredWithTheStateAfterItAndOnlyTheElementsItChanged) {
    served_panel served;
    served.panel->run_cycle();  // the magneto panel shows BOTH from its second cycle on
    live_client page(served.port());
    page_scene scene;
    scene.take(page.next().text, page);
    page.send({{"type", "control"}, {"id", 1}, {"action", "pause"}});
    EXPECT_EQ(page.until([](const json& m) { return m.contains("answer"); }).back().text["paused"], true);
    json before = scene.gauges[0];

    page.send({{"type", "mouse"}, {"id", "tens up"}, {"gauge", 0}, {"action", "down"}, {"area", 1}});
    live_client::message first = page.next();
    ASSERT_FALSE(first.binary) << "the answer comes first, with the new look in it";
    json answer = first.text;
    EXPECT_EQ(answer["type"], "state");
    EXPECT_EQ(answer["answer"], (json{{"id", "tens up"}, {"area", 1}, {"calls", 1}, {"events_sent", 1}}));
    EXPECT_EQ(variable_in(answer, 38).value()["text"], "0x1210");
    ASSERT_EQ(answer["events"].size(), 1u);
    EXPECT_EQ(answer["events"][0]["name"], "transponder tens digit up");
    ASSERT_EQ(answer["pictures"].size(), 1u) << "only the transponder is new: " << answer["pictures"];
    EXPECT_FALSE(answer.contains("night")) << "only what changed";
    ASSERT_EQ(answer["gauges"].size(), 1u) << answer["gauges"];
    const json& changed = answer["gauges"]["0"];
    EXPECT_EQ(changed["v"], answer["pictures"]["0"]);
    EXPECT_GT(changed["v"].get<uint64_t>(), before["v"].get<uint64_t>());
    EXPECT_FALSE(changed.contains("m")) << "the page has its module";
    ASSERT_EQ(changed["e"].size(), 1u) << "one digit changed: " << changed["e"];
    EXPECT_EQ(changed["e"].begin().value()["t"], "1");
    scene.take(answer, page);
    EXPECT_EQ(scene.texts(0), "1210");

    page.send({{"type", "mouse"}, {"id", 3}, {"gauge", 0}, {"action", "up"}});
    live_client::message up = page.next();
    ASSERT_FALSE(up.binary) << "no bitmap: the page has them all";
    EXPECT_EQ(up.text["answer"]["id"], 3);
    EXPECT_FALSE(up.text.contains("events")) << "no new key event";
    EXPECT_FALSE(up.text.contains("gauges")) << "nothing shown changed";
}

// Layout edits and saves go over the socket too (a refusal is then an answer, not a failed
// request): the answer holds the new description; a removal renumbers the gauges after it,
// and each one's whole look follows under its new id, in the state that says so.
TEST_F(LiveSocket, ALayoutEditIsAnsweredWithTheNewDescriptionAndLooksByTheNewIds) {
    served_panel served;
    live_client page(served.port());
    json hello = page.next().text;
    page_scene scene;
    scene.take(hello, page);
    uint64_t layout = hello["layout_version"];
    int magnetos = scene.gauges[1]["m"];

    page.send(
        {{"type", "layout"}, {"id", 1}, {"action", "move"}, {"window", 0}, {"key", "gauge01"}, {"x", 10}, {"y", 210}});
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
    ASSERT_TRUE(removed.contains("gauges")) << "the magneto panel's look under id 0";
    const json& now = removed["gauges"]["0"];
    EXPECT_EQ(now["m"], magnetos) << "whole, of the module the page has";
    EXPECT_FALSE(removed.contains("modules"));
    scene.take(removed, page);
    EXPECT_EQ(scene.gauges[0]["v"], removed["pictures"][0]);
    EXPECT_EQ(scene.gauges[0]["e"].size(), scene.modules[magnetos]["elements"].size())
        << "the magneto panel's elements";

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
        return page
            .until([&](const json& m) {
                return (m.contains("answer") && m["answer"]["id"] == request["id"]) ||
                       (m["type"] == "error" && m["id"] == request["id"]);
            })
            .back()
            .text;
    };
    json repeat = {{"type", "mouse"}, {"gauge", 0}, {"action", "repeat"}, {"x", 369}, {"y", 99}};
    EXPECT_EQ(
        answer(a, {{"type", "mouse"}, {"id", 1}, {"gauge", 0}, {"action", "down"}, {"area", 1}})["answer"]["calls"], 1);
    repeat["id"] = 2;
    json refused = answer(b, repeat);
    EXPECT_EQ(refused["type"], "error");
    EXPECT_EQ(refused["status"], 409);
    // The other page's own press and release of the same area leave the first one's alone.
    EXPECT_EQ(
        answer(b, {{"type", "mouse"}, {"id", 3}, {"gauge", 0}, {"action", "down"}, {"area", 1}})["answer"]["calls"], 1);
    EXPECT_EQ(answer(b, {{"type", "mouse"}, {"id", 4}, {"gauge", 0}, {"action", "up"}})["answer"]["id"], 4);
    repeat["id"] = 5;
    json fired = answer(a, repeat);
    EXPECT_EQ(fired["answer"]["calls"], 1);
    EXPECT_EQ(fired["answer"]["events_sent"], 1);
    EXPECT_EQ(served.panel->pressed_count(), 1u);
    a.close();
    EXPECT_TRUE(eventually([&] { return served.panel->pressed_count() == 0; }))
        << "a closed socket releases what it held";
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
        {"a gauge not on the panel", R"({"id": 9, "type": "mouse", "gauge": 7, "action": "down", "x": 1, "y": 1})",
         404},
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
    EXPECT_THROW(for (;;) big.next(), boost::system::system_error);
    page.send({{"type", "control"}, {"id", 11}, {"action", "day"}});
    EXPECT_EQ(page.until([](const json& m) { return m.contains("answer"); }).back().text["night"], false);
}

// Nesting past MAX_JSON_DEPTH is refused before the parser sees it, in a socket message and
// in a POST's body alike, with one line naming the limit; brackets in a string are text.
// 20 000 levels (40 KB) overflowed the stack of the sanitizer build before.
TEST_F(LiveSocket, JsonNestedPastItsDepthIsRefusedBeforeItIsParsed) {
    served_panel served;
    live_client page(served.port());
    page.next();
    constexpr std::size_t MOST = bench::web::MAX_JSON_DEPTH;
    auto arrays = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    auto objects = [](std::size_t levels) {
        std::string out;
        for (std::size_t i = 0; i < levels; ++i) out += "{\"a\":";
        return out + "1" + std::string(levels, '}');
    };
    // The request's own object is the first level.
    auto night_with = [](const std::string& extra) {
        return R"({"type": "control", "action": "night", "x": )" + extra + "}";
    };
    struct row {
        const char* what;
        std::string text;
        bool refused_for_depth;
    };
    const row rows[] = {
        {"at the limit, arrays", night_with(arrays(MOST - 1)), false},
        {"at the limit, objects", night_with(objects(MOST - 1)), false},
        {"one past it, arrays", night_with(arrays(MOST)), true},
        {"one past it, objects", night_with(objects(MOST)), true},
        {"20 000 deep", std::string(20000, '[') + std::string(20000, ']'), true},
        {"20 000 deep, never closed", std::string(20000, '{'), true},
        {"20 000 deep in a string", night_with("\"" + std::string(20000, '[') + "\\\"" + std::string(100, '{') + "\""),
         false},
    };
    int id = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_LT(r.text.size(), bench::web::server_limits{}.body_bytes) << "within the message and body limits";
        std::string message = r.text;
        if (message.starts_with("{\"type\"")) message.insert(1, "\"id\": " + std::to_string(++id) + ", ");
        page.send_text(message);
        json m = page.until([](const json& m) { return m["type"] == "error" || m.contains("answer"); }).back().text;
        auto answer = ask(served.port(), request("POST", "/api/control", r.text));
        ASSERT_TRUE(answer);
        if (r.refused_for_depth) {
            EXPECT_EQ(m["type"], "error") << m;
            EXPECT_EQ(m["status"], 400);
            std::string said = m["error"];
            EXPECT_NE(said.find("deeper than " + std::to_string(MOST)), std::string::npos) << said;
            EXPECT_EQ(answer->result_int(), 400u);
            EXPECT_EQ(json::parse(answer->body())["error"], said) << "the same words over HTTP";
        } else {
            EXPECT_TRUE(m.contains("answer")) << m;
            EXPECT_EQ(answer->result_int(), 200u) << answer->body();
        }
    }
}

// A request is one request however it comes: each refused over the socket as over its
// POST, with the same status and the same words.
TEST_F(LiveSocket, EachRequestIsRefusedOverTheSocketAsOverHttp) {
    served_panel served;
    live_client page(served.port());
    page.next();
    const json bodies[] = {
        json::object(),
        {{"gauge", 9},
         {"action", "down"},
         {"x", 1},
         {"y", 1},
         {"token", 4},
         {"value", 1},
         {"window", 7},
         {"key", "gauge00"},
         {"name", "altitude"}},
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
                                   return (m["type"] == "error" && m["id"] == id) ||
                                          (m.contains("answer") && m["answer"]["id"] == id);
                               })
                               .back()
                               .text;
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
    panel_hold hold;
    std::atomic<bool> busy = false;
    runtime.post([&busy, released = hold.released()] {
        busy = true;
        released.wait();
    });
    ASSERT_TRUE(eventually([&] { return busy.load(); }));
    constexpr int SENT = 150;
    for (int id = 1; id <= SENT; ++id) {
        if (id == 40) page.send({{"type", "fly"}, {"id", id}});
        else page.send({{"type", "control"}, {"id", id}, {"action", id % 2 ? "night" : "day"}});
    }
    ASSERT_TRUE(eventually([&] { return runtime.queued() >= 60; })) << "read on while the panel is busy";
    hold.let_go();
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
    rebound.send(
        "GET /api/live HTTP/1.1\r\nHost: rebound.example.com\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    auto answer = rebound.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result_int(), 403u);
}

TEST_F(LiveSocket, APageThatReadsNothingIsClosedAndItsPlaceFreed) {
    bench::web::server_limits limits = patient_limits();
    // With room for a single connection, the panel request below can succeed only after the silent
    // socket has been dropped. That socket lives to the end of the test, so its own destruction
    // can't be what frees the place.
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

// A page that reads nothing: its socket opened over a connection whose receive buffer is
// small, so that what the server sends stays with the server.
class deaf_page {
public:
    explicit deaf_page(int port) : ws_(io_) {
        tcp::socket& s = ws_.next_layer();
        s.open(tcp::v4());
        s.set_option(asio::socket_base::receive_buffer_size(4096));
        s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        timeval guard{.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(GUARD).count(), .tv_usec = 0};
        setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        ws_.handshake("127.0.0.1:" + std::to_string(port), "/api/live");
    }
    void send(const json& request) { ws_.write(asio::buffer(request.dump())); }
    // Reads at last, to the end: the reason the server closed the socket with; none when a
    // text message `last` takes came first (the server sent everything and closed nothing).
    template <typename Predicate>
    std::optional<websocket::close_reason> read_to_the_end(Predicate last) {
        beast::flat_buffer b;
        boost::system::error_code ec;
        for (;;) {
            ws_.read(b, ec);
            if (ec) break;
            if (!ws_.got_binary() && last(json::parse(beast::buffers_to_string(b.data())))) return std::nullopt;
            b.clear();
        }
        EXPECT_EQ(ec, websocket::error::closed) << ec.message();
        return ws_.reason();
    }
    void drop() { ws_.next_layer().close(); }
    // Reads the hello and every bitmap it lists, then reads no more.
    void take_hello() {
        json hello = texts_until([](const json& m) { return m["type"] == "hello"; }).back();
        std::size_t bitmaps = 0;
        for (const json& module : hello["modules"]) bitmaps += module["bitmaps"].size();
        for (beast::flat_buffer b; bitmaps > 0; b.clear()) {
            ws_.read(b);
            if (ws_.got_binary()) --bitmaps;
        }
    }
    // Reads at last: the text messages up to the one `wanted` takes.
    template <typename Predicate>
    std::vector<json> texts_until(Predicate wanted) {
        std::vector<json> seen;
        for (;;) {
            beast::flat_buffer b;
            ws_.read(b);
            if (ws_.got_binary()) continue;
            seen.push_back(json::parse(beast::buffers_to_string(b.data())));
            if (wanted(seen.back())) return seen;
        }
    }

private:
    asio::io_context io_;
    websocket::stream<tcp::socket> ws_;
};

// The panel's thread held by a job until let go (or the holder goes), as a long reset would.
class held_panel {
public:
    explicit held_panel(bench::web::live_panel& runtime) {
        std::shared_future<void> released = release_.get_future().share();
        runtime.post([this, released] {
            busy_ = true;
            released.wait();
        });
        EXPECT_TRUE(eventually([&] { return busy_.load(); }));
    }
    ~held_panel() { let_go(); }
    void let_go() {
        if (!std::exchange(done_, true)) release_.set_value();
    }

private:
    std::promise<void> release_;
    std::atomic<bool> busy_ = false;
    bool done_ = false;
};

// `asked` requests sent while the panel was held are all with it, then it goes on: each
// is answered in one burst, none read later.
template <typename Send>
void asked_while_held(served_panel& served, std::size_t asked, Send send) {
    bench::web::live_panel& runtime = served.panel->runtime();
    held_panel held(runtime);
    send();
    ASSERT_TRUE(eventually([&] { return runtime.queued() >= asked; }));
    held.let_go();
}

// Every job handed to the panel before now has run and its answer has been handed back to
// the server's thread, which has taken it by the time a request sent after it is answered.
void all_answered(served_panel& served) {
    std::promise<void> ran;
    served.panel->runtime().post([&ran] { ran.set_value(); });
    ran.get_future().wait();
    ASSERT_TRUE(ask(served.port(), request("GET", "/api/panel")));
}

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A page that asks and never reads falls behind: what waits for it is replaced once by the
// newest, and when it is still behind past the limit the socket is closed with a reason
// naming it; a page that reads is served on meanwhile.
TEST_F(LiveSocket, APageFallenBehindPastItsQueuesLimitIsClosedWithTheLimitAsReason) {
    bench::web::server_limits limits = patient_limits();
    limits.socket_queue_bytes = 16 * 1024;
    limits.socket_send_buffer = 4096;
    served_panel served(TWO_GAUGES, limits);
    live_client reader(served.port());
    reader.next();
    deaf_page deaf(served.port());
    constexpr int ASKED = 40;  // each answer holds the whole description: far past the limit and what the buffers take
    asked_while_held(served, ASKED, [&] {
        for (int id = 1; id <= ASKED; ++id)
            deaf.send({{"type", "layout"}, {"id", id}, {"action", "screen"}, {"width", 1024}, {"height", 768}});
    });
    all_answered(served);
    std::optional<websocket::close_reason> reason =
        deaf.read_to_the_end([](const json& m) { return m.contains("answer") && m["answer"]["id"] == ASKED; });
    ASSERT_TRUE(reason) << "every answer sent: not closed";
    EXPECT_EQ(reason->code, websocket::close_code::policy_error);
    std::string said(reason->reason.data(), reason->reason.size());
    EXPECT_NE(said.find(std::to_string(limits.socket_queue_bytes / 1024) + " KiB"), std::string::npos) << said;
    reader.send({{"type", "control"}, {"id", 1}, {"action", "night"}});
    EXPECT_EQ(reader.until([](const json& m) { return m.contains("answer"); }).back().text["night"], true);
}

// A page behind gets the newest state afresh and every answer it waits for, in order: the
// answers' states are replaced, not their ids, and the night it ends in is the one last
// asked for.
TEST_F(LiveSocket, APageBehindGetsTheNewestStateAndEveryAnswerOwed) {
    bench::web::server_limits limits = patient_limits();
    limits.socket_queue_bytes = 512 * 1024;
    limits.socket_send_buffer = 4096;
    // The default panel's twenty gauges ten times over: each answer's state far larger than
    // what the system's buffers take, the hello well within the limit.
    std::ifstream in(SOURCE_DIR "/resources/panel/default.cfg");
    std::string config, line, copies;
    std::vector<std::string> placed;
    while (std::getline(in, line)) {
        config += line + "\n";
        if (line.starts_with("gauge") && line.find('=') == 7) placed.push_back(line.substr(7));
        if (line.starts_with("ident=")) config += "@copies@\n";
    }
    for (std::size_t n = placed.size(); n < 10 * placed.size(); ++n) {
        copies += "gauge" + std::to_string(n) + placed[n % placed.size()] + "\n";
    }
    config.replace(config.find("@copies@"), 8, copies);
    served_panel served(config, limits);
    deaf_page page(served.port());
    page.take_hello();  // then it reads nothing while its requests are all read and answered
    constexpr int ASKED =
        60;  // under the 64 after which a page's requests are not read; their states far past the limit
    asked_while_held(served, ASKED, [&] {
        for (int id = 1; id <= ASKED; ++id)
            page.send({{"type", "control"}, {"id", id}, {"action", id % 2 ? "night" : "day"}});
    });
    all_answered(served);
    std::vector<int> answered;
    int hellos = 0;
    bool night = false;
    for (const json& m :
         page.texts_until([](const json& m) { return m.contains("answer") && m["answer"]["id"] == ASKED; })) {
        if (m["type"] == "hello") ++hellos;
        night = m.value("night", night);
        if (m.contains("answer")) answered.push_back(m["answer"]["id"]);
    }
    std::vector<int> every(ASKED);
    std::iota(every.begin(), every.end(), 1);
    EXPECT_EQ(answered, every) << "each answer once, in order";
    EXPECT_GE(hellos, 1) << "the newest state afresh in place of what waited";
    EXPECT_EQ(night, ASKED % 2 == 1);
}

// 500 pages that read nothing, switching night: each holds little (the bitmaps they are
// sent are the modules' own), and once they are gone the memory is given back.
TEST_F(LiveSocket, FiveHundredPagesThatReadNothingGiveTheirMemoryBackOnceClosed) {
    std::ifstream in(SOURCE_DIR "/resources/panel/default.cfg");
    std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    served_panel served(config);
    {
        live_client warm(served.port());  // every module's look and bitmaps made once
        warm.until([](const json& m) { return m["type"] == "hello"; });
        warm.send({{"type", "control"}, {"id", 1}, {"action", "night"}});
        warm.until([](const json& m) { return m.contains("answer"); });
        warm.send({{"type", "control"}, {"id", 2}, {"action", "day"}});
        warm.until([](const json& m) { return m.contains("answer"); });
    }
    ASSERT_TRUE(eventually([&] { return served.server->open_connections() == 0; }));
    std::size_t start = resident_bytes();
    std::vector<std::unique_ptr<deaf_page>> pages;
    constexpr int PAGES = 500;
    for (int i = 0; i < PAGES; ++i) pages.push_back(std::make_unique<deaf_page>(served.port()));
    for (int round = 0; round < 6; ++round) {
        for (auto& p : pages) p->send({{"type", "control"}, {"id", round}, {"action", round % 2 ? "day" : "night"}});
    }
    all_answered(served);
    std::size_t busy = resident_bytes();
    for (auto& p : pages) p->drop();
    ASSERT_TRUE(eventually([&] { return served.server->open_connections() == 0; }));
    std::size_t after = resident_bytes();
    RecordProperty("resident_MiB_start", std::to_string(start >> 20));
    RecordProperty("resident_MiB_with_500_pages", std::to_string(busy >> 20));
    RecordProperty("resident_MiB_after", std::to_string(after >> 20));
    EXPECT_LE(after, 2 * start) << "from " << (start >> 20) << " MiB to " << (busy >> 20) << " MiB with the pages, "
                                << (after >> 20) << " MiB after";
    std::cout << "resident: " << (start >> 20) << " MiB, " << (busy >> 20) << " MiB with " << PAGES << " pages, "
              << (after >> 20) << " MiB after they closed\n";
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
    EXPECT_NE(identity_of("[Window00]\nsize_mm=900,400\ngauge00=QK_Quill_Transponder!QK_Quill_Transponder, 0, 0\n"),
              first);
    // A reset loads the same panel again: the same identity, every picture whole again.
    served_panel served;
    live_client page(served.port());
    page_scene scene;
    scene.take(page.next().text, page);
    int bitmaps = scene.bitmap_messages;
    page.send({{"type", "control"}, {"id", 1}, {"action", "reset"}});
    json answer = page.until([](const json& m) { return m.contains("answer"); }).back().text;
    EXPECT_EQ(answer["type"], "state");
    EXPECT_EQ(served.panel->identity(), first);
    ASSERT_EQ(answer["modules"].size(), 2u) << "the modules loaded afresh come afresh";
    scene.take(answer, page);
    EXPECT_EQ(scene.bitmap_messages, 2 * bitmaps);
    for (const auto& [id, g] : answer["gauges"].items()) EXPECT_TRUE(g.contains("m")) << id << ": whole";
}

}  // namespace

#endif
