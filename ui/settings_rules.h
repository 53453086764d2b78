// The settings window's rules without a window: the zoom steps it offers, what "Reset settings"
// restores, and the colour role of each static control.
#pragma once

#include <string>

#include "store/settings.h"

inline constexpr int ZoomLevels[] = {50, 75, 90, 100, 110, 125, 150, 175, 200};
inline constexpr int ZoomLevelCount = static_cast<int>(sizeof ZoomLevels / sizeof ZoomLevels[0]);

// The zoom box item showing a zoom value; the 100 % item for a value that is not offered.
int ZoomItemFor(int zoom);

// What the "Rest tabs after" box offers: seconds a background tab stays untouched before it
// gives its page up (0 never), and each choice's text.
struct TabRestChoice {
    int seconds;
    const wchar_t* label;
};
inline constexpr TabRestChoice TabRestChoices[] = {
    {0, L"Never"},         {300, L"5 minutes"}, {900, L"15 minutes"},
    {1800, L"30 minutes"}, {3600, L"1 hour"},   {7200, L"2 hours"},
};
inline constexpr int TabRestChoiceCount =
    static_cast<int>(sizeof TabRestChoices / sizeof TabRestChoices[0]);
// The box item of an interval; an interval the box does not offer (one written in the file)
// gets an item of its own after the offered ones, labelled by TabRestLabel.
int TabRestItemFor(int seconds);
std::wstring TabRestLabel(int seconds);

// "Reset settings": light theme, desktop agent off, ad block and fingerprint protection on, the
// first accent and search engine, the built-in home page at start-up, 100 %, the system Downloads
// folder. The script of the Run JavaScript window and the fingerprint seed are kept.
void ResetSettingsRecord(SettingsRecord& settings);

// Static texts are coloured by their role: the six section headings in the accent colour, the
// hints in the secondary text colour, everything else in the text colour.
enum class StaticRole { Heading, Hint, Text };
StaticRole StaticRoleOf(int controlId);
