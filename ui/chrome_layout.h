// Placement of the toast, the progress bar's moving segment and the popups under the address
// bar: pure functions of sizes, tested without windows.
#pragma once

#include <windows.h>

#include <algorithm>

namespace chrome {

// The toast: a fixed 56-px band 12 px in from the main window's right and bottom client edges,
// at most 360 px wide. Its size never depends on the text.
constexpr int kToastHeight = 56;
constexpr int kToastMaxWidth = 360;
constexpr int kToastMargin = 12;

struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// x and y are client coordinates of the main window. A client area 24 px wide or less gives a
// width of zero or less: nothing is visible.
inline Placement ToastPlacement(int clientWidth, int clientHeight) {
    const int width = std::min(clientWidth - 2 * kToastMargin, kToastMaxWidth);
    return {clientWidth - width - kToastMargin, clientHeight - kToastHeight - kToastMargin, width,
            kToastHeight};
}

// The accent segment of the progress bar, from left (inclusive) to right (exclusive). The
// counter only grows, so the remainder keeps the segment sweeping from the left edge to the
// right; a counter that wrapped to negative values still gives a position inside one sweep.
struct Segment {
    int left = 0;
    int right = 0;
};

inline Segment ProgressSegment(int offset, int barWidth) {
    const int width = std::max(60, barWidth / 4);
    const int period = barWidth + width;
    int position = period > 0 ? offset % period : 0;
    if (position < 0)
        position += period;
    return {position - width, position};
}

// Popups under the address bar (the suggestions and the URL panel) share its left edge and
// width and sit 4 px below it.
constexpr int kPopupGap = 4;
constexpr int kSuggestionRowHeight = 28;
constexpr int kSuggestionVisibleRows = 6;
constexpr int kUrlPanelHeight = 40;

// The popup's thin border (1 px a side) and its list's client edge (2 px a side) come off the
// height, so the rows shown fit without a scroll bar; only a longer list scrolls.
constexpr int kSuggestionFrames = 2 * 1 + 2 * 2;

inline int SuggestionPopupHeight(int itemCount) {
    return std::min(itemCount, kSuggestionVisibleRows) * kSuggestionRowHeight + kSuggestionFrames;
}

inline Placement BelowAddressBar(const RECT& addressBarOnScreen, int height) {
    return {addressBarOnScreen.left, addressBarOnScreen.bottom + kPopupGap,
            addressBarOnScreen.right - addressBarOnScreen.left, height};
}

} // namespace chrome
