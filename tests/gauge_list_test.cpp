// The one list of the twenty gauges (gauges/gauge_list.inc) is what is built, what ships and
// what the source holds: a gauge missing from any of them fails here, so a suite run over a
// folder without the shipped files fails rather than running fewer tests.
#include "all_gauges.h"
#include "resource_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(GaugeList, EveryListedGaugeIsBuiltAndShipped) {
    for (const char* gauge : all_gauges::NAMES) {
        SCOPED_TRACE(gauge);
        EXPECT_TRUE(all_gauges::is_built(test_env::gauge_dir(), gauge))
            << all_gauges::not_built_message(test_env::gauge_dir(), gauge);
        EXPECT_TRUE(std::filesystem::is_regular_file(resource_files::shipped_file(gauge)))
            << "no " << resource_files::shipped_file(gauge) << ": run make (it fills dist/gauges), or set "
            << "GAUGE_RESOURCE_DIR to the folder of the shipped .gau files";
    }
    // Nothing ships that the list does not name.
    std::set<std::string> listed(all_gauges::NAMES.begin(), all_gauges::NAMES.end());
    for (const std::string& shipped : resource_files::shipped_gauges()) {
        EXPECT_TRUE(listed.contains(shipped)) << shipped << ".gau ships, but gauges/gauge_list.inc does not list it";
    }
}

#if !defined(_WIN32)
// Every module directory of the source, gauges/<group>/<Gauge>/<Gauge>.cpp, is listed, and
// every listed gauge has one.
TEST(GaugeList, EveryModuleOfTheSourceIsListed) {
    const std::filesystem::path gauges = std::filesystem::path(SOURCE_DIR) / "gauges";
    std::set<std::string> in_source;
    for (const auto& group : std::filesystem::directory_iterator(gauges)) {
        if (!group.is_directory()) continue;
        for (const auto& module : std::filesystem::directory_iterator(group.path())) {
            const std::string name = module.path().filename().string();
            if (std::filesystem::is_regular_file(module.path() / (name + ".cpp"))) in_source.insert(name);
        }
    }
    std::set<std::string> listed(all_gauges::NAMES.begin(), all_gauges::NAMES.end());
    EXPECT_EQ(in_source, listed);
}
#endif

}  // namespace
