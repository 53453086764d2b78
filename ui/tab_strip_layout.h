// Geometry of the tab strip: where each chip, the scroll arrows and the new-tab button lie, how
// far the chips may scroll, and what a click hits. Pure functions of the tab count, the strip's
// client width and the scroll offset, so they are tested without a window; the painter and the
// mouse handler both use them.
#pragma once

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tabstrip {

constexpr int kStripHeight = 40;
constexpr int kChipTop = 4;
constexpr int kChipBottom = 36;
constexpr int kChipGap = 4;
// The narrowest chip still shows the first eight or so characters of its title beside a close
// box of full size; more tabs than fit at this width make the chips scroll instead of shrinking.
constexpr int kChipMinWidth = 100;
constexpr int kChipMaxWidth = 200;
// Room kept for the new-tab button when the width is shared out: a gap, the button, a gap.
constexpr int kReservedWidth = 44;
constexpr int kNewTabSize = 36;
// The scroll arrows at both ends of the chips while they scroll.
constexpr int kArrowWidth = 24;
// Every x at or right of a chip's right edge minus this closes the chip.
constexpr int kCloseZoneWidth = 26;

struct Layout {
    // Every tab's chip in strip coordinates. While the chips scroll, a chip may lie partly or
    // wholly outside chipArea: only the part inside is painted and answers clicks.
    std::vector<RECT> chips;
    RECT chipArea{};
    RECT newTabButton{};
    // Empty unless the chips scroll.
    RECT scrollLeft{};
    RECT scrollRight{};
    // The offset the chips are drawn at, within 0..maxScroll; maxScroll is 0 when all fit.
    int scroll = 0;
    int maxScroll = 0;
};

// Whether every chip fits at least at its minimum width beside the new-tab button.
inline bool AllFit(int tabCount, int clientWidth) {
    return tabCount <= 0 || (clientWidth - kReservedWidth) / tabCount - kChipGap >= kChipMinWidth;
}

inline int ChipWidth(int tabCount, int clientWidth) {
    if (tabCount <= 0)
        return 0;
    return std::clamp((clientWidth - kReservedWidth) / tabCount - kChipGap, kChipMinWidth,
                      kChipMaxWidth);
}

// The band the chips show in while they scroll: between the two arrows, which sit at the left
// edge and just left of the new-tab button at the right edge.
inline RECT ScrollingChipArea(int clientWidth) {
    const int left = 2 + kArrowWidth + 2;
    const int right = clientWidth - kReservedWidth - kArrowWidth - 2;
    return RECT{left, 0, std::max(left, right), kStripHeight};
}

inline int MaxScroll(int tabCount, int clientWidth) {
    if (AllFit(tabCount, clientWidth))
        return 0;
    const RECT area = ScrollingChipArea(clientWidth);
    const int content = tabCount * (kChipMinWidth + kChipGap) - kChipGap;
    return std::max(0, content - static_cast<int>(area.right - area.left));
}

inline int ClampScroll(int scroll, int tabCount, int clientWidth) {
    return std::clamp(scroll, 0, MaxScroll(tabCount, clientWidth));
}

// The offset nearest to scroll at which the chip at index is wholly inside the chip area (its
// left edge, when the area is narrower than a chip).
inline int ScrollToShow(int index, int scroll, int tabCount, int clientWidth) {
    scroll = ClampScroll(scroll, tabCount, clientWidth);
    if (index < 0 || index >= tabCount || AllFit(tabCount, clientWidth))
        return scroll;
    const RECT area = ScrollingChipArea(clientWidth);
    const int visible = area.right - area.left;
    const int left = index * (kChipMinWidth + kChipGap);
    const int right = left + kChipMinWidth;
    if (right - scroll > visible)
        scroll = right - visible;
    if (left < scroll)
        scroll = left;
    return ClampScroll(scroll, tabCount, clientWidth);
}

// Moves by whole chips from where the chips stand: every step ends with a chip's left edge at the
// area's left edge (or at the end of the scroll), so a step left brings a chip cut at the left
// edge wholly into view, and repeated steps either way reach every chip.
inline int ScrollByChips(int scroll, int chips, int tabCount, int clientWidth) {
    scroll = ClampScroll(scroll, tabCount, clientWidth);
    constexpr int step = kChipMinWidth + kChipGap;
    int target = scroll;
    if (chips > 0)
        target = (scroll / step + chips) * step;
    else if (chips < 0)
        target = ((scroll + step - 1) / step + chips) * step;
    return ClampScroll(target, tabCount, clientWidth);
}

inline Layout ComputeLayout(int tabCount, int clientWidth, int scroll = 0) {
    Layout layout;
    const int count = std::max(tabCount, 0);
    if (AllFit(count, clientWidth)) {
        const int width = ChipWidth(count, clientWidth);
        const int step = width + kChipGap;
        for (int i = 0; i < count; ++i) {
            const int left = kChipGap + i * step;
            layout.chips.push_back(RECT{left, kChipTop, left + width, kChipBottom});
        }
        const int buttonLeft = count * step + kChipGap;
        layout.newTabButton = RECT{buttonLeft, 2, buttonLeft + kNewTabSize, 2 + kNewTabSize};
        layout.chipArea = RECT{0, 0, std::max(clientWidth, 0), kStripHeight};
        return layout;
    }

    layout.maxScroll = MaxScroll(count, clientWidth);
    layout.scroll = std::clamp(scroll, 0, layout.maxScroll);
    layout.chipArea = ScrollingChipArea(clientWidth);
    const int buttonLeft = clientWidth - kChipGap - kNewTabSize;
    layout.newTabButton = RECT{buttonLeft, 2, buttonLeft + kNewTabSize, 2 + kNewTabSize};
    layout.scrollLeft = RECT{2, kChipTop, 2 + kArrowWidth, kChipBottom};
    layout.scrollRight = RECT{layout.chipArea.right + 2, kChipTop,
                              layout.chipArea.right + 2 + kArrowWidth, kChipBottom};
    constexpr int step = kChipMinWidth + kChipGap;
    for (int i = 0; i < count; ++i) {
        const int left = layout.chipArea.left + i * step - layout.scroll;
        layout.chips.push_back(RECT{left, kChipTop, left + kChipMinWidth, kChipBottom});
    }
    return layout;
}

// The chips with some part inside the chip area, as [first, last); empty when there are none.
inline std::pair<int, int> VisibleChips(const Layout& layout) {
    int first = 0;
    const int count = static_cast<int>(layout.chips.size());
    while (first < count && layout.chips[first].right <= layout.chipArea.left)
        ++first;
    int last = first;
    while (last < count && layout.chips[last].left < layout.chipArea.right)
        ++last;
    return {first, last};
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

enum class HitKind { Nothing, NewTab, Switch, Close, ScrollLeft, ScrollRight };

struct Hit {
    HitKind kind = HitKind::Nothing;
    int index = -1;
};

inline Hit HitTest(const Layout& layout, int x, int y) {
    if (Contains(layout.newTabButton, x, y))
        return {HitKind::NewTab, -1};
    if (Contains(layout.scrollLeft, x, y))
        return {HitKind::ScrollLeft, -1};
    if (Contains(layout.scrollRight, x, y))
        return {HitKind::ScrollRight, -1};
    if (!Contains(layout.chipArea, x, y))
        return {};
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
