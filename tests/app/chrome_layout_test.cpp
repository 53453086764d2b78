// Geometry of the tab strip, the toast, the progress segment and the popups under the address bar.
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

TEST(TabStripLayout, ChipWidthIsSharedOutThenClampedBetween100And200) {
    struct Case {
        int tabs, width, expected;
    } cases[] = {
        {3, 1084, 200},  // 342 lowered to the maximum
        {20, 1084, 100}, // 48 raised to the minimum
        {6, 1084, 169},  // 1040 / 6 less the gap, within the range
        {1, 44, 100},    // nothing left to share
        {2, 30, 100},    // a negative share is raised too
        {7, 1084, 144},  // truncating division
        {4, 800, 185},   // 756 / 4 less the gap: the new-tab button still fits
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
    EXPECT_EQ(layout.maxScroll, 0);
    ExpectRect(layout.scrollLeft, 0, 0, 0, 0);
    ExpectRect(layout.scrollRight, 0, 0, 0, 0);
}

TEST(TabStripLayout, ChipsScrollOnceTheyNoLongerFitAtTheMinimumWidth) {
    // While scrolling: the left arrow at 2..26, the chips' band from 28 to the right arrow, the
    // right arrow just left of the new-tab button, which keeps to the right edge.
    struct Case {
        int tabs, width;
        bool scrolls;
        int maxScroll;
        LONG areaRight, buttonLeft;
    } cases[] = {
        {10, 1084, false, 0, 1084, 1044}, // 10 chips of 100 and the button fill 1084 exactly
        {11, 1084, true, 1144 - 4 - 986, 1014, 1044},
        {40, 1084, true, 4160 - 4 - 986, 1014, 1044},
        {200, 1084, true, 20800 - 4 - 986, 1014, 1044},
        {4, 800, false, 0, 800, 760}, // the button ends at 796, inside the window
        {7, 800, false, 0, 800, 760},
        {8, 800, true, 832 - 4 - 702, 730, 760},
        {30, 800, true, 3120 - 4 - 702, 730, 760},
        {2, 200, true, 204 - 102, 130, 160}, // a narrow window scrolls two tabs
    };
    for (const auto& c : cases) {
        const auto layout = tabstrip::ComputeLayout(c.tabs, c.width);
        const std::string what = std::to_string(c.tabs) + " tabs in " + std::to_string(c.width);
        EXPECT_EQ(layout.maxScroll > 0, c.scrolls) << what;
        EXPECT_EQ(layout.maxScroll, c.maxScroll) << what;
        EXPECT_EQ(layout.chipArea.right, c.areaRight) << what;
        EXPECT_EQ(layout.newTabButton.left, c.buttonLeft) << what;
        EXPECT_EQ(layout.newTabButton.right, c.buttonLeft + 36) << what;
        if (c.scrolls) {
            EXPECT_EQ(layout.chipArea.left, 28) << what;
            ExpectRect(layout.scrollLeft, 2, 4, 26, 36);
            ExpectRect(layout.scrollRight, c.areaRight + 2, 4, c.areaRight + 26, 36);
        }
    }
}

TEST(TabStripLayout, AtAnyWidthAndCountTheButtonIsInsideAndEveryChipCanBeShownWhole) {
    for (int width : {300, 640, 800, 1084, 1920}) {
        for (int tabs = 0; tabs <= 250; ++tabs) {
            const auto fit = tabstrip::ComputeLayout(tabs, width);
            ASSERT_LE(fit.newTabButton.right, width) << tabs << " tabs in " << width;
            ASSERT_GE(fit.newTabButton.left, fit.scrollRight.right);
            for (const RECT& chip : fit.chips)
                ASSERT_GE(chip.right - chip.left, tabstrip::kChipMinWidth);
            for (int index = 0; index < tabs; index += 7) {
                const int scroll = tabstrip::ScrollToShow(index, 0, tabs, width);
                const auto shown = tabstrip::ComputeLayout(tabs, width, scroll);
                const RECT& chip = shown.chips[index];
                ASSERT_GE(chip.left, shown.chipArea.left) << index << " of " << tabs;
                ASSERT_LE(chip.right, shown.chipArea.right) << index << " of " << tabs;
                ASSERT_EQ(tabstrip::HitTest(shown, chip.left + 10, 20).index, index);
            }
        }
    }
}

TEST(TabStripLayout, ScrollingToShowATabMovesAsLittleAsItCan) {
    // 40 tabs in 1084: chip i spans 104 * i .. 104 * i + 100 of the content, 986 are in view,
    // and the scroll runs from 0 to 3170.
    struct Case {
        int index, scroll, expected;
    } cases[] = {
        {0, 500, 0},      // left of the view: its left edge comes to the band's
        {39, 0, 3170},    // the last tab: the end of the scroll
        {10, 0, 154},     // right of the view: its right edge comes to the band's
        {5, 154, 154},    // already whole in view: nothing moves
        {1, 154, 104},    // partly cut on the left
        {9, 154, 154},    // just whole on the right
        {-1, 5000, 3170}, // no active tab: only kept within range
        {40, -20, 0},     // past the end: likewise
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tabstrip::ScrollToShow(c.index, c.scroll, 40, 1084), c.expected)
            << "tab " << c.index << " from " << c.scroll;
    }
    EXPECT_EQ(tabstrip::ScrollToShow(2, 77, 3, 1084), 0); // nothing scrolls while all fit
}

TEST(TabStripLayout, ArrowsAndTheWheelMoveByWholeChips) {
    struct Case {
        int scroll, chips, expected;
    } cases[] = {
        {0, 1, 104},      {150, 1, 208}, // to the next chip's left edge
        {150, -1, 104},                  // the chip cut on the left comes whole
        {104, -1, 0},     {0, -1, 0},    // no further than the first chip
        {3170, 1, 3170},                 // nor than the end
        {3170, -1, 3120}, {100, 3, 312}, {5000, 0, 3170},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tabstrip::ScrollByChips(c.scroll, c.chips, 40, 1084), c.expected)
            << c.chips << " from " << c.scroll;
    }
    EXPECT_EQ(tabstrip::ScrollByChips(0, 2, 3, 1084), 0);
}

TEST(TabStripLayout, OnlyChipsInsideTheBandAreVisible) {
    const auto layout = tabstrip::ComputeLayout(40, 1084, 150);
    EXPECT_EQ(layout.scroll, 150);
    ExpectRect(layout.chips[1], -18, 4, 82, 36);
    EXPECT_EQ(tabstrip::VisibleChips(layout), std::make_pair(1, 11));
    EXPECT_EQ(tabstrip::VisibleChips(tabstrip::ComputeLayout(3, 1084)), std::make_pair(0, 3));
    EXPECT_EQ(tabstrip::ComputeLayout(40, 1084, 9999).scroll, 3170);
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

TEST(TabStripHitTest, WhileScrolledOnlyWhatIsInTheBandAnswersBesideTheArrowsAndTheButton) {
    // 40 tabs in 1084 scrolled by 150: chip 1 at -18..82 is cut by the band at 28, chip 10 at
    // 918..1018 by the band's end at 1014.
    const auto layout = tabstrip::ComputeLayout(40, 1084, 150);
    struct Case {
        int x, y;
        HitKind kind;
        int index;
    } cases[] = {
        {2, 4, HitKind::ScrollLeft, -1},      {25, 35, HitKind::ScrollLeft, -1},
        {27, 20, HitKind::Nothing, -1},    // between the arrow and the band
        {10, 20, HitKind::ScrollLeft, -1}, // over chip 0's hidden part: the arrow answers
        {28, 20, HitKind::Switch, 1},      // chip 1's visible part
        {56, 20, HitKind::Close, 1},          {90, 20, HitKind::Switch, 2},
        {1013, 20, HitKind::Close, 10}, // chip 10's close zone up to the band's end
        {1015, 20, HitKind::Nothing, -1},     {1016, 4, HitKind::ScrollRight, -1},
        {1039, 35, HitKind::ScrollRight, -1}, {1044, 2, HitKind::NewTab, -1},
        {1079, 37, HitKind::NewTab, -1},      {1080, 20, HitKind::Nothing, -1},
        {500, 3, HitKind::Nothing, -1},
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
    EXPECT_EQ(chrome::SuggestionPopupHeight(1), 34);
    EXPECT_EQ(chrome::SuggestionPopupHeight(6), 174);
    EXPECT_EQ(chrome::SuggestionPopupHeight(8), 174);
    const auto place = chrome::BelowAddressBar(RECT{320, 146, 1252, 178}, 172);
    EXPECT_EQ(place.x, 320);
    EXPECT_EQ(place.y, 182);
    EXPECT_EQ(place.width, 932);
    EXPECT_EQ(place.height, 172);
}

} // namespace
