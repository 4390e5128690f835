/*
 * Opens a path once, judges what it is from the open handle or descriptor, and reads its bytes
 * under a limit, in one version for Windows and one for POSIX. Both versions give the same
 * file_bytes outcomes, so the code after them is shared. read_text_file turns each outcome but
 * `read` into a text_file_error and then has check_text look for UTF-16 and NUL bytes. It leaves a
 * UTF-8 mark in the text, so a parser has to call skip_byte_order_mark itself. The small functions
 * at the end quote, trim and count for messages.
 */
#include "bench/core/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bench {
namespace {

#if defined(_WIN32)

struct handle_guard {
    HANDLE h;
    ~handle_guard() { CloseHandle(h); }
};

// The two limits end the loop differently: more than `max_bytes` is the failure too_large, while
// reaching `start_only` is a successful, shortened read. Each caller sets the one it does not use
// to SIZE_MAX.
file_bytes read_open_file(const std::filesystem::path& file, std::size_t max_bytes, std::size_t start_only) {
    // Backup semantics let a directory open too, so that it is told as one.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME)
            return {.result = file_bytes::missing};
        if (e == ERROR_PIPE_BUSY) return {.result = file_bytes::not_regular};
        if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION) {
            return {.result = file_bytes::unreadable,
                    .why = "another program holds it open without sharing it; close it there"};
        }
        if (e == ERROR_ACCESS_DENIED) return {.result = file_bytes::unreadable, .why = "access is denied"};
        return {.result = file_bytes::unreadable, .why = "Windows error " + std::to_string(e)};
    }
    // Made only after the test for INVALID_HANDLE_VALUE, so it owns a real handle and closes it on
    // each return below.
    handle_guard guard{h};
    if (GetFileType(h) != FILE_TYPE_DISK) return {.result = file_bytes::not_regular};  // a pipe, NUL, CON
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return {.result = file_bytes::unreadable, .why = "its size cannot be had"};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {.result = file_bytes::directory};
    // The size comes as two 32-bit halves: high 1 and low 0 make 4294967296. The cast has to come
    // before the shift, as a 32-bit value cannot be shifted by 32.
    uint64_t size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    if (size > max_bytes) return {.result = file_bytes::too_large, .size = size};
    file_bytes out;
    char buffer[65536];
    for (;;) {
        // With `start_only` 54 the first pass asks for 54 bytes; once they are in, `want` is 0 and
        // the loop ends. The subtraction cannot wrap, because a read never gives more than `want`.
        DWORD n = 0, want = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, start_only - out.bytes.size()));
        if (want == 0) break;
        if (!ReadFile(h, buffer, want, &n, nullptr)) return {.result = file_bytes::unreadable, .why = "a read error"};
        if (n == 0) break;
        out.bytes.append(buffer, n);
        // The file was opened with write sharing, so it can grow after its size was taken. `size`
        // stays 0 here, which read_text_file words as "more than" the limit.
        if (out.bytes.size() > max_bytes) return {.result = file_bytes::too_large};
    }
    return out;
}

#else

struct descriptor_guard {
    int fd;
    ~descriptor_guard() { ::close(fd); }
};

file_bytes read_open_file(const std::filesystem::path& file, std::size_t max_bytes, std::size_t start_only) {
    // O_NONBLOCK lets the open of a named pipe return at once, O_NOCTTY keeps a terminal from
    // becoming the process's controlling one, and O_CLOEXEC keeps the descriptor out of programs
    // started later.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT || e == ENOTDIR) return {.result = file_bytes::missing};
        if (e == ENXIO) return {.result = file_bytes::not_regular};  // a socket
        return {.result = file_bytes::unreadable, .why = std::strerror(e)};
    }
    descriptor_guard guard{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {.result = file_bytes::unreadable, .why = std::strerror(errno)};
    if (S_ISDIR(st.st_mode)) return {.result = file_bytes::directory};
    if (!S_ISREG(st.st_mode)) return {.result = file_bytes::not_regular};
    if (static_cast<uint64_t>(st.st_size) > max_bytes)
        return {.result = file_bytes::too_large, .size = static_cast<uint64_t>(st.st_size)};
    file_bytes out;
    char buffer[65536];
    for (;;) {
        std::size_t want = std::min<std::size_t>(sizeof buffer, start_only - out.bytes.size());
        if (want == 0) break;
        ssize_t n = ::read(fd, buffer, want);
        // A signal arrived before any byte was read, so nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {.result = file_bytes::unreadable, .why = std::strerror(errno)};
        if (n == 0) break;
        out.bytes.append(buffer, static_cast<std::size_t>(n));
        // A file that grew since, or one whose size the file system does not tell, is held
        // to the limit all the same.
        if (out.bytes.size() > max_bytes) return {.result = file_bytes::too_large};
    }
    return out;
}

#endif

}  // namespace

file_bytes read_regular_file(const std::filesystem::path& file, std::size_t max_bytes) {
    return read_open_file(file, max_bytes, SIZE_MAX);
}

// A file longer than `bytes` is not refused for that, and a shorter one still counts as `read`. A
// caller that needs the full count must check the length of what it gets.
file_bytes read_file_start(const std::filesystem::path& file, std::size_t bytes) {
    return read_open_file(file, SIZE_MAX, bytes);
}

std::size_t skip_byte_order_mark(std::string_view& text) {
    if (!text.starts_with("\xEF\xBB\xBF")) return 0;
    text.remove_prefix(3);
    return 3;
}

// The UTF-16 marks are looked for first because marked text may hold no NUL at all, as when none
// of its characters has a zero byte. A UTF-8 mark passes.
void check_text(std::string_view text, const std::string& where) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        throw text_file_error(where + " is UTF-16 text: save it as ANSI or UTF-8 text");
    }
    std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return;
    // Text of the Latin letters in UTF-16 without a mark has every other byte 0.
    std::size_t sample = std::min<std::size_t>(text.size(), 64), zeros = 0;
    for (std::size_t i = 0; i < sample; ++i) zeros += text[i] == '\0';
    // "38=1" in UTF-16 is 8 bytes with 4 zeros, and 8 >= 7 holds. The 1 taken off allows for an
    // odd length: 5 bytes with 2 zeros give 4 >= 4. Under 4 bytes there is too little to judge by,
    // and the NUL message below is used.
    if (sample >= 4 && zeros * 2 >= sample - 1) {
        throw text_file_error(where + " is UTF-16 text: save it as ANSI or UTF-8 text");
    }
    auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n') + 1;
    throw text_file_error(where + ":" + std::to_string(line) + ": a NUL byte: this is not a text file");
}

std::string read_text_file(const std::filesystem::path& file, const std::string& what, std::size_t max_bytes) {
    file_bytes f = read_regular_file(file, max_bytes);
    std::string named = what + " " + file.string();
    switch (f.result) {
    case file_bytes::read: break;
    case file_bytes::missing: throw text_file_error("cannot read " + named + ": name an existing file");
    case file_bytes::directory: throw text_file_error(named + " is a directory: name a file");
    case file_bytes::not_regular: throw text_file_error(named + " is not a regular file: name a file");
    case file_bytes::too_large:
        throw text_file_error(
            named + (f.size ? " is " + std::to_string(f.size) + " bytes" : " is more than " + size_text(max_bytes)) +
            ": a " + what + " is at most " + size_text(max_bytes));
    case file_bytes::unreadable: throw text_file_error("cannot read " + named + ": " + f.why);
    }
    check_text(f.bytes, file.string());
    // `f.bytes` is a member, which a plain return would copy; the move hands over the buffer.
    return std::move(f.bytes);
}

std::string excerpt(std::string_view text, std::size_t most) {
    std::string out = "'";
    std::size_t shown = std::min(text.size(), most);
    for (std::size_t i = 0; i < shown; ++i) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters. As unsigned they are kept as they stand, so UTF-8 letters survive.
        auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (shown < text.size()) out += "...";
    return out + "'";
}

// '\n' is not among them, so callers split text into lines before they trim.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Compares letter ranges itself rather than calling tolower, so the result does not depend on the
// locale.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

std::string count_of(std::size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// Uses a larger unit only where it divides evenly, so no size is rounded: 1048576 is "1 MiB", but
// 1536 leaves 512 over and stays "1536 bytes".
std::string size_text(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace bench
