/*
 * Turns plain numbers about downloads into the texts, button choices and shares that a downloads
 * view shows. Pace gathers timed byte counts through Add, and BytesPerSecond reads a rate from
 * them; that rate and the result of SecondsUntil have their places in a Progress, which StatusLine
 * joins into one line using SizeText and DurationText. The samples in a Pace are the only state
 * kept between calls, and the current time is passed in by the caller.
 */
#include "downloads/download_rules.h"

#include <algorithm>
#include <cwchar>

namespace downloads {

namespace {

constexpr ULONGLONG kPaceWindowMs = 5000;
// Over a shorter span, one burst of bytes would read as a huge rate.
constexpr ULONGLONG kLeastPaceSpanMs = 500;

// From 100 on the decimal is dropped. Even the largest INT64, about 8.6 billion GB, fits the 32
// characters.
std::wstring OneDecimal(double value, const wchar_t* unit) {
    wchar_t text[32];
    swprintf(text, 32, value >= 100 ? L"%.0f %ls" : L"%.1f %ls", value, unit);
    return text;
}

} // namespace

std::vector<Action> ActionsFor(Outcome outcome, bool canAskAgain) {
    switch (outcome) {
    case Outcome::Running:
        return {Action::Cancel};
    case Outcome::Finished:
        return {Action::Open, Action::ShowInFolder};
    case Outcome::Failed:
    case Outcome::Cancelled:
        if (!canAskAgain)
            return {};
        return {Action::Retry};
    }
    return {};
}

const wchar_t* ActionText(Action action) {
    switch (action) {
    case Action::Cancel:
        return L"Cancel";
    case Action::Open:
        return L"Open";
    case Action::ShowInFolder:
        return L"Show in folder";
    case Action::Retry:
        return L"Retry";
    }
    return L"";
}

std::wstring SizeText(INT64 bytes) {
    // The next unit takes over at 1000 of the last, so no count has four digits.
    if (bytes < 1000)
        return std::to_wstring(bytes < 0 ? 0 : bytes) + L" B";
    // 1000 bytes are 0.977 of a KB and show as "1.0 KB".
    const double kb = static_cast<double>(bytes) / 1024.0;
    if (kb < 1000)
        return OneDecimal(kb, L"KB");
    const double mb = kb / 1024.0;
    if (mb < 1000)
        return OneDecimal(mb, L"MB");
    return OneDecimal(mb / 1024.0, L"GB");
}

std::wstring DurationText(INT64 seconds) {
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return std::to_wstring(seconds) + L" s";
    // Rounds to the nearest minute: 89 s gives 1 min, 90 s gives 2. From 3570 s on this reaches
    // 60, so the text moves on to "1 h".
    const INT64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return std::to_wstring(minutes) + L" min";
    const INT64 hours = minutes / 60;
    const INT64 rest = minutes % 60;
    return std::to_wstring(hours) + L" h" + (rest ? L" " + std::to_wstring(rest) + L" min" : L"");
}

void Pace::Add(ULONGLONG tick, INT64 bytes) {
    if (!samples_.empty() && (tick < samples_.back().first || bytes < samples_.back().second))
        samples_.clear(); // a clock or a count that went back says nothing of the pace
    // With reports at 0, 3000 and 9000 ms, the first is dropped, since the second is already 6000
    // ms old and can start the count. Two samples stay however old they are.
    samples_.emplace_back(tick, bytes);
    // One report from before the window stays: where the window's count starts.
    while (samples_.size() > 2 && tick - samples_[1].first > kPaceWindowMs)
        samples_.pop_front();
}

std::optional<double> Pace::BytesPerSecond(ULONGLONG now) const {
    if (samples_.empty())
        return std::nullopt;
    // The ticks are unsigned: a now before the newest report would wrap to a huge age below.
    now = std::max(now, samples_.back().first);
    // The newest report from before the window, or the first one when none is that old.
    auto start = samples_.front();
    for (const auto& sample : samples_) {
        if (now - sample.first <= kPaceWindowMs)
            break;
        start = sample;
    }
    const ULONGLONG span = now - start.first;
    if (span < kLeastPaceSpanMs)
        return std::nullopt;
    // 3,000,000 bytes over 6000 ms give 500,000 a second. Once the newest report is over five
    // seconds old it is also the start, so the difference is 0.
    return static_cast<double>(samples_.back().second - start.second) * 1000.0 /
           static_cast<double>(span);
}

std::optional<INT64> SecondsUntil(const std::wstring& isoUtc, const FILETIME& nowUtc) {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    wchar_t zone = 0;
    // The exact length rules out fractions of a second and numeric offsets; the seven conversions
    // are six numbers and the zone letter.
    if (isoUtc.size() != 20 ||
        swscanf(isoUtc.c_str(), L"%4u-%2u-%2uT%2u:%2u:%2u%lc", &year, &month, &day, &hour, &minute,
                &second, &zone) != 7 ||
        zone != L'Z')
        return std::nullopt;
    SYSTEMTIME when{};
    when.wYear = static_cast<WORD>(year);
    when.wMonth = static_cast<WORD>(month);
    when.wDay = static_cast<WORD>(day);
    when.wHour = static_cast<WORD>(hour);
    when.wMinute = static_cast<WORD>(minute);
    when.wSecond = static_cast<WORD>(second);
    FILETIME end{};
    // Refuses impossible dates, such as month 13.
    if (!SystemTimeToFileTime(&when, &end))
        return std::nullopt;
    // A FILETIME counts 100 ns steps in two halves, hence the division by 10,000,000 for whole
    // seconds.
    const auto ticks = [](const FILETIME& t) {
        return static_cast<INT64>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) |
                                  t.dwLowDateTime);
    };
    const INT64 left = (ticks(end) - ticks(nowUtc)) / 10000000;
    return left > 0 ? left : 0;
}

std::wstring StatusLine(const Progress& progress) {
    switch (progress.outcome) {
    case Outcome::Finished:
        // A download whose size was never known shows the bytes that arrived.
        return SizeText(progress.total > 0 ? progress.total : progress.received) + L" \u00b7 Done";
    case Outcome::Failed:
        return L"Failed";
    case Outcome::Cancelled:
        return L"Cancelled";
    case Outcome::Running:
        break;
    }
    std::wstring line = SizeText(progress.received);
    if (progress.total > 0)
        line += L" of " + SizeText(progress.total);
    if (progress.bytesPerSecond && *progress.bytesPerSecond > 0)
        line += L" \u00b7 " + SizeText(static_cast<INT64>(*progress.bytesPerSecond)) + L"/s";
    if (progress.secondsLeft)
        line += L" \u00b7 " + DurationText(*progress.secondsLeft) + L" left";
    return line;
}

std::optional<double> Fraction(INT64 received, INT64 total) {
    if (total <= 0)
        return std::nullopt;
    if (received <= 0)
        return 0.0;
    return received >= total ? 1.0 : static_cast<double>(received) / static_cast<double>(total);
}

std::optional<double> OverallFraction(std::span<const Progress> downloads) {
    double received = 0, total = 0;
    bool running = false;
    for (const Progress& d : downloads) {
        if (d.outcome != Outcome::Running)
            continue;
        running = true;
        if (d.total > 0) {
            // Capped so that a download that got more than its stated size cannot hide what the
            // others still lack.
            received += static_cast<double>(std::min(d.received, d.total));
            total += static_cast<double>(d.total);
        } else {
            total += 1; // a token weight, so that sizes all unknown give 0
        }
    }
    if (!running)
        return std::nullopt;
    // 50 of 100 bytes beside one download of unknown size give 50 / 101, about 0.495.
    return total > 0 ? received / total : 0.0;
}

} // namespace downloads
