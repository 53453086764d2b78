// The link bubble's geometry: pure functions of the page area, the text's width and the pointer,
// tested without windows.
#pragma once

#include <windows.h>

#include <algorithm>

namespace linkbubble {

constexpr int kHeight = 24;
constexpr int kPadding = 8; // left and right of the text
// The bubble moves aside when the pointer comes this close to it.
constexpr int kNear = 16;

enum class Side { Left, Right };

// The widest the bubble grows: a third of the page area, but room for a usual address on a
// narrow one, and never past the page area.
inline int MaxWidth(int pageWidth) {
    return std::max(0, std::min(pageWidth, std::max(pageWidth / 3, 360)));
}

// Where the bubble of a text textWidth wide sits: in the page area's bottom corner of that
// side (the main window's client coordinates).
inline RECT Place(const RECT& pageArea, int textWidth, Side side) {
    const int pageWidth = pageArea.right - pageArea.left;
    const int width = std::min(MaxWidth(pageWidth), std::max(0, textWidth) + 2 * kPadding);
    const int height = std::min(kHeight, static_cast<int>(pageArea.bottom - pageArea.top));
    const int left = side == Side::Left ? pageArea.left : pageArea.right - width;
    return {left, pageArea.bottom - height, left + width, pageArea.bottom};
}

inline bool Near(const RECT& bubble, POINT pointer) {
    return pointer.x >= bubble.left - kNear && pointer.x < bubble.right + kNear &&
           pointer.y >= bubble.top - kNear && pointer.y < bubble.bottom + kNear;
}

// The bottom-left corner, unless the pointer is near it there and not near it at the right.
inline Side SideFor(const RECT& pageArea, int textWidth, POINT pointer) {
    const bool nearLeft = Near(Place(pageArea, textWidth, Side::Left), pointer);
    const bool nearRight = Near(Place(pageArea, textWidth, Side::Right), pointer);
    return nearLeft && !nearRight ? Side::Right : Side::Left;
}

} // namespace linkbubble
