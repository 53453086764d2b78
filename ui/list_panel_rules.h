// The list panel's rules without a window: which buttons each list has and where they go, the
// text of each row, and the tabs list's filter.
#pragma once

#include <windows.h>

#include <string>

#include "store/records.h"

enum class PanelMode { Bookmarks = 0, History = 1, Tabs = 3 };

constexpr int kPanelButtonSlots = 5;

// The button text of a slot (0..4, control ids 4100..4104), or null where the list has none.
const wchar_t* PanelButtonText(PanelMode mode, int slot);

// Where the controls go for a client area of cw x ch. A slot without a button gets an empty
// rectangle; the filter box is empty except in the tabs list.
struct PanelLayout {
    RECT filter{};
    RECT list{};
    RECT buttons[kPanelButtonSlots]{};
};
PanelLayout ComputePanelLayout(PanelMode mode, int cw, int ch);

// The client width at which a label of the given pixel width fits each of five buttons; the
// panel opens at least that wide.
int PanelClientWidthForLabel(int labelWidth);

// A bookmark or history row: its glyph, then the name, or the address when the name is empty.
std::wstring EntryRowText(PanelMode mode, const RecordEntry& entry);

// A tab row before the active tab's marker: "[Incognito] " for an incognito tab, the title, and
// "  —  " with the address unless the tab shows the home page or no address.
std::wstring TabRowText(bool incognito, bool isHome, const std::wstring& title,
                        const std::wstring& url);

// The active tab's row starts with this marker; the filter never sees it.
inline constexpr wchar_t kActiveTabMarker[] = L"\u25B8 ";

// The filter box's text as the filter compares it: trimmed and lowercased.
std::wstring PanelFilter(const std::wstring& typed);

// Whether a tab row's text passes the filter (every row passes an empty filter).
bool TabRowMatches(const std::wstring& rowText, const std::wstring& filter);
