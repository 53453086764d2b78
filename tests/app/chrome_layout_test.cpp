// Geometry of the tab strip, the toast, the progress segment and the popups under the address bar.
#include <gtest/gtest.h>

#include "ui/chrome_layout.h"
#include "ui/tab_strip_layout.h"

namespace {

using tabstrip::HitKind;

void ExpectRect(const RECT& actual, LONG left, LONG top, LONG right, LONG bottom) {
    EXPECT_EQ(actual.left, left);
    EXPECT_EQ(actual.top, top);
    EXPECT_EQ(actual.right, right);
    EXPECT_EQ(actual.bottom, bottom);
}

TEST(TabStripLayout, ChipWidthIsSharedOutThenClampedBetween60And200) {
    struct Case {
        int tabs, width, expected;
    } cases[] = {
        {3, 1084, 200}, // 346 lowered to the maximum
        {20, 1084, 60}, // 52 raised to the minimum
        {6, 1084, 173}, // 1040 / 6 within the range
        {1, 44, 60},    // nothing left to share
        {2, 30, 60},    // a negative share is raised too
        {7, 1084, 148}, // truncating division
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tabstrip::ChipWidth(c.tabs, c.width), c.expected)
            << c.tabs << " tabs in " << c.width;
    }
}

TEST(TabStripLayout, ThreeTabsIn1084PixelsSitEvery204PixelsWithTheButtonAfterThem) {
    const auto layout = tabstrip::ComputeLayout(3, 1084);
    ASSERT_EQ(layout.chips.size(), 3u);
    ExpectRect(layout.chips[0], 4, 4, 204, 36);
    ExpectRect(layout.chips[1], 208, 4, 408, 36);
    ExpectRect(layout.chips[2], 412, 4, 612, 36);
    ExpectRect(layout.newTabButton, 616, 2, 652, 38);
}

TEST(TabStripLayout, TwentyTabsOverflowAndTheNewTabButtonCannotBeReached) {
    const auto layout = tabstrip::ComputeLayout(20, 1084);
    ASSERT_EQ(layout.chips.size(), 20u);
    for (size_t i = 0; i < layout.chips.size(); ++i)
        EXPECT_EQ(layout.chips[i].left, 4 + 64 * static_cast<LONG>(i));
    EXPECT_EQ(layout.newTabButton.left, 1284);
    // The strip is 1084 wide: no click inside it reaches the button.
    for (int x = 0; x < 1084; ++x)
        EXPECT_NE(tabstrip::HitTest(layout, x, 20).kind, HitKind::NewTab);
}

TEST(TabStripLayout, WithoutTabsOnlyTheNewTabButtonRemains) {
    const auto layout = tabstrip::ComputeLayout(0, 1084);
    EXPECT_TRUE(layout.chips.empty());
    ExpectRect(layout.newTabButton, 4, 2, 40, 38);
    EXPECT_EQ(tabstrip::HitTest(layout, 4, 2).kind, HitKind::NewTab);
}

TEST(TabStripLayout, ChipPartsAreCutFromTheChip) {
    const RECT chip{208, 4, 408, 36};
    ExpectRect(tabstrip::TitleRect(chip), 216, 4, 382, 36);
    ExpectRect(tabstrip::CloseGlyphRect(chip), 384, 4, 404, 36);
    ExpectRect(tabstrip::UnderlineRect(chip), 216, 33, 400, 35);
}

TEST(TabStripHitTest, ClicksSwitchCloseCreateOrDoNothing) {
    const auto layout = tabstrip::ComputeLayout(3, 1084); // chips 4..204, 208..408, 412..612
    struct Case {
        int x, y;
        HitKind kind;
        int index;
    } cases[] = {
        {4, 4, HitKind::Switch, 0},         // top-left corner is inside
        {408 - 27, 20, HitKind::Switch, 1}, // just left of the close zone
        {408 - 26, 20, HitKind::Close, 1},  // the zone starts before the glyph does
        {407, 35, HitKind::Close, 1},       // bottom-right pixel
        {408, 20, HitKind::Nothing, -1},    // right edge is outside: the gap
        {206, 20, HitKind::Nothing, -1},    // gap between chips
        {100, 3, HitKind::Nothing, -1},     // above the chips
        {100, 36, HitKind::Nothing, -1},    // below the chips
        {616, 2, HitKind::NewTab, -1},
        {651, 37, HitKind::NewTab, -1},
        {652, 20, HitKind::Nothing, -1},
        {-5, 20, HitKind::Nothing, -1}, // signed coordinates from a captured mouse
    };
    for (const auto& c : cases) {
        const auto hit = tabstrip::HitTest(layout, c.x, c.y);
        EXPECT_EQ(hit.kind, c.kind) << "at " << c.x << "," << c.y;
        EXPECT_EQ(hit.index, c.index) << "at " << c.x << "," << c.y;
    }
}

TEST(ToastPlacement, SitsTwelvePixelsInFromTheBottomRightAtMost360Wide) {
    struct Case {
        int width, height;
        chrome::Placement expected;
    } cases[] = {
        {1084, 713, {712, 645, 360, 56}}, {300, 713, {12, 645, 276, 56}},
        {384, 100, {12, 32, 360, 56}}, // exactly the maximum
        {24, 100, {12, 32, 0, 56}},    // nothing visible
        {10, 100, {12, 32, -14, 56}},  // negative: nothing visible either
    };
    for (const auto& c : cases) {
        const auto place = chrome::ToastPlacement(c.width, c.height);
        EXPECT_EQ(place.x, c.expected.x) << c.width;
        EXPECT_EQ(place.y, c.expected.y) << c.width;
        EXPECT_EQ(place.width, c.expected.width) << c.width;
        EXPECT_EQ(place.height, c.expected.height) << c.width;
    }
}

TEST(ProgressSegment, IsAQuarterOfTheBarAtLeast60AndSweepsFromLeftToRight) {
    // 1084 wide: 271-pixel segment, a sweep of 1355 pixels.
    auto at = [](int offset, int width) { return chrome::ProgressSegment(offset, width); };
    EXPECT_EQ(at(0, 1084).left, -271);
    EXPECT_EQ(at(0, 1084).right, 0); // entirely left of the bar at the start
    EXPECT_EQ(at(14, 1084).right, 14);
    EXPECT_EQ(at(1354, 1084).left, 1083); // last pixel of the sweep
    EXPECT_EQ(at(1355, 1084).right, 0);   // and round again
    EXPECT_EQ(at(0, 200).left, -60);
    EXPECT_EQ(at(100, 200).left, 40);
}

TEST(ProgressSegment, ACounterThatWrappedToNegativeStaysWithinOneSweep) {
    for (int offset : {-1, -14, -1355, -2147483647 - 1}) {
        const auto segment = chrome::ProgressSegment(offset, 1084);
        EXPECT_GE(segment.right, 0) << offset;
        EXPECT_LT(segment.right, 1355) << offset;
        EXPECT_EQ(segment.right - segment.left, 271) << offset;
    }
}

TEST(AddressBarPopups, SuggestionPopupShowsAtMostSixRowsAndSitsBelowTheBar) {
    EXPECT_EQ(chrome::SuggestionPopupHeight(1), 32);
    EXPECT_EQ(chrome::SuggestionPopupHeight(6), 172);
    EXPECT_EQ(chrome::SuggestionPopupHeight(8), 172);
    const auto place = chrome::BelowAddressBar(RECT{320, 146, 1252, 178}, 172);
    EXPECT_EQ(place.x, 320);
    EXPECT_EQ(place.y, 182);
    EXPECT_EQ(place.width, 932);
    EXPECT_EQ(place.height, 172);
}

} // namespace
