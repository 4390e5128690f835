// The preview server as clients reach it: each oversized or malformed framing gets its 4xx
// and the server goes on serving; a client sending slowly is cut off and cannot lock
// anyone out; past its cap of connections a new one is refused at once; Ctrl-C ends the
// bench whatever its clients do. Native only: the preview is.
#if !defined(_WIN32)

#include "bench_process.h"
#include "preview_fixture.h"
#include "scratch_files.h"
#include "twin_panel_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <vector>

namespace {

using namespace preview_fixture;

// Tests built on this fixture need the built .gau files. A skip raised in SetUp keeps the test
// body from running, so on a fresh checkout they are reported as skipped instead of failing one by
// one. A plain TEST in this file runs either way.
struct ServedPreview : testing::Test {
    void SetUp() override {
        if (!have_gauges())
            GTEST_SKIP() << "no built .gau files in " << resource_files::shipped_dir() << ": run make first";
    }
};

// The chunks go out exactly as given: the caller writes the hexadecimal sizes, the line ends and
// the closing zero chunk, right or wrong. Added fields must end in their own CRLF, because the
// blank line that ends the header follows them directly. With empty chunks only the header is
// sent, and the caller can stream the body afterwards.
std::string chunked_post(std::string_view chunks, std::string_view more_fields = {}) {
    return "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n" +
           std::string(more_fields) + "\r\n" + std::string(chunks);
}

// The shape shared by the refusals: JSON with a string under "error", on a single line, and
// without the CORS fields that would let a page of another origin read it.
void expect_one_line_error(const http::response<http::string_body>& r) {
    EXPECT_EQ(r[http::field::content_type], "application/json");
    EXPECT_EQ(r.count("Access-Control-Allow-Origin"), 0u);
    EXPECT_EQ(r.count("Access-Control-Allow-Methods"), 0u);
    EXPECT_EQ(std::count(r.body().begin(), r.body().end(), '\n'), 1) << r.body();
    // Parsing with exceptions off gives a discarded value for bad JSON. That value is not an
    // object, so the check below fails and prints the body where a throw would have ended the
    // test.
    json body = json::parse(r.body(), nullptr, false);
    EXPECT_TRUE(body.is_object() && body.contains("error") && body["error"].is_string()) << r.body();
}

// One server takes the whole table, so a framing that stopped it or left it stuck would show in
// the next row or in the plain request at the end.
TEST_F(ServedPreview, EachMalformedOrOversizedFramingGetsItsStatusAndTheServerServesOn) {
    served_panel served;
    std::string many_fields;
    // Fields 0 to 100 make 101, one past the limit. Together they take only 1506 bytes, far below
    // 16 KiB, so it is their number that is refused and not their size.
    for (int i = 0; i < 101; ++i) many_fields += "X-Field-" + std::to_string(i) + ": 1\r\n";
    struct row {
        const char* what;
        std::string bytes;
        unsigned status;
    };
    // The sizes sit just past their limit. 65537 is 64 KiB and one byte, and so is hexadecimal
    // 10001; the two chunks of 0x8000 and 0x8001 bytes are each within the limit and add up to
    // 65537. The first two rows send only the start of their body, so the 413 has to come from the
    // announced size. The request line of 20000 bytes is past the header's limit too, yet must get
    // 414, not 431.
    const row rows[] = {
        {"a length over 64 KiB",
         "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 65537\r\n\r\n{",
         413},
        {"a chunk announcing more than 64 KiB", chunked_post("10001\r\n{\"action\":"), 413},
        {"chunks adding up to more than 64 KiB",
         chunked_post("8000\r\n" + std::string(0x8000, ' ') + "\r\n8001\r\n" + std::string(0x8001, ' ') +
                      "\r\n0\r\n\r\n"),
         413},
        {"a compressed body",
         "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd",
         415},
        {"a compressed transfer coding",
         "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Transfer-Encoding: gzip, chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
         415},
        {"a POST with neither length nor chunks",
         "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/json\r\n\r\n{\"action\": \"pause\"}",
         411},
        {"a header over 16 KiB", request("GET", "/api/panel", {}, "X-Long: " + std::string(17000, 'a') + "\r\n"), 431},
        {"more than 100 fields", request("GET", "/api/panel", {}, many_fields), 431},
        {"a request line over 8 KiB", request("GET", "/api/panel?" + std::string(9000, 'a')), 414},
        {"a request line over the whole header's limit", request("GET", "/" + std::string(20000, 'a')), 414},
        {"both a length and chunks", chunked_post("2\r\n{}\r\n0\r\n\r\n", "Content-Length: 2\r\n"), 400},
        {"no request line", "\x01\x02 nothing\r\n\r\n", 400},
        {"OPTIONS, with no CORS for it",
         "OPTIONS /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://example.com\r\n"
         "Access-Control-Request-Method: POST\r\n\r\n",
         405},
        {"another host", "GET /api/panel HTTP/1.1\r\nHost: rebound.example.com\r\n\r\n", 403},
        {"no host", "GET /api/panel HTTP/1.0\r\n\r\n", 403},
        {"a body not sent as JSON",
         "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
         "Content-Length: 2\r\n\r\n{}",
         415},
        {"the live socket without the upgrade", request("GET", "/api/live"), 426},
        {"a path nothing serves", request("GET", "/../../etc/passwd"), 404},
        {"a method a path does not take", request("POST", "/api/panel", "{}"), 405},
        {"a body that is not JSON", request("POST", "/api/control", "{\"action\": "), 400},
        {"a body that is not an object", request("POST", "/api/control", "[1, 2]"), 400},
        {"a number beyond a double's range",
         request("POST", "/api/variable", R"({"name": "airspeed", "value": 1e999})"), 400},
        {"a broken escape", request("GET", "/api/state?after=%zz"), 400},
    };
    // The trace names the row in a failure. A wrong status lets the loop go on to the next row,
    // but a missing answer ends the test, since there is nothing left to check.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto answer = ask(served.port(), r.bytes);
        ASSERT_TRUE(answer) << "no answer";
        EXPECT_EQ(answer->result_int(), r.status) << answer->body();
        expect_one_line_error(*answer);
    }
    // After the whole table an ordinary request must still get the panel with its two gauges.
    auto panel = ask(served.port(), request("GET", "/api/panel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->result_int(), 200u);
    EXPECT_EQ(json::parse(panel->body())["gauges"].size(), 2u);
}

// Whatever address it listens on, the server answers only the names of this machine and
// those it was told: a page whose name was rebound to this machine's address reaches it
// under its own name, which is refused, and cannot open the live socket either.
TEST_F(ServedPreview, OnEveryAddressOnlyItsOwnNamesAndThoseGivenAreAnswered) {
    // The length is taken from the body, so the framing is right and the Host is the only thing a
    // refusal can be about.
    auto post_to = [](const std::string& host, const std::string& body) {
        return "POST /api/control HTTP/1.1\r\nHost: " + host +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body;
    };
    const std::string NIGHT = R"({"action": "night"})";
    struct served_as {
        const char* listen;
        std::vector<std::string> allowed;
    };
    // A host marked as answered expects 200, the others 403.
    struct host_case {
        const char* host;
        bool answered;
    };
    struct table {
        served_as server;
        std::vector<host_case> hosts;
    };
    // clang-format off
    const table TABLES[] = {
        {{"0.0.0.0", {}},
         {{"rebound.evil.example", false}, {"rebound.evil.example:8018", false}, {"REBOUND.evil.example.", false}, {"", false},
          {"127.0.0.1", true}, {"localhost", true}, {"LocalHost:1", true}, {"127.0.0.1:9", true}, {"10.1.2.3", false}}},
        {{"0.0.0.0", {"rebound.evil.example", "Panel.Local"}},
         {{"rebound.evil.example", true}, {"Rebound.Evil.Example.:80", true}, {"panel.local", true}, {"other.evil.example", false},
          {"evil.example", false}, {"localhost", true}}},
        {{"127.0.0.1", {}}, {{"rebound.evil.example", false}, {"127.0.0.1", true}, {"localhost", true}}},
    };
    // clang-format on
    for (const table& t : TABLES) {
        // Port 0 lets the system choose a free port, which served.port() then reports, so tests
        // can run side by side without agreeing on a number.
        bench::web::server_options options{
            .listen = t.server.listen, .port = 0, .limits = patient_limits(), .allowed_hosts = t.server.allowed};
        served_panel served(options);
        for (const host_case& c : t.hosts) {
            SCOPED_TRACE(std::string(t.server.listen) + " with " + std::to_string(t.server.allowed.size()) +
                         " names, Host: " + c.host);
            auto answer = ask(served.port(), post_to(c.host, NIGHT));
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->result_int(), c.answered ? 200u : 403u) << answer->body();
            if (!c.answered) {
                expect_one_line_error(*answer);
                // The refusal has to name the option that admits a host, so that someone using a
                // name of their own learns how to allow it.
                EXPECT_NE(answer->body().find("--allow-host"), std::string::npos) << answer->body();
            }
        }
    }
    // The socket: from the page the name was rebound for, refused unless that name was given;
    // from a page elsewhere, refused whatever the Host.
    const std::string REBOUND = "rebound.evil.example";
    {
        served_panel served(bench::web::server_options{.listen = "0.0.0.0", .port = 0, .limits = patient_limits()});
        std::string host = REBOUND + ":" + std::to_string(served.port());
        // A refused handshake shows as an exception from the constructor. Here Origin and Host
        // agree with each other, as they do for a rebound page, so comparing the two would not be
        // enough to refuse it.
        EXPECT_THROW(live_client(served.port(), "http://" + host, host), boost::system::system_error);
        EXPECT_THROW(live_client(served.port(), "http://" + host), boost::system::system_error)
            << "its Origin is not this server";
        // The same server does open the socket for its own address, which shows that the two
        // refusals above are about the names.
        EXPECT_EQ(live_client(served.port(), "http://127.0.0.1:" + std::to_string(served.port())).next().text["type"],
                  "hello");
    }
    {
        served_panel served(bench::web::server_options{
            .listen = "0.0.0.0", .port = 0, .limits = patient_limits(), .allowed_hosts = {REBOUND}});
        std::string host = REBOUND + ":" + std::to_string(served.port());
        EXPECT_EQ(live_client(served.port(), "http://" + host, host).next().text["type"], "hello");
        // Allowing a name admits pages of that name only: a page from elsewhere is refused even
        // when its Host is the allowed one.
        EXPECT_THROW(live_client(served.port(), "http://evil.example", host), boost::system::system_error);
    }
}

// Only the checking and the wording of names are used here. No panel or server is started, so this
// runs without built gauges.
TEST(AllowedHostNames, AreNamesOrAddressesWithoutPortOrPath) {
    struct name_case {
        const char* given;
        bool taken;
    };
    // A colon alone does not refuse a name, since "::1" and "[fe80::1]" are addresses. A port
    // after a name, a scheme, a slash, a space or an empty string does.
    const name_case CASES[] = {
        {"panel.local", true}, {"my-pc", true},      {"192.168.1.5", true},       {"::1", true},
        {"[fe80::1]", true},   {"", false},          {"panel.local:8018", false}, {"http://panel.local", false},
        {"a/b", false},        {"with space", false}};
    for (const name_case& c : CASES) {
        // host_name_problem gives something only when there is a problem, hence the negation.
        EXPECT_EQ(!bench::web::host_name_problem(c.given), c.taken) << c.given;
    }
    bench::web::server_options options{.listen = "0.0.0.0", .allowed_hosts = {"panel.local"}};
    // The text must list localhost, which is accepted without being given, beside the name that
    // was.
    std::string said = bench::web::allowed_hosts_text(options);
    EXPECT_NE(said.find("localhost"), std::string::npos) << said;
    EXPECT_NE(said.find("panel.local"), std::string::npos) << said;
}

TEST_F(ServedPreview, ABodyIsCountedAsItArrivesNotByWhatItsHeaderSays) {
    served_panel served;
    raw_client c(served.port());
    // Only the header goes out here, with no length in it, so the server cannot know the size of
    // the body beforehand.
    ASSERT_TRUE(c.send(chunked_post("")));
    // Each chunk announces a modest 4096 bytes. Sixteen of them make exactly 64 KiB and the
    // seventeenth goes past it, so only a running total can catch the excess.
    const std::string chunk = "1000\r\n" + std::string(0x1000, ' ') + "\r\n";
    // Counts the body bytes sent, without the chunk framing. The loop ends at an answer, at a
    // failed send or at 64 MiB, so a server that never refused would fail the last check and not
    // keep the test running for ever.
    std::size_t sent = 0;
    while (!c.answered() && sent < (std::size_t{64} << 20) && c.send(chunk)) sent += 0x1000;
    auto answer = c.answer();
    ASSERT_TRUE(answer) << "no answer after " << sent << " bytes";
    EXPECT_EQ(answer->result_int(), 413u);
    EXPECT_NE(answer->body().find("at most 64 KiB"), std::string::npos) << answer->body();
    EXPECT_LT(sent, std::size_t{64} << 20);
}

TEST_F(ServedPreview, WellFormedRequestsInEveryFramingAreTaken) {
    served_panel served;
    // The three requests leave in one send, so the server must find where each ends to read the
    // next. The chunks split the JSON inside a key: 6 bytes hold {"acti and hexadecimal 10, that
    // is 16 bytes, hold the rest with three spaces of padding. Answers are read in the order of
    // the requests.
    raw_client c(served.port());
    // Kept alive: three requests one after another, the middle one chunked with a trailer.
    ASSERT_TRUE(c.send(request("GET", "/api/state?after=0&events=0") +
                       chunked_post("6\r\n{\"acti\r\n10\r\non\": \"pause\"}   \r\n0\r\nX-Trailer: 1\r\n\r\n") +
                       request("HEAD", "/api/panel")));
    auto state = c.answer();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->result_int(), 200u);
    EXPECT_TRUE(json::parse(state->body()).contains("variables"));
    auto paused = c.answer();
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->result_int(), 200u) << paused->body();
    EXPECT_EQ(json::parse(paused->body())["paused"], true);
    EXPECT_EQ((*paused)[http::field::cache_control], "no-store");
    EXPECT_EQ(paused->at("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(paused->at("Referrer-Policy"), "no-referrer");
    // A client that waits to be told to go on with its body, as curl does.
    raw_client curl(served.port());
    ASSERT_TRUE(
        curl.send("POST /api/control HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                  "Expect: 100-continue\r\nContent-Length: 16\r\n\r\n"));
    // The body is held back until something arrives, so a server that waited silently for it would
    // fail here.
    ASSERT_TRUE(curl.wait_for_answer());
    char interim[64] = {};
    // The interim answer is exactly 25 bytes long, its blank line included. Reading no more than
    // that leaves the bytes of the final answer on the socket for answer() to parse.
    std::size_t n = curl.socket().read_some(asio::buffer(interim, 25));
    EXPECT_EQ(std::string(interim, n), "HTTP/1.1 100 Continue\r\n\r\n");
    // These are the 16 bytes the header announced.
    ASSERT_TRUE(curl.send("{\"action\":\"run\"}"));
    auto run = curl.answer();
    ASSERT_TRUE(run);
    EXPECT_EQ(json::parse(run->body())["paused"], false);
    // The page and its policy.
    auto page = ask(served.port(), request("GET", "/"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->result_int(), 200u);
    EXPECT_NE(page->at("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
    EXPECT_NE(page->body().find("live.js"), std::string::npos);
}

// The limits are on the whole time for a header or a body, not on the gap between bytes. A drip
// every 20 ms would keep resetting a gap timer, but here about 15 drips fit into the 300 ms. The
// 60000-byte body would otherwise take some twenty minutes.
TEST_F(ServedPreview, AClientSendingSlowlyIsCutOff) {
    bench::web::server_limits limits = patient_limits();
    limits.header_time = std::chrono::milliseconds(300);
    limits.body_time = std::chrono::milliseconds(300);
    served_panel served(TWO_GAUGES, limits);
    struct row {
        const char* what;
        std::string start, drip;
    };
    const row rows[] = {
        {"a header line at a time", "GET /api/panel HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n"},
        {"a body a byte at a time",
         "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 60000\r\n\r\n",
         " "},
        {"nothing at all", "", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        raw_client c(served.port());
        ASSERT_TRUE(c.send(r.start));
        // Bounds the loop, so a server that never cuts the client off makes the test fail instead
        // of hang.
        auto give_up = std::chrono::steady_clock::now() + GUARD;
        while (!c.answered() && std::chrono::steady_clock::now() < give_up) {
            // A failed send means the connection is already gone, so there is no point in dripping
            // on. The row that sends nothing only waits.
            if (!r.drip.empty() && !c.send(r.drip)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A client cut off for slowness gets no HTTP answer: the connection ends with nothing to
        // read.
        EXPECT_EQ(c.rest(), "") << "closed without an answer";
    }
    auto panel = ask(served.port(), request("GET", "/api/panel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->result_int(), 200u);
}

TEST_F(ServedPreview, SlowClientsAndWatchersDoNotKeepANormalRequestWaiting) {
    // The panel paused and the watchers' wait far longer than the test: not one of them is
    // answered before the step below, so a request answered before it was kept waiting by none.
    bench::web::server_limits limits = patient_limits();
    limits.state_wait = std::chrono::minutes(10);
    served_panel served(TWO_GAUGES, limits);
    served.panel->control({{"action", "pause"}});
    // The version is taken after the pause, so no cycle from the timer moves it on. Watchers
    // asking for a state after it have nothing to receive until the step below.
    uint64_t now = served.panel->version();
    // Owns the connections until the test ends. Dropping one would close it and take its load off
    // the server. Places 0 to 63 are the slow clients, 64 to 283 the watchers.
    std::vector<std::unique_ptr<raw_client>> others;
    for (int i = 0; i < 32; ++i) {
        others.push_back(std::make_unique<raw_client>(served.port()));
        others.back()->send("GET /api/panel HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n");
    }
    // These stop after 5 of their 1000 body bytes, so the server has a complete header and an
    // unfinished body.
    for (int i = 0; i < 32; ++i) {
        others.push_back(std::make_unique<raw_client>(served.port()));
        others.back()->send(
            "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Content-Length: 1000\r\n\r\n{\"act");
    }
    for (int i = 0; i < 220; ++i) {
        others.push_back(std::make_unique<raw_client>(served.port()));
        others.back()->send(request("GET", "/api/state?after=" + std::to_string(now)));
    }
    for (int round = 0; round < 3; ++round) {
        auto panel = ask(served.port(), request("GET", "/api/panel"));
        ASSERT_TRUE(panel) << "no answer within " << GUARD.count()
                           << " s: kept waiting behind the slow clients and watchers";
        EXPECT_EQ(panel->result_int(), 200u);
        EXPECT_EQ(json::parse(panel->body())["gauges"].size(), 2u);
    }
    std::size_t waiting = 0;
    // The count starts at 64 because the slow clients before it never finish a request and are
    // owed no answer.
    for (std::size_t i = 64; i < others.size(); ++i) waiting += others[i]->answered() ? 0 : 1;
    EXPECT_EQ(waiting, others.size() - 64) << "a watcher was answered before the panel changed";
    // The watchers get the newer state, every one of them, within the guard.
    served.panel->control({{"action", "step"}});
    // The count starts afresh on each try and is kept outside the lambda, so a failure can say how
    // many watchers were still waiting at the last look.
    bool all_answered = eventually([&] {
        waiting = 0;
        for (std::size_t i = 64; i < others.size(); ++i) waiting += others[i]->answered() ? 0 : 1;
        return waiting == 0;
    });
    ASSERT_TRUE(all_answered) << waiting << " of " << others.size() - 64 << " watchers still without an answer "
                              << GUARD.count() << " s after the step";
    for (std::size_t i = 64; i < others.size(); ++i) {
        auto state = others[i]->answer();
        ASSERT_TRUE(state) << "watcher " << i;
        EXPECT_GT(json::parse(state->body())["version"].get<uint64_t>(), now) << "watcher " << i;
    }
}

// Panel work runs on the panel's thread, never on the server's: while the panel is busy
// (here a job holds it, as a long reset would), one client's reset waits its turn, and
// what another client asks that only reads the panel is answered before it: the layout,
// the state, a picture, and a page's first message.
TEST_F(ServedPreview, ReadingRequestsAreAnsweredBeforeAResetThatWaitsForThePanel) {
    served_panel served;
    bench::web::live_panel& runtime = served.panel->runtime();
    panel_hold hold;
    std::atomic<bool> busy = false;
    runtime.post([&runtime, &busy, released = hold.released()] {  // holds the panel's thread and the panel itself
        runtime.with_module("QK_Quill_Transponder", [&](const bench::gauge_module&) {
            busy = true;
            released.wait();
        });
    });
    // The requests must not start before the job really holds the panel. Otherwise the reset could
    // run at once and the order below would prove nothing.
    ASSERT_TRUE(eventually([&] { return busy.load(); }));
    raw_client resetter(served.port());
    ASSERT_TRUE(resetter.send(request("POST", "/api/control", R"({"action": "reset"})")));
    // The holding job is already running and no longer counts as queued, so the one entry is the
    // reset. From here on a second entry means that another request has joined the queue behind
    // it.
    ASSERT_TRUE(eventually([&] { return runtime.queued() == 1; })) << "the reset waits for the panel";
    std::vector<std::unique_ptr<raw_client>> others;  // kept open: a connection closed is work for the panel too
    for (const char* target : {"/api/panel", "/api/state", "/api/gauges/1/picture.png"}) {
        SCOPED_TRACE(target);
        raw_client& other = *others.emplace_back(std::make_unique<raw_client>(served.port()));
        ASSERT_TRUE(other.send(request("GET", target)));
        // Answered, or else queued behind the reset: then the order would be the reset's.
        ASSERT_TRUE(eventually([&] { return other.answered() || runtime.queued() > 1; }));
        ASSERT_TRUE(other.answered()) << "waits for the panel";
        auto answer = other.answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result_int(), 200u);
        EXPECT_FALSE(resetter.answered()) << "the reset's answer came first";
    }
    // A page's first message must come as well while the panel is held, so it cannot be work
    // queued for the panel's thread.
    live_client page(served.port());
    EXPECT_EQ(page.next().text["type"], "hello");
    EXPECT_FALSE(resetter.answered());
    // Only now can the reset run. Its count of 1 shows that it was carried out once, after
    // waiting.
    hold.let_go();
    auto reset = resetter.answer();
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->result_int(), 200u) << reset->body();
    EXPECT_EQ(json::parse(reset->body())["resets"], 1);
}

// A window's background is made into its PNG the first time it is asked for, which for a
// large one takes a while: not on the server's thread. While that work waits (here behind
// a job that holds the panel), what another client asks is answered; then the picture.
TEST_F(ServedPreview, ABackgroundsFirstPictureKeepsNoOtherRequestWaiting) {
    namespace fs = std::filesystem;
    // The panel is opened as writable, so it works on a scratch copy and not on the file the copy
    // was made from.
    fs::path dir = scratch_files::path("background-order");
    fs::path file = twin_panel_fixture::copy_of_twin(dir);
    served_panel served(bench::web::server_options{.listen = "127.0.0.1", .port = 0, .limits = patient_limits()},
                        [&](std::ostream& warnings) {
                            return std::make_unique<json_panel>(
                                bench::web::live_options{.module_dir = test_env::gauge_dir(),
                                                         .gau_dir = resource_files::shipped_dir(),
                                                         .values_file = SOURCE_DIR "/resources/panel/cruise.txt",
                                                         .layout = bench::read_panel_config(file),
                                                         .cycles_per_second = 18,
                                                         .panel_file = file,
                                                         .writable = true},
                                warnings);
                        });
    bench::web::live_panel& runtime = served.panel->runtime();
    std::promise<void> release;
    // A shared future can be copied, so the job keeps its own copy to wait on.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> busy = false;
    runtime.post([&busy, released] {
        busy = true;
        released.wait();
    });
    // Lets the job go even when a failed assertion leaves the test early. It is declared after the
    // served panel and so destroyed before it; without that the panel's thread would still be
    // waiting while the panel is taken down.
    struct let_go {
        std::promise<void>& release;
        bool done = false;
        void now() {
            // A promise can be set only once and throws the second time. The flag makes the
            // destructor do nothing after an explicit now().
            if (!std::exchange(done, true)) release.set_value();
        }
        ~let_go() { now(); }
    } go{release};
    ASSERT_TRUE(eventually([&] { return busy.load(); }));
    raw_client picture(served.port());
    // The picture is asked for first, so a server that made it on its own thread would answer it
    // before the other request.
    ASSERT_TRUE(picture.send(request("GET", "/api/windows/0/background.png")));
    raw_client other(served.port());
    ASSERT_TRUE(other.send(request("GET", "/api/panel")));
    // Answered, or else the picture made on this thread: then it would have been answered first.
    ASSERT_TRUE(eventually([&] { return other.answered() || picture.answered(); }));
    EXPECT_TRUE(other.answered());
    EXPECT_FALSE(picture.answered()) << "the picture was made on the server's thread";
    auto panel = other.answer();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->result_int(), 200u);
    // The picture's work is queued behind the held job, so its answer can be awaited only after
    // the release.
    go.now();
    auto png = picture.answer();
    ASSERT_TRUE(png);
    EXPECT_EQ(png->result_int(), 200u) << png->body();
    EXPECT_EQ((*png)[http::field::content_type], "image/png");
    EXPECT_TRUE(png->body().starts_with("\x89PNG")) << png->body().substr(0, 40);
    fs::remove_all(dir);
}

TEST_F(ServedPreview, PastItsCapANewConnectionIsRefusedAtOnce) {
    bench::web::server_limits limits = patient_limits();
    limits.connections = 4;
    served_panel served(TWO_GAUGES, limits);
    std::vector<std::unique_ptr<raw_client>> held;
    for (int i = 0; i < 4; ++i) {  // each answered, so counted, and kept open
        held.push_back(std::make_unique<raw_client>(served.port()));
        ASSERT_TRUE(held.back()->send(request("GET", "/api/panel")));
        ASSERT_TRUE(held.back()->answer());
    }
    // This fifth client sends nothing at all: the refusal must come on connecting, without waiting
    // for a request.
    raw_client refused(served.port());
    // Reads until the server closes, so the test also shows that a refused connection is not kept
    // open.
    std::string answer = refused.rest();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
    EXPECT_NE(answer.find("at most 4 at once"), std::string::npos) << answer;
    held.pop_back();  // one closes: its place is free again once the server sees it gone
    // The server learns of the closing in its own time, so early tries may still be refused. The
    // test asks again until one gets through.
    EXPECT_TRUE(eventually([&] {
        auto panel = ask(served.port(), request("GET", "/api/panel"));
        return panel && panel->result_int() == 200;
    }));
}

TEST_F(ServedPreview, ConnectionsClosedReleaseWhatTheyPressed) {
    served_panel served;
    raw_client c(served.port());
    // The press and the later repeat go over the same connection, since a pressed area belongs to
    // the connection that pressed it.
    ASSERT_TRUE(c.send(request("POST", "/api/mouse", R"({"gauge": 0, "action": "down", "area": 1})")));
    auto down = c.answer();
    ASSERT_TRUE(down);
    EXPECT_EQ(json::parse(down->body())["calls"], 1);
    // Another connection's repeat does not reach it; its own does.
    auto other =
        ask(served.port(), request("POST", "/api/mouse", R"({"gauge": 0, "action": "repeat", "x": 369, "y": 99})"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->result_int(), 409u);
    // The same request as the one refused with 409 above, now from the connection that holds the
    // area.
    ASSERT_TRUE(c.send(request("POST", "/api/mouse", R"({"gauge": 0, "action": "repeat", "x": 369, "y": 99})")));
    auto repeat = c.answer();
    ASSERT_TRUE(repeat);
    EXPECT_EQ(json::parse(repeat->body())["events_sent"], 1);
    EXPECT_EQ(served.panel->pressed_count(), 1u);
    // The connection closes with the button still down and no "up" sent. The release must follow
    // from the closing alone, and it is polled for because the server notices a little later.
    c.socket().close();
    EXPECT_TRUE(eventually([&] { return served.panel->pressed_count() == 0; }));
}

TEST_F(ServedPreview, CtrlCEndsTheBenchWhateverItsClientsDo) {
    // A real bench process is needed here, because the signal has to reach the program itself and
    // its exit status is what is checked.
    bench_process::serving_bench bench;
    ASSERT_TRUE(bench.started()) << bench.why_not();
    int port = bench.port();
    ASSERT_TRUE(ask(port, request("GET", "/api/panel")).has_value()) << "listening, as its line says";
    // A page watching, a client halfway through its header, one halfway through its body.
    live_client page(port);
    // Taking the first message makes sure the live socket is fully open when the signal arrives.
    page.next();
    raw_client header(port), body(port);
    header.send("GET /api/panel HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    body.send(
        "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
    ASSERT_EQ(kill(bench.pid(), SIGINT), 0);
    // Empty when the bench is still running after the guard time, so clients that hold it up make
    // a failure and not a hang.
    std::optional<int> status = bench.wait_for_exit(GUARD);
    ASSERT_TRUE(status) << "still running " << GUARD.count() << " s after SIGINT";
    // Tells a normal exit from death by the signal: the bench must handle SIGINT and finish with
    // status 0.
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// A panel.cfg replaced by a named pipe while it is served: a save, or a load of it, waits
// on no one to write the pipe; every request is answered meanwhile, and Ctrl-C ends the
// bench at once.
TEST_F(ServedPreview, APanelFileReplacedByAPipeBlocksNeitherTheServerNorCtrlC) {
    namespace fs = std::filesystem;
    fs::path dir = scratch_files::path("pipe-panel");
    fs::path file = twin_panel_fixture::copy_of_twin(dir);
    bench_process::serving_bench bench({"--panel", file.string()});
    ASSERT_TRUE(bench.started()) << bench.why_not();
    int port = bench.port();
    // Moves a gauge while the file is still an ordinary one, so the served layout has a change of
    // its own when the saves below are asked for.
    auto moved = ask(port, request("POST", "/api/layout",
                                   R"({"action": "move", "window": 0, "key": "gauge12", "x": 731, "y": 200})"));
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->result_int(), 200u);
    // The file has to go first, since mkfifo fails when the path already exists.
    fs::remove(file);
    // Opening a pipe normally blocks until someone opens its other end, and nobody does here. Any
    // plain open of the panel file would therefore hang the thread that made it.
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    struct row {
        const char* what;
        std::string bytes;
        unsigned status;
    };
    // The three requests that touch the file are refused with 409, and "over_changed" does not get
    // round that. The last two need no file and must still work, one of them through the panel's
    // thread, which shows that it is not blocked either.
    const row rows[] = {
        {"a save", request("POST", "/api/layout/save", "{}"), 409},
        {"a save over the file changed", request("POST", "/api/layout/save", R"({"over_changed": true})"), 409},
        {"a load of the file", request("POST", "/api/layout", R"({"action": "reload"})"), 409},
        {"the layout", request("GET", "/api/panel"), 200},
        {"a switch, which the panel's thread answers", request("POST", "/api/control", R"({"action": "night"})"), 200},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto answer = ask(port, r.bytes);
        ASSERT_TRUE(answer) << "not answered";
        EXPECT_EQ(answer->result_int(), r.status) << answer->body();
        // The refusals must say that the path is not a regular file, so a 409 given for some other
        // reason does not pass.
        if (r.status != 200u) {
            EXPECT_NE(answer->body().find("regular file"), std::string::npos) << answer->body();
        }
    }
    // The signal comes after the saves and the load, so a thread left waiting on the pipe would
    // show as a bench that does not end.
    ASSERT_EQ(kill(bench.pid(), SIGINT), 0);
    std::optional<int> status = bench.wait_for_exit(GUARD);
    ASSERT_TRUE(status) << "still running " << GUARD.count() << " s after SIGINT";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    fs::remove_all(dir);
}

}  // namespace

#endif
