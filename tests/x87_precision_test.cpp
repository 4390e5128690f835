// The shipped modules under the x87 precision a host process may set: a 3D graphics runtime
// of the simulator's generation lowers the x87 unit to 24 bits. The modules compute in
// SSE2, so needles and texts come out exactly as at full precision, as double arithmetic
// gives them. Only the win32 build has an x87 precision to lower.
#if defined(_WIN32)

#include "bench/core/instance.h"
#include "frame/print.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <float.h>

#include <string>
#include <vector>

namespace {

using test_env::running_gauge;

// The temperature needle's sources, in degrees Rankine.
const double RANKINE[] = {1000.1, 527.4, 900, 720, 600.3, 1211.3, 491.41};
constexpr std::size_t CHT_NEEDLE = 1;
const uint32_t TRANSPONDER_CODES[] = {0x0000, 0x1257, 0x7777, 0x9999, 0x12F7, 0xFFFF};
constexpr uint32_t TRANSPONDER_CODE_VAR = 38;

struct print_row {
    const char* format;
    double value;
};
const print_row PRINTED[] = {
    {"%0.2f", 1000.1 / 1.8 - 273}, {"%0.1f", 2.35}, {"%0.2f", 123.125}, {"%05.0f", 12345.5},
    {"%0.2f", 123.45f},            {"%.20f", 0.1},  {"%0.0f", 1e300},
};

struct readings {
    std::vector<double> cht;  // left engine, then right
    std::vector<std::string> texts;
    bool operator==(const readings&) const = default;
};

readings read_all() {
    readings r;
    for (const char* gauge : {"QK_Vardo_TriploL", "QK_Vardo_TriploR"}) {
        running_gauge g(test_env::gauge_dir(), gauge);
        g.gauge.initialize();
        for (double rankine : RANKINE) {
            g.host.variables().set_number(gauge == std::string("QK_Vardo_TriploL") ? 415 : 454, rankine);
            g.gauge.update_cycle();
            r.cht.push_back(g.gauge.elements()[CHT_NEEDLE].value);
        }
        g.gauge.kill();
    }
    running_gauge transponder(test_env::gauge_dir(), "QK_Quill_Transponder");
    transponder.gauge.initialize();
    for (uint32_t code : TRANSPONDER_CODES) {
        transponder.host.variables().set_word(TRANSPONDER_CODE_VAR, code);
        transponder.gauge.update_cycle();
        for (std::size_t window = 1; window <= 4; ++window) {
            r.texts.push_back(transponder.gauge.elements()[window].text);
        }
    }
    transponder.gauge.kill();
    for (const print_row& p : PRINTED) {
        char text[400];
        print_number(text, p.format, p.value);
        r.texts.push_back(text);
    }
    return r;
}

// Lowers the x87 precision to 24 bits for its lifetime, and gives the old one back also
// when the test fails.
class x87_at_24_bits {
public:
    x87_at_24_bits() : saved_(_controlfp(0, 0)) { _controlfp(_PC_24, _MCW_PC); }
    ~x87_at_24_bits() { _controlfp(saved_, _MCW_PC); }
    x87_at_24_bits(const x87_at_24_bits&) = delete;
    x87_at_24_bits& operator=(const x87_at_24_bits&) = delete;

private:
    unsigned saved_;
};

TEST(X87Precision, At24BitsTheModulesShowWhatTheyShowAtFullPrecision) {
    readings full = read_all();
    readings lowered;
    {
        x87_at_24_bits precision;
        ASSERT_EQ(_controlfp(0, 0) & _MCW_PC, static_cast<unsigned>(_PC_24)) << "the precision was not lowered";
        lowered = read_all();
    }
    EXPECT_EQ(lowered.cht, full.cht);
    EXPECT_EQ(lowered.texts, full.texts);

    // Both are double arithmetic: divided by 1.8, 273 subtracted, inside the limits 0 to 400.
    ASSERT_EQ(full.cht.size(), 2 * std::size(RANKINE));
    for (std::size_t i = 0; i < full.cht.size(); ++i) {
        double rankine = RANKINE[i % std::size(RANKINE)];
        SCOPED_TRACE(testing::Message() << rankine << " degrees Rankine");
        EXPECT_EQ(full.cht[i], rankine / 1.8 - 273);
    }
}

}  // namespace

#endif
