// What the bench asks of the system it runs on, the same on Linux and on Windows: its own
// file, and paths made from its text. A std::string of the bench holds UTF-8 on Windows
// too (the path's own .string() gives UTF-8 there), so a path is made from one through
// path_from_text, never by the narrow constructor, which reads Latin-1 on Windows.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace bench {

// The program's own file, as the system gives it; empty when it cannot say.
std::filesystem::path program_file();

// A path from the bench's text: UTF-8 on Windows, bytes as they are elsewhere.
std::filesystem::path path_from_text(std::string_view text);

// Asks the desktop to open `url` in the user's default browser (on Windows the shell,
// elsewhere xdg-open, started without a shell); false when it could not be asked.
bool open_in_browser(const std::string& url);

#if defined(_WIN32)
// UTF-16 from UTF-8 and back: the command line and the console speak UTF-16.
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);
#endif

}  // namespace bench
