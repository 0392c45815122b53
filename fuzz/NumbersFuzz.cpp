// parseLeadingDouble against the C library's strtod (C locale) on decimal text.
#include "FuzzSupport.h"

#include "platform/base/Numbers.h"

#include <cfloat>
#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Decimal text only: strtod also reads hex, "inf" and "nan", which are not numbers here.
    std::string text;
    for (std::size_t i = 0; i < size && text.size() < 600; ++i) {
        static constexpr std::string_view alphabet = " +-.0123456789eE";
        text += alphabet[data[i] % alphabet.size()];
    }
    const double mine = platform::parseLeadingDouble(text);
    const double theirs = std::strtod(text.c_str(), nullptr);
    vuka_fuzz::check(!std::isnan(mine), "never NaN");
    if (std::fabs(theirs) < DBL_MIN) // zero or subnormal: 0 is as good
        vuka_fuzz::check(mine == theirs || mine == 0.0, "tiny numbers read as 0 or exactly");
    else
        vuka_fuzz::check(mine == theirs, "agrees with strtod");
    return 0;
}
