// The find bar against fake web views: what it asks of the engine as the user types and steps,
// what it shows of the engine's answers, and that each tab keeps a bar of its own.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/keyboard.h"
#include "chrome_windows.h"
#include "fakes/held_keys.h"
#include "tabs/tab_views.h"
#include "ui/find_bar.h"
#include "ui/find_bar_layout.h"

namespace {

// Runs the find bar as a real child of Main.window: commands, key messages and text changes go in,
// and the fake views record the searches, steps and stops that come out. The engine's answers
// arrive only when a test fires them, so a test can make one late or send it to a hidden tab.
// Search state belongs to each tab, and after ActiveIndex changes, LayoutMainWindow has to run
// before the bar shows the other tab's state. The last two tests check the label text and the
// geometry without any window.
class FindBar : public ::testing::Test {
protected:
    void SetUp() override {
        // A window class is registered once per process while SetUp runs for every test, so the
        // static keeps the first result for the later ones.
        static const bool registered = [] {
            WNDCLASSEXW wc{sizeof wc};
            wc.lpfnWndProc = FindBarProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kFindBarClass;
            // Tests that start the whole main window may have registered it already.
            return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        }();
        ASSERT_TRUE(registered);
        // Copied before InstallFindBar connects the bar; a later copy would make TearDown leave
        // the bar's hooks in place for other tests.
        saved_ = EngineHooks;
        InstallFindBar();
    }
    void TearDown() override {
        // TearDown runs before windows_ is destroyed, so Main.window is still there to search. A
        // test that never opened the bar may have none.
        if (HWND bar = Bar())
            DestroyWindow(bar);
        EngineHooks = saved_;
    }

    std::shared_ptr<Tab> AddTab(const std::wstring& url) {
        auto tab = windows_.AddTab(url);
        SetupWebView(tab);
        return tab;
    }
    static HWND Bar() { return FindWindowExW(Main.window, nullptr, kFindBarClass, nullptr); }
    // GW_CHILD returns the child at the top of the Z order, so this relies on the text box being
    // the bar's first child.
    static HWND Box() { return Bar() ? GetWindow(Bar(), GW_CHILD) : nullptr; }
    // IsWindowVisible also looks at the parents, so this is true only while Main.window is visible
    // too.
    static bool Shown() { return Bar() && IsWindowVisible(Bar()); }
    static std::wstring Text(HWND window) {
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }
    // Setting the text of a single-line edit control sends EN_CHANGE to its parent, so the bar has
    // handled the change before this returns.
    static void Type(const std::wstring& text) { SetWindowTextW(Box(), text.c_str()); }
    // Sent straight to the box, past TranslateBrowserShortcut, so the bar's own key handling is
    // what gets tested.
    static void Press(int vk) { SendMessageW(Box(), WM_KEYDOWN, vk, 0); }
    static void Command(int id) { HandleMainCommand(MAKEWPARAM(id, 0), 0); }

    ChromeWindows windows_;
    WebViewHooks saved_;
};

TEST_F(FindBar, TypingSearchesEachTextAndTheBarShowsTheEngineCount) {
    auto tab = AddTab(L"https://a.test/");
    auto* view = ChromeWindows::ViewOf(tab);
    Command(IDM_FIND);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Box(), GetFocus()) << "the text box takes the keyboard";
    EXPECT_EQ(L"", Text(Bar())) << "no label before anything is typed";
    Type(L"w");
    Type(L"wa");
    EXPECT_EQ((std::vector<std::wstring>{L"start:w", L"start:wa"}), view->finds);
    // The index counts from 0 and the label from 1, so (3, 0) reads "1 of 3"; -1 means no current
    // match and reads as 0.
    view->FireFindResult(3, 0);
    EXPECT_EQ(L"1 of 3", Text(Bar()));
    view->FireFindResult(0, -1);
    EXPECT_EQ(L"0 of 0", Text(Bar()));
    Type(L"");
    EXPECT_EQ(L"start:", view->finds.back());
    EXPECT_EQ(L"", Text(Bar())) << "an emptied box shows no count";
}

TEST_F(FindBar, EnterAndF3StepForwardAndWithShiftBackEscapeCloses) {
    auto tab = AddTab(L"https://a.test/");
    auto* view = ChromeWindows::ViewOf(tab);
    Command(IDM_FIND);
    Type(L"walrus");
    // Drops the "start:walrus" entry, so the list below holds only the steps.
    view->finds.clear();
    Press(VK_RETURN);
    Press(VK_F3);
    {
        // Shift is held only inside this block. The two commands after it take their direction
        // from their ids.
        HeldKeys shift({VK_SHIFT});
        Press(VK_RETURN);
        Press(VK_F3);
    }
    Command(IDM_FIND_NEXT);     // F3 in the page
    Command(IDM_FIND_PREVIOUS); // Shift+F3 in the page
    EXPECT_EQ((std::vector<std::wstring>{L"next", L"next", L"previous", L"previous", L"next",
                                         L"previous"}),
              view->finds);
    Press(VK_ESCAPE);
    EXPECT_EQ(L"stop", view->finds.back());
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(tab->find.open);
    // No answer was fired earlier in this test, so the count is still 0 and a 4 would show that
    // the late one was accepted.
    view->FireFindResult(4, 1);
    EXPECT_EQ(0u, tab->find.count) << "an answer that arrives after closing is old";

    // Opened again, the bar keeps its text and shows its matches again.
    view->finds.clear();
    Command(IDM_FIND);
    EXPECT_EQ(L"walrus", Text(Box()));
    EXPECT_EQ((std::vector<std::wstring>{L"start:walrus"}), view->finds);
}

TEST_F(FindBar, TheBrowserKeysWorkInTheBarWhoseEscapeStaysItsOwn) {
    AddTab(L"https://a.test/");
    Command(IDM_FIND);
    auto key = [](unsigned vk) { return MSG{Box(), WM_KEYDOWN, vk, 0, 0, {}}; };
    EXPECT_FALSE(TranslateBrowserShortcut(key(VK_ESCAPE))) << "left to the bar, which closes";
    {
        HeldKeys ctrl({VK_CONTROL});
        // True means the key was consumed, so the message loop does not pass it on to the text box
        // that has the focus.
        EXPECT_TRUE(TranslateBrowserShortcut(key('L')));
    }
    EXPECT_EQ(Main.addressBar, GetFocus());
}

TEST_F(FindBar, F3WithoutASearchOpensTheBar) {
    auto tab = AddTab(L"https://a.test/");
    Command(IDM_FIND_NEXT);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(ChromeWindows::ViewOf(tab)->finds.empty());
}

TEST_F(FindBar, EachTabKeepsItsOwnBarTextAndCount) {
    auto first = AddTab(L"https://a.test/");
    Command(IDM_FIND);
    Type(L"apple");
    ChromeWindows::ViewOf(first)->FireFindResult(2, 1);

    auto second = AddTab(L"https://b.test/");
    LayoutMainWindow();
    EXPECT_FALSE(Shown()) << "the new tab has no bar open";
    Command(IDM_FIND);
    Type(L"pear");
    ChromeWindows::ViewOf(second)->FireFindResult(5, 0);
    // The bar goes on showing the second tab's "1 of 5", but the answer is kept: the first tab
    // held index 1, and once shown again it reads "1 of 2" rather than "2 of 2".
    ChromeWindows::ViewOf(first)->FireFindResult(2, 0); // the hidden tab's answer
    EXPECT_EQ(L"1 of 5", Text(Bar()));

    ActiveIndex = 0;
    LayoutMainWindow();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(L"apple", Text(Box()));
    EXPECT_EQ(L"1 of 2", Text(Bar()));
    EXPECT_EQ((std::vector<std::wstring>{L"start:apple"}), ChromeWindows::ViewOf(first)->finds)
        << "switching tabs searches nothing again";
    ActiveIndex = 1;
    LayoutMainWindow();
    EXPECT_EQ(L"pear", Text(Box()));
    EXPECT_EQ(L"1 of 5", Text(Bar()));
}

TEST_F(FindBar, ANewDocumentIsSearchedAgainWhileTheBarIsOpen) {
    auto tab = AddTab(L"https://a.test/");
    auto* view = ChromeWindows::ViewOf(tab);
    view->FireNavigationCompleted();
    EXPECT_TRUE(view->finds.empty()) << "no bar, no search";
    Command(IDM_FIND);
    Type(L"kiwi");
    view->FireNavigationCompleted();
    // The first start comes from typing, the second from the finished navigation, with the same
    // text.
    EXPECT_EQ((std::vector<std::wstring>{L"start:kiwi", L"start:kiwi"}), view->finds);
}

TEST(FindBarLabel, SaysCurrentOfCountOnceThereIsText) {
    // Empty text gives an empty label whatever the count. A count with index -1 still shows its
    // total, as in "0 of 4".
    const struct {
        const wchar_t* text;
        unsigned count;
        int index;
        const wchar_t* label;
    } cases[] = {
        {L"", 3, 0, L""},         {L"a", 3, 0, L"1 of 3"},  {L"a", 3, 2, L"3 of 3"},
        {L"a", 0, -1, L"0 of 0"}, {L"a", 4, -1, L"0 of 4"}, {L"a", 10000, 9999, L"10000 of 10000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.label, findbar::Label(c.text, c.count, c.index)) << c.text << c.count;
}

TEST(FindBarParts, HangsFromThePageTopAtTheRightAndShrinksItsTextBoxFirst) {
    const auto wide = findbar::PartsFor({0, 87, 1280, 900});
    EXPECT_EQ(87, wide.bar.top);
    EXPECT_EQ(1280 - findbar::kRightMargin, wide.bar.right);
    EXPECT_EQ(findbar::kWidth, wide.bar.right - wide.bar.left);
    EXPECT_LT(wide.edit.right, wide.label.left);
    EXPECT_LT(wide.label.right, wide.previous.left);
    EXPECT_LT(wide.previous.right, wide.next.left);
    EXPECT_LT(wide.next.right, wide.close.left);
    // The parts are measured from the bar's own left edge, so the close button is compared with
    // the bar's width and not with bar.right.
    EXPECT_LE(wide.close.right, wide.bar.right - wide.bar.left);

    const auto narrow = findbar::PartsFor({0, 87, 300, 900});
    // In a 300-pixel page the bar gives up its fixed width and keeps the margin on both sides; the
    // close button stays 32 wide while the text box shrinks.
    EXPECT_EQ(300 - 2 * findbar::kRightMargin, narrow.bar.right - narrow.bar.left);
    EXPECT_EQ(32, narrow.close.right - narrow.close.left);
    EXPECT_LT(narrow.edit.right - narrow.edit.left, wide.edit.right - wide.edit.left);
}

} // namespace
