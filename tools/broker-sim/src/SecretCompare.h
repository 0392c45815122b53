#pragma once

#include <algorithm>
#include <string>

namespace brokersim {

// Whether a password given matches the one kept; the time taken does not tell where
// they differ.
inline bool equalSecret(const std::string& a, const std::string& b)
{
    // Compares without stopping at the first difference.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>((i < a.size() ? a[i] : 0) ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

} // namespace brokersim
