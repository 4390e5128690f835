// A Windows program started by the win32 tests as a user's shell starts it: a command line
// of its own, in a folder of the test's, its standard output and errors caught in files
// there (no pipe to fill up and stall it), and its exit status. The wait is bounded: a
// program that never ends is ended, with everything it started, and says so in `errors`.
#pragma once
#if defined(_WIN32)

#include "scratch_files.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace windows_process {

// One argument of a Windows command line, quoted as the C runtime's parser reads it back.
inline std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

// The command line that starts `program` with `args`, each quoted.
inline std::wstring command_line(const std::filesystem::path& program, const std::vector<std::wstring>& args) {
    std::wstring line = quoted(program.wstring());
    for (const std::wstring& a : args) line += L" " + quoted(a);
    return line;
}

struct launch {
    std::filesystem::path program = {};
    std::wstring line = {};                           // the whole command line, the program's name first
    std::filesystem::path folder = {};                // its working folder, where its output is caught too
    std::optional<std::string> input = std::nullopt;  // the bytes of its standard input; none: it has none
    std::optional<std::vector<std::wstring>> environment = std::nullopt;  // NAME=value each; none: this program's own
    std::chrono::milliseconds within = std::chrono::minutes(3);
};

struct finished {
    DWORD status = 0xFFFFFFFF;  // stays so when it did not start or had to be ended
    std::string out, errors;
};

namespace detail {

// A handle closed when it goes.
class owned {
public:
    explicit owned(HANDLE h = nullptr) : handle_(h) {}
    ~owned() { close(); }
    owned(const owned&) = delete;
    owned& operator=(const owned&) = delete;
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void close() {
        if (valid()) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

inline std::string utf8(const std::wstring& text) {
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                            nullptr);
    return out;
}

inline std::string failure(const char* what, const std::filesystem::path& about) {
    const DWORD code = GetLastError();  // before anything else can change it
    return std::string("windows_process: ") + what + " " + utf8(about.wstring()) + " (Windows error " +
           std::to_string(code) + ")\n";
}

// The environment block CreateProcessW reads: each entry ended by a zero, the block by one more.
inline std::wstring block_of(const std::vector<std::wstring>& entries) {
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    if (entries.empty()) block += L'\0';
    return block + L'\0';
}

}  // namespace detail

// This program's environment without the variables whose names begin with `prefix`.
inline std::vector<std::wstring> environment_without(const std::wstring& prefix) {
    std::vector<std::wstring> kept;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* at = strings; *at; at += wcslen(at) + 1) {
        std::wstring entry = at;
        if (entry.rfind(prefix, 0) != 0) kept.push_back(std::move(entry));
    }
    FreeEnvironmentStringsW(strings);
    return kept;
}

// Runs it to its end (or the end of `within`), and returns what it left.
inline finished run(const launch& what) {
    namespace fs = std::filesystem;
    SECURITY_ATTRIBUTES inherited{
        .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
    const fs::path in_file = what.folder / L"stdin.txt", out_file = what.folder / L"stdout.txt",
                   error_file = what.folder / L"stderr.txt";
    finished result;
    std::optional<detail::owned> in;
    if (what.input) {
        scratch_files::write(in_file, *what.input);
        in.emplace(CreateFileW(in_file.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!in->valid()) {
            result.errors = detail::failure("cannot open", in_file);
            return result;
        }
    }
    detail::owned out(CreateFileW(out_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    detail::owned errors(CreateFileW(error_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid() || !errors.valid()) {
        result.errors = detail::failure("cannot write", out.valid() ? error_file : out_file);
        return result;
    }

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in ? in->get() : INVALID_HANDLE_VALUE;
    start.hStdOutput = out.get();
    start.hStdError = errors.get();
    std::wstring line = what.line;  // CreateProcessW may write into it
    std::optional<std::wstring> environment;
    if (what.environment) environment = detail::block_of(*what.environment);
    // Started held, so that it is in the job before it can start anything of its own.
    DWORD flags = CREATE_SUSPENDED | (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(what.program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        environment ? environment->data() : nullptr, what.folder.c_str(), &start, &process)) {
        result.errors = detail::failure("cannot start", what.program);
        return result;
    }
    detail::owned thread(process.hThread), running(process.hProcess);
    // What it starts in turn (a batch file's programs) is ended with it when it overruns.
    detail::owned job(CreateJobObjectW(nullptr, nullptr));
    const bool in_job = job.valid() && AssignProcessToJobObject(job.get(), running.get());
    ResumeThread(thread.get());

    const bool ended = WaitForSingleObject(running.get(), static_cast<DWORD>(what.within.count())) == WAIT_OBJECT_0;
    if (ended) {
        GetExitCodeProcess(running.get(), &result.status);
    } else {
        if (!in_job || !TerminateJobObject(job.get(), 1)) TerminateProcess(running.get(), 1);
        WaitForSingleObject(running.get(), INFINITE);
    }
    // Read once the handles that write them are closed.
    out.close();
    errors.close();
    result.out = scratch_files::read(out_file);
    result.errors = scratch_files::read(error_file);
    if (!ended) {
        result.errors += "windows_process: " + detail::utf8(what.program.wstring()) + " did not end within " +
                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(what.within).count()) +
                         " s: ended it" + (in_job ? " and what it started" : "") + "\n";
    }
    return result;
}

}  // namespace windows_process

#endif
