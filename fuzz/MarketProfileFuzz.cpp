// The market profile of any bars and field texts: it ends, keeps to its number of
// levels, and letters only the levels of its ladder.
#include "FuzzSupport.h"

#include "PMarketProfile.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Two bytes of switches and rows, three texts each ended by a line feed, then the
    // bars as three doubles each.
    if (size < 2)
        return 0;
    PMarketProfileInput input;
    input.closeMode = (data[0] & 1) != 0;
    input.rows = data[1];
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string* const texts[] = {&input.letters, &input.tickSize, &input.kLines};
    for (std::string* text : texts) {
        const std::size_t nl = rest.find('\n');
        if (nl == std::string_view::npos)
            break;
        *text = std::string(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    std::vector<PProfileBar> bars(rest.size() / sizeof(double) / 3);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        double v[3];
        std::memcpy(v, rest.data() + i * sizeof(v), sizeof(v));
        bars[i] = {v[0], v[1], v[2]};
    }
    const PMarketProfile profile = ComputeMarketProfile(
        static_cast<int>(bars.size()), [&bars](int position) { return bars.at(static_cast<std::size_t>(position)); },
        input);
    if (profile.status == PMarketProfile::Status::Computed) {
        vuka_fuzz::check(profile.LevelCount() <= kMaxProfileLevels, "the ladder keeps to its levels");
        vuka_fuzz::check(profile.tick > 0, "levels lie a tick apart");
        vuka_fuzz::check(profile.periods >= 0 && profile.periods <= 26, "one letter per period");
    } else {
        vuka_fuzz::check(profile.letters.empty(), "nothing is lettered without a profile");
    }
    return 0;
}
