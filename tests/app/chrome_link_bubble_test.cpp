// The link bubble's geometry: where it sits in the page area, how wide it grows, and which
// corner it takes as the pointer comes near.
#include <gtest/gtest.h>

#include "ui/link_bubble_layout.h"

namespace {

using linkbubble::Side;

constexpr RECT kPage{0, 87, 1200, 887}; // a page area under the toolbar

TEST(LinkBubble, SitsInTheBottomCornerAsWideAsItsTextUpToAThirdOfThePage) {
    struct Case {
        const char* name;
        RECT page;
        int textWidth;
        Side side;
        RECT expected;
    };
    const Case cases[] = {
        {"short text at the left", kPage, 200, Side::Left, {0, 863, 216, 887}},
        {"short text at the right", kPage, 200, Side::Right, {984, 863, 1200, 887}},
        {"long text stops at a third", kPage, 5000, Side::Left, {0, 863, 400, 887}},
        {"a narrow page still holds an address",
         {0, 87, 500, 600},
         5000,
         Side::Left,
         {0, 576, 360, 600}},
        {"never wider than the page", {10, 0, 210, 100}, 5000, Side::Right, {10, 76, 210, 100}},
        {"a page lower than the bubble", {0, 87, 800, 97}, 50, Side::Left, {0, 87, 66, 97}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT r = linkbubble::Place(c.page, c.textWidth, c.side);
        EXPECT_EQ(c.expected.left, r.left);
        EXPECT_EQ(c.expected.top, r.top);
        EXPECT_EQ(c.expected.right, r.right);
        EXPECT_EQ(c.expected.bottom, r.bottom);
    }
}

TEST(LinkBubble, MovesToTheRightWhileThePointerIsNearTheLeftCorner) {
    struct Case {
        const char* name;
        POINT pointer;
        Side expected;
    };
    const Case cases[] = {
        {"pointer far above", {100, 400}, Side::Left},
        {"pointer on the bubble", {100, 875}, Side::Right},
        {"pointer just above it", {100, 850}, Side::Right},
        {"pointer just past its end", {225, 875}, Side::Right},
        {"pointer beyond the margin", {240, 875}, Side::Left},
        {"pointer on the right corner", {1100, 875}, Side::Left},
        {"pointer outside the window", {-100000, -100000}, Side::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, linkbubble::SideFor(kPage, 200, c.pointer));
    }
    // A page so narrow that both corners are near: the bubble stays where it belongs.
    EXPECT_EQ(Side::Left, linkbubble::SideFor({0, 0, 300, 300}, 200, POINT{150, 290}));
}

} // namespace
