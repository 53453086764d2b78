// What the downloads panel and the toolbar's downloads button show of a download, as pure
// functions of plain numbers: sizes, pace, time left, the status line, the row's actions and the
// share of all running downloads that has arrived.
#pragma once

#include <windows.h>

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace downloads {

enum class Outcome { Running, Finished, Failed, Cancelled };

// What a row offers: Cancel while running, Open and Show in folder once done, Retry after a
// failure or a cancel when the download can be asked for again (canAskAgain: it came from a web
// address).
enum class Action { Cancel, Open, ShowInFolder, Retry };
std::vector<Action> ActionsFor(Outcome outcome, bool canAskAgain = true);
const wchar_t* ActionText(Action action);

// "0 B", "512 B", "1.5 KB", "120 KB", "3.2 MB", "1.1 GB" (units of 1024, the next one from 1000
// of the last on).
std::wstring SizeText(INT64 bytes);
// "5 s", "2 min", "1 h 5 min"; "0 s" for nothing left.
std::wstring DurationText(INT64 seconds);

// The pace of a download from the counts it reported and when (milliseconds of one clock); the
// five seconds before now count, so a download that stalls slows to 0 though nothing reports.
class Pace {
public:
    void Add(ULONGLONG tick, INT64 bytes);
    // Bytes a second at now; nothing until half a second of reports lies behind.
    std::optional<double> BytesPerSecond(ULONGLONG now) const;

private:
    std::deque<std::pair<ULONGLONG, INT64>> samples_;
};

// Seconds from now until an ISO 8601 UTC time ("2027-01-04T18:40:12Z"); nothing for text that is
// no such time. A time past gives 0.
std::optional<INT64> SecondsUntil(const std::wstring& isoUtc, const FILETIME& nowUtc);

struct Progress {
    Outcome outcome = Outcome::Running;
    INT64 received = 0;
    INT64 total = 0; // 0: not known
    std::optional<double> bytesPerSecond;
    std::optional<INT64> secondsLeft;
};

// The row's second line: "3.2 MB of 20.0 MB · 1.1 MB/s · 15 s left" while running (parts that
// are not known left out), "20.0 MB · Done", "Failed", "Cancelled".
std::wstring StatusLine(const Progress& progress);

// The share received of a running download, 0..1; nothing when its size is not known.
std::optional<double> Fraction(INT64 received, INT64 total);

// The share received of all running downloads together (the toolbar's ring): nothing when none
// runs; downloads of unknown size leave the share to the others, and with no size known it is 0.
std::optional<double> OverallFraction(std::span<const Progress> downloads);

} // namespace downloads
