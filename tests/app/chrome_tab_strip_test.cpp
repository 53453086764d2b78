// Clicks on the painted tab strip reach the tab they were aimed at, or none.
#include <gtest/gtest.h>

#include "chrome_windows.h"
#include "engine/engine_host.h"
#include "ui/tab_strip.h"

namespace {

class TabStripClicks : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc{sizeof wc};
        wc.lpfnWndProc = TabStripProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QBChromeTestStrip";
        RegisterClassExW(&wc); // a second registration fails harmlessly
        Main.tabStrip = CreateWindowExW(0, L"QBChromeTestStrip", L"", WS_CHILD | WS_VISIBLE, 0, 0,
                                        800, 40, Main.window, nullptr, wc.hInstance, nullptr);
        a_ = windows_.AddTab(L"https://a.example/");
        b_ = windows_.AddTab(L"https://b.example/");
        c_ = windows_.AddTab(L"https://c.example/");
        ActiveIndex = 0;
        Paint();
    }

    void Paint() {
        InvalidateRect(Main.tabStrip, nullptr, TRUE);
        UpdateWindow(Main.tabStrip);
    }

    void Click(int x, int y) {
        SendMessageW(Main.tabStrip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }

    int IndexOf(const std::shared_ptr<Tab>& tab) {
        for (size_t i = 0; i < TabList.size(); ++i) {
            if (TabList[i] == tab)
                return static_cast<int>(i);
        }
        return -1;
    }

    ChromeWindows windows_;
    std::shared_ptr<Tab> a_, b_, c_;
};

// With 800 px and 3 tabs the chips are 200 wide at x 4, 208 and 412.

TEST_F(TabStripClicks, AClickLeftOfTheCloseZoneSwitchesAndOneInsideItCloses) {
    Click(208 + 200 - 27, 20);
    EXPECT_EQ(ActiveIndex, 1);
    ASSERT_EQ(TabList.size(), 3u);

    Paint();
    Click(412 + 200 - 26, 20);
    EXPECT_EQ(TabList.size(), 2u);
    EXPECT_EQ(IndexOf(c_), -1);
    EXPECT_FALSE(c_->alive);
}

TEST_F(TabStripClicks, AClickAfterTheListChangedReachesTheTabItWasAimedAtNotItsSuccessor) {
    // Tab A goes (as from the Tabs list) and the strip has not repainted yet: B's old chip is
    // where the click lands, and B is now at index 0.
    TabList.erase(TabList.begin());
    ActiveIndex = 1;
    Click(208 + 20, 20);
    EXPECT_EQ(TabList[ActiveIndex], b_);

    // A click on the chip of a tab that is gone does nothing at all.
    Click(4 + 20, 20);
    EXPECT_EQ(TabList[ActiveIndex], b_);
    Click(4 + 200 - 10, 20);
    EXPECT_EQ(TabList.size(), 2u);
}

TEST_F(TabStripClicks, ClicksInGapsAndAroundTheChipsDoNothing) {
    for (POINT p : {POINT{206, 20}, POINT{100, 2}, POINT{100, 37}, POINT{700, 20}}) {
        Click(p.x, p.y);
        EXPECT_EQ(ActiveIndex, 0) << p.x << "," << p.y;
        EXPECT_EQ(TabList.size(), 3u) << p.x << "," << p.y;
    }
}

TEST_F(TabStripClicks, TheNewTabButtonOpensAnActiveNormalTab) {
    Microsoft::WRL::ComPtr<fake::Environment> environment;
    environment.Attach(new fake::Environment(L"C:\\unused"));
    NormalEnvironment = environment;
    ActiveIndex = 0;

    Click(616, 2); // the button's top-left pixel
    NormalEnvironment.Reset();

    ASSERT_EQ(TabList.size(), 4u);
    EXPECT_EQ(ActiveIndex, 3);
    EXPECT_FALSE(TabList[3]->incognito);
    EXPECT_EQ(environment->pending.size(), 1u); // its web view is on its way
}

TEST_F(TabStripClicks, AMiddleClickOnAChipClosesItsTabAndElsewhereNothing) {
    auto middle = [](int x, int y) {
        SendMessageW(Main.tabStrip, WM_MBUTTONUP, 0, MAKELPARAM(x, y));
    };
    middle(208 + 20, 20); // B, left of its close zone
    EXPECT_EQ(IndexOf(b_), -1);
    EXPECT_FALSE(b_->alive);
    for (POINT p : {POINT{206, 20}, POINT{700, 20}, POINT{616, 10}}) // gap, band, new-tab button
        middle(p.x, p.y);
    EXPECT_EQ(TabList.size(), 2u);
}

TEST_F(TabStripClicks, ADoubleClickOnTheEmptyBandOpensOneTab) {
    Microsoft::WRL::ComPtr<fake::Environment> environment;
    environment.Attach(new fake::Environment(L"C:\\unused"));
    NormalEnvironment = environment;

    // On a chip a double click stays two single clicks: no tab opens.
    Click(208 + 20, 20);
    Click(208 + 20, 20);
    EXPECT_EQ(TabList.size(), 3u);

    Click(700, 20);
    Click(700, 20);
    ASSERT_EQ(TabList.size(), 4u);
    EXPECT_EQ(ActiveIndex, 3);
    // A third click begins a new pair.
    Click(700, 20);
    EXPECT_EQ(TabList.size(), 4u);
    NormalEnvironment.Reset();
}

} // namespace
