// A program started by the native tests as a user's shell starts it, to its end: its
// arguments, its standard output and errors caught in files of a folder of the test's (or its
// output a pipe, as `bench ... | more` has it), removed once read, and its exit status. The
// win32 tests' one is windows_process.h.
#pragma once
#if !defined(_WIN32)

#include "scratch_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace posix_process {

struct launch {
    std::vector<std::string> args = {};  // the program first
    std::filesystem::path folder = {};   // where its output is caught: NAME-stdout.txt, NAME-stderr.txt
    std::string name = "bench";
    std::optional<std::vector<std::string>> environment = std::nullopt;  // NAME=value each; none: this program's
    bool output_to_pipe = false;  // its standard output a pipe this program reads, not a file
};

struct finished {
    int status = -1;  // stays so when it did not start or did not exit by itself
    std::string out, errors;
};

// This program's environment without the entries whose names start with one of `prefixes`.
inline std::vector<std::string> environment_without(std::initializer_list<std::string_view> prefixes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string_view entry = *e;
        bool dropped = false;
        for (std::string_view p : prefixes) dropped = dropped || entry.starts_with(p);
        if (!dropped) out.emplace_back(entry);
    }
    return out;
}

inline finished run(launch l) {
    std::vector<char*> argv;
    for (std::string& a : l.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> environment;
    if (l.environment) {
        for (std::string& e : *l.environment) environment.push_back(e.data());
        environment.push_back(nullptr);
    }
    const std::filesystem::path out_file = l.folder / (l.name + "-stdout.txt"),
                                error_file = l.folder / (l.name + "-stderr.txt");
    int pipe_ends[2] = {-1, -1};
    finished result;
    if (l.output_to_pipe && ::pipe(pipe_ends) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (l.output_to_pipe) {
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int spawned =
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), l.environment ? environment.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (l.output_to_pipe) {
        ::close(pipe_ends[1]);
        char buffer[4096];
        for (ssize_t n; spawned == 0 && (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0) result.out.append(buffer, static_cast<std::size_t>(n));
            else if (errno != EINTR) break;
        }
        ::close(pipe_ends[0]);
    }
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (!l.output_to_pipe) result.out = scratch_files::read(out_file);
    result.errors = scratch_files::read(error_file);
    std::error_code ignored;
    std::filesystem::remove(out_file, ignored);
    std::filesystem::remove(error_file, ignored);
    return result;
}

}  // namespace posix_process

#endif
