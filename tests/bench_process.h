// `bench serve` as a process of its own, for the tests and benchmarks that stop it as a
// user does. It listens on a port the system gives it (--port 0) and the port is read from
// the line it prints once it listens, as the browser tests' bench-process.js reads it: no
// port is chosen first and bound later, so no other program can take it in between.
#pragma once

#include "resource_files.h"
#include "test_environment.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench_process {

class serving_bench {
public:
    // Starts BENCH_PROGRAM serving the default panel (or what the `more` arguments name) and
    // waits, at most `within`, for the line that says where it listens. started() tells
    // whether it came; why_not() why not.
    explicit serving_bench(const std::vector<std::string>& more = {},
                           std::chrono::milliseconds within = std::chrono::seconds(30)) {
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
            why_not_ = "no pipe for the bench's output";
            return;
        }
        output_ = pipe_ends[0];
        std::string program = BENCH_PROGRAM, dir = test_env::gauge_dir().string(),
                    gau = resource_files::shipped_dir().string();
        std::vector<std::string> args = {program, "serve", "--port", "0", "--dir", dir, "--gau", gau};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_ends[1]);
        if (pid_ < 0) {
            why_not_ = "cannot start " + program;
            return;
        }
        read_port(std::chrono::steady_clock::now() + within);
    }
    ~serving_bench() {
        if (pid_ > 0 && !wait_for_exit(std::chrono::milliseconds(0))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }
    serving_bench(const serving_bench&) = delete;
    serving_bench& operator=(const serving_bench&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string& why_not() const { return why_not_; }

    // Polls for the end of the process, at most `within`: its wait status, or nullopt
    // while it still runs.
    std::optional<int> wait_for_exit(std::chrono::milliseconds within) {
        if (status_) return status_;
        auto give_up = std::chrono::steady_clock::now() + within;
        for (;;) {
            int status = 0;
            pid_t ended = waitpid(pid_, &status, WNOHANG);
            if (ended == pid_ || (ended < 0 && errno == ECHILD)) return status_ = status;
            if (std::chrono::steady_clock::now() >= give_up) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Waits for the end, however long it takes: for a benchmark that times it.
    int wait_until_exit() {
        if (status_) return *status_;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        return *(status_ = status);
    }

private:
    void read_port(std::chrono::steady_clock::time_point give_up) {
        static const std::regex listening(" at http://127\\.0\\.0\\.1:(\\d+)/");
        std::string out;
        for (;;) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                why_not_ = "bench serve printed no address within the time allowed; it printed '" + out + "'";
                return;
            }
            pollfd p{.fd = output_, .events = POLLIN, .revents = 0};
            int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            char chunk[512];
            ssize_t got = read(output_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                why_not_ = "bench serve ended before it listened; it printed '" + out + "'";
                return;
            }
            out.append(chunk, static_cast<std::size_t>(got));
            if (std::smatch m; std::regex_search(out, m, listening)) {
                port_ = std::stoi(m[1].str());
                return;
            }
        }
    }

    pid_t pid_ = -1;
    int output_ = -1;  // the read end of its standard output, kept open while it runs
    int port_ = 0;
    std::optional<int> status_;
    std::string why_not_;
};

}  // namespace bench_process
