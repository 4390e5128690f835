// The locales a host process may set for its own menus, each with a decimal comma: German,
// French and Spanish. Under Wine the Windows runtime knows them by name. Natively the C
// library knows only the locales installed on the machine, so a test builds the three with
// the C library's own localedef (only their numbers: decimal point and thousands separator)
// into a folder of its own, which LOCPATH names while the test runs.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace host_locale {

struct decimal_comma_locale {
    const char* language;
    const char* name;          // as setlocale takes it in this build
    char thousands_separator;  // natively, the one the built locale has
};

#if defined(_WIN32)
inline constexpr decimal_comma_locale LOCALES[] = {
    {"German", "German", '.'},
    {"French", "French", ' '},
    {"Spanish", "Spanish", '.'},
};
#else
inline constexpr decimal_comma_locale LOCALES[] = {
    {"German", "de_DE", '.'},
    {"French", "fr_FR", ' '},
    {"Spanish", "es_ES", '.'},
};
#endif

// Sets every category of the process's locale for its lifetime, and gives the one before
// back also when the test fails.
class scoped_locale {
public:
    explicit scoped_locale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        set_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~scoped_locale() { std::setlocale(LC_ALL, saved_.c_str()); }
    scoped_locale(const scoped_locale&) = delete;
    scoped_locale& operator=(const scoped_locale&) = delete;
    bool set() const { return set_; }

private:
    std::string saved_;
    bool set_ = false;
};

// Makes LOCALES settable for its lifetime. `problem` says why not, when they are not.
class available_locales {
public:
#if defined(_WIN32)
    available_locales() = default;
#else
    available_locales() {
        const char* old = std::getenv("LOCPATH");
        had_locpath_ = old != nullptr;
        if (old) old_locpath_ = old;
        static int made = 0;
        folder_ = std::filesystem::temp_directory_path() /
                  ("gauge-test-locales-" + std::to_string(getpid()) + "-" + std::to_string(++made));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        const std::filesystem::path charmap = folder_ / "ascii.charmap";
        {
            std::ofstream out(charmap);
            out << "<code_set_name> ASCII_FOR_TESTS\n<escape_char> /\n<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n";
            char line[32];
            for (int c = 0; c < 128; ++c) {
                std::snprintf(line, sizeof line, "<U%04X> /x%02x\n", c, c);
                out << line;
            }
            out << "END CHARMAP\n";
        }
        for (const decimal_comma_locale& l : LOCALES) {
            const std::filesystem::path source = folder_ / (std::string(l.language) + ".source");
            {
                char separator[16];
                std::snprintf(separator, sizeof separator, "<U%04X>", static_cast<unsigned>(l.thousands_separator));
                std::ofstream out(source);
                out << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"" << separator
                    << "\"\ngrouping 3\nEND LC_NUMERIC\n";
            }
            // Only the numbers are defined: -c writes the locale despite the warnings for the rest.
            const std::string command = "localedef -c -i '" + source.string() + "' -f '" + charmap.string() + "' '" +
                                        (folder_ / l.name).string() + "' >/dev/null 2>&1";
            [[maybe_unused]] int status = std::system(command.c_str());
            if (!std::filesystem::exists(folder_ / l.name / "LC_NUMERIC")) {
                problem = "localedef did not build the " + std::string(l.language) + " locale in " + folder_.string() +
                          " (it comes with the C library's tools, package libc-bin)";
                return;
            }
        }
        setenv("LOCPATH", folder_.c_str(), 1);
    }
    ~available_locales() {
        if (had_locpath_) setenv("LOCPATH", old_locpath_.c_str(), 1);
        else unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
#endif
    available_locales(const available_locales&) = delete;
    available_locales& operator=(const available_locales&) = delete;

    std::string problem;

#if !defined(_WIN32)
private:
    std::filesystem::path folder_;
    bool had_locpath_ = false;
    std::string old_locpath_;
#endif
};

}  // namespace host_locale
