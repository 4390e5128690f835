// The program's place in its console, for the length of main.
// On Windows (bench.exe): the bench's text is UTF-8 inside (platform.h) and converted at the
// edge: the command line arrives as UTF-16 (main.cpp takes it so); what goes to a console
// window is written as UTF-16, what goes to a file or a pipe in the ANSI code page, as a
// Windows program's output is read; bytes that are no UTF-8 (a line of a panel
// configuration written in the ANSI code page) pass as they are. The current folder is
// taken out of the DLL search, so that only the system's folders and bench.exe's own
// (where the sound stand-in lies) give the libraries a module loads by name. Ctrl-C,
// Ctrl-Break and closing the console window stop the program: at once, or, while a stop is
// hooked (console_stop_hook), through that hook, which must end the program's work within a
// second. Elsewhere it changes nothing: the Linux bench's serve stops on SIGINT itself.
#pragma once

#include <functional>

namespace bench::cli {

class console_session {
public:
    console_session();
    ~console_session();  // what is still buffered is written
    console_session(const console_session&) = delete;
    console_session& operator=(const console_session&) = delete;
};

// While it lives, a console stop (Ctrl-C, Ctrl-Break, the window closed, logoff, shutdown)
// calls `stop` once, on the system's thread for it, instead of ending the process at once;
// the process ends when main returns, or a second after a close at the latest.
class console_stop_hook {
public:
    explicit console_stop_hook(std::function<void()> stop);
    ~console_stop_hook();
    console_stop_hook(const console_stop_hook&) = delete;
    console_stop_hook& operator=(const console_stop_hook&) = delete;
};

}  // namespace bench::cli
