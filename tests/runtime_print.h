// A number as the simulator's C runtime prints it with a "%0W.Pf" format, written from the
// runtime's rules so tests can hold a gauge's text against them:
// - a finite value is rounded from its exact decimal value at P places, a tie away from
//   zero; a negative value keeps its sign also when it rounds to zero (-0.0 gives "-0");
// - infinity and NaN come out as "1.#INF" and "1.#QNAN" (a negative NaN as "-1.#IND"),
//   rounded as if the letters were digits ("%0.0f" gives "1", "%0.1f" "1.$", "%0.2f"
//   of infinity "1.#J");
// - zeros pad to the width after the sign.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace runtime_print {

inline std::string fixed(double v, int width, int precision) {
    bool negative = std::signbit(v);
    std::string whole, fraction;
    if (std::isfinite(v)) {
        // Printed with all the fraction digits its binary value has (at most 1074), so the
        // digits are exact and none is rounded yet.
        int exponent = 0;
        std::frexp(v, &exponent);
        int exact_digits = std::clamp(53 - exponent, precision + 1, 1100);
        std::vector<char> exact(1500);
        std::snprintf(exact.data(), exact.size(), "%.*f", exact_digits, std::fabs(v));
        std::string digits = exact.data();
        std::size_t point = digits.find('.');
        whole = digits.substr(0, point);
        std::string rest = digits.substr(point + 1);
        fraction = rest.substr(0, precision);
        if (rest[precision] >= '5') {  // half or more of the last place: away from zero
            std::string all = whole + fraction;
            int i = static_cast<int>(all.size()) - 1;
            for (; i >= 0 && all[i] == '9'; --i) all[i] = '0';
            if (i < 0) all.insert(all.begin(), '1');
            else ++all[i];
            whole = all.substr(0, all.size() - precision);
            fraction = all.substr(all.size() - precision);
        }
    } else {
        std::string form = std::isinf(v) ? "#INF" : negative ? "#IND" : "#QNAN";
        form.resize(std::max<std::size_t>(form.size(), precision + 1), '0');
        whole = std::string(1, '1');  // not = "1": g++ 12 at -O3 warns of an overlap there that cannot be
        fraction = form.substr(0, precision);
        if (precision > 0 && form[precision] >= '5') ++fraction.back();  // no carry: no letter is a 9
    }
    std::string body = precision > 0 ? whole + "." + fraction : whole;
    std::string sign = negative ? "-" : "";
    if (static_cast<int>(sign.size() + body.size()) < width) body.insert(0, width - sign.size() - body.size(), '0');
    return sign + body;
}

}  // namespace runtime_print
