// The bench's command line: describe a gauge module, run it through cycles and mouse
// actions and print what it shows and sends, draw it or a whole panel, edit a panel
// configuration's gauge lines and windows, serve the panel live, write the catalogue, or
// check built modules as the simulator reads them. The commands and their options are
// the tables of command_line.cpp; bench.exe has those that draw nothing.
#include "bench/cli/check.h"
#include "bench/cli/command_line.h"
#include "bench/cli/console.h"

#if defined(_WIN32)
#include "bench/core/platform.h"
#endif

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

int run_command_line(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << bench::cli::usage();
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << bench::cli::usage();
        return 0;
    }
    try {
        // check takes only files, any number of them: it has no options to share.
        if (args[0] == "check") return bench::check_command({args.begin() + 1, args.end()});
        bench::cli::options o = bench::cli::parse(args);
        return o.what->run(o);
    } catch (const bench::cli::usage_error& e) {
        std::cerr << "bench: " << e.message << "\n";
    } catch (const std::exception& e) {  // load, render and picture errors carry their own message
        std::cerr << "bench: " << e.what() << "\n";
    }
    return 2;
}

}  // namespace

#if defined(_WIN32)
// The command line as Windows has it, UTF-16, taken into the bench's UTF-8: a folder of
// any name the ANSI code page can hold (and any other) arrives whole.
int wmain(int argc, wchar_t** argv) {
    bench::cli::console_session session;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(bench::utf8_from_wide(argv[i]));
    return run_command_line(args);
}
#else
int main(int argc, char** argv) {
    bench::cli::console_session session;
    return run_command_line({argv + 1, argv + argc});
}
#endif
