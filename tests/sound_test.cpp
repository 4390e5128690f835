// The service handler's client of the outside sound module: when it loads, finds, calls
// and releases "GaugeSound", and how many references it takes and gives back. The
// stand-in counts its attaches, detaches and TerminateSounds calls in the environment.
#include "bench/core/instance.h"
#include "fixture_gauge.h"
#include "sound_search.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using fixture_gauge::FIXTURE;
using fixture_gauge::LOOKED_UP_TOKEN;

using sound_search::counts;
using sound_search::loaded;
using sound_search::now;
using test_env::running_gauge;


class SoundClient : public sound_search::SoundTest {};

long lookups_in(const bench::panel_system& host) {
    return std::count(host.trace().begin(), host.trace().end(),
                      bench::trace_entry{bench::trace_kind::lookup_var, LOOKED_UP_TOKEN});
}

TEST_F(SoundClient, AbsentEveryPreUpdateTriesAgain) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();
    g.gauge.update_cycle();
    g.gauge.update_cycle();
    EXPECT_EQ(now(), counts{});
    EXPECT_EQ(lookups_in(g.host), 2) << "the pre-update hook runs without the sound module";

    sound_search::make_findable(test_env::sound_dir());
    g.host.clear_trace();
    g.gauge.update_cycle();
    EXPECT_EQ(now(), (counts{.attach = 1}));
    EXPECT_TRUE(loaded());
    EXPECT_EQ(lookups_in(g.host), 1);
    g.gauge.update_cycle();  // found now: not loaded again
    g.gauge.kill();
    EXPECT_EQ(now(), (counts{.attach = 1, .detach = 1, .terminate = 1}));
    EXPECT_FALSE(loaded()) << "the reference the pre-update took is given back at pre-kill";
}

TEST_F(SoundClient, AbsentThroughoutPreKillCallsNothing) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();
    g.gauge.update_cycle();
    EXPECT_EQ(lookups_in(g.host), 1);
    g.gauge.kill();
    EXPECT_EQ(now(), counts{});
}

TEST_F(SoundClient, PresentLoadedAtPreInitialiseReleasedAtPreKill) {
    for (const char* gauge : {FIXTURE, "QK_Tarn_Magnetos2"}) {
        SCOPED_TRACE(gauge);
        sound_search::reset_counters();
        sound_search::make_findable(test_env::sound_dir());
        running_gauge g(gauge == std::string(FIXTURE) ? test_env::fixture_dir() : test_env::gauge_dir(),
                        gauge);
        g.gauge.initialize();
        EXPECT_EQ(now(), (counts{.attach = 1}));
        EXPECT_TRUE(loaded());
        for (int i = 0; i < 5; ++i) g.gauge.update_cycle();
        EXPECT_EQ(now(), (counts{.attach = 1})) << "pre-update finds it: no new load";
        g.gauge.kill();
        EXPECT_EQ(now(), (counts{.attach = 1, .detach = 1, .terminate = 1}));
        EXPECT_FALSE(loaded());
    }
}

TEST_F(SoundClient, WithoutTerminateSoundsPreKillStillFrees) {
    sound_search::make_findable(test_env::sound_without_terminate_dir());
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();
    EXPECT_TRUE(loaded());
    g.gauge.update_cycle();
    g.gauge.kill();
    EXPECT_EQ(now(), (counts{.attach = 1, .detach = 1, .terminate = 0}));
    EXPECT_FALSE(loaded());
}

TEST_F(SoundClient, PreKillLoadsWhatIsLoadableButNotLoaded) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();
    g.gauge.update_cycle();
    sound_search::make_findable(test_env::sound_dir());
    g.gauge.kill();
    EXPECT_EQ(now(), (counts{.attach = 1, .detach = 1, .terminate = 1}));
    EXPECT_FALSE(loaded());
}

// Someone else holds a reference, taken at one of three moments of the gauge's life while
// the gauge took its own at pre-initialise: the gauge's pre-kill gives back only its own,
// whatever the pre-updates found in between.
TEST_F(SoundClient, AReferenceHeldByOthersOutlivesTheGauge) {
    enum moment { before_initialise, between_cycles, before_kill };
    for (moment held_from : {before_initialise, between_cycles, before_kill}) {
        SCOPED_TRACE("held from moment " + std::to_string(held_from));
        sound_search::reset_counters();
        sound_search::make_findable(test_env::sound_dir());
        running_gauge g(test_env::fixture_dir(), FIXTURE);
        void* ours = nullptr;
        auto hold = [&] {
            ours = sound_search::hold(test_env::sound_dir());
            ASSERT_NE(ours, nullptr);
        };
        if (held_from == before_initialise) hold();
        g.gauge.initialize();
        g.gauge.update_cycle();
        if (held_from == between_cycles) hold();
        for (int i = 0; i < 10; ++i) g.gauge.update_cycle();
        if (held_from == before_kill) hold();
        g.gauge.kill();
        EXPECT_EQ(now(), (counts{.attach = 1, .detach = 0, .terminate = 1}));
        EXPECT_TRUE(loaded()) << "the gauge gave back more than it took";
        sound_search::release(ours);
        EXPECT_EQ(now(), (counts{.attach = 1, .detach = 1, .terminate = 1}));
        EXPECT_FALSE(loaded()) << "the gauge kept a reference after its pre-kill";
    }
}

// Pre-update only finds a library that is loaded, taking no reference; pre-kill releases
// one all the same. So a gauge that never loaded it gives back the reference of whoever did.
TEST_F(SoundClient, PreKillReleasesAReferenceThePreUpdatesNeverTook) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();  // not findable: no reference
    g.gauge.update_cycle();
    void* ours = sound_search::hold(test_env::sound_dir());
    ASSERT_NE(ours, nullptr);
    for (int i = 0; i < 3; ++i) g.gauge.update_cycle();
    EXPECT_EQ(now(), (counts{.attach = 1})) << "found, not loaded again";
    g.gauge.kill();
    EXPECT_EQ(now(), (counts{.attach = 1, .detach = 1, .terminate = 1}));
    EXPECT_FALSE(loaded()) << "our reference was the one released";
}

// The binding is module-global: instances of one loaded module share it. Pre-initialise
// loads only while the handle is null, and the handle is not cleared at pre-kill.
TEST_F(SoundClient, InstancesOfOneModuleShareTheBinding) {
    sound_search::make_findable(test_env::sound_dir());
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    bench::gauge_instance second(*g.module, g.host);
    g.gauge.initialize();
    second.initialize();  // the handle is set: no second reference
    EXPECT_EQ(now(), (counts{.attach = 1}));
    g.gauge.update_cycle();
    second.update_cycle();
    g.gauge.kill();  // gives back the one reference: unloaded under the second instance
    EXPECT_EQ(now(), (counts{.attach = 1, .detach = 1, .terminate = 1}));
    EXPECT_FALSE(loaded());
    second.update_cycle();  // not loaded at this pre-update: loaded again
    EXPECT_EQ(now(), (counts{.attach = 2, .detach = 1, .terminate = 1}));
    second.kill();
    EXPECT_EQ(now(), (counts{.attach = 2, .detach = 2, .terminate = 2}));
    EXPECT_FALSE(loaded());
}

// A later gauge life in the same loaded module starts with the handle of the library its
// predecessor released: pre-initialise loads nothing and binds no entry point of the
// unloaded library; its first pre-update loads it again.
TEST_F(SoundClient, ALaterLifeOfTheModuleBindsAfresh) {
    sound_search::make_findable(test_env::sound_dir());
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();
    g.gauge.update_cycle();
    g.gauge.kill();
    EXPECT_FALSE(loaded());

    bench::gauge_instance later(*g.module, g.host);
    later.initialize();
    EXPECT_EQ(now(), (counts{.attach = 1, .detach = 1, .terminate = 1}));
    EXPECT_FALSE(loaded());
    later.update_cycle();
    EXPECT_TRUE(loaded());
    later.kill();
    EXPECT_EQ(now(), (counts{.attach = 2, .detach = 2, .terminate = 2}));
    EXPECT_FALSE(loaded());
}

}  // namespace
