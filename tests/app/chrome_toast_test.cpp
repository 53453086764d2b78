// The toast window: where it appears, what replaces it and what hides it.
#include <gtest/gtest.h>

#include "chrome_windows.h"
#include "ui/toast.h"

namespace {

// Shows toasts over a real main window and drives the toast with messages sent directly, so no
// test waits for a timer. ShowToast returns no handle, so Toast finds the window by its class
// name. The toast can outlast a message, hence TearDown hides it for the next test while the
// fixture's windows still exist.
class ToastWindow : public ::testing::Test {
protected:
    void TearDown() override {
        if (HWND toast = Toast())
            ShowWindow(toast, SW_HIDE);
    }
    // This process's toast (another browser on the same desktop may have one too).
    static HWND Toast() {
        HWND found = nullptr;
        // The callback captures nothing and gets the result's address through LPARAM. Returning
        // FALSE ends the search at the first match.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM result) -> BOOL {
                wchar_t name[32] = {};
                GetClassNameW(window, name, 32);
                if (std::wstring(name) != L"QBToast")
                    return TRUE;
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    ChromeWindows windows_;
};

// The width leaves 12 pixels on both sides, up to 360, and 68 is the height 56 plus 12. A client
// area of 1000 by 700 gives width 360, left 628 and top 632.
TEST_F(ToastWindow, AppearsTwelvePixelsInFromTheMainWindowsBottomRightCorner) {
    ShowToast(L"Bookmark saved", Success);
    HWND toast = Toast();
    ASSERT_TRUE(toast);
    EXPECT_TRUE(IsWindowVisible(toast));
    RECT client{};
    GetClientRect(Main.window, &client);
    const int width = std::min<int>(client.right - 24, 360);
    POINT corner{client.right - width - 12, client.bottom - 68};
    ClientToScreen(Main.window, &corner);
    RECT placed{};
    GetWindowRect(toast, &placed);
    EXPECT_EQ(placed.left, corner.x);
    EXPECT_EQ(placed.top, corner.y);
    EXPECT_EQ(placed.right - placed.left, width);
    EXPECT_EQ(placed.bottom - placed.top, 56);
    // It never takes the activation from the main window.
    EXPECT_NE(GetActiveWindow(), toast);
    EXPECT_TRUE(GetWindowLongW(toast, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
}

// The handle from the first message is used throughout, so the second message must reuse that
// window.
TEST_F(ToastWindow, AClickOrItsOwnTimerHidesItAndANewMessageShowsItAgain) {
    ShowToast(L"first", Info);
    HWND toast = Toast();
    ASSERT_TRUE(toast);
    SendMessageW(toast, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_FALSE(IsWindowVisible(toast));

    ShowToast(L"second", Warning);
    EXPECT_TRUE(IsWindowVisible(toast));
    SendMessageW(toast, WM_TIMER, 3, 0); // not the toast's timer
    EXPECT_TRUE(IsWindowVisible(toast));
    SendMessageW(toast, WM_TIMER, 4, 0);
    EXPECT_FALSE(IsWindowVisible(toast));
}

TEST_F(ToastWindow, WithoutAMainWindowNothingIsShown) {
    const HWND mainWindow = Main.window;
    Main.window = nullptr;
    ShowToast(L"nobody sees this", Success);
    // Restored before the checks, so the fixture cleans up with its real main window.
    Main.window = mainWindow;
    HWND toast = Toast();
    EXPECT_TRUE(!toast || !IsWindowVisible(toast));
}

} // namespace
