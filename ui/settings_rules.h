// The settings window's rules without a window: the zoom steps it offers, what "Reset settings"
// restores, and the colour role of each static control.
#pragma once

#include "store/settings.h"

inline constexpr int ZoomLevels[] = {50, 75, 90, 100, 110, 125, 150, 175, 200};
inline constexpr int ZoomLevelCount = static_cast<int>(sizeof ZoomLevels / sizeof ZoomLevels[0]);

// The zoom box item showing a zoom value; the 100 % item for a value that is not offered.
int ZoomItemFor(int zoom);

// "Reset settings": light theme, desktop agent off, ad block and fingerprint protection on, the
// first accent and search engine, the built-in home page at start-up, 100 %, the system Downloads
// folder. The script of the Run JavaScript window and the fingerprint seed are kept.
void ResetSettingsRecord(SettingsRecord& settings);

// Static texts are coloured by their role: the six section headings in the accent colour, the
// hints in the secondary text colour, everything else in the text colour.
enum class StaticRole { Heading, Hint, Text };
StaticRole StaticRoleOf(int controlId);
