// What a download's row says of it: sizes, pace, time left, its status line and buttons, and the
// toolbar ring's share of all running downloads.
#include <gtest/gtest.h>

#include "downloads/download_rules.h"

namespace {

using downloads::Action;
using downloads::Outcome;
using downloads::Progress;

// A unit gives way at 1000, not at 1024, so no size shows four digits: 1000 bytes are 1000 / 1024
// = 0.98, printed as "1.0 KB", and 1022 KB become 0.998 MB, printed as "1.0 MB". A negative count
// reads as zero. The larger 150 KB has no decimal, while 20.0 MB keeps one.
TEST(DownloadRowText, SizesAndDurationsReadAsAPersonWouldSayThem) {
    const struct {
        INT64 bytes;
        const wchar_t* text;
    } sizes[] = {
        {-5, L"0 B"},
        {0, L"0 B"},
        {999, L"999 B"},
        {1000, L"1.0 KB"},
        {1024, L"1.0 KB"},
        {1536, L"1.5 KB"},
        {150 * 1024, L"150 KB"},
        {1022 * 1024, L"1.0 MB"},
        {20 * 1048576, L"20.0 MB"},
        {3355443, L"3.2 MB"},
        {1181116006, L"1.1 GB"},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(downloads::SizeText(c.bytes), c.text) << c.bytes;

    // Minutes are rounded before hours are split off: 150 s is 2.5 min and gives "3 min", and 3599
    // s rounds to 60 min, which has to read "1 h" and not "60 min". 3900 s is 65 min, so "1 h 5
    // min".
    const struct {
        INT64 seconds;
        const wchar_t* text;
    } durations[] = {
        {-3, L"0 s"},    {0, L"0 s"},    {59, L"59 s"},  {60, L"1 min"},
        {150, L"3 min"}, {3599, L"1 h"}, {3600, L"1 h"}, {3900, L"1 h 5 min"},
    };
    for (const auto& c : durations)
        EXPECT_EQ(downloads::DurationText(c.seconds), c.text) << c.seconds;
}

TEST(DownloadRowText, TheStatusLineSaysWhatIsKnownAndNothingMore) {
    const struct {
        // The values stand in the order outcome, bytes received, total bytes (0 when unknown),
        // bytes per second, seconds left.
        Progress progress;
        const wchar_t* line;
    } cases[] = {
        {{Outcome::Running, 3355443, 20 * 1048576, 1153434.0, 15},
         L"3.2 MB of 20.0 MB \u00b7 1.1 MB/s \u00b7 15 s left"},
        {{Outcome::Running, 3355443, 20 * 1048576, std::nullopt, std::nullopt},
         L"3.2 MB of 20.0 MB"},
        // No Content-Length: no total and no time left, the pace still.
        {{Outcome::Running, 2048, 0, 1024.0, std::nullopt}, L"2.0 KB \u00b7 1.0 KB/s"},
        // A stalled download has no pace to speak of.
        {{Outcome::Running, 2048, 4096, 0.0, std::nullopt}, L"2.0 KB of 4.0 KB"},
        {{Outcome::Finished, 20 * 1048576, 20 * 1048576, 99.0, 3}, L"20.0 MB \u00b7 Done"},
        {{Outcome::Finished, 1536, 0, std::nullopt, std::nullopt}, L"1.5 KB \u00b7 Done"},
        {{Outcome::Failed, 100, 200, 5.0, 3}, L"Failed"},
        {{Outcome::Cancelled, 100, 200, 5.0, 3}, L"Cancelled"},
    };
    // The ended rows carry a pace and a time left on purpose: neither may show up in the line once
    // the outcome is no longer Running.
    for (const auto& c : cases)
        EXPECT_EQ(downloads::StatusLine(c.progress), c.line);
}

TEST(DownloadRowText, EachOutcomeOffersItsOwnButtons) {
    EXPECT_EQ(downloads::ActionsFor(Outcome::Running), std::vector{Action::Cancel});
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as the
    // start of a third macro argument.
    EXPECT_EQ(downloads::ActionsFor(Outcome::Finished),
              (std::vector{Action::Open, Action::ShowInFolder}));
    EXPECT_EQ(downloads::ActionsFor(Outcome::Failed), std::vector{Action::Retry});
    EXPECT_EQ(downloads::ActionsFor(Outcome::Cancelled), std::vector{Action::Retry});
    // One that cannot be asked for again offers nothing once it ended short.
    EXPECT_EQ(downloads::ActionsFor(Outcome::Failed, false), std::vector<Action>{});
    EXPECT_EQ(downloads::ActionsFor(Outcome::Cancelled, false), std::vector<Action>{});
    // The flag takes away Retry alone; a running download can be cancelled whether or not it can
    // be asked for again.
    EXPECT_EQ(downloads::ActionsFor(Outcome::Running, false), std::vector{Action::Cancel});
}

// Add takes a time in milliseconds and the total received so far, not the bytes since the last
// report. The pace is the growth between two reports: 1000000 bytes from 1000 to 2000 ms.
TEST(DownloadPace, ThePaceComesFromTheRecentReportsOnly) {
    downloads::Pace pace;
    EXPECT_FALSE(pace.BytesPerSecond(0));
    pace.Add(1000, 0);
    pace.Add(1200, 100000);
    EXPECT_FALSE(pace.BytesPerSecond(1200)) << "a fifth of a second tells no pace";
    pace.Add(2000, 1000000);
    ASSERT_TRUE(pace.BytesPerSecond(2000));
    EXPECT_DOUBLE_EQ(*pace.BytesPerSecond(2000), 1000000.0);
    // A fast start long ago no longer counts once slower seconds follow.
    for (ULONGLONG t = 3000; t <= 12000; t += 1000)
        pace.Add(t, 1000000 + static_cast<INT64>(t - 2000) * 10);
    // Each step of the loop adds 10 bytes a millisecond, so 10000 a second. A mean since the first
    // report would be 1100000 bytes in 11 s, or 100000 a second, and fail here.
    ASSERT_TRUE(pace.BytesPerSecond(12000));
    EXPECT_NEAR(*pace.BytesPerSecond(12000), 10000.0, 1.0);
    // A count that went back (a new attempt) starts the pace anew.
    pace.Add(13000, 5);
    // Only the report of 5 bytes is left after the restart, and one report alone gives no pace.
    EXPECT_FALSE(pace.BytesPerSecond(13000));
}

TEST(DownloadPace, AStalledDownloadSlowsToNothingThoughNothingReports) {
    downloads::Pace pace;
    pace.Add(0, 0);
    pace.Add(1000, 1000000);
    EXPECT_DOUBLE_EQ(*pace.BytesPerSecond(1000), 1000000.0);
    // The time asked for counts, not the last report's: 1000000 bytes over 4 s.
    EXPECT_DOUBLE_EQ(*pace.BytesPerSecond(4000), 250000.0) << "three silent seconds";
    EXPECT_DOUBLE_EQ(*pace.BytesPerSecond(7000), 0.0) << "nothing came for the whole window";
    // It picks up again from where it stood.
    pace.Add(8000, 1500000);
    // The growth is measured from the report at 1000 ms: 500000 bytes in 7 s.
    EXPECT_NEAR(*pace.BytesPerSecond(8000), 500000.0 / 7.0, 1.0);
}

TEST(DownloadPace, TheEndTimeTurnsIntoSecondsLeft) {
    // The third value is the day of the week, so this is 4 January 2027, 18:40:00.
    SYSTEMTIME nowParts{2027, 1, 1, 4, 18, 40, 0, 0};
    FILETIME now{};
    ASSERT_TRUE(SystemTimeToFileTime(&nowParts, &now));
    const struct {
        const wchar_t* end;
        // Zero means the end has passed; no value means the text could not be read as a UTC time
        // ending in "Z".
        std::optional<INT64> left;
    } cases[] = {
        {L"2027-01-04T18:40:15Z", 15},
        {L"2027-01-04T19:41:00Z", 3660},
        {L"2027-01-05T00:00:00Z", 19200},
        {L"2027-01-04T18:39:00Z", 0}, // overdue
        {L"", std::nullopt},
        {L"2027-01-04 18:40:15", std::nullopt},
        {L"2027-13-04T18:40:15Z", std::nullopt},
        {L"2027-01-04T18:40:15+01", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(downloads::SecondsUntil(c.end, now), c.left)
            << testing::PrintToString(std::string(c.end, c.end + wcslen(c.end)));
}

TEST(DownloadRing, TheRingShowsTheShareOfEveryRunningDownloadTogether) {
    const Progress half{Outcome::Running, 5, 10, std::nullopt, std::nullopt};
    const Progress quarter{Outcome::Running, 30, 120, std::nullopt, std::nullopt};
    const Progress unknownSize{Outcome::Running, 500, 0, std::nullopt, std::nullopt};
    const Progress done{Outcome::Finished, 100, 100, std::nullopt, std::nullopt};
    const Progress failed{Outcome::Failed, 1, 100, std::nullopt, std::nullopt};

    EXPECT_FALSE(downloads::OverallFraction(std::vector<Progress>{}));
    EXPECT_FALSE(downloads::OverallFraction(std::vector{done, failed})) << "nothing runs";
    // The finished download is left out; with it the share would be 105 of 110.
    EXPECT_DOUBLE_EQ(*downloads::OverallFraction(std::vector{half, done}), 0.5);
    // Bytes, not downloads, are shared out: 35 of 130.
    EXPECT_DOUBLE_EQ(*downloads::OverallFraction(std::vector{half, quarter}), 35.0 / 130.0);
    EXPECT_DOUBLE_EQ(*downloads::OverallFraction(std::vector{unknownSize}), 0.0);
    // Bytes of unknown total must not count as progress: adding them plainly would give 505 of 10.
    EXPECT_LT(*downloads::OverallFraction(std::vector{half, unknownSize}), 0.5001);

    EXPECT_FALSE(downloads::Fraction(10, 0));
    EXPECT_DOUBLE_EQ(*downloads::Fraction(-1, 10), 0.0);
    EXPECT_DOUBLE_EQ(*downloads::Fraction(15, 10), 1.0) << "more than promised is still whole";
}

} // namespace
