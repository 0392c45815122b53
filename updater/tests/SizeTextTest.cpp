/*
 * Checks the wording and the pacing of download progress: which text a byte count becomes, and
 * when CDownloadProgress has a new percentage or row text to report. Each progress object gets its
 * total and start time through begin() and is then fed running byte counts through update(). Times
 * are made-up clock points counted from t0, so no test has to wait.
 */
#include "SizeText.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace vukaupdate;
using namespace std::chrono_literals;

TEST(FormatSize, UsesBytesKilobytesAndMegabytes)
{
    // The pairs sit on the unit borders: 1023 is still bytes and 1024 is 1.0 KB. 1048575 stays in
    // KB and reads 1024.0, as the unit follows from the byte count and not from the rounded text.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 Bytes"},          {500, "500 Bytes"},   {1023, "1023 Bytes"},
        {1024, "1.0 KB"},        {1536, "1.5 KB"},     {1048575, "1024.0 KB"},
        {1048576, "1.00 MB"},    {3145728, "3.00 MB"}, {1572864, "1.50 MB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatSize(bytes), text) << bytes;
}

TEST(FormatSize, IgnoresTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the text that old points to.
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale";
    // EXPECT and not ASSERT, so that the locale is put back also after a mismatch.
    EXPECT_EQ(FormatSize(1536), "1.5 KB");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DownloadProgress, PercentOnlyWhenItChanges)
{
    CDownloadProgress p;
    const auto t0 = CDownloadProgress::Clock::time_point{};
    p.begin(1000, t0);
    EXPECT_FALSE(p.update(5, t0).percent); // still 0
    EXPECT_EQ(p.update(10, t0).percent, 1);
    // 19 of 1000 is 1.9 %, cut to the 1 that was reported before.
    EXPECT_FALSE(p.update(19, t0).percent);
    EXPECT_EQ(p.update(1000, t0).percent, 100);
}

TEST(DownloadProgress, RowSizeAtMostOncePerSecondAndOnlyWithATotal)
{
    CDownloadProgress p;
    const auto t0 = CDownloadProgress::Clock::time_point{};
    p.begin(500, t0);
    EXPECT_FALSE(p.update(500, t0 + 900ms).rowStatus); // a small file within a second: no size
    EXPECT_FALSE(p.update(500, t0 + 1000ms).rowStatus);
    // More than a full second must have passed: 1000 ms gives no text, 1001 ms does, and 1500 ms
    // is only 499 ms after that one.
    EXPECT_EQ(p.update(500, t0 + 1001ms).rowStatus, "500 Bytes / 500 Bytes");
    EXPECT_FALSE(p.update(500, t0 + 1500ms).rowStatus);

    CDownloadProgress big;
    big.begin(3145728, t0);
    EXPECT_EQ(big.update(1048576, t0 + 2s).rowStatus, "1.00 MB / 3.00 MB");

    CDownloadProgress unknown;
    unknown.begin(std::nullopt, t0);
    // Without a total there is nothing to divide by or to show after the slash, even after 5 s.
    const auto r = unknown.update(4096, t0 + 5s);
    EXPECT_FALSE(r.percent);
    EXPECT_FALSE(r.rowStatus);
}
