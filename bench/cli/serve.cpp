#include "bench/cli/serve.h"

#include "bench/core/platform.h"
#include "bench/core/text_file.h"
#include "bench/web/server.h"

#if defined(_WIN32)
#include "bench/cli/check.h"
#include "bench/cli/console.h"
#else
#include "bench/draw/render.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#endif

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace bench {

std::vector<std::filesystem::path> offered_palettes(const std::filesystem::path& panel_file,
                                                    std::vector<std::filesystem::path> named) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path beside = fs::absolute(panel_file, ec).parent_path().parent_path() / "panel.original" / "panel.cfg";
    if (ec || !fs::is_regular_file(beside, ec) || fs::equivalent(beside, panel_file, ec)) return named;
    for (const fs::path& p : named) {
        if (fs::equivalent(p, beside, ec)) return named;
    }
    named.push_back(beside);
    return named;
}

int serve(serve_settings settings) {
    if (settings.window && !settings.layout.window(*settings.window)) {
        throw std::runtime_error(settings.panel_file.string() + " has no [" + numbered_key("Window", *settings.window) +
                                 "]: name one of its windows with --window");
    }
    web::live_options options{.module_dir = settings.module_dir,
                              .gau_dir = settings.gau_dir,
                              .values_file = settings.values_file,
                              .layout = std::move(settings.layout),
                              .cycles_per_second = 18,
                              .panel_file = settings.panel_file,
                              .writable = settings.writable,
                              .screen = settings.screen,
                              .only_window = settings.window,
                              .palettes = offered_palettes(settings.panel_file, settings.palettes)};
    web::server_options server = settings.server;
#if defined(_WIN32)
    options.vetting = check_before_loading;  // a module bench check refuses is never loaded: it shows as missing
#else
    // Interrupts are taken by one thread that stops the server; every other thread leaves them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
#endif

    web::live_panel panel(std::move(options), web::element_painter(), std::cerr);
#if defined(_WIN32)
    web::panel_protocol protocol(panel);  // the page draws every gauge itself; picture.png answers 501
#else
    web::panel_protocol protocol(panel, bench::layers_png);  // natively the renderer paints picture.png
#endif
    web::preview_server http(protocol, server);
    http.bind();
    panel.start();
    std::string host = server.listen.find(':') != std::string::npos ? "[" + server.listen + "]" : server.listen;
    std::cout << "bench: serving " << settings.panel_file.string() << " (" << count_of(panel.gauge_count(), "gauge")
              << ", " << panel.missing_count() << " missing) at http://" << host << ":" << http.port()
              << "/ ; Ctrl-C stops it" << std::endl;
    if (!web::is_loopback(server.listen)) {
        std::cerr << "bench: warning: listening on " << server.listen
                  << ": anyone who can reach it can drive this panel; there is no login" << std::endl;
    }
    if (!web::is_loopback(server.listen) || !server.allowed_hosts.empty()) {
        std::cerr << "bench: answering only requests addressed to " << web::allowed_hosts_text(server)
                  << "; name others with --allow-host NAME" << std::endl;
    }
    if (settings.open_browser) {
        // A browser is not the page's only way in: a failure to start one is a warning.
        bool any_address = server.listen == "0.0.0.0" || server.listen == "::";
        std::string page =
            "http://" + (any_address ? std::string("127.0.0.1") : host) + ":" + std::to_string(http.port()) + "/";
        if (!open_in_browser(page)) {
            std::cerr << "bench: warning: no browser could be opened: open " << page << " in one" << std::endl;
        }
    }
#if defined(_WIN32)
    // Ctrl-C, Ctrl-Break or the console window closed stop the server from the system's thread.
    cli::console_stop_hook stop_hook([&http] { http.stop(); });
    http.run();
    panel.stop();
#else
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
#endif
    std::cout << "bench: stopped" << std::endl;  // the panel's own end, not the system's
    return 0;
}

}  // namespace bench
