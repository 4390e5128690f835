// The bench as a host: loading and checking modules, the panels table, the variable
// store, the order of an update cycle and the dispatch of mouse actions.
#include "bench/core/instance.h"
#include "fixture_gauge.h"
#include "packed_fields.h"
#include "sound_search.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using packed_fields::by_value;

using namespace fixture_gauge;

using bench::key_event;
using bench::trace_entry;
using bench::trace_kind;
using test_env::running_gauge;

// Turns the outcome of a load into text, so that one string search covers both ways it can end: a
// load that succeeds gives "(loaded)", which holds none of the error phrases the tests look for.
// The host lives only for this call. As two hosts cannot exist at once, a test must not hold a
// panel_system of its own when it calls this. An exception other than load_error passes through
// and fails the test.
std::string load_message(const std::filesystem::path& dir, const std::string& gauge) {
    bench::panel_system host;
    try {
        bench::loaded_module::load(dir, gauge, host);
    } catch (const bench::load_error& e) {
        return e.what();
    }
    return "(loaded)";
}

// ---- Variables ----

TEST(BenchVariables, NumberAndWordViews) {
    bench::variable_store store;
    EXPECT_EQ(store.number(5), 0.0) << "a token never set reads as 0";
    EXPECT_EQ(store.word(5), 0u);

    store.set_number(5, -2.5);
    EXPECT_EQ(store.number(5), -2.5);
    double minus_2_5 = -2.5;
    uint32_t low_half;
    std::memcpy(&low_half, &minus_2_5, sizeof low_half);
    // -2.5 is stored as 0xC004000000000000, so the word expected here is 0. The memcpy above takes
    // the first four bytes, which are the low half on a little-endian machine.
    EXPECT_EQ(store.word(5), low_half) << "the word is the low half of the same 8 bytes";

    store.set_word(5, 0x12345678);  // over a number whose high half was not zero
    var_value v = store.value(5);
    EXPECT_EQ(v.word, 0x12345678u);
    // The OR is 0 only if all four bytes are. Before set_word the high half was 0xC0040000, so a
    // store that wrote just the low four bytes would fail here.
    EXPECT_EQ(v.bytes[4] | v.bytes[5] | v.bytes[6] | v.bytes[7], 0) << "the high half is cleared";
}

TEST(BenchVariables, RecordsGetAllEightBytes) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.host.variables().set_number(NEEDLE_TOKEN, 42.25);
    g.host.variables().set_word(STRING_TOKEN, 0x1234);
    // Elements take their values during a cycle, so the variables must be set before it and the
    // elements read after it.
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[NEEDLE].value, 42.25);
    // The string element shows the low word in hexadecimal: 0x1234 comes out as "1234". The needle
    // reads the same kind of variable as a double.
    EXPECT_EQ(g.gauge.elements()[STRING].text, "1234");

    g.host.variables().set_number(STRING_TOKEN, 1.0);  // 0x3FF0000000000000: its low word is 0
    g.host.variables().set_number(NEEDLE_TOKEN, -3.0);
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[STRING].text, "0");
    EXPECT_EQ(g.gauge.elements()[NEEDLE].value, -3.0);
}

// ---- Loading ----

TEST(BenchLoader, RefusesWhatIsNoGaugeName) {
    // "../gauges/QK_Tarn_Magnetos2" from the fixture directory names a real module file.
    for (const char* name :
         {"../gauges/QK_Tarn_Magnetos2", "gauges/QK_Tarn_Magnetos2", "..", "QK_Tarn_Magnetos2.so", "", "QK Tarn"}) {
        SCOPED_TRACE(name);
        // The phrase matters: it tells a name refused for its form from a well-formed name whose
        // file is missing, which the next test covers. The cases are a path separator, "..", a
        // file extension, an empty name and a space.
        EXPECT_NE(load_message(test_env::fixture_dir(), name).find("is not a gauge name"), std::string::npos);
    }
}

TEST(BenchLoader, UnknownGaugeNamesTheFileLookedFor) {
    std::string message = load_message(test_env::gauge_dir(), "QK_No_Such_Gauge");
    // make_preferred gives the path the platform's own separators, as the message is expected to
    // print it.
    std::string file = (test_env::gauge_dir() / bench::module_file_name("QK_No_Such_Gauge")).make_preferred().string();
    EXPECT_NE(message.find("unknown gauge QK_No_Such_Gauge"), std::string::npos) << message;
    EXPECT_NE(message.find(file), std::string::npos) << message;
}

// A library with exports of its own, at the ordinals a gauge module uses, but no Linkage.
class BenchLoaderSound : public sound_search::SoundTest {};

TEST_F(BenchLoaderSound, RefusesALibraryThatIsNoGaugeModule) {
    std::filesystem::path scratch = test_env::fixture_dir() / "not-a-module";
    // A run that stopped halfway may have left the directory behind, and copy_file without options
    // fails when its target exists.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::filesystem::path file = scratch / bench::module_file_name("QK_Not_A_Gauge");
    // The copy bears the file name that belongs to the gauge asked for, so the name check and the
    // file search both succeed and the refusal has to come from what the library exports.
    std::filesystem::copy_file(test_env::sound_dir() / sound_search::FILE_NAME, file);

    std::string message = load_message(scratch, "QK_Not_A_Gauge");
    EXPECT_NE(message.find("exports no Linkage"), std::string::npos) << message;
    EXPECT_NE(message.find(file.make_preferred().string()), std::string::npos) << message;
    // One attach shows that the library really was loaded to look at its exports, one detach that
    // the error path let go of it.
    EXPECT_EQ(sound_search::now(), (sound_search::counts{.attach = 1, .detach = 1}))
        << "the library is unloaded again after the refusal";
    std::filesystem::remove_all(scratch);
}

TEST(BenchLoader, ChecksTheDeclaration) {
    // A declaration that passes every check; each case below spoils one thing in it. The gauge
    // table points at the header inside the same object, so a records object must not be copied:
    // the copy's table would still point at the first object's header. Note the two notations: the
    // header version is decimal 800, the linkage version hexadecimal 0x800, which is 2048.
    struct records {
        gauge_header header{.version = 800, .name = "QK_Good"};
        gauge_header other{.version = 800, .name = "QK_Other"};
        module_linkage linkage{.module_id = 0x13, .version = 0x800, .gauge_table = {&header, nullptr}};
        import_record imports{.panels = {.id = 0x0F, .pointer = nullptr}, .end = {}};
    };
    struct check_case {
        const char* what;
        std::function<void(records&)> change;
        const char* message;  // empty: accepted
    };
    const check_case cases[] = {
        {"valid", [](records&) {}, ""},
        {"module id", [](records& r) { r.linkage.module_id = 0x12; }, "module id is 0x12, expected 0x13"},
        {"linkage version", [](records& r) { r.linkage.version = 0x700; }, "linkage version is 0x700, expected 0x800"},
        {"no gauge", [](records& r) { r.linkage.gauge_table[0] = nullptr; }, "gauge table is empty"},
        {"two gauges", [](records& r) { r.linkage.gauge_table[1] = &r.other; }, "more than one gauge"},
        {"header version", [](records& r) { r.header.version = 700; }, "gauge header version is 700, expected 800"},
        {"name mismatch", [](records& r) { r.header.name = "QK_Other"; },
         "declares gauge 'QK_Other', but a module's gauge is named as its file"},
        {"name prefix", [](records& r) { r.header.name = "QK_Goo"; }, "declares gauge 'QK_Goo'"},
        {"no name", [](records& r) { r.header.name = nullptr; }, "declares gauge ''"},
        {"panels entry id", [](records& r) { r.imports.panels.id = 0x0E; },
         "ImportTable's first entry has id 0xE, expected 0xF"},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so no change carries over into the next.
        records r;
        c.change(r);
        if (*c.message == '\0') {
            // Addresses are compared: the result must be the very header the gauge table points
            // at, not an equal copy.
            EXPECT_EQ(&bench::check_declaration("m.gau", "QK_Good", r.linkage, r.imports), &r.header);
            continue;
        }
        try {
            bench::check_declaration("m.gau", "QK_Good", r.linkage, r.imports);
            // ADD_FAILURE records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const bench::load_error& e) {
            std::string message = e.what();
            // rfind with position 0 can match only at the very start, so this checks that the
            // message begins with the file name.
            EXPECT_EQ(message.rfind("m.gau: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

TEST(BenchLoader, OnlyOneHostAtATime) {
    bench::panel_system first;
    // `first` is still alive here, which is what makes the second constructor throw. The other
    // tests keep to this rule by ending one host's scope before they make the next.
    EXPECT_THROW(bench::panel_system second, std::logic_error);
}

// ---- The panels table ----

TEST(BenchPanels, WrittenIntoImportTableBeforeAnyCallback) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    EXPECT_TRUE(g.host.trace().empty()) << "no callback has run";
    EXPECT_EQ(g.module->imports().panels.id, 0x0Fu);
    EXPECT_EQ(by_value(g.module->imports().panels.pointer), &g.host.panels());
    EXPECT_EQ(g.module->imports().end.pointer, nullptr);
}

TEST(BenchPanels, EveryOtherSlotIsFilled) {
    bench::panel_system host;
    // Reads the table as an array of equal slots, so slot i lies at byte i * sizeof(host_slot).
    // The casts to host_slot serve only to compare addresses; nothing is called through them.
    const auto* slots = reinterpret_cast<const host_slot*>(&host.panels());
    const auto key_event_slot = reinterpret_cast<host_slot>(host.panels().trigger_key_event);
    const auto lookup_slot = reinterpret_cast<host_slot>(host.panels().lookup_var);
    for (std::size_t i = 0; i < PANELS_TABLE_SLOTS; ++i) {
        // The two working entries are found by byte offset, which holds for any pointer size. All
        // the others must be filled and must differ from both, so that a call to a wrong slot
        // cannot end up in a working function.
        if (i * sizeof(host_slot) == offsetof(panels_table, trigger_key_event)) continue;
        if (i * sizeof(host_slot) == offsetof(panels_table, lookup_var)) continue;
        EXPECT_NE(slots[i], nullptr) << i;
        EXPECT_NE(slots[i], key_event_slot) << i;
        EXPECT_NE(slots[i], lookup_slot) << i;
    }
}

#if GTEST_HAS_DEATH_TEST
TEST(BenchPanelsDeathTest, AModuleCallingAnotherSlotIsStopped) {
    // In this style the child process runs the test binary again from the start of the test
    // instead of going on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            running_gauge g(test_env::fixture_dir(), FIXTURE);
            g.gauge.click(FORBIDDEN_POINT);
        },
        "unexpected host call: panels table slot at byte 0x0\n");
}

TEST(BenchPanelsDeathTest, EachSlotNamesItsOffset) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::size_t last = (PANELS_TABLE_SLOTS - 1) * sizeof(host_slot);
    // The slots at the edges: the one after the first, the one after each working entry, and the
    // last. With 8-byte slots the first offset is 8, so index 1 is called and the message must end
    // in 0x8.
    for (std::size_t offset : {sizeof(host_slot), offsetof(panels_table, trigger_key_event) + sizeof(host_slot),
                               offsetof(panels_table, lookup_var) + sizeof(host_slot), last}) {
        // Made inside the loop so that each host is gone before the next is constructed.
        bench::panel_system host;
        host_slot slot = reinterpret_cast<const host_slot*>(&host.panels())[offset / sizeof(host_slot)];
        char expected[80];
        std::snprintf(expected, sizeof expected, "unexpected host call: panels table slot at byte 0x%X\n",
                      static_cast<unsigned>(offset));
        EXPECT_DEATH(slot(), expected);
    }
}
#endif

// ---- Update cycles ----

TEST(BenchCycle, OrderOfOneCycle) {
    using enum trace_kind;
    // The whole trace is compared, so an extra, missing or misplaced entry fails. All sources are
    // refreshed before the first update callback runs, and element 0 is refreshed but has no
    // update callback in either gauge. The fixture's lookup of 999 falls between its pre-update
    // and the first refresh.
    struct cycle_case {
        const char* gauge;
        std::vector<trace_entry> trace;
    };
    // clang-format off
    const cycle_case cases[] = {
        {FIXTURE,
         {{service, SERVICE_PRE_UPDATE}, {lookup_var, 999},
          {refresh, 0}, {refresh, 1}, {refresh, 2}, {refresh, 3}, {refresh, 4},
          {update, 1}, {update, 2}, {update, 3}, {update, 4},
          {service, SERVICE_PRE_DRAW}}},
        {MAGNETOS,
         {{service, SERVICE_PRE_UPDATE}, {refresh, 0}, {refresh, 1}, {refresh, 2},
          {update, 1}, {update, 2}, {service, SERVICE_PRE_DRAW}}},
    };
    // clang-format on
    for (const cycle_case& c : cases) {
        SCOPED_TRACE(c.gauge);
        // One side is made a std::string because == on two char pointers would compare addresses,
        // not names.
        running_gauge g(c.gauge == std::string(FIXTURE) ? test_env::fixture_dir() : test_env::gauge_dir(), c.gauge);
        g.gauge.initialize();
        for (int cycle = 0; cycle < 2; ++cycle) {
            // Drops what initialize or the cycle before has traced. The second round shows that
            // the order is the same once the first pre-draw is past.
            g.host.clear_trace();
            g.gauge.update_cycle();
            EXPECT_EQ(g.host.trace(), c.trace) << "cycle " << cycle;
        }
        g.gauge.kill();
    }
}

TEST(BenchCycle, SlidersGetBothValues) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    // Two values that differ in size and sign, so that swapped axes would show.
    g.host.variables().set_number(101, 3.5);
    g.host.variables().set_number(102, -7.0);
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[SLIDER].x_value, 3.5);
    EXPECT_EQ(g.gauge.elements()[SLIDER].y_value, -7.0);
}

// ---- Mouse dispatch (fixture areas: 2 click 10,10 20x10; 3 shadowed 10,10 40x40;
// 4 repeat 60,10 10x10; 5 drag 80,10 10x30) ----

class BenchMouse : public testing::Test {
protected:
    void SetUp() override {
        g.gauge.initialize();
        g.gauge.update_cycle();
        // Leaves each test with an empty list, whatever starting the gauge may have sent.
        // GoogleTest makes a new fixture object for each test, so the gauge is loaded anew as
        // well.
        g.host.clear_key_events();
    }
    running_gauge g{test_env::fixture_dir(), FIXTURE};
};

TEST_F(BenchMouse, ClickGoesToTheFirstAreaHoldingThePoint) {
    struct click_case {
        pixel_point point;
        int area;  // -1: none
        std::vector<key_event> sent;
    };
    // The click area sends its relative point as x * 1000 + y: (15, 12) less the corner (10, 10)
    // is (5, 2), hence 5002. Its 20x10 pixels cover x 10 to 29 and y 10 to 19, so (29, 19) is the
    // last point inside. The drag area sends only the relative y: 15 - 10 = 5.
    const click_case cases[] = {
        {{10, 10}, 2, {{70001, 0}}},      // top-left corner, relative (0, 0)
        {{15, 12}, 2, {{70001, 5002}}},   // inside both: the earlier area wins
        {{29, 19}, 2, {{70001, 19009}}},  // relative (19, 9)
        {{30, 15}, 3, {{70004, 0}}},      // x + width lies outside: the shadowed area's
        {{15, 20}, 3, {{70004, 0}}},      // y + height likewise
        {{49, 49}, 3, {{70004, 0}}},
        {{50, 30}, -1, {}},
        {{30, 50}, -1, {}},
        {{9, 15}, -1, {}},
        {{15, 9}, -1, {}},
        {{-1, -1}, -1, {}},
        {{500, 500}, -1, {}},
        {{65, 15}, 4, {{70002, MOUSE_LEFT_SINGLE}}},
        {{85, 15}, 5, {{70003, 5}}},
    };
    const std::span<mouse_area> list = bench::mouse_list(g.gauge.gauge());
    for (const click_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.point.x << ", " << c.point.y << ")");
        g.host.clear_key_events();
        EXPECT_EQ(g.gauge.area_at(c.point).index, c.area);
        EXPECT_TRUE(g.host.key_events().empty()) << "finding the area calls nothing";
        bench::mouse_report report = g.gauge.click(c.point);
        EXPECT_EQ(report.index, c.area);
        // The list is indexed only when an area is expected, so -1 never reaches it.
        EXPECT_EQ(report.area, c.area < 0 ? nullptr : &list[c.area]);
        EXPECT_EQ(report.calls, c.area < 0 ? 0 : 1);
        EXPECT_EQ(g.host.key_events(), c.sent);
    }
}

TEST_F(BenchMouse, HoldRepeatsOnlyWhereTheAreaRepeats) {
    struct hold_case {
        pixel_point point;
        int calls;
    };
    // Held for 3 repeats, the repeating area gets the press and 3 more calls, 4 in all; the click
    // and drag areas get the press alone. x = 55 lies in the gap between the shadowed area, which
    // ends at 49, and the repeating one, which begins at 60.
    for (hold_case c :
         {hold_case{{65, 15}, 4}, hold_case{{15, 15}, 1}, hold_case{{85, 15}, 1}, hold_case{{55, 15}, 0}}) {
        SCOPED_TRACE(testing::Message() << "(" << c.point.x << ", " << c.point.y << ")");
        g.host.clear_key_events();
        EXPECT_EQ(g.gauge.hold(c.point, 3).calls, c.calls);
        EXPECT_EQ(g.host.key_events().size(), static_cast<std::size_t>(c.calls));
    }
    g.host.clear_key_events();
    g.gauge.hold({65, 15}, 2);
    EXPECT_EQ(
        g.host.key_events(),
        (std::vector<key_event>{{70002, MOUSE_LEFT_SINGLE}, {70002, MOUSE_DOWN_REPEAT}, {70002, MOUSE_DOWN_REPEAT}}));
}

TEST_F(BenchMouse, DragStaysWithTheAreaHitAtButtonDown) {
    const pixel_point points[] = {{85, 15}, {85, 25}, {85, 5}, {120, 60}, {15, 15}};
    bench::mouse_report report = g.gauge.drag(points);
    EXPECT_EQ(report.index, 5);
    EXPECT_EQ(report.calls, 5);
    std::vector<int32_t> ys;
    for (const key_event& e : g.host.key_events()) {
        EXPECT_EQ(e.id, 70003u) << "every point goes to the drag area, even over another";
        // The value is read as signed because a point above the area gives a negative y.
        ys.push_back(static_cast<int32_t>(e.value));
    }
    // Each is the point's y less the area's top, 10, and is not clamped to the area's height of
    // 30: y = 5 gives -5 and y = 60 gives 50.
    EXPECT_EQ(ys, (std::vector<int32_t>{5, 15, -5, 50, 5}));

    // Down on an area that does not take drags: its one click, nothing for the moves.
    g.host.clear_key_events();
    const pixel_point from_click_area[] = {{15, 15}, {85, 15}, {86, 16}};
    EXPECT_EQ(g.gauge.drag(from_click_area).calls, 1);
    // 5005 is the first point, (15, 15), relative to (10, 10). The later points lie in the drag
    // area and still send nothing.
    EXPECT_EQ(g.host.key_events(), (std::vector<key_event>{{70001, 5005}}));

    // Down outside every area: moving onto one calls nothing.
    g.host.clear_key_events();
    const pixel_point from_outside[] = {{75, 15}, {85, 15}};
    EXPECT_EQ(g.gauge.drag(from_outside).calls, 0);
    EXPECT_TRUE(g.host.key_events().empty());
}

TEST_F(BenchMouse, TooltipText) { EXPECT_EQ(bench::tooltip_text(g.gauge.gauge()), "Test frame"); }

// ---- Module-global state ----

TEST(BenchModule, InstancesShareTheModulesState) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    // Declared after g, so it is destroyed first, while the module and host it was built on still
    // exist.
    bench::gauge_instance second(*g.module, g.host);
    g.gauge.initialize();
    g.gauge.update_cycle();
    g.gauge.click(SET_STATE_POINT);  // after the first pre-draw: 5 from now on
    second.initialize();
    second.update_cycle();
    EXPECT_EQ(second.elements()[ICON].value, 5.0) << "its first pre-draw is not the module's";
    second.update_cycle();
    g.gauge.update_cycle();
    // Sources are refreshed before the pre-draw, so what a pre-draw sets shows one cycle later.
    // Had the second instance's first pre-draw set the one-time value again, this would read 7
    // instead of 5.
    EXPECT_EQ(g.gauge.elements()[ICON].value, 5.0);
    g.gauge.kill();
    second.kill();
}

TEST(BenchModule, LoadingAnewStartsFromTheInitialState) {
    {
        // The inner scope ends this host and module before the next load, which both the rule of
        // one host and a fresh start need.
        running_gauge g(test_env::fixture_dir(), FIXTURE);
        // Uses up the first pre-draw, which would otherwise run after the click and overwrite the
        // state it sets.
        g.gauge.update_cycle();
        g.gauge.click(SET_STATE_POINT);
        g.gauge.update_cycle();
        // An assertion that ends the test: if the state had not changed, a fresh value after the
        // second load would prove nothing.
        ASSERT_EQ(g.gauge.elements()[ICON].value, 5.0);
    }
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    // Read before any cycle, so it shows the flags as the newly loaded module holds them.
    EXPECT_EQ(bench::element_chain(g.gauge.gauge())[ICON]->image_flags, 0x83u);
    g.gauge.update_cycle();
    // The refresh comes before the first pre-draw within this cycle, so the initial 0 is still
    // seen; the 7 appears in the next one.
    EXPECT_EQ(g.gauge.elements()[ICON].value, 0.0) << "the module was not unloaded";
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[ICON].value, 7.0) << "the first pre-draw ran again";
}

}  // namespace
