// Where the parts of one row of the downloads panel go, as pure functions of the row's width and
// the actions it offers, shared by its painting and its mouse hit test.
#pragma once

#include <windows.h>

#include <span>
#include <vector>

#include "downloads/download_rules.h"

namespace downloads_panel {

constexpr int kRowHeight = 66;
constexpr int kMargin = 12;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 6;
constexpr int kButtonTop = 8;
constexpr int kBarHeight = 4;

inline int ButtonWidth(downloads::Action action) {
    return action == downloads::Action::ShowInFolder ? 124 : 72;
}

// Each action's button, right-aligned in the row's top line, in the order given; coordinates are
// the row's own (its top-left corner is 0,0).
inline std::vector<RECT> ButtonRects(int rowWidth, std::span<const downloads::Action> actions) {
    std::vector<RECT> rects(actions.size());
    int right = rowWidth - kMargin;
    for (size_t i = actions.size(); i-- > 0;) {
        const int left = right - ButtonWidth(actions[i]);
        rects[i] = {left, kButtonTop, right, kButtonTop + kButtonHeight};
        right = left - kButtonGap;
    }
    return rects;
}

// The index of the action whose button holds the point, or -1.
inline int ButtonAt(int rowWidth, std::span<const downloads::Action> actions, POINT point) {
    const auto rects = ButtonRects(rowWidth, actions);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (PtInRect(&rects[i], point))
            return static_cast<int>(i);
    }
    return -1;
}

// The name's line and the status line end before the first button.
inline RECT NameRect(int rowWidth, std::span<const downloads::Action> actions) {
    const auto rects = ButtonRects(rowWidth, actions);
    const int right = rects.empty() ? rowWidth - kMargin : rects.front().left - kButtonGap;
    return {kMargin, 6, right, 26};
}
inline RECT StatusRect(int rowWidth, std::span<const downloads::Action> actions) {
    RECT r = NameRect(rowWidth, actions);
    return {r.left, 28, r.right, 48};
}
// The whole bar's track; the received share of it is filled.
inline RECT BarRect(int rowWidth) {
    return {kMargin, kRowHeight - 12, rowWidth - kMargin, kRowHeight - 12 + kBarHeight};
}

} // namespace downloads_panel
