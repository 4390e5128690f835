// The protocol between the requests and the panel runtime: one mapping of what a request
// throws to the status it is answered with; one table of the requests that need the panel,
// by their socket names and POST paths; the state answer made once from a snapshot, with
// the key events asked for. Native only: the preview is.
#if !defined(_WIN32)

#include "bench/web/panel_protocol.h"
#include "json_panel.h"
#include "resource_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using namespace bench::web;
using json_panel_fixture::json_panel;
using nlohmann::json;

// Each row throws inside a lambda and the loop catches it with a catch-all, so refusal_of is given
// an exception_ptr just as a request handler would hold it. The rows cover a request's own error
// with its own status, the five panel refusal reasons, a JSON type error, a plain standard
// exception and a thrown int, which has no text to pass on.
TEST(PanelProtocol, EachRefusalHasOneStatus) {
    using reason = panel_refusal::reason;
    struct row {
        const char* what;
        std::function<void()> raise;
        int status;
        // Compared as a beginning, not as the whole message: the JSON row gives "malformed JSON: "
        // and leaves the library's own wording after it open.
        const char* message;
    };
    const row rows[] = {
        {"a request's own", [] { throw request_error(413, "too large"); }, 413, "too large"},
        {"malformed", [] { throw panel_refusal(reason::malformed, "no such point"); }, 400, "no such point"},
        {"not found", [] { throw panel_refusal(reason::not_found, "no gauge 9"); }, 404, "no gauge 9"},
        {"forbidden", [] { throw panel_refusal(reason::forbidden, "read-only"); }, 403, "read-only"},
        {"conflict", [] { throw panel_refusal(reason::conflict, "changed on disk"); }, 409, "changed on disk"},
        {"failed", [] { throw panel_refusal(reason::failed, "not written"); }, 500, "not written"},
        {"JSON of the wrong kind", [] { (void)json("x").get<int>(); }, 400, "malformed JSON: "},
        {"anything else", [] { throw std::runtime_error("oops"); }, 500, "internal error: oops"},
        {"not even an exception", [] { throw 7; }, 500, "internal error"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            r.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (...) {
            // current_exception has to be called inside the handler; outside it the pointer would
            // be null and refusal_of would have no exception to look at.
            refusal refused = refusal_of(std::current_exception());
            EXPECT_EQ(refused.status, r.status);
            // rfind with position 0 can match at the start alone, so a result of 0 means that the
            // message starts with the expected text.
            EXPECT_EQ(refused.message.rfind(r.message, 0), 0u) << refused.message;
        }
    }
}

// The sets drop duplicates, so their sizes show what is shared. Two requests on one path would
// leave 4 paths against 5 requests, and one request under two names would make 6 names against 5.
TEST(PanelProtocol, EveryRequestHasOneNameAndOnePath) {
    std::set<std::string_view> names, paths;
    std::set<panel_request> requests;
    for (const panel_request_route& r : panel_request_routes()) {
        EXPECT_EQ(panel_request_named(r.name), r.what) << r.name;
        EXPECT_TRUE(r.path.starts_with("/api/")) << r.path;
        names.insert(r.name);
        paths.insert(r.path);
        requests.insert(r.what);
    }
    EXPECT_EQ(requests.size(), 5u) << "mouse, variable, control, layout and save";
    EXPECT_EQ(names.size(), requests.size());
    EXPECT_EQ(paths.size(), requests.size());
    // The lookup gives nothing for a name outside the table. "Mouse" shows that it minds case, and
    // "hello" and "state" are not among the requests that need the panel.
    for (const char* unknown : {"", "Mouse", "hello", "state"}) EXPECT_FALSE(panel_request_named(unknown)) << unknown;
}

struct PanelViews : testing::Test {
    void SetUp() override {
        if (!std::filesystem::exists(resource_files::shipped_file("QK_Quill_Transponder"))) {
            GTEST_SKIP() << "no built .gau files in " << resource_files::shipped_dir() << ": run make first";
        }
    }
    std::ostringstream warnings;
};

// GET /api/state: the state as the socket's hello has it, with the key events past the
// number asked for.
TEST_F(PanelViews, TheStateAnswerIsTheStateWithTheEventsAskedFor) {
    // One gauge in the window, so the mouse requests below can name it as gauge 0. The layout is
    // parsed from text here and needs no panel file.
    json_panel panel({.module_dir = test_env::gauge_dir(),
                      .gau_dir = resource_files::shipped_dir(),
                      .values_file = SOURCE_DIR "/resources/panel/cruise.txt",
                      .layout = bench::parse_panel_config("[Window00]\nsize_mm=600,200\n"
                                                          "gauge00=QK_Quill_Transponder!QK_Quill_Transponder, 0, 0\n",
                                                          "test.cfg")},
                     warnings);
    // Each press on area 1 is expected to raise one key event, which gives events numbered 1, 2
    // and 3.
    for (int i = 0; i < 3; ++i) panel.mouse({{"gauge", 0}, {"action", "down"}, {"area", 1}});
    auto view = panel.protocol().latest();
    // Asked for the events after 0, the answer holds all three; after 1 it holds 2 and 3; after 3,
    // and after 99, which was never reached, it holds none.
    for (uint64_t after : {0, 1, 3, 99}) {
        SCOPED_TRACE(after);
        json answer = json::parse(view->state_text(after));
        json events = answer["events"];
        // Without its events the answer must equal the state as a whole, so they are taken out
        // before the comparison.
        answer.erase("events");
        EXPECT_EQ(answer, view->state());
        // The test for less than 3 comes first because the subtraction is unsigned: 3 - 99 would
        // wrap to a huge count.
        ASSERT_EQ(events.size(), after < 3 ? 3 - after : 0);
        for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]["number"], after + 1 + i);
    }
    // Addresses are compared, not contents: equal text built twice would fail here.
    EXPECT_EQ(&view->state(), &view->state()) << "made once";
    EXPECT_EQ(panel.protocol().latest(), view) << "no new view without a new snapshot";
    panel.run_cycle();
    EXPECT_NE(panel.protocol().latest(), view);
    // The view changes with the cycle but must hand on the very same description object, since the
    // layout did not change.
    EXPECT_EQ(&panel.protocol().latest()->description(), &view->description())
        << "one description while the layout stands";
}

}  // namespace

#endif
