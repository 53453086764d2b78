// The find bar's geometry and label: pure functions of sizes and counts, tested without windows.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

namespace findbar {

// The bar hangs from the top edge of the page area, 16 px in from its right edge: a text box,
// the "N of M" label, the previous and next buttons and the close box, left to right.
constexpr int kWidth = 400;
constexpr int kHeight = 44;
constexpr int kRightMargin = 16;

struct Parts {
    RECT bar;  // in the main window's client coordinates
    RECT edit; // the rest in the bar's own
    RECT label;
    RECT previous;
    RECT next;
    RECT close;
};

// pageArea: the page's rectangle in the main window. A narrow page area gives a narrower bar,
// whose text box shrinks first; the buttons keep their size.
inline Parts PartsFor(const RECT& pageArea) {
    const int areaWidth = pageArea.right - pageArea.left;
    const int width = std::max(0, std::min(kWidth, areaWidth - 2 * kRightMargin));
    const int left = pageArea.right - kRightMargin - width;
    Parts p{};
    p.bar = {left, pageArea.top, left + width, pageArea.top + kHeight};
    // From the right: close, next, previous (32 px each, 2 px apart), the 76-px label.
    const int closeLeft = width - 4 - 32;
    p.close = {closeLeft, 6, closeLeft + 32, 38};
    p.next = {closeLeft - 2 - 32, 6, closeLeft - 2, 38};
    p.previous = {p.next.left - 2 - 32, 6, p.next.left - 2, 38};
    p.label = {p.previous.left - 4 - 76, 8, p.previous.left - 4, 36};
    p.edit = {12, 12, std::max(12, static_cast<int>(p.label.left) - 6), 32};
    return p;
}

// What the label says: nothing before the user typed, else "current of count" (0 of 0 without
// a match).
inline std::wstring Label(const std::wstring& text, unsigned count, int index) {
    if (text.empty())
        return {};
    const unsigned current = count == 0 || index < 0 ? 0u : static_cast<unsigned>(index) + 1;
    return std::to_wstring(current) + L" of " + std::to_wstring(count);
}

} // namespace findbar
