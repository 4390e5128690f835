/*
 * Works out the directories the tests load from, reading the environment anew at each call and
 * falling back to built-in defaults. Whether a directory exists is not checked here.
 */
#include "test_environment.h"

#include <cstdlib>

namespace test_env {
namespace {
std::filesystem::path from(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset.
    return (value && *value) ? value : fallback;
}
}  // namespace

std::filesystem::path gauge_dir() { return from("GAUGE_DIR", DEFAULT_GAUGE_DIR); }
std::filesystem::path fixture_dir() { return from("GAUGE_FIXTURE_DIR", DEFAULT_FIXTURE_DIR); }
std::filesystem::path sound_dir() { return from("GAUGE_SOUND_DIR", DEFAULT_SOUND_DIR) / "present"; }
std::filesystem::path sound_without_terminate_dir() {
    return from("GAUGE_SOUND_DIR", DEFAULT_SOUND_DIR) / "no-terminate";
}
std::filesystem::path source_dir() {
#if defined(SOURCE_DIR)
    return from("GAUGE_SOURCE_DIR", SOURCE_DIR);
#else
    return from("GAUGE_SOURCE_DIR", "");
#endif
}
}  // namespace test_env
