// What the live preview costs (native only: build/native/tests/preview_benchmarks):
// - click_to_picture: a click sent over the live socket to the gauge's new look back (its
//   elements' states in the answer), with the panel cycling; well under one 60 Hz frame;
// - cycle_every_gauge_changing/gauges:N: one whole cycle of a panel of the twenty gauges
//   repeated to N, every gauge's look new in it, on the one thread that runs them, with the
//   socket's message of what changed made as for one page; the count at which it passes
//   1/18 s is where one core no longer keeps 18 cycles a second;
// - hello/gauges:N: the socket's first messages to a page (the hello and each module's
//   bitmaps) for the same panels: their bytes, and the time to make them;
// - panel_request_in_a_crowd: a normal GET /api/panel on a connection of its own while 64
//   slow clients (a header line or a body byte now and then) and N watchers of
//   GET /api/state are connected, the panel cycling or paused; its median, p90 and worst
//   (under 50 ms at the median, under 1 s at worst);
// - request_during_reset: another client's GET /api/panel sent 2 ms after one client's
//   reset of the default panel (while it runs), against the same request idle; the goal is
//   within 5 ms of idle; counters: the reset's own answer time, and how often the other
//   answer came first;
// - interrupt_to_exit: from Ctrl-C to the bench's exit, with a page and slow clients
//   connected, and with N resets waiting for the panel besides (within a second).
#include "bench/core/panel_config.h"
#include "bench/sim/tokens.h"
#include "bench/web/gauge_pictures.h"
#include "bench/web/server.h"
#include "tests/bench_process.h"
#include "tests/resource_files.h"
#include "tests/test_environment.h"

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;
using clock_type = std::chrono::steady_clock;

bench::web::live_options options(bench::panel_config layout) {
    return {.module_dir = test_env::gauge_dir(),
            .gau_dir = resource_files::shipped_dir(),
            .values_file = SOURCE_DIR "/resources/panel/cruise.txt",
            .layout = std::move(layout),
            .cycles_per_second = 18};
}

std::ostringstream quiet;  // the missing gauges' lines

int gauge_id(const bench::web::live_panel& panel, const std::string& name) {
    const auto& gauges = panel.snapshot()->description->gauges;
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        if (gauges[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The default panel served on a loopback port of its own, cycling as `bench serve` does.
struct served {
    served()
        : panel(options(bench::read_panel_config(SOURCE_DIR "/resources/panel/default.cfg")),
                bench::web::element_painter(), quiet),
          protocol(panel), server(protocol, {.listen = "127.0.0.1", .port = 0}) {
        server.bind();
        panel.start();
        thread = std::jthread([this] { server.run(); });
    }
    ~served() {
        server.stop();
        thread.join();
        panel.stop();
    }
    bench::web::live_panel panel;
    bench::web::panel_protocol protocol;
    bench::web::preview_server server;
    std::jthread thread;
};

void click_to_picture(benchmark::State& state) {
    served s;
    int transponder = gauge_id(s.panel, "QK_Quill_Transponder");
    if (transponder < 0) {
        state.SkipWithError("no transponder on this bench");
        return;
    }
    asio::io_context io;
    websocket::stream<tcp::socket> page(io);
    page.next_layer().connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(s.server.port())});
    page.next_layer().set_option(tcp::no_delay(true));
    page.handshake("127.0.0.1", "/api/live");
    beast::flat_buffer buffer;
    uint64_t shown = 0;  // the newest version of the transponder's look read
    const std::string key = std::to_string(transponder);
    auto read_one = [&] {
        buffer.clear();
        page.read(buffer);
        if (page.got_binary()) return;
        json m = json::parse(beast::buffers_to_string(buffer.data()));
        if (m.contains("gauges") && m["gauges"].contains(key))
            shown = std::max(shown, m["gauges"][key]["v"].get<uint64_t>());
    };
    read_one();  // the hello, with every gauge's look
    while (shown == 0) read_one();
    std::string down =
        json{{"type", "mouse"}, {"gauge", transponder}, {"action", "down"}, {"area", 1}}.dump();  // tens up
    std::string up = json{{"type", "mouse"}, {"gauge", transponder}, {"action", "up"}}.dump();
    for (auto _ : state) {
        uint64_t before = shown;
        page.write(asio::buffer(down));
        while (shown == before) read_one();
        state.PauseTiming();
        page.write(asio::buffer(up));
        state.ResumeTiming();
    }
    page.close(websocket::close_code::normal);
}

// `count` gauges on one window: the default panel's twenty, or, where the bench has fewer
// modules yet, those it has, each placed again until there are as many.
bench::panel_config repeated_gauges(std::size_t count) {
    bench::panel_config layout = bench::read_panel_config(SOURCE_DIR "/resources/panel/default.cfg");
    std::vector<bench::gauge_placement> present;
    for (const auto& g : layout.windows[0].gauges) {
        if (std::filesystem::exists(resource_files::shipped_dir() / (g.file + ".gau"))) present.push_back(g);
    }
    std::vector<bench::gauge_placement> twenty;
    for (int i = 0; !present.empty() && twenty.size() < count; ++i) {
        bench::gauge_placement g = present[i % present.size()];
        g.slot = i;
        twenty.push_back(g);
    }
    layout.windows[0].gauges = twenty;
    return layout;
}

void cycle_every_gauge_changing(benchmark::State& state) {
    bench::web::live_panel panel(options(repeated_gauges(static_cast<std::size_t>(state.range(0)))),
                                 bench::web::element_painter(), quiet);
    bench::web::look_sender page;
    page.next(panel.snapshot()->pictures, true);
    std::vector<uint32_t> read;
    std::vector<std::string> units;
    for (const bench::web::listed_variable& v : panel.snapshot()->description->variables) {
        if (!v.read) continue;
        auto info = bench::sim::find_variable(v.token);
        read.push_back(v.token);
        units.push_back(info ? std::string(info->unit) : "");
    }
    int magnetos = gauge_id(panel, "QK_Tarn_Magnetos2");
    int n = 0;
    double pictures = 0, bytes = 0;
    for (auto _ : state) {
        // Every variable a gauge reads moves within what the gauges show: a switch or light
        // turns, a needle swings, digits step.
        std::vector<bench::token_value> values;
        double phase = 0.5 + 0.4 * std::sin(n * 0.3);
        for (std::size_t i = 0; i < read.size(); ++i) {
            const std::string& unit = units[i];
            if (unit == "packed digits") {
                uint32_t d = static_cast<uint32_t>(n % 8);
                values.push_back({.token = read[i], .word = d << 12 | d << 8 | d << 4 | d, .number = 0});
                continue;
            }
            double v = unit == "0 or 1"       ? n % 2
                       : unit == "0 to 3"     ? n % 3
                       : unit == "0 to 16384" ? 16384 * phase
                       : unit == "0 to 1"     ? phase
                       : unit == "rpm"        ? 1700 * phase
                       : unit == "lb/ft²"     ? 2400 * phase
                       : unit == "°R"         ? 401 + 234 * phase
                       : unit == "°C"         ? 80 * phase - 40
                                              : 1000 * phase;
            values.push_back({.token = read[i], .word = {}, .number = v});
        }
        panel.apply_values(values);
        auto before = panel.snapshot();
        // The magneto panel shows only what was clicked: a click on switch 1, OFF and BOTH in
        // turn. The click's answer runs the cycle that draws every gauge's new picture.
        if (magnetos >= 0) {
            panel.mouse({.gauge = magnetos, .action = bench::web::mouse_action::down, .area = n % 2 ? 2 : 5});
        } else {
            panel.run_cycle();
        }
        auto after = panel.snapshot();
        for (std::size_t i = 0; i < after->pictures.size(); ++i) pictures += after->pictures[i] != before->pictures[i];
        bytes += static_cast<double>(page.next(after->pictures, false).gauges.size());
        if (magnetos >= 0) panel.mouse({.gauge = magnetos, .action = bench::web::mouse_action::up});
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["gauges"] = static_cast<double>(panel.gauge_count());
    state.counters["new_pictures"] = benchmark::Counter(pictures, benchmark::Counter::kAvgIterations);
    state.counters["wire_KiB"] = benchmark::Counter(bytes / 1024, benchmark::Counter::kAvgIterations);
}

void hello(benchmark::State& state) {
    bench::web::live_panel panel(options(repeated_gauges(static_cast<std::size_t>(state.range(0)))),
                                 bench::web::element_painter(), quiet);
    auto snapshot = panel.snapshot();
    double bytes = 0;
    for (auto _ : state) {
        bench::web::look_sender page;
        bench::web::look_sender::update first = page.next(snapshot->pictures, true);
        bytes = static_cast<double>(first.modules.size() + first.gauges.size());
        for (const auto& b : first.bitmaps) bytes += static_cast<double>(b.size());
        benchmark::DoNotOptimize(first);
    }
    state.counters["gauges"] = static_cast<double>(panel.gauge_count());
    state.counters["looks_KiB"] = bytes / 1024;
}

// Clients that hold the server's attention without asking much of it, on a thread of
// their own: slow ones that send a header line (or a body byte) every second, and
// watchers that ask for each newer state as soon as they have the last. Whoever the
// server closes comes back.
class crowd {
public:
    crowd(int port, int slow, int watchers)
        : endpoint_(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)) {
        for (int i = 0; i < slow; ++i) std::make_shared<slow_client>(*this, i % 2 == 0)->start();
        for (int i = 0; i < watchers; ++i) std::make_shared<watcher>(*this)->start();
        thread_ = std::jthread([this] { io_.run(); });
    }
    ~crowd() {
        io_.stop();
        thread_.join();
    }
    uint64_t answers() const { return answers_; }

private:
    // A client the server closed starts again shortly.
    template <typename Client>
    static void come_back(asio::steady_timer& timer, std::shared_ptr<Client> client) {
        timer.expires_after(std::chrono::milliseconds(10));
        timer.async_wait([client](beast::error_code e) {
            if (!e) client->start();
        });
    }
    struct slow_client : std::enable_shared_from_this<slow_client> {
        slow_client(crowd& c, bool header) : c(c), socket(c.io_), timer(c.io_), header(header) {}
        void start() {
            socket = tcp::socket(c.io_);
            socket.async_connect(c.endpoint_, [self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->again();
                self->text = self->header ? "GET /api/panel HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                          : "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                            "application/json\r\nContent-Length: 100000\r\n\r\n{";
                self->drip();
            });
        }
        void drip() {
            asio::async_write(socket, asio::buffer(text),
                              [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (ec) return self->again();
                                  self->text = self->header ? "X-Slow: 1\r\n" : " ";
                                  self->timer.expires_after(std::chrono::seconds(1));
                                  self->timer.async_wait([self](beast::error_code e) {
                                      if (!e) self->drip();
                                  });
                              });
        }
        void again() { come_back(timer, shared_from_this()); }
        crowd& c;
        tcp::socket socket;
        asio::steady_timer timer;
        bool header;
        std::string text;
    };
    struct watcher : std::enable_shared_from_this<watcher> {
        explicit watcher(crowd& c) : c(c), socket(c.io_), timer(c.io_) {}
        void start() {
            socket = tcp::socket(c.io_);
            buffer.clear();
            socket.async_connect(c.endpoint_, [self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->again();
                self->ask();
            });
        }
        void ask() {
            request = {http::verb::get, "/api/state?after=" + std::to_string(after) + "&events=999999999", 11};
            request.set(http::field::host, "127.0.0.1");
            http::async_write(socket, request, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return self->again();
                self->answer = {};
                http::async_read(self->socket, self->buffer, self->answer, [self](beast::error_code e, std::size_t) {
                    if (e) return self->again();
                    ++self->c.answers_;
                    const std::string& body = self->answer.body();
                    auto at = body.find("\"version\":");
                    if (at != std::string::npos) self->after = std::strtoull(body.c_str() + at + 10, nullptr, 10);
                    self->ask();
                });
            });
        }
        void again() { come_back(timer, shared_from_this()); }
        crowd& c;
        tcp::socket socket;
        asio::steady_timer timer;
        beast::flat_buffer buffer;
        http::request<http::empty_body> request;
        http::response<http::string_body> answer;
        uint64_t after = 0;
    };

    asio::io_context io_;
    tcp::endpoint endpoint_;
    std::atomic<uint64_t> answers_ = 0;
    std::jthread thread_;
};

void panel_request_in_a_crowd(benchmark::State& state) {
    served s;
    bool paused = state.range(1) != 0;
    if (paused) s.panel.control(bench::web::panel_switch::pause);
    crowd others(s.server.port(), 64, static_cast<int>(state.range(0)));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // every client connected and at it
    uint64_t answers_before = others.answers();
    auto started = clock_type::now();
    std::vector<double> times;
    asio::io_context io;
    for (auto _ : state) {
        auto t0 = clock_type::now();
        tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(s.server.port())});
        http::request<http::empty_body> request{http::verb::get, "/api/panel", 11};
        request.set(http::field::host, "127.0.0.1");
        request.keep_alive(false);
        http::write(socket, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> answer;
        http::read(socket, buffer, answer);
        double seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
        if (answer.result() != http::status::ok) {
            state.SkipWithError("GET /api/panel was not answered 200");
            break;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
    }
    double elapsed = std::chrono::duration<double>(clock_type::now() - started).count();
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p90_ms"] = times[std::min(times.size() - 1, times.size() * 9 / 10)];
        state.counters["worst_ms"] = times.back();
    }
    state.counters["watcher_answers_per_s"] = static_cast<double>(others.answers() - answers_before) / elapsed;
}

// One connection kept alive, sending whole requests and reading whole answers.
struct kept_connection {
    kept_connection(asio::io_context& io, int port) : socket(io) {
        socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        socket.set_option(tcp::no_delay(true));
    }
    void send(const std::string& bytes) { asio::write(socket, asio::buffer(bytes)); }
    http::response<http::string_body> answer() {
        http::response<http::string_body> r;
        http::read(socket, buffer, r);
        return r;
    }
    // Whether an answer has come (or the server closed) by now, without waiting.
    bool answered() {
        if (buffer.size() > 0) return true;
        pollfd p{.fd = socket.native_handle(), .events = POLLIN, .revents = 0};
        return ::poll(&p, 1, 0) > 0;
    }
    tcp::socket socket;
    beast::flat_buffer buffer;
};

void request_during_reset(benchmark::State& state) {
    served s;
    bool resetting = state.range(0) != 0;
    asio::io_context io;
    kept_connection resetter(io, s.server.port()), other(io, s.server.port());
    const std::string reset =
        "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: 19\r\n\r\n{\"action\": \"reset\"}";
    const std::string panel = "GET /api/panel HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<double> times, reset_times;
    double first = 0;
    for (auto _ : state) {
        auto sent_reset = clock_type::now();
        if (resetting) {
            resetter.send(reset);
            // The reset takes about 20 ms: the other request comes while it runs, not before
            // the server has read it.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        auto t0 = clock_type::now();
        other.send(panel);
        auto answer = other.answer();
        auto t1 = clock_type::now();
        if (answer.result() != http::status::ok) {
            state.SkipWithError("GET /api/panel was not answered 200");
            break;
        }
        if (resetting) {
            if (!resetter.answered()) first += 1;  // the other client's answer came before the reset's
            auto done = resetter.answer();
            if (done.result() != http::status::ok) {
                state.SkipWithError("the reset was not answered 200");
                break;
            }
            reset_times.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - sent_reset).count());
        }
        double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
    }
    std::sort(times.begin(), times.end());
    std::sort(reset_times.begin(), reset_times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p90_ms"] = times[std::min(times.size() - 1, times.size() * 9 / 10)];
        state.counters["worst_ms"] = times.back();
    }
    if (!reset_times.empty()) {
        state.counters["reset_median_ms"] = reset_times[reset_times.size() / 2];
        state.counters["answered_first"] = first / static_cast<double>(reset_times.size());
    }
}

// From SIGINT to the bench's exit, a page and slow clients connected.
void interrupt_to_exit(benchmark::State& state) {
    const int resets = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        asio::io_context io;
        bench_process::serving_bench bench;
        if (!bench.started()) {
            state.ResumeTiming();
            state.SkipWithError(bench.why_not().c_str());
            break;
        }
        int port = bench.port();
        tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
        websocket::stream<tcp::socket> page(io);
        page.next_layer().connect(at);
        page.handshake("127.0.0.1", "/api/live");
        beast::flat_buffer buffer;
        page.read(buffer);
        std::vector<tcp::socket> slow;
        for (int i = 0; i < 16; ++i) {
            slow.emplace_back(io).connect(at);
            asio::write(slow.back(), asio::buffer(std::string_view("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
        }
        // Resets from as many clients: once the first is answered, the rest have been read
        // and wait for the panel, about 20 ms each.
        std::vector<kept_connection> resetting;
        const std::string reset =
            "POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Content-Length: 19\r\n\r\n{\"action\": \"reset\"}";
        resetting.reserve(resets);
        for (int i = 0; i < resets; ++i) resetting.emplace_back(io, port).send(reset);
        if (resets > 0) {
            std::vector<pollfd> waiting;
            for (kept_connection& c : resetting)
                waiting.push_back({.fd = c.socket.native_handle(), .events = POLLIN, .revents = 0});
            ::poll(waiting.data(), waiting.size(), -1);
        }
        state.ResumeTiming();
        kill(bench.pid(), SIGINT);
        bench.wait_until_exit();
    }
}

}  // namespace

BENCHMARK(click_to_picture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cycle_every_gauge_changing)->Arg(20)->Arg(200)->Arg(1000)->ArgName("gauges")->Unit(benchmark::kMillisecond);
BENCHMARK(hello)->Arg(20)->Arg(200)->Arg(1000)->ArgName("gauges")->Unit(benchmark::kMillisecond);
BENCHMARK(panel_request_in_a_crowd)
    ->ArgsProduct({{220}, {0, 1}})
    ->ArgNames({"watchers", "paused"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3);
BENCHMARK(request_during_reset)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("reset")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300);
BENCHMARK(interrupt_to_exit)
    ->Arg(0)
    ->Arg(100)
    ->ArgName("queued_resets")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

BENCHMARK_MAIN();
