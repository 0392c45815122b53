/*
 * Turns byte counts into short texts and keeps a download's display from being updated more often
 * than needed; begin() must come before update() for each download.
 */
#include "SizeText.h"

#include "platform/base/Numbers.h"

namespace vukaupdate {

std::string FormatSize(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " Bytes";
    if (bytes < 1048576)
        return platform::formatFixed(static_cast<double>(bytes) / 1024.0, 1) + " KB";
    // MB is the largest unit: 5 GB reads 5120.00 MB.
    return platform::formatFixed(static_cast<double>(bytes) / 1048576.0, 2) + " MB";
}

void CDownloadProgress::begin(std::optional<std::uint64_t> total, Clock::time_point now)
{
    // A total of 0 counts as unknown, because update() divides by it.
    m_total = total && *total > 0 ? total : std::nullopt;
    m_lastTime = now;
    m_lastBytes = 0;
    m_lastPercent = 0;
}

CDownloadProgress::Report CDownloadProgress::update(std::uint64_t received, Clock::time_point now)
{
    Report report;
    if (m_total) {
        // Rounded down: 199 of 200 bytes is 99, so 100 means complete.
        const int percent = static_cast<int>(received * 100 / *m_total);
        if (percent != m_lastPercent) {
            report.percent = percent;
            m_lastPercent = percent;
        }
    }
    if (now - m_lastTime > std::chrono::milliseconds(1000)) {
        m_lastTime = now;
        m_lastBytes = received;
        if (m_total && received > 0)
            report.rowStatus = FormatSize(received) + " / " + FormatSize(*m_total);
    }
    return report;
}

} // namespace vukaupdate
