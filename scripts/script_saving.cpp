/*
 * Adds a user's script to the saved list unless it is blank, already there or would not fit, and
 * makes up a name when none is given. SaveScriptOnce loads the list, lets AddScriptOnce decide on
 * the copy in memory, and writes it back only after the size check.
 */
#include "scripts/script_saving.h"

#include <algorithm>
#include <cwchar>

#include "store/address.h"

namespace {

constexpr size_t kMaxNameCharacters = 30;

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The number of UTF-16 units that hold the first `characters` characters of the text.
size_t UnitsOfCharacters(const std::wstring& text, size_t characters) {
    size_t units = 0;
    for (size_t n = 0; n < characters && units < text.size(); ++n) {
        // A surrogate pair counts as one character, so a cut never splits it; a lone surrogate
        // counts as one too.
        const bool pair = IsHighSurrogate(text[units]) && units + 1 < text.size() &&
                          IsLowSurrogate(text[units + 1]);
        units += pair ? 2 : 1;
    }
    return units;
}

} // namespace

std::wstring DefaultScriptName(const std::wstring& code, const SYSTEMTIME& now) {
    size_t start = 0;
    // With start equal to the size, the line is empty and the next step ends the loop; empty code
    // therefore gets the dated name.
    while (start <= code.size()) {
        size_t end = code.find(L'\n', start);
        if (end == std::wstring::npos)
            end = code.size();
        const std::wstring line = Trim(code.substr(start, end - start));
        if (!line.empty()) {
            const size_t units = UnitsOfCharacters(line, kMaxNameCharacters);
            // A line of 30 characters stays whole; one of 35 keeps its first 30 and gains an
            // ellipsis.
            return units < line.size() ? line.substr(0, units) + L"\u2026 " : line;
        }
        start = end + 1;
    }
    wchar_t name[32];
    // Day before month: 5 March at 14:07 gives "Script 05/03 14:07".
    swprintf(name, 32, L"Script %02d/%02d %02d:%02d", now.wDay, now.wMonth, now.wHour, now.wMinute);
    return name;
}

std::wstring DefaultScriptName(const std::wstring& code) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return DefaultScriptName(code, now);
}

const wchar_t* SaveOutcomeText(SaveOutcome outcome) {
    switch (outcome) {
    case SaveOutcome::Empty:
        return L"Script is empty";
    case SaveOutcome::AlreadySaved:
        return L"Already saved";
    case SaveOutcome::Full:
        return L"No room for more scripts";
    default:
        return L"Script saved";
    }
}

// Only the exact code decides what is a duplicate: two scripts may share a name, and one extra
// space makes a new script. The list changes only when the result is Saved.
SaveOutcome AddScriptOnce(std::vector<SavedScript>& scripts, const std::wstring& name,
                          const std::wstring& code, const SYSTEMTIME& now) {
    if (Trim(code).empty())
        return SaveOutcome::Empty;
    if (std::any_of(scripts.begin(), scripts.end(),
                    [&code](const SavedScript& saved) { return saved.code == code; }))
        return SaveOutcome::AlreadySaved;
    const std::wstring trimmed = Trim(name);
    scripts.push_back({trimmed.empty() ? DefaultScriptName(code, now) : trimmed, code});
    return SaveOutcome::Saved;
}

SaveOutcome SaveScriptOnce(const std::wstring& name, const std::wstring& code) {
    bool cut = false;
    std::vector<SavedScript> scripts = LoadScripts(&cut);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const SaveOutcome outcome = AddScriptOnce(scripts, name, code, now);
    // Blank or duplicate code is reported as such even when the list is full or was cut.
    if (outcome != SaveOutcome::Saved)
        return outcome;
    // Kept only if it reads back: past the caps the new script would be the one dropped. A file
    // read only in part is left as it is, or the scripts not read would be dropped.
    if (cut || !ScriptsFit(scripts))
        return SaveOutcome::Full;
    SaveScripts(scripts);
    return outcome;
}
