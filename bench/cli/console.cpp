#include "bench/cli/console.h"

#if defined(_WIN32)

#include <windows.h>

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <utility>

namespace bench::cli {
namespace {

// The length of the UTF-8 sequence `text` starts with at `at`, 0 where no whole valid one
// starts there, -1 where one starts but is cut off by the end of the text.
int utf8_length(const std::string& text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int length = lead < 0x80             ? 1
                 : (lead & 0xE0) == 0xC0 ? 2
                 : (lead & 0xF0) == 0xE0 ? 3
                 : (lead & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (length <= 1) return length;
    if (lead == 0xC0 || lead == 0xC1 || lead > 0xF4) return 0;  // overlong or past U+10FFFF
    for (int k = 1; k < length; ++k) {
        if (at + k >= text.size()) return -1;
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// The bench's text as UTF-16: whole UTF-8 sequences decoded, any other byte read in the
// ANSI code page. Returns how many bytes were taken: a sequence cut off at the end waits.
std::size_t to_wide(const std::string& text, std::wstring& wide, bool all) {
    std::size_t at = 0;
    while (at < text.size()) {
        int length = utf8_length(text, at);
        if (length < 0 && !all) break;
        if (length <= 0) {
            wchar_t c = L'?';
            MultiByteToWideChar(CP_ACP, 0, &text[at], 1, &c, 1);
            wide += c;
            ++at;
            continue;
        }
        int made = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, &text[at], length, nullptr, 0);
        if (made <= 0) {  // a surrogate's code or another sequence Windows refuses: its bytes as ANSI
            for (int k = 0; k < length; ++k) {
                wchar_t c = L'?';
                MultiByteToWideChar(CP_ACP, 0, &text[at + static_cast<std::size_t>(k)], 1, &c, 1);
                wide += c;
            }
        } else {
            std::size_t start = wide.size();
            wide.resize(start + static_cast<std::size_t>(made));
            MultiByteToWideChar(CP_UTF8, 0, &text[at], length, &wide[start], made);
        }
        at += static_cast<std::size_t>(length);
    }
    return at;
}

// One of the standard handles, written as the console or the ANSI code page wants it.
class console_buffer : public std::streambuf {
public:
    explicit console_buffer(DWORD which) : handle_(GetStdHandle(which)) {
        DWORD mode = 0;
        console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
    }
    ~console_buffer() override { write_out(true); }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) pending_ += static_cast<char>(c);
        if (pending_.size() >= 4096) write_out(false);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.size() >= 4096) write_out(false);
        return count;
    }
    int sync() override {
        write_out(false);
        return 0;
    }

private:
    void write_out(bool all) {
        if (pending_.empty()) return;
        std::wstring wide;
        std::size_t taken = to_wide(pending_, wide, all);
        pending_.erase(0, taken);
        if (wide.empty() || handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return;
        if (console_) {
            DWORD written = 0;
            WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
            return;
        }
        int length =
            WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        std::string ansi(static_cast<std::size_t>(length), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), length, nullptr,
                            nullptr);
        for (std::size_t done = 0; done < ansi.size();) {
            DWORD written = 0;
            if (!WriteFile(handle_, ansi.data() + done, static_cast<DWORD>(ansi.size() - done), &written, nullptr) ||
                written == 0)
                return;
            done += written;
        }
    }

    HANDLE handle_;
    bool console_ = false;
    std::string pending_;
};

// The hooked stop, and whether main has returned (a close waits for it).
struct stop_state {
    std::mutex lock;
    std::function<void()> stop;
    bool stopping = false;
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

stop_state& stops() {
    static stop_state* state = new stop_state;  // outlives main: the handler's thread may still read it
    return *state;
}

BOOL WINAPI on_console_event(DWORD event) {
    stop_state& s = stops();
    std::function<void()> stop;
    {
        std::lock_guard<std::mutex> held(s.lock);
        if (!s.stop) return FALSE;  // nothing hooked: the system ends the process at once
        if (!s.stopping) stop = s.stop;
        s.stopping = true;
    }
    if (stop) stop();
    // After a close, logoff or shutdown the system ends the process once this returns.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(s.finished, 1000);
    }
    return TRUE;
}

struct session_buffers {
    console_buffer out{STD_OUTPUT_HANDLE};
    console_buffer errors{STD_ERROR_HANDLE};
    std::streambuf* old_out = nullptr;
    std::streambuf* old_errors = nullptr;
};

session_buffers* buffers = nullptr;  // main's, while the session lives

}  // namespace

console_session::console_session() {
    SetDllDirectoryW(L"");
    SetConsoleCtrlHandler(on_console_event, TRUE);
    buffers = new session_buffers;
    buffers->old_out = std::cout.rdbuf(&buffers->out);
    buffers->old_errors = std::cerr.rdbuf(&buffers->errors);
}

console_session::~console_session() {
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(buffers->old_out);
    std::cerr.rdbuf(buffers->old_errors);
    delete buffers;  // writes what the buffers still hold
    buffers = nullptr;
    SetEvent(stops().finished);
}

console_stop_hook::console_stop_hook(std::function<void()> stop) {
    std::lock_guard<std::mutex> held(stops().lock);
    stops().stop = std::move(stop);
}

console_stop_hook::~console_stop_hook() {
    std::lock_guard<std::mutex> held(stops().lock);
    stops().stop = nullptr;
}

}  // namespace bench::cli

#else

namespace bench::cli {

console_session::console_session() = default;
console_session::~console_session() = default;
console_stop_hook::console_stop_hook(std::function<void()>) {}
console_stop_hook::~console_stop_hook() = default;

}  // namespace bench::cli

#endif
