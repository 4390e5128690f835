// The twenty gauges the project ships, by the names panel builders give them, and whether
// one is built where a test or benchmark looks for it: a gauge that is not built yet is
// skipped with a message, never passed silently.
#pragma once

#include "bench/core/module.h"

#include <array>
#include <filesystem>
#include <string>

namespace all_gauges {

inline constexpr std::array<const char*, 20> NAMES = {
    "QK_Quill_Transponder", "QK_Tarn_AdfPnl",      "QK_Tarn_COM_Pnl",     "QK_Tarn_NavFreq_Pnl",
    "QK_Tarn_AP_Pnl",       "QK_Tarn_OMI",         "QK_Vardo_TriploR",    "QK_Vardo_TriploL",
    "QKV_Vardo_RPM1",       "QKV_Vardo_RPM2",      "QK_Pell_map1",        "QK_Pell_map2",
    "QK_Mell_Oil_Press12",  "QK_Mell_Oil_Temp12",  "QK_Tarn_Magnetos2",   "QK_Vardo_PwrQuadr",
    "QK_Vardo_ctrls",       "QK_VardoPrk",         "QK_Mell_FlapsInd",    "QK_Osk_StallWng",
};

inline bool is_built(const std::filesystem::path& directory, const std::string& gauge) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(directory / bench::module_file_name(gauge), ignored);
}

inline std::string not_built_message(const std::filesystem::path& directory, const std::string& gauge) {
    return gauge + " is not built: no " + (directory / bench::module_file_name(gauge)).string();
}

}  // namespace all_gauges
