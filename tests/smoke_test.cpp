/*
 * Takes one gauge module from loading through initialising, two update cycles and a click to its
 * kill, expecting an element at 3 and one key event.
 */
#include "bench/core/instance.h"
#include "test_environment.h"

#include <gtest/gtest.h>

TEST(Smoke, MagnetosLoads) {
    bench::panel_system host;
    auto module = bench::loaded_module::load(test_env::gauge_dir(), "QK_Tarn_Magnetos2", host);
    bench::gauge_instance gauge(*module, host);
    gauge.initialize();
    gauge.update_cycle();
    gauge.update_cycle();
    EXPECT_EQ(gauge.elements()[1].value, 3.0);
    gauge.click({5, 60});
    ASSERT_EQ(host.key_events().size(), 1u);
    EXPECT_EQ(host.key_events()[0].id, 65927u);
    gauge.kill();
}
