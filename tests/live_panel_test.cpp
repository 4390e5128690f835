// The panel runtime through its own typed calls: its thread runs the cycles and whatever is
// posted to it, in order, and on stopping drops what has not begun; the painter it is given
// is asked for a gauge's picture only when what the gauge shows changed; the description
// is new only when the layout is; every call it cannot take is refused with its reason,
// having changed nothing. Native only: the preview is.
#if !defined(_WIN32)

#include "bench/web/gauge_pictures.h"
#include "bench/web/live_panel.h"
#include "resource_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <numeric>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace bench::web;
using reason = panel_refusal::reason;

// Bounds each polling wait in eventually(). A condition that comes true ends the wait at the next
// poll, so the length is felt only by a failing run. Waiting on a future, as the first test does
// for its last job, is not bounded by it.
constexpr auto GUARD = std::chrono::seconds(30);

// The tests lean on this order: gauge 0 is the transponder and gauge 1 the magneto panel, both in
// window 0. Hence gauge 2 and window 7 serve below as ones the panel lacks.
const char* TWO_GAUGES =
    "[Window00]\nsize_mm=900,400\n"
    "gauge00=QK_Quill_Transponder!QK_Quill_Transponder, 0, 0\n"
    "gauge01=QK_Tarn_Magnetos2!QK_Tarn_Magnetos2, 0, 200, 177\n";

// Waits until `done` holds; false when the guard ran out first.
template <typename Predicate>
bool eventually(Predicate done) {
    // The steady clock keeps the limit true when the system time is set meanwhile. The condition
    // is tried before the clock is read, so one that already holds returns without a sleep.
    auto give_up = std::chrono::steady_clock::now() + GUARD;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The element painter, with each request it had written down; it may answer that
// nothing changed instead.
struct recording_painter {
    // One request as it arrived; `first` is true when the request carried no earlier picture of
    // the gauge.
    struct asked {
        uint32_t gauge;
        uint64_t version;
        bool night;
        bool first;
    };
    // No lock guards the list: the test that reads it never calls start(), and looks only after
    // each call on the panel has returned.
    std::vector<asked> requests;
    bool same = false;  // answer that every picture is as before
    gauge_painter draw = element_painter();

    gauge_painter painter() {
        // The function keeps a pointer to this recorder, so the recorder must outlive the panel;
        // the test declares it first for that. A request is noted before the answer is chosen, so
        // one answered "unchanged" counts too. Null means unchanged and is given only where an
        // earlier picture exists, since a first request has none to keep.
        return [this](const paint_request& r) -> std::shared_ptr<const published_picture> {
            requests.push_back({r.gauge, r.version, r.night, r.before == nullptr});
            if (same && r.before) return nullptr;
            return draw(r);
        };
    }
};

// Opens panels on the built gauges and skips the test when they are not there; the transponder's
// file stands for them all. The warnings stream belongs to the fixture, so it outlives a panel
// held by a test's body.
struct PanelRuntime : testing::Test {
    void SetUp() override {
        if (!std::filesystem::exists(resource_files::shipped_file("QK_Quill_Transponder"))) {
            GTEST_SKIP() << "no built .gau files in " << resource_files::shipped_dir() << ": run make first";
        }
    }
    // With no `file` given the panel has nowhere to save to, which is what the refusal of
    // save_layout() below rests on.
    std::unique_ptr<live_panel> open(const std::string& config = TWO_GAUGES, gauge_painter painter = element_painter(),
                                     std::filesystem::path file = {}) {
        return std::make_unique<live_panel>(live_options{.module_dir = test_env::gauge_dir(),
                                                         .gau_dir = resource_files::shipped_dir(),
                                                         .values_file = SOURCE_DIR "/resources/panel/cruise.txt",
                                                         .layout = bench::parse_panel_config(config, "test.cfg"),
                                                         .cycles_per_second = 18,
                                                         .panel_file = file},
                                            std::move(painter), warnings);
    }
    std::ostringstream warnings;
};

// Jobs and the cycle listener each note the thread they run on. Two sets that are equal, with one
// member that is not the test's own thread, show that a single panel thread does both.
TEST_F(PanelRuntime, WorkPostedRunsInOrderOnThePanelsThreadBesideItsCycles) {
    auto panel = open();
    // Guards the vector and both sets while the panel's thread fills them.
    std::mutex m;
    std::vector<int> order;
    std::set<std::thread::id> job_threads, cycle_threads;
    panel->on_change([&](const std::shared_ptr<const panel_snapshot>& s) {
        std::lock_guard lock(m);
        // Cycle 0 is left out, so that only snapshots taken once a cycle has run count towards the
        // cycle thread.
        if (s->state.cycle > 0) cycle_threads.insert(std::this_thread::get_id());
    });
    panel->start();
    std::promise<void> last;
    for (int i = 0; i < 20; ++i) {
        panel->post([&, i] {
            std::lock_guard lock(m);
            order.push_back(i);
            job_threads.insert(std::this_thread::get_id());
        });
    }
    // Posted last: as the work runs in order, the twenty numbers are in once this one has run.
    panel->post([&] { last.set_value(); });
    last.get_future().wait();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return !cycle_threads.empty();
    })) << "the timer's cycles";
    panel->stop();
    // The listener refers to locals declared after the panel, which are destroyed before it, so it
    // is taken off before they go.
    panel->on_change({});
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    ASSERT_EQ(job_threads.size(), 1u);
    EXPECT_NE(*job_threads.begin(), std::this_thread::get_id());
    EXPECT_EQ(cycle_threads, job_threads) << "one thread for the cycles and the work";
}

// Ctrl-C must not wait for a queue of resets: stopping finishes the job in hand only.
TEST_F(PanelRuntime, StoppingFinishesWhatRunsAndDropsWhatIsQueued) {
    auto panel = open();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> running = false, finished = false;
    std::atomic<int> later = 0;
    panel->post([&running, &finished, released] {
        running = true;
        released.wait();
        finished = true;
    });
    for (int i = 0; i < 50; ++i) panel->post([&] { ++later; });
    // Until the first job has begun it may still count as queued, and the count below could be 51
    // instead of 50.
    ASSERT_TRUE(eventually([&] { return running.load(); }));
    EXPECT_EQ(panel->queued(), 50u);
    bool let_go = false;
    // The exchange makes a second call harmless; setting a promise twice throws.
    auto go = [&] {
        if (!std::exchange(let_go, true)) release.set_value();
    };
    // stop() waits for the job in hand, and only this thread can release that job, so stopping
    // here directly would never return.
    std::jthread stopping([&] { panel->stop(); });
    bool dropped = eventually([&] { return panel->queued() == 0; });
    EXPECT_FALSE(finished);
    go();  // whatever was seen: the running job ends, and so does the stop
    stopping.join();
    // Asserted only after the release and the join. Leaving the test earlier would have the
    // jthread's destructor wait for a stop that waits for a job still held.
    ASSERT_TRUE(dropped) << "dropped at once, the running one still held";
    EXPECT_TRUE(finished) << "the job in hand finished";
    EXPECT_EQ(later, 0);
    panel->post([&] { ++later; });
    EXPECT_EQ(panel->queued(), 0u) << "nothing posted after stopping is kept";
    uint64_t version = panel->version();
    panel->run_cycle();
    EXPECT_GT(panel->version(), version) << "calls still work";
}

// Counts requests against `settled`: five idle cycles add none, the night switch adds one for each
// of the two gauges, and a click on gauge 0 adds one more.
TEST_F(PanelRuntime, ThePainterIsAskedOnlyWhenWhatAGaugeShowsChanged) {
    recording_painter painter;
    auto panel = open(TWO_GAUGES, painter.painter());
    ASSERT_EQ(painter.requests.size(), 2u);
    for (uint32_t g = 0; g < 2; ++g) {
        EXPECT_EQ(painter.requests[g].gauge, g);
        EXPECT_TRUE(painter.requests[g].first);
        EXPECT_EQ(panel->snapshot()->state.pictures[g], painter.requests[g].version)
            << "published under the version asked with";
    }
    for (int i = 0; i < 3; ++i) panel->run_cycle();  // the magneto panel shows BOTH from its second cycle
    std::size_t settled = painter.requests.size();
    for (int i = 0; i < 5; ++i) panel->run_cycle();
    EXPECT_EQ(painter.requests.size(), settled) << "nothing changed, nothing asked for";

    // Night: every gauge asked again, whatever it shows; a picture answered as unchanged
    // keeps its version.
    painter.same = true;
    // A copy of the versions, to compare after the switch: the painter is asked again for both,
    // yet answers null, so the published numbers must stay.
    std::vector<uint64_t> before = panel->snapshot()->state.pictures;
    panel->control(panel_switch::night);
    ASSERT_EQ(painter.requests.size(), settled + 2);
    EXPECT_TRUE(painter.requests[settled].night && painter.requests[settled + 1].night);
    EXPECT_EQ(panel->snapshot()->state.pictures, before);
    // A click: only the transponder asked, with a version past every one given so far.
    painter.same = false;
    panel->mouse({.gauge = 0, .action = mouse_action::down, .area = 1});
    ASSERT_EQ(painter.requests.size(), settled + 3);
    EXPECT_EQ(painter.requests.back().gauge, 0u);
    EXPECT_GT(painter.requests.back().version, std::max(before[0], before[1]));
    EXPECT_EQ(panel->snapshot()->state.pictures[0], painter.requests.back().version);
}

// Descriptions are compared by pointer, so "the same" means the very same object. Holding `first`
// and `moved` keeps the old ones alive, so a new description cannot turn up at an old address.
TEST_F(PanelRuntime, TheDescriptionIsNewOnlyWhenTheLayoutIs) {
    auto panel = open();
    auto first = panel->snapshot()->description;
    panel->run_cycle();
    panel->control(panel_switch::pause);
    panel->mouse({.gauge = 0, .action = mouse_action::down, .area = 1});
    EXPECT_EQ(panel->snapshot()->description, first) << "cycles, switches and clicks leave the layout";
    panel->edit_layout(
        {.action = layout_edit::kind::move, .window = 0, .key = "gauge01", .numbers = {.x = 10, .y = 210}});
    auto moved = panel->snapshot()->description;
    EXPECT_NE(moved, first);
    EXPECT_EQ(moved->layout_version, first->layout_version + 1);
    EXPECT_EQ(moved->gauges[1].box.x, 10);
    EXPECT_EQ(moved->identity, first->identity) << "an edit is not a load";
    // A move raises the layout version but keeps the identity; a reset changes the identity as
    // well.
    panel->control(panel_switch::reset);
    EXPECT_NE(panel->snapshot()->description, moved);
    EXPECT_NE(panel->snapshot()->identity(), first->identity) << "loaded afresh, with the gauge elsewhere";
}

// A call refused is refused before it changes anything.
TEST_F(PanelRuntime, RefusesWhatItCannotTakeWithItsReasonChangingNothing) {
    auto panel = open();
    struct row {
        const char* what;
        std::function<void()> call;
        reason why;
    };
    // clang-format off
    const row rows[] = {
        {"a gauge past the panel", [&] { panel->mouse({.gauge = 2}); }, reason::not_found},
        {"a negative gauge", [&] { panel->mouse({.gauge = -1}); }, reason::not_found},
        {"an area that is not a child area", [&] { panel->mouse({.gauge = 0, .area = 0}); }, reason::not_found},
        {"an area past the list", [&] { panel->mouse({.gauge = 0, .area = 500}); }, reason::not_found},
        {"a point outside the gauge", [&] { panel->mouse({.gauge = 0, .point = {498, 0}}); }, reason::malformed},
        {"a repeat with no button down", [&] { panel->mouse({.gauge = 0, .action = mouse_action::repeat}); }, reason::conflict},
        {"a token no gauge reads", [&] { panel->set_variable({.token = 4, .number = 1}); }, reason::not_found},
        {"a token without a value", [&] { panel->set_variable({.token = 38}); }, reason::malformed},
        {"a quantity the model lacks", [&] { panel->set_variable({.quantity = "altitude", .number = 1}); }, reason::not_found},
        {"a quantity the model sets", [&] { panel->set_variable({.quantity = "gear", .number = 1}); }, reason::malformed},
        {"a quantity held", [&] { panel->set_variable({.quantity = "airspeed", .number = 60, .hold = true}); }, reason::malformed},
        {"a window the file lacks", [&] { panel->edit_layout({.window = 7, .key = "gauge00"}); }, reason::not_found},
        {"a screen of 0", [&] { panel->edit_layout({.action = layout_edit::kind::screen, .screen = {0, 768}}); }, reason::malformed},
        {"a version never kept", [&] { panel->edit_layout({.action = layout_edit::kind::restore, .layout_version = 99}); }, reason::not_found},
        {"saving a panel read from no file", [&] { panel->save_layout(); }, reason::forbidden},
        {"a module the bench lacks", [&] { panel->with_module("QK_Nowhere", [](const bench::gauge_module&) {}); }, reason::not_found},
    };
    // clang-format on
    auto before = panel->snapshot();
    // The rows share one panel, and the snapshot taken before them is compared by pointer
    // afterwards, so a single call that published anything would show.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            r.call();
            ADD_FAILURE() << "taken";
        } catch (const panel_refusal& e) {
            EXPECT_EQ(e.why, r.why) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
    EXPECT_EQ(panel->snapshot(), before) << "no new snapshot: nothing ran";
    // Publishes a fresh snapshot, so a value slipped into the model by a refused call would come
    // to light: the row that holds airspeed at 60 would show here as 60 in place of 150.
    panel->control(panel_switch::pause);  // the model as it stands now, without a step
    auto after = panel->snapshot();
    EXPECT_EQ(after->state.model[0].name, "airspeed");
    EXPECT_EQ(after->state.model[0].value, 150) << "the held airspeed was not set";
}

}  // namespace

#endif
