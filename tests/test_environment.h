// Where the tests find what they load: the built gauge modules, the fixture module and
// the sound module stand-ins. Set from the environment, with the build's own defaults.
#pragma once

#include <filesystem>

namespace test_env {
std::filesystem::path gauge_dir();
std::filesystem::path fixture_dir();
// The stand-in with all three entry points, and the one without TerminateSounds.
std::filesystem::path sound_dir();
std::filesystem::path sound_without_terminate_dir();
}  // namespace test_env
