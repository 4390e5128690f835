/*
 * Reads a whole text file under a size limit and supplies the small text helpers its callers parse
 * and report with. A read goes from the file's kind to its reported size, then to the bounded read
 * and last to the test that the bytes are text; the first failure throws text_file_error with a
 * one-line message. The helpers work byte by byte on ASCII and do not depend on the locale.
 */
#include "bench/core/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace bench {
namespace {

// Lets unique_ptr close the file on every way out, the throws included; it does not call this for
// a null pointer.
struct close_file {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Shortens the caller's own view; the count lets a caller turn offsets in it back into offsets in
// the whole text.
std::size_t skip_byte_order_mark(std::string_view& text) {
    if (!text.starts_with("\xEF\xBB\xBF")) return 0;
    text.remove_prefix(3);
    return 3;
}

void check_text(std::string_view text, const std::string& where) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        throw text_file_error(where + " is UTF-16 text: save it as ANSI or UTF-8 text");
    }
    std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return;
    // Text of the Latin letters in UTF-16 without a mark has every other byte 0.
    std::size_t sample = std::min<std::size_t>(text.size(), 64), zeros = 0;
    for (std::size_t i = 0; i < sample; ++i) zeros += text[i] == '\0';
    // With 64 bytes sampled, 32 zeros pass: 64 >= 63. The minus one allows for an odd length,
    // where 5 bytes hold only 2 zeros. Under 4 bytes is too little to judge, so the NUL message is
    // given.
    if (sample >= 4 && zeros * 2 >= sample - 1) {
        throw text_file_error(where + " is UTF-16 text: save it as ANSI or UTF-8 text");
    }
    auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n') + 1;
    throw text_file_error(where + ":" + std::to_string(line) + ": a NUL byte: this is not a text file");
}

std::string read_text_file(const std::filesystem::path& file, const std::string& what, std::size_t max_bytes) {
    std::error_code error;
    auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) {
        throw text_file_error("cannot read " + what + " " + file.string() + ": name an existing file");
    }
    if (std::filesystem::is_directory(status)) {
        throw text_file_error(what + " " + file.string() + " is a directory: name a file");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw text_file_error(what + " " + file.string() + " is not a regular file: name a file");
    }
    std::string limit = "a " + what + " is at most " + size_text(max_bytes);
    auto size = std::filesystem::file_size(file, error);
    // An early refusal that can state the exact size. If the size is not known, the read loop
    // below still applies the limit.
    if (!error && size > max_bytes) {
        throw text_file_error(what + " " + file.string() + " is " + std::to_string(size) + " bytes: " + limit);
    }
    // Cleared so that a failed open does not report an error left by an earlier call.
    errno = 0;
    std::unique_ptr<std::FILE, close_file> in(std::fopen(file.string().c_str(), "rb"));
    if (!in) {
        std::string why = errno ? std::strerror(errno) : "it cannot be opened";
        throw text_file_error("cannot read " + what + " " + file.string() + ": " + why);
    }
    // Read to one byte past the limit: a file that grew since, or one whose size the file
    // system does not tell, is held to the limit all the same.
    std::string bytes;
    char buffer[65536];
    for (;;) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
        bytes.append(buffer, n);
        if (bytes.size() > max_bytes) throw text_file_error(what + " " + file.string() + " is more than " + size_text(max_bytes) + ": " + limit);
        // A short read means either the end or an error; ferror after the loop tells which.
        if (n < sizeof buffer) break;
    }
    if (std::ferror(in.get())) throw text_file_error("cannot read " + what + " " + file.string() + ": a read error");
    check_text(bytes, file.string());
    return bytes;
}

// The quotes and dots come on top of `most`: "abcdef" with 3 gives 'abc...'.
std::string excerpt(std::string_view text, std::size_t most) {
    std::string out = "'";
    std::size_t shown = std::min(text.size(), most);
    for (std::size_t i = 0; i < shown; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (shown < text.size()) out += "...";
    return out + "'";
}

// '\n' is not among them, as callers split lines first.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

std::string count_of(std::size_t n, const std::string& thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

// A larger unit is used only when it divides evenly, so the text is exact: 2048 is "2 KiB", 1536
// is "1536 bytes", and one and a half MiB is "1536 KiB".
std::string size_text(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace bench
