#include "platform/base/VectorState.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

// The call runs on any processor (it does nothing where there are no wide registers) and
// leaves whatever the caller computed before it as it was: values held across it, and
// vectorised work on either side of it.
TEST(VectorState, ClearingKeepsWhatTheCallerHoldsAndComputes)
{
    std::vector<float> values(4099);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i % 97) * 0.25f - 7.0f;
    const double before = std::accumulate(values.begin(), values.end(), 0.0);
    const float held = values[17] * 3.0f;
    for (int pass = 0; pass < 3; ++pass) {
        platform::ClearUpperVectorState();
        std::vector<float> scaled(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            scaled[i] = values[i] * 2.0f + 1.0f;
        platform::ClearUpperVectorState();
        double sum = 0;
        for (size_t i = 0; i < scaled.size(); ++i)
            sum += (scaled[i] - 1.0f) / 2.0f;
        EXPECT_EQ(sum, before) << pass;
        EXPECT_EQ(held, values[17] * 3.0f);
    }
}
