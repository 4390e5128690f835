// Panel configurations as panel builders write them, made from a seed, for the tests that
// read, edit and write them back: comments of both kinds, blank lines, sections and keys of
// the simulator's own, odd spacing and case, gauge lines with and without sizes, trailing
// comments and extra fields, window keys with comments and empty values, a missing
// [Window Titles], CRLF or LF, a byte-order mark, a stray CR within a comment, the last line
// without an end or ended by a bare CR.
#pragma once

#include <random>
#include <string>

namespace generated_panels {

inline std::string config(unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::string end = pick(2) ? "\r\n" : "\n";
    const char* spaces[] = {"", " ", "  ", "\t"};
    const char* comments[] = {"// a comment", "; another", "//", ";;;; ----------", "// Window00 is the main panel"};
    const char* size_keys[] = {"size_mm", "SIZE_MM", "Size_mm"};
    std::string out = pick(3) == 0 ? "\xEF\xBB\xBF" : "";
    out += "// generated panel " + std::to_string(seed) + end;
    int windows = 1 + pick(4);
    if (pick(4) != 0) {
        out += "[Window Titles]" + end;
        for (int w = 0; w < windows; ++w)
            out += "Window0" + std::to_string(w) + "=Window " + std::to_string(w) + "; with a semicolon" + end;
    }
    out += end + "[fltsim]" + end + "unknown_key=whatever, 1, 2" + end;
    for (int w = 0; w < windows; ++w) {
        out += (pick(2) ? "[Window0" : "[WINDOW0") + std::to_string(w) + "]" + end;
        out += std::string(size_keys[pick(3)]) + "=" + std::to_string(200 + pick(900)) +
               (pick(2) ? "," + std::to_string(100 + pick(700)) : "") + end;
        if (pick(2)) out += "position=" + std::to_string(pick(9)) + spaces[pick(4)] + comments[pick(5)] + end;
        if (pick(3) == 0)
            out += "window_pos" + std::string(spaces[pick(4)]) + "=" + spaces[pick(4)] + "0.1" +
                   std::to_string(pick(10)) + "," + spaces[pick(2)] + "0.2 ; placed" + end;
        if (pick(3) == 0) out += "Window_Size=0.3,0.4" + end;
        if (pick(2)) out += "file=panel_" + std::to_string(w) + ".bmp" + end;
        if (pick(3) == 0) out += "file_1024=panel_" + std::to_string(w) + "_1024.bmp" + end;
        if (pick(2)) out += "visible=" + std::to_string(pick(2)) + end;
        if (pick(3) == 0) out += std::string("ident=") + (pick(2) ? "PANEL_" + std::to_string(w) : "") + end;
        if (pick(4) == 0) out += "zorder=" + std::to_string(pick(3)) + end;
        if (pick(2)) out += "some_key_of_its_own = " + std::to_string(pick(100)) + end;
        int gauges = pick(6);
        for (int g = 0; g < gauges; ++g) {
            if (pick(4) == 0) out += comments[pick(5)] + end;
            if (pick(5) == 0) out += end;
            std::string sep = std::string(",") + spaces[pick(4)];
            out += std::string(pick(2) ? "gauge" : "Gauge") + "0" + std::to_string(g) + spaces[pick(2)] + "=" +
                   spaces[pick(2)] + "QK_Mod" + std::to_string(pick(5)) + "!QK_Mod" + sep + std::to_string(pick(1000)) +
                   sep + std::to_string(pick(600));
            if (pick(2)) out += sep + std::to_string(1 + pick(300));
            if (pick(3) == 0) out += sep + std::to_string(1 + pick(300));
            if (pick(4) == 0) out += ",,";
            if (pick(3) == 0) out += std::string(spaces[pick(4)]) + comments[pick(5)] + (pick(4) ? "" : "\r and on");
            out += end;
        }
        if (pick(3) == 0) out += end;
    }
    if (pick(2)) out += "[Vcockpit01]" + end + "gauge00=QK_Mod1!QK_Mod1, 0, 0, 100, 100" + end;
    if (pick(2)) out += "[Default View]" + end + "X=0" + end;
    switch (pick(6)) {  // the last line without an end, or ended by a bare CR alone
    case 0: out.resize(out.size() - end.size()); break;
    case 1: out.resize(out.size() - end.size()), out += "\r"; break;
    default: break;
    }
    return out;
}

}  // namespace generated_panels
