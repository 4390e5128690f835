// The service handler's client of the outside sound module: when it loads, finds, calls
// and releases "GaugeSound", and that it gives back exactly the references it took, never
// one another holder took. The stand-in counts its attaches, detaches and TerminateSounds
// calls in the environment.
#include "bench/core/instance.h"
#include "fixture_gauge.h"
#include "sound_search.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

namespace {

using fixture_gauge::FIXTURE;
using fixture_gauge::LOOKED_UP_TOKEN;
using fixture_gauge::MAGNETOS;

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
    for (const char* gauge : {FIXTURE, MAGNETOS}) {
        SCOPED_TRACE(gauge);
        sound_search::reset_counters();
        sound_search::make_findable(test_env::sound_dir());
        running_gauge g(gauge == std::string(FIXTURE) ? test_env::fixture_dir() : test_env::gauge_dir(), gauge);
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

// ---- Another holder: the gauge gives back only what it took ----

// The library held by someone else, the test itself or another gauge of the panel, from one
// of three moments of the gauge's life, with the library findable by name or only loaded.
// The gauge takes a reference of its own only where it loads; its pre-kill calls
// TerminateSounds and leaves the other holder's reference alone.
TEST_F(SoundClient, AReferenceHeldByAnotherHolderSurvivesTheGaugesPreKill) {
    enum holder_kind { the_test, another_gauge };
    enum moment { before_initialise, between_cycles, before_kill };
    for (holder_kind holder : {the_test, another_gauge}) {
        for (bool findable : {true, false}) {
            for (moment held_from : {before_initialise, between_cycles, before_kill}) {
                SCOPED_TRACE(testing::Message()
                             << (holder == the_test ? "held by the test" : "held by another gauge")
                             << (findable ? ", findable" : ", not findable") << ", from moment " << held_from);
                sound_search::reset_counters();
                if (findable) sound_search::make_findable(test_env::sound_dir());
                running_gauge g(test_env::fixture_dir(), FIXTURE);
                std::unique_ptr<bench::loaded_module> other_module;
                std::unique_ptr<bench::gauge_instance> other;
                void* ours = nullptr;
                auto hold = [&] {
                    if (holder == the_test) {
                        ours = sound_search::hold(test_env::sound_dir());
                        ASSERT_NE(ours, nullptr);
                        return;
                    }
                    sound_search::make_findable(test_env::sound_dir());
                    other_module = bench::loaded_module::load(test_env::gauge_dir(), MAGNETOS, g.host);
                    other = std::make_unique<bench::gauge_instance>(*other_module, g.host);
                    other->initialize();
                    ASSERT_TRUE(loaded());
                    if (!findable) sound_search::make_unfindable();
                };
                if (held_from == before_initialise) hold();
                g.gauge.initialize();
                g.gauge.update_cycle();
                if (held_from == between_cycles) hold();
                for (int i = 0; i < 3; ++i) g.gauge.update_cycle();
                if (held_from == before_kill) hold();
                g.gauge.kill();
                EXPECT_EQ(now(), (counts{.attach = 1, .detach = 0, .terminate = 1}));
                EXPECT_TRUE(loaded()) << "the gauge gave back a reference it never took";

                if (holder == the_test) sound_search::release(ours);
                else other->kill();
                EXPECT_FALSE(loaded()) << "the gauge kept a reference after its pre-kill";
                EXPECT_EQ(now().detach, 1);
                sound_search::make_unfindable();
            }
        }
    }
}

// Two instances of one module share its binding: one load at the first pre-initialise, and
// each pre-kill gives back at most what the module still holds. Without another holder the
// first pre-kill unloads the library and the second instance's next pre-update loads it
// again; with one, the library stays loaded throughout and only the module's own
// reference goes.
TEST_F(SoundClient, TwoInstancesAndTwoPreKills) {
    for (bool held_by_another : {false, true}) {
        SCOPED_TRACE(held_by_another ? "held by the test throughout" : "no other holder");
        sound_search::reset_counters();
        sound_search::make_findable(test_env::sound_dir());
        void* ours = held_by_another ? sound_search::hold(test_env::sound_dir()) : nullptr;
        running_gauge g(test_env::fixture_dir(), FIXTURE);
        bench::gauge_instance second(*g.module, g.host);
        g.gauge.initialize();
        second.initialize();  // the handle is set: no second reference
        EXPECT_EQ(now(), (counts{.attach = 1}));
        g.gauge.update_cycle();
        second.update_cycle();

        g.gauge.kill();
        EXPECT_EQ(now(), (counts{.attach = 1, .detach = held_by_another ? 0 : 1, .terminate = 1}));
        EXPECT_EQ(loaded(), held_by_another);
        second.update_cycle();  // loads it again only where it is not loaded
        EXPECT_EQ(now().attach, held_by_another ? 1 : 2);
        EXPECT_TRUE(loaded());

        second.kill();
        EXPECT_EQ(now(),
                  (counts{.attach = held_by_another ? 1 : 2, .detach = held_by_another ? 0 : 2, .terminate = 2}));
        EXPECT_EQ(loaded(), held_by_another);
        if (ours) {
            EXPECT_EQ(sound_search::release_every_reference(), 1) << "only the test's own reference is left";
        }
        EXPECT_FALSE(loaded());
    }
}

// Once its last reference is given back the module drops the handle: a later gauge life in
// the same loaded module loads and binds afresh at its pre-initialise.
TEST_F(SoundClient, ALaterLifeOfTheModuleBindsAfresh) {
    sound_search::make_findable(test_env::sound_dir());
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();
    g.gauge.update_cycle();
    g.gauge.kill();
    EXPECT_FALSE(loaded());

    bench::gauge_instance later(*g.module, g.host);
    later.initialize();
    EXPECT_EQ(now(), (counts{.attach = 2, .detach = 1, .terminate = 1}));
    EXPECT_TRUE(loaded());
    later.update_cycle();
    later.kill();
    EXPECT_EQ(now(), (counts{.attach = 2, .detach = 2, .terminate = 2}));
    EXPECT_FALSE(loaded());
}

// A pre-kill that only found the library (another holder loaded it) drops the handle too:
// the holder may unload it afterwards, and a later life must load it, not bind the
// released one.
TEST_F(SoundClient, APreKillThatOnlyFoundTheLibraryLetsALaterLifeLoadIt) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();  // not findable: no reference
    void* ours = sound_search::hold(test_env::sound_dir());
    ASSERT_NE(ours, nullptr);
    g.gauge.update_cycle();  // found
    g.gauge.kill();
    sound_search::release(ours);
    EXPECT_EQ(now(), (counts{.attach = 1, .detach = 1, .terminate = 1}));

    sound_search::make_findable(test_env::sound_dir());
    bench::gauge_instance later(*g.module, g.host);
    later.initialize();
    EXPECT_EQ(now().attach, 2);
    EXPECT_TRUE(loaded());
    later.kill();
    EXPECT_FALSE(loaded());
    EXPECT_EQ(now(), (counts{.attach = 2, .detach = 2, .terminate = 2}));
}

// Random sequences of service calls, ignored ids among them, with the library made findable
// and unfindable between them, and with or without another holder throughout; each sequence
// is one more life of the same loaded module, ended by a pre-kill. After it the library's
// reference count is back where it started, and while another holder holds it, it is never
// unloaded.
TEST_F(SoundClient, AnySequenceOfServiceCallsGivesBackWhatItTook) {
    const int32_t services[] = {SERVICE_PRE_INITIALIZE, SERVICE_PRE_UPDATE, SERVICE_PRE_DRAW, SERVICE_PRE_KILL, 13};
    std::mt19937 random(1207);
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    for (int sequence = 0; sequence < 60; ++sequence) {
        const bool held_by_another = sequence % 2 == 1;
        std::string steps;
        sound_search::reset_counters();
        if (held_by_another) {
            ASSERT_NE(sound_search::hold(test_env::sound_dir()), nullptr);
        }
        for (int step = 0; step < 14; ++step) {
            if (random() % 4 == 0) {
                bool findable = random() % 2 == 0;
                if (findable) sound_search::make_findable(test_env::sound_dir());
                else sound_search::make_unfindable();
                steps += findable ? " findable" : " unfindable";
                continue;
            }
            int32_t id = services[random() % std::size(services)];
            g.gauge.service(id);
            steps += ' ';
            steps += std::to_string(id);
        }
        g.gauge.kill();
        SCOPED_TRACE(testing::Message() << "sequence " << sequence << (held_by_another ? ", held by the test:" : ":")
                                        << steps << " 12");
        if (held_by_another) {
            EXPECT_EQ(now().detach, 0) << "unloaded from under its other holder";
        }
        EXPECT_EQ(sound_search::release_every_reference(), held_by_another ? 1 : 0)
            << "references left after the last pre-kill (the test's own among them)";
        EXPECT_EQ(now().attach, now().detach);
        sound_search::make_unfindable();
    }
}

}  // namespace
