// The user's preferences: one process-wide record kept in "settings.ini", and the accent colours.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "store/data_folder.h"

// Fields carry the names of their INI keys (section "General").
struct SettingsRecord {
    unsigned char theme = 0; // 0 light, 1 dark
    bool desktop = false;    // desktop user agent
    bool adblock = true;
    std::int32_t fp_seed = 0;    // fingerprint-noise seed; 0 means not generated yet
    std::wstring lastjs;         // last text of the Run JavaScript window, any number of lines
    std::wstring iniPath;        // not stored: DataFolder() + "\settings.ini", set by LoadSettings
    int accent = 0;              // index into AccentColors, 0..5
    int search = 0;              // index into SearchEngines, 0..3
    std::wstring homepage;       // empty: the built-in home page
    int startup = 0; // 0 home page, 1 new tab page, 2 the last session (StartupContinue)
    int zoom = 100;              // percent, 50..200
    std::wstring downloadfolder; // empty: the system Downloads folder
    bool fingerprint = true;
    // Seconds a background tab stays untouched before it gives its page up; 0 never. The
    // settings window offers minutes; a shorter value can be written in the file.
    int tabrest = 1800;
};

// "On startup: Continue where you left off": the tabs of the last run open again.
inline constexpr int StartupContinue = 2;

inline constexpr int DefaultTabRestSeconds = 1800;
// A week: a longer rest interval is a damaged value.
inline constexpr int MaxTabRestSeconds = 7 * 24 * 3600;

// The one settings record, read directly by every part of the browser. A part that changes a
// field calls SaveSettings() itself and then does the refresh the change needs.
extern SettingsRecord Settings;

// Fills Settings from DataFolder()\settings.ini with defaults and range checks; generates and
// writes "fp_seed" once per data folder. Text values are cut to 8191 UTF-16 units.
void LoadSettings();
// LoadSettings in two steps, for the start: ReadSettings writes nothing to a new data folder (its
// seed is drawn and kept in memory), so that the main window's first frame waits for no flushed
// write; SaveDrawnSeed, once the frame is on screen, writes the seed it drew (nothing when the
// file had one).
void ReadSettings();
void SaveDrawnSeed();
// Writes every field except fp_seed to Settings.iniPath. The keys go to a copy of the file that
// then replaces it in one step, so a crash never leaves some keys written and others not.
// Failures are ignored. The replace step is the data folder's; tests pass a failing one.
void SaveSettings(const ReplaceFileStep& replace = MoveFileReplacing);

struct AccentColorRow {
    const wchar_t* name; // shown by the settings window
    COLORREF light;
    COLORREF dark;
};
inline constexpr int AccentColorCount = 6;
extern const AccentColorRow AccentColors[AccentColorCount];

// The accent of the current theme (row 0 when Settings.accent is out of range).
COLORREF AccentColor();
// The accent softened into the theme's base colour.
COLORREF AccentTint();
// Per channel (a * p + b * (100 - p)) / 100, integer division: p = 100 gives a, p = 0 gives b.
COLORREF BlendColor(COLORREF a, COLORREF b, int p);
