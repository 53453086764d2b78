// Clicks on the painted tab strip reach the tab they were aimed at, or none.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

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

// Forty tabs in an 800-pixel strip: the chips' band runs from 28 to 730 (702 pixels), chip i at
// 104 * i - scroll within it, the scroll up to 4156 - 702 = 3454; the arrows at 2..26 and
// 732..756, the new-tab button at 760..796.
class ManyTabs : public TabStripClicks {
protected:
    void SetUp() override {
        TabStripClicks::SetUp();
        for (int i = 3; i < 40; ++i)
            windows_.AddTab(L"https://t" + std::to_wstring(i) + L".example/");
        ActiveIndex = 0;
        Paint();
    }

    static int ChipLeft(int index, int scroll) { return 28 + 104 * index - scroll; }

    void Wheel(int delta) {
        SendMessageW(Main.tabStrip, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(300, 20));
    }
};

TEST_F(ManyTabs, TheArrowsAndTheWheelScrollTheChipsAndAClickReachesTheTabUnderIt) {
    Click(100, 20); // tab 0's chip, nothing scrolled yet
    EXPECT_EQ(ActiveIndex, 0);

    Click(740, 20); // the right arrow: one chip along
    SendMessageW(Main.tabStrip, WM_LBUTTONUP, 0, MAKELPARAM(740, 20));
    Click(ChipLeft(1, 104) + 20, 20);
    EXPECT_EQ(ActiveIndex, 1);

    Wheel(-3 * WHEEL_DELTA); // rolled down three notches: three chips further
    Click(ChipLeft(5, 416) + 20, 20);
    EXPECT_EQ(ActiveIndex, 5);

    Wheel(WHEEL_DELTA / 2); // half a notch does nothing yet, the other half one chip back
    Click(ChipLeft(5, 416) + 20, 20);
    EXPECT_EQ(ActiveIndex, 5);
    Wheel(WHEEL_DELTA / 2);
    Click(ChipLeft(4, 312) + 20, 20);
    EXPECT_EQ(ActiveIndex, 4);

    Click(14, 20); // the left arrow
    SendMessageW(Main.tabStrip, WM_LBUTTONUP, 0, MAKELPARAM(14, 20));
    Click(ChipLeft(2, 208) + 20, 20);
    EXPECT_EQ(ActiveIndex, 2);
    EXPECT_EQ(TabList.size(), 40u);
}

TEST_F(ManyTabs, TheActiveTabIsScrolledWhollyIntoViewWheneverItChanges) {
    // Activated from elsewhere (Ctrl+9, the Tabs list): the last chip ends at the band's end.
    SwitchToTab(39);
    Paint();
    Click(ChipLeft(35, 3454) + 20, 20);
    EXPECT_EQ(ActiveIndex, 35);

    // Scrolled away by the user, the strip stays where it was put while nothing changes...
    for (int i = 0; i < 40; ++i)
        Wheel(WHEEL_DELTA);
    Paint();
    Click(ChipLeft(0, 0) + 20, 20);
    EXPECT_EQ(ActiveIndex, 0);

    // ...and comes back to the active tab when one closes: tab 35 is active, tab 0's chip is
    // closed, and tab 35 (now 34) is shown again, whole.
    SwitchToTab(35);
    for (int i = 0; i < 40; ++i)
        Wheel(WHEEL_DELTA);
    Paint();
    Click(ChipLeft(0, 0) + 100 - 5, 20); // tab 0's close zone
    ASSERT_EQ(TabList.size(), 39u);
    Paint();
    // 39 tabs scroll up to 4052 - 702 = 3350; tab 34 at 3536..3636 comes to the band's end.
    const int scroll = 3636 - 702;
    Click(ChipLeft(33, scroll) + 20, 20);
    EXPECT_EQ(ActiveIndex, 33);
}

TEST_F(ManyTabs, ACutTitleShowsWholeInATipAndAWholeOneShowsNone) {
    TabList[1]->isHome = false;
    TabList[1]->title = L"A rather long page title that no chip of a hundred pixels can hold";
    TabList[2]->isHome = false;
    TabList[2]->title = L"Ok";
    Paint();
    auto tipText = [] {
        HWND tip = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM found) -> BOOL {
                wchar_t name[64] = {};
                GetClassNameW(window, name, 64);
                if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&tip));
        if (!tip)
            return std::wstring(L"(no tip)");
        wchar_t text[256] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = Main.tabStrip;
        tool.uId = 1;
        tool.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        return std::wstring(text);
    };
    auto hover = [](int x) { SendMessageW(Main.tabStrip, WM_MOUSEMOVE, 0, MAKELPARAM(x, 20)); };
    hover(ChipLeft(1, 0) + 20);
    EXPECT_EQ(tipText(), TabList[1]->title);
    hover(ChipLeft(2, 0) + 20);
    EXPECT_EQ(tipText(), L"");
    hover(ChipLeft(1, 0) + 30);
    EXPECT_EQ(tipText(), TabList[1]->title);
}

} // namespace
