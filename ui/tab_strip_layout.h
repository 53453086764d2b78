// Geometry of the tab strip: where each chip and the new-tab button lie, and what a click hits.
// Pure functions of the tab count and the strip's client width, so they are tested without a
// window; the painter and the mouse handler both use them.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace tabstrip {

constexpr int kStripHeight = 40;
constexpr int kChipTop = 4;
constexpr int kChipBottom = 36;
constexpr int kChipGap = 4;
constexpr int kChipMinWidth = 60;
constexpr int kChipMaxWidth = 200;
// Room kept for the new-tab button when the width is shared out.
constexpr int kReservedWidth = 44;
// Every x at or right of a chip's right edge minus this closes the chip.
constexpr int kCloseZoneWidth = 26;

struct Layout {
    std::vector<RECT> chips;
    RECT newTabButton{};
};

inline int ChipWidth(int tabCount, int clientWidth) {
    if (tabCount <= 0)
        return 0;
    return std::clamp((clientWidth - kReservedWidth) / tabCount, kChipMinWidth, kChipMaxWidth);
}

// Chips that do not fit at their minimum width run past the right edge: there is no scrolling.
inline Layout ComputeLayout(int tabCount, int clientWidth) {
    Layout layout;
    const int width = ChipWidth(tabCount, clientWidth);
    const int step = width + kChipGap;
    for (int i = 0; i < tabCount; ++i) {
        const int left = kChipGap + i * step;
        layout.chips.push_back(RECT{left, kChipTop, left + width, kChipBottom});
    }
    const int count = std::max(tabCount, 0);
    layout.newTabButton = RECT{count * step + 4, 2, count * step + 40, 38};
    return layout;
}

inline RECT TitleRect(const RECT& chip) {
    return RECT{chip.left + 8, chip.top, chip.right - 26, chip.bottom};
}
inline RECT CloseGlyphRect(const RECT& chip) {
    return RECT{chip.right - 24, chip.top, chip.right - 4, chip.bottom};
}
inline RECT UnderlineRect(const RECT& chip) {
    return RECT{chip.left + 8, chip.bottom - 3, chip.right - 8, chip.bottom - 1};
}

// Left and top edges inside, right and bottom edges outside, like PtInRect.
inline bool Contains(const RECT& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

enum class HitKind { Nothing, NewTab, Switch, Close };

struct Hit {
    HitKind kind = HitKind::Nothing;
    int index = -1;
};

inline Hit HitTest(const Layout& layout, int x, int y) {
    if (Contains(layout.newTabButton, x, y))
        return {HitKind::NewTab, -1};
    for (size_t i = 0; i < layout.chips.size(); ++i) {
        const RECT& chip = layout.chips[i];
        if (!Contains(chip, x, y))
            continue;
        const bool close = x >= chip.right - kCloseZoneWidth;
        return {close ? HitKind::Close : HitKind::Switch, static_cast<int>(i)};
    }
    return {};
}

} // namespace tabstrip
