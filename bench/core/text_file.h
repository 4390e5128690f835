// Reading the text files a user writes (panel configurations, values files) with the
// same refusals everywhere: a regular file, readable, at most the size its reader takes
// (MAX_CONFIG_BYTES, MAX_VALUES_FILE_BYTES), and text (no NUL bytes, not UTF-16); a UTF-8
// byte-order mark is for the reader to skip. And quoting a piece of such a file in a
// one-line message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench {

struct text_file_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file's bytes as read_regular_file found them. The file is opened without blocking
// (a named pipe does not wait for a writer) and what it is comes from the opened file,
// so a name swapped for a pipe or a device between a look and the read is caught.
struct file_bytes {
    enum outcome { read, missing, directory, not_regular, too_large, unreadable };
    outcome result = read;
    std::string bytes = {};  // read: the whole file
    std::string why = {};    // unreadable: the system's reason
    uint64_t size = 0;       // too_large: the size the file system gives, or 0 where it did not tell
};
file_bytes read_regular_file(const std::filesystem::path& file, std::size_t max_bytes);
// Only the first `bytes` of it (fewer where it is shorter), as a header is looked at first.
file_bytes read_file_start(const std::filesystem::path& file, std::size_t bytes);

// The file's bytes as they stand. `what` names the file's kind in messages
// ("panel configuration"). Throws text_file_error with one line that says what to do.
std::string read_text_file(const std::filesystem::path& file, const std::string& what, std::size_t max_bytes);

// Refuses text that is not text: a NUL byte or UTF-16. `where` names it in the message.
void check_text(std::string_view text, const std::string& where);

// Removes a UTF-8 byte-order mark; returns how many bytes it took.
std::size_t skip_byte_order_mark(std::string_view& text);

// A piece of a line for a message: in quotes, at most `most` characters (then "..."),
// control characters shown as '?', so that the message stays one line.
std::string excerpt(std::string_view text, std::size_t most = 80);

// Blanks as a user's text file holds them: space, tab, CR, vertical tab, form feed.
bool is_blank(char c);
std::string_view trim_blanks(std::string_view text);
// ASCII letters in lower case, as Windows compares names; other bytes as they are.
std::string lower_ascii(std::string_view text);

// "1 gauge", "20 gauges".
std::string count_of(std::size_t n, const std::string& thing);

// "4 MiB", "64 KiB", "1000 bytes".
std::string size_text(std::size_t bytes);

}  // namespace bench
