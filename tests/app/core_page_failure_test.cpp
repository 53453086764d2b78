// A page whose process died: its tab shows a notice naming the page with a Reload button in the
// page's place; Reload brings the page back; other tabs and the engine are not touched.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "engine/engine_host.h"
#include "shell/shell.h"
#include "tabs/tab_notice.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

class PageFailure : public BrowserTest {
protected:
    HWND NoticeWindow() const {
        return FindWindowExW(Main.window, nullptr, L"QBPageNotice", nullptr);
    }
    // Shown in the main window (which the tests leave hidden).
    bool NoticeShown() const {
        HWND notice = NoticeWindow();
        return notice && (GetWindowLongW(notice, GWL_STYLE) & WS_VISIBLE);
    }
    std::wstring NoticeText() const {
        wchar_t text[256] = {};
        GetWindowTextW(NoticeWindow(), text, 256);
        return text;
    }
};

TEST_F(PageFailure, ADeadPageShowsItsNoticeAndReloadBringsItBack) {
    auto other = OpenTab(L"https://other.test/");
    auto tab = OpenTab(L"https://a.test/");
    ViewOf(tab)->FireDocumentTitleChanged(L"Page A");
    ViewOf(tab)->FireNavigationStarting(L"https://a.test/more");
    ASSERT_TRUE(tab->loading);

    ViewOf(tab)->FirePageProcessFailed();
    EXPECT_TRUE(tab->pageFailed);
    EXPECT_FALSE(tab->loading);
    // The page's last picture is hidden; the notice names the page and offers Reload.
    EXPECT_FALSE(ControllerOf(tab)->visible);
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(NoticeText(), L"\u201CPage A\u201D stopped working.");
    EXPECT_EQ(NoticeFor(*tab).action, L"Reload");
    // The other tab and the engine are untouched.
    EXPECT_FALSE(other->pageFailed);
    EXPECT_TRUE(other->controller);
    EXPECT_TRUE(NormalEnvironment);
    EXPECT_TRUE(fake::PendingEnvironments.empty());

    // Another tab in front: its page shows, without the notice; back again: the notice.
    SwitchToTab(0);
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(ControllerOf(other)->visible);
    const int shown = ControllerOf(tab)->timesShown;
    SwitchToTab(1);
    EXPECT_TRUE(NoticeShown());
    EXPECT_FALSE(ControllerOf(tab)->visible);
    EXPECT_EQ(shown, ControllerOf(tab)->timesShown); // not even for a moment

    // The button: the same view reloads and shows again.
    HWND button = FindWindowExW(NoticeWindow(), nullptr, L"Button", nullptr);
    ASSERT_TRUE(button);
    SendMessageW(NoticeWindow(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(ViewOf(tab)->reloads, 1);
    EXPECT_FALSE(tab->pageFailed);
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(ControllerOf(tab)->visible);
}

TEST_F(PageFailure, NavigatingAwayFromADeadPageClearsItsNotice) {
    auto tab = OpenTab(L"https://a.test/");
    ViewOf(tab)->FirePageProcessFailed(
        COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
    ASSERT_TRUE(NoticeShown());
    // An address typed, Back, or the toolbar's Reload: the engine starts a navigation.
    ViewOf(tab)->FireNavigationStarting(L"https://b.test/");
    EXPECT_FALSE(tab->pageFailed);
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(ControllerOf(tab)->visible);
}

TEST_F(PageFailure, TheEnginesOwnDeathIsNoPageFailure) {
    auto tab = OpenTab(L"https://a.test/");
    ViewOf(tab)->FirePageProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    EXPECT_FALSE(tab->pageFailed);
    EXPECT_FALSE(NoticeShown());
}

} // namespace
} // namespace core_test
