// `bench serve` as a process of its own, for the tests and benchmarks that stop it as a
// user does: on a loopback port free when it starts, its output dropped.
#pragma once

#include "resource_files.h"
#include "test_environment.h"

#include <boost/asio/ip/tcp.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench_process {

// A loopback port that no one holds now.
inline int free_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

// Starts BENCH_PROGRAM serving the default panel on `port` (or what `more` arguments name);
// its process id, or -1.
inline pid_t spawn_serve(int port, const std::vector<std::string>& more = {}) {
    std::string program = BENCH_PROGRAM, port_text = std::to_string(port), dir = test_env::gauge_dir().string(),
                gau = resource_files::shipped_dir().string();
    std::vector<std::string> args = {program, "serve", "--port", port_text, "--dir", dir, "--gau", gau};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace bench_process
