// bench check FILE.gau...: each built module read as the simulator reads it, from the file's
// bytes alone, without loading it or running any of its code: a 32-bit Windows DLL that
// exports Linkage and ImportTable as data, imports system DLLs only, and whose declaration,
// followed through its base relocations, is whole (every chain and list ends, every address
// is relocated and lies in the module, every bitmap drawn is among its resources) and whose
// version resource is the project's version.
#pragma once

#include "bench/pe/version_resource.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The byte offsets and sizes of the host's records in a 32-bit module, as the check reads
// them (frame/host.h declares the records and asserts the same offsets).
namespace host32 {
inline constexpr uint32_t LINKAGE_SIZE = 0x18;  // then the gauge table
inline constexpr uint32_t LINKAGE_MODULE_ID = 0x00, LINKAGE_INIT = 0x04, LINKAGE_DEINIT = 0x08;
inline constexpr uint32_t LINKAGE_VERSION = 0x14, LINKAGE_GAUGE_TABLE = 0x18;
inline constexpr uint32_t IMPORT_RECORD_SIZE = 16;
inline constexpr uint32_t HEADER_SIZE = 0xFC;
inline constexpr uint32_t HEADER_VERSION = 0x00, HEADER_NAME = 0x04, HEADER_ELEMENT_LIST = 0x08;
inline constexpr uint32_t HEADER_MOUSE_AREAS = 0x50, HEADER_SERVICE = 0x54;
inline constexpr uint32_t ELEMENT_HEADER_SIZE = 0x3C;
inline constexpr uint32_t ELEMENT_KIND = 0x00, ELEMENT_BITMAP = 0x04, ELEMENT_GAUGE = 0x20;
inline constexpr uint32_t ELEMENT_NEXT = 0x28, ELEMENT_FAILURES = 0x2C;
inline constexpr uint32_t FAILURE_RECORD_SIZE = 12;
inline constexpr uint32_t STATIC_IMAGE_SIZE = 0x60, NEEDLE_SIZE = 0xEC, STRING_SIZE = 0x144;
inline constexpr uint32_t SLIDER_SIZE = 0xC0, ICON_SIZE = 0x8C;
inline constexpr uint32_t NEEDLE_TABLE = 0x70, NEEDLE_ROWS = 0x74, NEEDLE_UPDATE = 0xE0;
inline constexpr uint32_t NONLINEARITY_ROW_SIZE = 0x18;
inline constexpr uint32_t STRING_FONT_FACE = 0xF8, FONT_FACE_SIZE = 32, STRING_UPDATE = 0x138;
inline constexpr uint32_t SLIDER_X_UPDATE = 0xA8, SLIDER_Y_UPDATE = 0xAC;
inline constexpr uint32_t ICON_FRAME_COUNT = 0x70, ICON_UPDATE = 0x84;
inline constexpr uint32_t MOUSE_AREA_SIZE = 0x2C;
inline constexpr uint32_t MOUSE_TYPE = 0x00, MOUSE_CALLBACK = 0x24, MOUSE_ARGUMENT = 0x28;
inline constexpr uint32_t TOOLTIP_ARGUMENTS_SIZE = 0x48;
}  // namespace host32

// The project's version, which every module carries.
module_version project_version();

// Every problem of the module in `file`, one line each ("<file>: <what is wrong>"), or none.
std::vector<std::string> check_module(const std::filesystem::path& file, const module_version& version);
std::vector<std::string> check_module_bytes(std::vector<uint8_t> bytes, const std::string& where,
                                            const std::string& gauge, const module_version& version);

// bench check as the vetting of a module before it is loaded: bench.exe loads no .gau that
// it refuses (module.h's module_vetting).
std::vector<std::string> check_before_loading(const std::filesystem::path& file);

// The command line: bench check FILE.gau... Returns the exit status: 0 when every module
// passes, 1 when any has a problem (one line each on stderr), 2 for bad arguments.
int check_command(const std::vector<std::string>& args);

}  // namespace bench
