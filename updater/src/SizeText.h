#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vukaupdate {

// "500 Bytes", "1.5 KB", "3.00 MB".
std::string FormatSize(std::uint64_t bytes);

// Decides what a download shows after each read: the percent whenever it changes (when
// the total is known), and "received / total" in the file's row at most once a second.
class CDownloadProgress
{
public:
    using Clock = std::chrono::steady_clock;

    struct Report
    {
        std::optional<int> percent;
        std::optional<std::string> rowStatus;
    };

    void begin(std::optional<std::uint64_t> total, Clock::time_point now);
    Report update(std::uint64_t received, Clock::time_point now);

private:
    std::optional<std::uint64_t> m_total;
    Clock::time_point m_lastTime{};
    std::uint64_t m_lastBytes = 0;
    int m_lastPercent = 0;
};

} // namespace vukaupdate
