/*
 * Converts text between UTF-8 and UTF-16, makes paths, finds the running executable and hands a
 * URL to the desktop, with one set of bodies for Windows and another for other systems. On
 * Windows, path and URL text goes through the UTF-8 conversion before it reaches a wide call;
 * elsewhere its bytes pass unchanged. A failed system lookup or launch comes back as an empty path
 * or false.
 */
#include "bench/core/platform.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <system_error>
#include <vector>

namespace bench {

#if defined(_WIN32)

std::wstring wide_from_utf8(std::string_view text) {
    if (text.empty()) return {};
    // The first call has no buffer and only measures; the second fills. With the length given, no
    // terminator is counted: "é" is two bytes in, length 1.
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::filesystem::path program_file() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        // A cut-off name returns the full buffer size, so only a smaller length is whole. The
        // buffer doubles from 260 up to 33280, the last size tried.
        if (length < name.size()) return std::filesystem::path(std::wstring(name.data(), length));
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
}

std::filesystem::path path_from_text(std::string_view text) { return std::filesystem::path(wide_from_utf8(text)); }

bool open_in_browser(const std::string& url) {
    std::wstring wide = wide_from_utf8(url);
    // Above 32: the shell took it (its documented way of saying so).
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) >
           32;
}

#else

std::filesystem::path program_file() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
}

std::filesystem::path path_from_text(std::string_view text) { return std::filesystem::path(std::string(text)); }

extern "C" char** environ;

bool open_in_browser(const std::string& url) {
    std::string program = "xdg-open";
    char* arguments[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return false;
    int status = 0;
    // Blocks until xdg-open exits, which also reaps the child; only a normal exit with status 0
    // counts.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif

}  // namespace bench
