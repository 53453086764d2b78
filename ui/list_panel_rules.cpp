/*
 * Works out what a list panel shows, without window calls: button labels, control rectangles, row
 * texts and the tab filter. A slot number ties the parts together, since it picks the label, the
 * rectangle and, in the panel code, the action. PanelFilter prepares the typed text once and
 * TabRowMatches tests each row against it.
 */
#include "ui/list_panel_rules.h"

#include "store/address.h"

namespace {

// Columns are slots, and a null leaves its slot without a button. Moving a label changes what it
// does, as the action follows the slot.
constexpr const wchar_t* kButtons[3][kPanelButtonSlots] = {
    {L"Open", L"Edit", L"Delete", nullptr, L"Close"},
    {L"Open", L"Open in new tab", L"Copy URL", L"Delete", L"Close"},
    {L"New tab", L"New incognito", L"Close tab", L"Close all", L"Close"},
};

int Row(PanelMode mode) {
    switch (mode) {
    case PanelMode::Bookmarks:
        return 0;
    case PanelMode::History:
        return 1;
    default:
        return 2;
    }
}

constexpr int kMargin = 8;
constexpr int kFilterHeight = 26;
constexpr int kListTopWithFilter = 42;
constexpr int kListBottomGap = 52;
constexpr int kButtonsFromBottom = 40;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 6;
constexpr int kLabelPadding = 16; // room around a button's label

} // namespace

const wchar_t* PanelButtonText(PanelMode mode, int slot) {
    return slot >= 0 && slot < kPanelButtonSlots ? kButtons[Row(mode)][slot] : nullptr;
}

PanelLayout ComputePanelLayout(PanelMode mode, int cw, int ch) {
    PanelLayout layout;
    const bool tabs = mode == PanelMode::Tabs;
    if (tabs)
        layout.filter = {kMargin, kMargin, cw - kMargin, kMargin + kFilterHeight};
    const int listTop = tabs ? kListTopWithFilter : kMargin;
    layout.list = {kMargin, listTop, cw - kMargin, ch - kListBottomGap};

    // Every button is as wide as one of five, and the row is centred, whatever its count.
    const int width = (cw - 40) / kPanelButtonSlots;
    int count = 0;
    for (int slot = 0; slot < kPanelButtonSlots; ++slot)
        count += PanelButtonText(mode, slot) ? 1 : 0;
    // Centres the buttons with the gaps between them. Four in a 444-px client are 80 wide, so x =
    // (444 - 4 * 86 + 6) / 2 = 53, and 53 px remain at the right.
    int x = (cw - count * (width + kButtonGap) + kButtonGap) / 2;
    const int y = ch - kButtonsFromBottom;
    for (int slot = 0; slot < kPanelButtonSlots; ++slot) {
        if (!PanelButtonText(mode, slot))
            continue;
        layout.buttons[slot] = {x, y, x + width, y + kButtonHeight};
        x += width + kButtonGap;
    }
    return layout;
}

// Reverses the button width sum in ComputePanelLayout, so the 40 must match there: a 100-px label
// gives 620, and (620 - 40) / 5 = 116 holds label and padding.
int PanelClientWidthForLabel(int labelWidth) {
    return kPanelButtonSlots * (labelWidth + kLabelPadding) + 40;
}

std::wstring EntryRowText(PanelMode mode, const RecordEntry& entry) {
    const wchar_t* glyph = mode == PanelMode::History   ? L"\u25F7 "
                           : IsJavaScriptUrl(entry.url) ? L"\u26A1 "
                                                        : L"\u2605 ";
    return glyph + (entry.name.empty() ? entry.url : entry.name);
}

// The filter searches this whole text, so "incognito" finds the prefixed rows, and an address left
// out cannot be matched.
std::wstring TabRowText(bool incognito, bool isHome, const std::wstring& title,
                        const std::wstring& url) {
    std::wstring text = incognito ? L"[Incognito] " : L"";
    text += title;
    // The engine reports the home page by the data address it was loaded from.
    if (!isHome && !url.empty() && url != HomeUrl)
        text += L"  \u2014  " + url;
    return text;
}

std::wstring PanelFilter(const std::wstring& typed) {
    return ToLower(Trim(typed));
}

// Needs the filter as PanelFilter returns it, since only the row is lower-cased here. Typed spaces
// alone trim to empty, which matches every row.
bool TabRowMatches(const std::wstring& rowText, const std::wstring& filter) {
    return filter.empty() || ToLower(rowText).find(filter) != std::wstring::npos;
}
