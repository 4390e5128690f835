// The module frame as every module carries it: the exported records and the shape of the
// declaration, the service handler's hooks and the helpers a gauge file names, seen through
// the fixture module and the magneto panel.
#include "bench/core/instance.h"
#include "declaration_check.h"
#include "frame/gauge.h"
#include "fixture_gauge.h"
#include "packed_fields.h"
#include "sound_search.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

using packed_fields::by_value;

using namespace fixture_gauge;

using bench::trace_entry;
using bench::trace_kind;
using test_env::running_gauge;

// A source word with this value makes the fixture's string callback fill its whole buffer with
// 'W'. The other words used here come out as hexadecimal digits: 0xBEEF gives "BEEF" and 7 gives
// "7".
constexpr uint32_t FILL_TEXT_WORD = 0xF111F111;

// The length of this array is also the number of trace entries the test expects, so an id the
// handler acts on must stay out of it: it would add entries of its own.
constexpr int32_t IGNORED_SERVICES[] = {0, 1, 2, 3, 5, 7, 8, 9, 11, 13, 100};

using declaration_check::all_zero;

// The fixture is put in before the folder is scanned, so the suite has at least one parameter even
// when no gauge is built. The rest follow in directory order, which the standard leaves open; no
// test may depend on it. A missing gauge folder makes the iterator throw.
std::vector<std::string> gauge_names_with_fixture() {
    std::vector<std::string> names = {FIXTURE};
    // The extension is taken from the fixture's own module file name, so the scan follows the
    // naming of the platform the tests are built for and passes over any other file in the folder.
    const auto extension = std::filesystem::path(bench::module_file_name(FIXTURE)).extension();
    for (const auto& entry : std::filesystem::directory_iterator(test_env::gauge_dir())) {
        if (entry.path().extension() == extension) {
            names.push_back(entry.path().stem().string());
        }
    }
    return names;
}

// Any name but the fixture's is looked for in the gauge folder, so each parameter of the suite can
// be loaded by its name alone.
std::filesystem::path dir_of(const std::string& gauge) {
    return gauge == FIXTURE ? test_env::fixture_dir() : test_env::gauge_dir();
}

// ---- The declaration every module makes the same way ----

class FrameDeclaration : public testing::TestWithParam<std::string> {};

TEST_P(FrameDeclaration, LinkageAndImportTable) {
    running_gauge g(dir_of(GetParam()), GetParam());
    const module_linkage& linkage = g.module->linkage();
    EXPECT_EQ(linkage.module_id, 0x13u);
    EXPECT_EQ(linkage.flags, 0u);
    EXPECT_EQ(linkage.priority, 0u);
    EXPECT_EQ(linkage.version, 0x800u);
    // A module declares one gauge, and the null behind it ends the table.
    EXPECT_EQ(linkage.gauge_table[0], &g.gauge.gauge());
    EXPECT_EQ(linkage.gauge_table[1], nullptr);
    // These two stop the test on a null, because both pointers are called right below and a null
    // call would take the whole test process down.
    ASSERT_NE(by_value(linkage.init), nullptr);
    ASSERT_NE(by_value(linkage.deinit), nullptr);
    linkage.init();  // do nothing: the host may call them at any time
    linkage.deinit();

    const import_record& imports = g.module->imports();
    EXPECT_EQ(imports.panels.id, 0x0Fu);
    EXPECT_EQ(imports.end.id, 0u);
    EXPECT_EQ(imports.end.pointer, nullptr);
}

TEST_P(FrameDeclaration, HeaderSetsOnlyItsOwnFields) {
    running_gauge g(dir_of(GetParam()), GetParam());
    const gauge_header& header = g.gauge.gauge();
    EXPECT_EQ(header.version, 800u);
    EXPECT_STREQ(header.name, GetParam().c_str());
    EXPECT_EQ(header.size_x_mm, 100u);
    ASSERT_NE(by_value(header.element_list), nullptr);
    EXPECT_NE(by_value(header.mouse_areas), nullptr);
    EXPECT_NE(by_value(header.service), nullptr);

    // The copy lets the test blank fields without touching the module's live header. A field that
    // modules come to set needs both an expectation above and a reset here, or the byte check at
    // the end fails.
    gauge_header rest = header;  // every field but the five above is zero or null
    rest.version = 0;
    rest.name = nullptr;
    rest.element_list = nullptr;
    rest.size_x_mm = 0;
    rest.mouse_areas = nullptr;
    rest.service = nullptr;
    EXPECT_TRUE(all_zero(&rest, sizeof rest));
}

TEST_P(FrameDeclaration, ElementChain) {
    running_gauge g(dir_of(GetParam()), GetParam());
    const gauge_header& header = g.gauge.gauge();
    std::vector<element_header*> chain = bench::element_chain(header);
    ASSERT_GE(chain.size(), 1u);
    // Index 0 is the background for every module, which is why other tests start their own
    // elements at index 1.
    EXPECT_EQ(chain[0]->kind, ELEMENT_STATIC_IMAGE) << "the background comes first";
    EXPECT_EQ(chain[0]->position.x, 0);
    EXPECT_EQ(chain[0]->position.y, 0);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        const element_header& e = *chain[i];
        EXPECT_EQ(e.gauge, &header);
        EXPECT_EQ(e.previous, nullptr);
        ASSERT_NE(e.failures, nullptr);
        EXPECT_TRUE(all_zero(e.failures, sizeof *e.failures)) << "failure lists are empty";
        // No update cycle has run yet, so these are the declared flags. The bit with value 4,
        // which update callbacks add, must still be absent: 0x87 fails here.
        EXPECT_TRUE(e.image_flags == 0x83 || e.image_flags == 0x4083) << std::hex << e.image_flags;
        EXPECT_EQ(e.flags2, 0u);
        EXPECT_EQ(e.reserved, 0u);
        // Comparing the two conditions with each other checks both directions: a string with a
        // bitmap fails, and so does an image whose id is -1.
        EXPECT_EQ(e.bitmap_id == -1, e.kind == ELEMENT_STRING) << "only strings have no bitmap";
        if (e.kind != ELEMENT_STRING) {
            // Ids go in steps of 256, so 512 passes and 513 leaves a remainder of 1.
            EXPECT_EQ(e.bitmap_id % 256, 0) << e.bitmap_id;
        }
        if (e.kind != ELEMENT_NEEDLE) {
            EXPECT_EQ(e.pivot.x, 0);
            EXPECT_EQ(e.pivot.y, 0);
        }
        if (i + 1 < chain.size()) {
            // The link is a pointer to a small null-ended list, not to the next element itself, so
            // it has to be checked before its two entries are read.
            ASSERT_NE(e.next, nullptr);
            EXPECT_EQ(by_value(e.next->next), chain[i + 1]);
            EXPECT_EQ(by_value(e.next->end), nullptr) << "a next-element list holds exactly one";
        } else {
            EXPECT_EQ(by_value(e.next), nullptr) << "the last element has no next-element list";
        }
    }
}

TEST_P(FrameDeclaration, MouseAreaListShape) {
    running_gauge g(dir_of(GetParam()), GetParam());
    std::span<mouse_area> list = bench::mouse_list(g.gauge.gauge());
    ASSERT_GE(list.size(), 3u);
    auto expect_marker = [](const mouse_area& a, mouse_area_type type) {
        EXPECT_EQ(a.type, type);
        EXPECT_TRUE(all_zero(&a.box, sizeof a.box));
        EXPECT_EQ(a.cursor, -1);
        EXPECT_EQ(a.help_id, 0u);
        EXPECT_EQ(a.flags, 0u);
        EXPECT_EQ(a.event_id, 0u);
    };
    expect_marker(list[0], MOUSE_PARENT);
    EXPECT_EQ(by_value(list[0].callback), nullptr);
    EXPECT_EQ(by_value(list[0].argument), nullptr);
    std::size_t first_child = 1;
    if (list[1].type == MOUSE_TOOLTIP) {
        expect_marker(list[1], MOUSE_TOOLTIP);
        EXPECT_NE(list[1].tooltip_text, nullptr);
        ASSERT_NE(list[1].argument, nullptr);
        EXPECT_TRUE(all_zero(list[1].argument, sizeof(tooltip_args))) << "no placeholders";
        first_child = 2;
    }
    std::size_t end_of_parent = list.size() - 2;
    for (std::size_t i = first_child; i < end_of_parent; ++i) {
        SCOPED_TRACE("area " + std::to_string(i));
        const mouse_area& a = list[i];
        EXPECT_EQ(a.type, MOUSE_CHILD);
        EXPECT_TRUE(a.cursor == 1 || a.cursor == 2 || a.cursor == 5) << a.cursor;
        EXPECT_EQ(a.help_id, 0u);
        EXPECT_EQ(a.event_id, 0u) << "the callback sends its key event itself";
        EXPECT_TRUE(a.flags == 0x20000000 || a.flags == 0x20200000 || a.flags == 0x20800000) << std::hex << a.flags;
        EXPECT_NE(by_value(a.callback), nullptr);
        EXPECT_EQ(by_value(a.argument), nullptr);
    }
    expect_marker(list[end_of_parent], MOUSE_END_OF_PARENT);
    expect_marker(list[end_of_parent + 1], MOUSE_END_OF_LIST);
    for (const mouse_area* marker : {&list[end_of_parent], &list[end_of_parent + 1]}) {
        EXPECT_EQ(by_value(marker->callback), nullptr);
        EXPECT_EQ(by_value(marker->argument), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, FrameDeclaration, testing::ValuesIn(gauge_names_with_fixture()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- The service handler ----

class FrameService : public sound_search::SoundTest {};

// With the sound module findable, an id that acted as pre-initialise, pre-update or
// pre-kill would load, bind or release it; one that acted as pre-draw would run the
// one-time assignments.
TEST_F(FrameService, IgnoredIdsChangeNothing) {
    for (const char* gauge : {FIXTURE, MAGNETOS}) {
        SCOPED_TRACE(gauge);
        sound_search::make_findable(test_env::sound_dir());
        running_gauge g(dir_of(gauge), gauge);
        // The trace is emptied first so that the count is exact: one service entry for each id
        // sent, and no lookup or refresh beside them. A failed ASSERT leaves only this lambda, and
        // the test goes on.
        auto send_ignored = [&] {
            g.host.clear_trace();
            for (int32_t id : IGNORED_SERVICES) g.gauge.service(id);
            ASSERT_EQ(g.host.trace().size(), std::size(IGNORED_SERVICES));
            for (const trace_entry& entry : g.host.trace()) EXPECT_EQ(entry.kind, trace_kind::service);
        };

        send_ignored();
        EXPECT_FALSE(sound_search::loaded());
        g.gauge.update_cycle();  // its update callbacks run before its pre-draw
        EXPECT_EQ(g.gauge.elements()[1].value, 0.0) << "the one-time assignments ran early";
        // The first cycle has bound the sound module once. This snapshot is compared again after
        // the second round of ignored ids, so one load or release in between shows.
        sound_search::counts bound = sound_search::now();
        EXPECT_EQ(bound.attach, 1);

        // The clicked value differs from what the one-time assignments store (5 against 7 in the
        // fixture, 0 against 3 in the magneto panel), so state overwritten by an ignored id would
        // be seen in the next cycle.
        pixel_point click = gauge == std::string(FIXTURE) ? SET_STATE_POINT : pixel_point{5, 60};
        double clicked = gauge == std::string(FIXTURE) ? 5.0 : 0.0;
        g.gauge.click(click);
        send_ignored();
        g.gauge.update_cycle();
        EXPECT_EQ(g.gauge.elements()[1].value, clicked);
        EXPECT_EQ(sound_search::now(), bound) << "an ignored id bound or released the sound module";
        EXPECT_TRUE(sound_search::loaded());
        g.gauge.kill();
        EXPECT_FALSE(sound_search::loaded());
        // The next gauge expects exactly one attach again, so the counts may not carry over.
        sound_search::reset_counters();
    }
}

TEST_F(FrameService, ReadsNeitherTheHeaderNorTheExtraWord) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    // The handler is called through its raw pointer, past the bench's own service call, so the
    // trace below holds the lookup without a service entry in front of it.
    gauge_service_fn service = g.gauge.gauge().service;
    service(nullptr, SERVICE_PRE_UPDATE, 0xFFFFFFFF);
    EXPECT_EQ(g.host.trace(), (std::vector<trace_entry>{{trace_kind::lookup_var, LOOKED_UP_TOKEN}}));
    service(nullptr, SERVICE_PRE_DRAW, 0xFFFFFFFF);
    // An update callback shows state as it was before the pre-draw of its own cycle. Seeing 7 in
    // this first cycle proves that the direct pre-draw call above did the assignments.
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[ICON].value, 7.0) << "the first pre-draw ran its assignments";
}

TEST_F(FrameService, OneTimeAssignmentsRunAtTheFirstPreDrawOnly) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();
    // The first cycle's callbacks read 0, and only then does its pre-draw store 7, which the
    // second cycle shows.
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[ICON].value, 0.0) << "updates come before the first pre-draw";
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[ICON].value, 7.0);

    // A click between two pre-draws changes the state; the second pre-draw leaves it.
    EXPECT_EQ(g.gauge.click(SET_STATE_POINT).calls, 1);
    g.gauge.service(SERVICE_PRE_DRAW);
    g.gauge.update_cycle();
    // The second of these cycles shows the state that the first one's pre-draw left behind, so the
    // 5 has by then outlived several pre-draws.
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[ICON].value, 5.0);
    g.gauge.kill();
}

TEST_F(FrameService, PreUpdateLooksUpTheGaugesRecordsEveryCycle) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.host.variables().set_number(NEEDLE_TOKEN, 10.0);
    g.gauge.initialize();
    // The needle must follow each new value within the same cycle: 10.5, 11.5, then 6. These sums
    // are exact in binary, so plain equality holds.
    for (double looked_up : {0.5, 1.5, -4.0}) {
        g.host.variables().set_number(LOOKED_UP_TOKEN, looked_up);
        g.host.clear_trace();
        g.gauge.update_cycle();
        // The needle adds the record the pre-update refreshed to its own source.
        EXPECT_EQ(g.gauge.elements()[NEEDLE].value, 10.0 + looked_up);
        const std::vector<trace_entry>& trace = g.host.trace();
        ASSERT_GE(trace.size(), 3u);
        // The lookup has to come before the refresh, and both before the callbacks, or the needle
        // would be drawn from the value of the cycle before.
        EXPECT_EQ(trace[0], (trace_entry{trace_kind::service, SERVICE_PRE_UPDATE}));
        EXPECT_EQ(trace[1], (trace_entry{trace_kind::lookup_var, LOOKED_UP_TOKEN}));
        EXPECT_EQ(trace[2], (trace_entry{trace_kind::refresh, 0}));
    }
    g.gauge.kill();
}

TEST(FrameUpdate, UpdateCallbacksAddBrightAndClearNothing) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    struct row {
        fixture_element element;
        uint32_t declared;
        uint32_t after_cycle;
    };
    const row rows[] = {
        {FACE, 0x83, 0x83},  // no update callback
        {ICON, 0x83, 0x87},   {NEEDLE, 0x4083, 0x4087},
        {STRING, 0x83, 0x87}, {SLIDER, 0x83, 0x83},  // the fixture's slider callbacks leave the flags alone
    };
    const std::vector<element_header*> chain = bench::element_chain(g.gauge.gauge());
    for (const row& r : rows) EXPECT_EQ(chain[r.element]->image_flags, r.declared) << r.element;
    g.gauge.initialize();
    for (int cycle = 0; cycle < 3; ++cycle) {
        g.gauge.update_cycle();
        for (const row& r : rows) EXPECT_EQ(chain[r.element]->image_flags, r.after_cycle) << r.element;
    }
    g.gauge.kill();
}

TEST(FrameUpdate, StringElementGetsABufferOfItsDeclaredCapacity) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    auto& string = *reinterpret_cast<string_element*>(bench::element_chain(g.gauge.gauge())[STRING]);
    EXPECT_EQ(string.after_char_set_1, 0u);
    EXPECT_EQ(string.after_char_set_2, 0x4240u);
    // 0x4240 is 16960 in decimal, so with the first field at 0 the capacity is the second field as
    // it stands.
    EXPECT_EQ(bench::text_capacity(string), 16960u);

    g.host.variables().set_word(STRING_TOKEN, 0xBEEF);
    g.gauge.update_cycle();
    EXPECT_NE(by_value(string.text), nullptr);
    EXPECT_EQ(g.gauge.elements()[STRING].text, "BEEF");

    // The callback writes up to the declared capacity, its NUL included.
    g.host.variables().set_word(STRING_TOKEN, FILL_TEXT_WORD);
    g.gauge.update_cycle();
    const std::string& text = g.gauge.elements()[STRING].text;
    // One character of the 16960 is the closing NUL, which leaves 16959 for the text.
    EXPECT_EQ(text.size(), 16959u);
    EXPECT_EQ(text.find_first_not_of('W'), std::string::npos);

    // A short text after the longest one shows that the callback ends its text itself; without a
    // new NUL the old 'W's would follow the 7.
    g.host.variables().set_word(STRING_TOKEN, 0x7);
    g.gauge.update_cycle();
    EXPECT_EQ(g.gauge.elements()[STRING].text, "7") << "the next text replaces the long one";
}

// ---- The helpers a gauge file names ----

// A mouse-area list holds callbacks of the host's calling convention (on the 32-bit build
// the callee pops its arguments): sends<> must be one, with or without its value.
static_assert(std::is_same_v<decltype(&sends<SENDS_EVENT>), mouse_callback_fn>);
static_assert(std::is_same_v<decltype(&sends<SENDS_VALUE_EVENT, SENDS_VALUE>), mouse_callback_fn>);

// sends<EVENT, VALUE> called as the host may call it: every call sends exactly its one event
// with its value (0 when the value is left out), nothing else reaches the host, and it
// returns 0, whatever point and mouse flags it is given.
TEST(FrameMouse, SendsOneEventWithItsValueAndReturnsZero) {
    running_gauge g(test_env::fixture_dir(), FIXTURE);
    g.gauge.initialize();
    struct sends_case {
        pixel_point point;
        bench::key_event sent;
    };
    const sends_case cases[] = {
        {SENDS_POINT, {SENDS_EVENT, 0}},
        {SENDS_VALUE_POINT, {SENDS_VALUE_EVENT, SENDS_VALUE}},
    };
    pixel_point corner = {0, 0};
    pixel_point farthest = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    const uint32_t flag_words[] = {MOUSE_LEFT_SINGLE, MOUSE_DOWN_REPEAT, MOUSE_LEFT_DRAG, 0, 0xFFFFFFFF};
    for (const sends_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.sent.id);
        const mouse_area* area = g.gauge.area_at(c.point).area;
        ASSERT_NE(area, nullptr);
        for (pixel_point* point : {&corner, &farthest, static_cast<pixel_point*>(nullptr)}) {
            for (uint32_t flags : flag_words) {
                SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags);
                g.host.clear_trace();
                g.host.clear_key_events();
                EXPECT_EQ(area->callback(point, flags), 0);
                EXPECT_EQ(g.host.key_events(), std::vector<bench::key_event>{c.sent});
                EXPECT_EQ(g.host.trace(), (std::vector<trace_entry>{{trace_kind::key_event, c.sent.id}}));
            }
        }
    }

    // Through the host's dispatch: one event per call, the repeats of a held button too.
    g.host.clear_key_events();
    EXPECT_EQ(g.gauge.hold(SENDS_POINT, 3).calls, 1) << "the area does not repeat";
    EXPECT_EQ(g.host.key_events(), (std::vector<bench::key_event>{{SENDS_EVENT, 0}}));
    g.host.clear_key_events();
    EXPECT_EQ(g.gauge.hold(SENDS_VALUE_POINT, 3).calls, 4);
    EXPECT_EQ(g.host.key_events(), std::vector<bench::key_event>(4, {SENDS_VALUE_EVENT, SENDS_VALUE}));
    g.gauge.kill();
}

// limited_to(value, lower, upper) applies the upper limit first, then the lower: with the
// limits in the wrong order the lower wins, and a value that is not a number passes through
// bit for bit.
TEST(FrameHelpers, LimitedToTestsTheUpperLimitFirstThenTheLower) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan_with_payload = std::bit_cast<double>(uint64_t{0x7FF8000000012345});
    const double negative_nan = std::bit_cast<double>(uint64_t{0xFFF8000000000000});
    struct limit_case {
        double value;
        double lower;
        double upper;
        double expected;
    };
    const limit_case cases[] = {
        {150, 0, 400, 150},
        {450, 0, 400, 400},
        {-5, 0, 400, 0},
        {400, 0, 400, 400},  // each limit itself
        {0, 0, 400, 0},
        {-0.0, 0, 50, -0.0},  // neither test holds: the sign stays
        {inf, -60, 80, 80},
        {-inf, -60, 80, -60},
        {5, 10, 0, 10},  // upper below lower: the upper applied, then the lower over it
        {-5, 10, 0, 10},
        {20, 10, 0, 10},
        {7, 7, 7, 7},
        {nan_with_payload, 0, 400, nan_with_payload},
        {negative_nan, -60, 80, negative_nan},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " between " << c.lower << " and " << c.upper);
        EXPECT_EQ(std::bit_cast<uint64_t>(limited_to(c.value, c.lower, c.upper)), std::bit_cast<uint64_t>(c.expected));
    }
}

}  // namespace
