#include "bench/cli/serve.h"

#include "bench/web/server.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

int port_of(const std::string& text) {
    char* end = nullptr;
    long port = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || port < 1 || port > 65535) {
        throw std::runtime_error("malformed port '" + text + "': expected 1 to 65535");
    }
    return static_cast<int>(port);
}

}  // namespace

std::filesystem::path default_panel_file() { return std::filesystem::path(BENCH_PANEL_DIR) / "default.cfg"; }
std::filesystem::path default_values_file() { return std::filesystem::path(BENCH_PANEL_DIR) / "cruise.txt"; }

int serve_command(const std::vector<std::string>& args, const std::filesystem::path& default_module_dir,
                  const std::filesystem::path& default_gau_dir) {
    std::filesystem::path panel_file = default_panel_file(), values = default_values_file();
    web::live_options options{.module_dir = default_module_dir, .gau_dir = default_gau_dir, .values_file = {},
                              .layout = {}, .cycles_per_second = 18};
    web::server_options server;
    std::optional<int> window;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::runtime_error(flag + " needs a value");
            return args[++i];
        };
        if (flag == "--panel") panel_file = value();
        else if (flag == "--window") {
            const std::string& text = value();
            char* end = nullptr;
            long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || n < 0 || n > 9999) throw std::runtime_error("malformed window number '" + text + "': expected NN of [WindowNN]");
            window = static_cast<int>(n);
        } else if (flag == "--dir") options.module_dir = value();
        else if (flag == "--gau") options.gau_dir = value();
        else if (flag == "--values") values = value();
        else if (flag == "--port") server.port = port_of(value());
        else if (flag == "--listen") server.listen = value();
        else throw std::runtime_error("unknown option '" + flag + "' of serve (see bench --help)");
    }
    options.layout = read_panel_config(panel_file);
    options.values_file = values;
    if (window) {
        std::erase_if(options.layout.windows, [&](const panel_window& w) { return w.number != *window; });
        if (options.layout.windows.empty()) {
            throw std::runtime_error(panel_file.string() + " has no [Window" + (*window < 10 ? "0" : "") +
                                     std::to_string(*window) + "]: name one of its windows with --window");
        }
    }

    // Interrupts are taken by one thread that stops the server; every other thread leaves them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    web::live_panel panel(std::move(options), std::cerr);
    web::preview_server http(panel, server);
    http.bind();
    panel.start();
    std::string host = server.listen.find(':') != std::string::npos ? "[" + server.listen + "]" : server.listen;
    std::cout << "bench: serving " << panel_file.string() << " (" << panel.gauge_count() << " gauges, "
              << panel.missing_count() << " missing) at http://" << host << ":" << http.port() << "/ ; Ctrl-C stops it"
              << std::endl;
    if (!web::is_loopback(server.listen)) {
        std::cerr << "bench: warning: listening on " << server.listen
                  << ": anyone who can reach it can drive this panel; there is no login" << std::endl;
    }
    std::atomic<bool> signalled = false;
    std::jthread watcher([&](std::stop_token) {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        signalled = true;
        http.stop();
    });
    http.run();
    panel.stop();
    if (!signalled) pthread_kill(watcher.native_handle(), SIGTERM);  // wakes the watcher when the server stopped first
    return 0;
}

}  // namespace bench
