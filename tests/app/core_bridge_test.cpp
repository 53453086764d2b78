// The web-message bridge: who may drive the home page's commands, the shortcut menu acting on
// the shortcut it showed, and the speech messages' seam.
#include <gtest/gtest.h>

#include "bridge/web_bridge.h"
#include "bridge/web_message.h"
#include "core_fixture.h"
#include "home/home_page.h"
#include "home/shortcuts.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "store/records.h"
#include "tabs/shortcut_edits.h"
#include "tabs/tabs.h"
#include "ui/edit_form.h"

namespace core_test {
namespace {

// The message carries no index. When accepted, it opens the form with index -1, which stands for a
// new shortcut.
constexpr wchar_t kAddShortcut[] = LR"({"type":"qb-add-shortcut"})";

// Builds the message a shortcut's context menu sends. The index goes in unchecked, so tests can
// also pass positions outside the list, such as -1 or 3.
std::wstring MenuMessage(int index) {
    return L"{\"type\":\"qb-shortcut-menu\",\"index\":" + std::to_wstring(index) +
           L",\"x\":10,\"y\":20}";
}

// Runs page messages through the real bridge with the popup menu replaced. A test sets choice_ and
// perhaps beforeChoice_, fires a message from a tab's fake view, then looks at the open forms, the
// tabs or the shortcuts file.
class Bridge : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        InstallWebMessageBridge();
        // Stands in for the popup, which would otherwise wait for a user. beforeChoice_ runs
        // before the choice is returned, so a test can change the shortcuts file while the menu
        // counts as open.
        TrackShortcutMenu = [this](HMENU menu, POINT) {
            ++menus_;
            menuItems_ = GetMenuItemCount(menu);
            if (beforeChoice_)
                beforeChoice_();
            return choice_;
        };
        // Written anew for each test, so positions 0, 1 and 2 are A, B and C at the start.
        WriteRecordFile(ShortcutsFileName, {a_, b_, c_});
    }
    void TearDown() override {
        // The loop walks a copy of the window handles, because OpenForms may change while the
        // windows are being destroyed.
        for (auto& form : std::vector<HWND>(FormWindows()))
            DestroyWindow(form);
        // The speech test installs handlers that hold references to its local variables. They must
        // be gone before another test can send a speech message.
        Speech = SpeechHandlers{};
        BrowserTest::TearDown();
    }
    // A tab showing the home page, as the engine reports it.
    std::shared_ptr<Tab> HomeTab(bool incognito = false) {
        auto tab = OpenTab(HomeUrl, incognito);
        // The address comes from what the view really loaded, and the two events report it in the
        // engine's order. Tests send homeSource_ as the sender of their messages; a second call
        // replaces it.
        homeSource_ = ViewOf(tab)->LoadedStringAddress();
        ViewOf(tab)->FireNavigationStarting(homeSource_);
        ViewOf(tab)->FireSourceChanged(homeSource_);
        return tab;
    }
    static std::vector<HWND> FormWindows() {
        std::vector<HWND> windows;
        for (const auto& form : OpenForms)
            windows.push_back(form->window);
        return windows;
    }

    const RecordEntry a_{L"A", L"https://a.test"}, b_{L"B", L"https://b.test"},
        c_{L"C", L"https://c.test"};
    int menus_ = 0;
    int menuItems_ = 0;
    // Zero means the menu was closed without a choice, as with TrackPopupMenu when it returns the
    // command.
    int choice_ = 0;
    std::function<void()> beforeChoice_;
    std::wstring homeSource_; // the address of the last HomeTab's page
};

// Two things must hold together: the tab is marked home and the sender's address is that of the
// home page itself. Only the first case has both; the others break one or the other, or leave the
// sender empty.
TEST_F(Bridge, HomeCommandsCountOnlyFromTheHomePageItself) {
    struct Case {
        const char* what;
        bool home;
        std::wstring source;
        bool accepted;
    };
    const std::wstring home = fake::StringDocumentAddress(BuildHomePage(false));
    // Any other page loaded from a string, even one that looks like the home page.
    const std::wstring made = fake::StringDocumentAddress(
        L"<!DOCTYPE html><!--quellis-home 0123456789abcdef0123456789abcdef--><meta "
        L"name=\"quellis-home\"><script>chrome.webview.postMessage({type:'qb-add-shortcut'})"
        L"</script>");
    const Case cases[] = {
        {"the home page", true, home, true},
        {"a made-up string page while the tab is marked home", true, made, false},
        {"a typed data address while the tab is marked home", true,
         L"data:text/html,<script>chrome.webview.postMessage({type:'qb-add-shortcut'})</script>",
         false},
        {"a web page while the tab is marked home", true, L"http://evil.test/", false},
        {"a page of another tab", false, L"https://evil.test/", false},
        {"a string page in a tab that left home", false, home, false},
        {"a sender the engine could not name", true, L"", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto tab = HomeTab();
        // HomeTab leaves the tab in the home state, so the flag is set afterwards to build
        // combinations such as the home address in a tab that has left home.
        tab->isHome = k.home;
        // Forms stay open from one case to the next, so each case compares with the count before
        // it rather than with zero.
        const size_t forms = OpenForms.size();
        const int menus = menus_;
        // Both kinds of home command are sent, since each must be refused on its own.
        ViewOf(tab)->FireWebMessage(kAddShortcut, k.source);
        ViewOf(tab)->FireWebMessage(MenuMessage(0), k.source);
        EXPECT_EQ(OpenForms.size(), forms + (k.accepted ? 1 : 0));
        EXPECT_EQ(menus_, menus + (k.accepted ? 1 : 0));
    }
    // Only the first case may open a form, so entry 0 is the one it left behind.
    ASSERT_FALSE(OpenForms.empty());
    EXPECT_EQ(OpenForms[0]->kind, ShortcutKind);
    EXPECT_EQ(OpenForms[0]->index, -1);
    // GetMenuItemCount counts separators too, so adding one to the shortcut menu changes this
    // number.
    EXPECT_EQ(menuItems_, 3);
}

// However a page loaded from a string reaches a home tab (typed, a bookmark, a restored session,
// a dropped link), it is that page: its address shows and it posts no home command. Back to the
// home page makes the tab home again, with its powers.
TEST_F(Bridge, APageLoadedFromAnotherStringIsNoHomePage) {
    auto tab = HomeTab();
    const std::wstring home = homeSource_;
    auto* view = ViewOf(tab);
    const std::wstring typed =
        L"data:text/html,<title>Mine</title><script>chrome.webview.postMessage("
        L"{type:'qb-add-shortcut'})</script>";
    // The fake view only records the navigation. The events a real engine would raise are fired by
    // hand below, in the order start, source, completion, title.
    NavigateTo(typed);
    ASSERT_FALSE(view->navigations.empty());
    EXPECT_EQ(view->navigations.back(), typed);
    view->FireNavigationStarting(typed);
    view->FireSourceChanged(typed);
    view->FireNavigationCompleted();
    view->FireDocumentTitleChanged(L"Mine");
    // The tab loses its home mark because of the reported address; nothing in the test clears the
    // flag directly.
    EXPECT_FALSE(tab->isHome);
    EXPECT_EQ(AddressText(), typed);
    EXPECT_EQ(TabTitle(*tab), L"Mine");
    view->FireWebMessage(kAddShortcut, typed);
    view->FireWebMessage(MenuMessage(0), typed);
    EXPECT_TRUE(OpenForms.empty());
    EXPECT_EQ(menus_, 0);

    // Counted before going back, so that the single script expected below can only come from the
    // return to the home page.
    const size_t scripts = view->executed.size();
    view->FireNavigationStarting(home);
    view->FireSourceChanged(home);
    view->FireNavigationCompleted();
    EXPECT_TRUE(tab->isHome);
    EXPECT_EQ(AddressText(), L"");
    // The entry's document becomes the home page as it is now.
    ASSERT_EQ(view->executed.size(), scripts + 1);
    EXPECT_NE(view->executed.back().script.find(L"document.write"), std::wstring::npos);
    view->FireWebMessage(kAddShortcut, home);
    EXPECT_EQ(OpenForms.size(), 1u);
}

// With three shortcuts, 3 is one past the end. A missing or empty index must not be read as 0,
// because that would open the menu for A. Index 2, the last valid one, shows that the same tab can
// still open it.
TEST_F(Bridge, TheMenuOpensOnlyForAShortcutInTheList) {
    auto tab = HomeTab();
    for (const std::wstring& json :
         {MenuMessage(3), MenuMessage(-1), std::wstring(LR"({"type":"qb-shortcut-menu"})"),
          std::wstring(LR"({"type":"qb-shortcut-menu","index":""})")})
        ViewOf(tab)->FireWebMessage(json, homeSource_);
    EXPECT_EQ(menus_, 0);
    ViewOf(tab)->FireWebMessage(MenuMessage(2), homeSource_);
    EXPECT_EQ(menus_, 1);
}

TEST_F(Bridge, DeleteRemovesTheShortcutShownEvenWhenTheFileChangedMeanwhile) {
    auto home = HomeTab();
    // Taken before the message, so the count below covers everything that happens while the menu
    // is open and after the choice.
    const size_t loads = ViewOf(home)->loadedStrings.size();
    choice_ = IDM_SHORTCUT_DELETE;
    // While the menu is up, another shortcut lands on top: B is at position 2 now.
    beforeChoice_ = [] { SaveEntry(ShortcutsFileName, -1, L"N", L"https://n.test"); };
    // The menu was opened for B at position 1. By the time of the choice the list is N, A, B, C,
    // so deleting by the old position would remove A; the result N, A, C shows that the entry was
    // matched by content.
    ViewOf(home)->FireWebMessage(MenuMessage(1), homeSource_);
    EXPECT_EQ((std::vector<RecordEntry>{{L"N", L"https://n.test"}, a_, c_}), LoadShortcuts());
    // The home page shows the change.
    EXPECT_EQ(ViewOf(home)->loadedStrings.size(), loads + 1);

    // When the shortcut is gone by the time of the choice, nothing is deleted.
    WriteRecordFile(ShortcutsFileName, {a_, b_, c_});
    // With B gone, position 1 holds C, which a deletion by position would wrongly remove.
    beforeChoice_ = [this] { WriteRecordFile(ShortcutsFileName, {a_, c_}); };
    ViewOf(home)->FireWebMessage(MenuMessage(1), homeSource_);
    EXPECT_EQ((std::vector<RecordEntry>{a_, c_}), LoadShortcuts());
}

TEST_F(Bridge, EditAndOpenActOnTheChosenShortcut) {
    auto home = HomeTab();
    choice_ = IDM_SHORTCUT_EDIT;
    ViewOf(home)->FireWebMessage(MenuMessage(1), homeSource_);
    ASSERT_EQ(OpenForms.size(), 1u);
    EXPECT_EQ(OpenForms[0]->index, 1);
    // The form keeps the entry it was opened for as well as its position, so both are checked.
    EXPECT_EQ(OpenForms[0]->shown, b_);
    wchar_t title[64] = {};
    GetWindowTextW(OpenForms[0]->window, title, 64);
    EXPECT_STREQ(title, L"Edit shortcut");

    choice_ = IDM_SHORTCUT_OPEN;
    // Creating a web view is asynchronous. The fake environment queues the request, and the new
    // tab has no view to inspect until CompleteController is called with that request's position
    // in the queue.
    const size_t pending = normal_->pending.size();
    ViewOf(home)->FireWebMessage(MenuMessage(2), homeSource_);
    ASSERT_EQ(normal_->pending.size(), pending + 1);
    auto opened = TabList.back();
    normal_->CompleteController(pending);
    EXPECT_FALSE(opened->incognito);
    // Opening a shortcut adds an active, normal tab and leaves the home tab in place, which is why
    // two tabs are expected further down.
    EXPECT_EQ(GetActiveTab(), opened);
    EXPECT_EQ(ViewOf(opened)->navigations, std::vector<std::wstring>{c_.url});

    // Closing the menu without a choice does nothing.
    choice_ = 0;
    ViewOf(home)->FireWebMessage(MenuMessage(0), homeSource_);
    EXPECT_EQ(TabList.size(), 2u);
    EXPECT_EQ(LoadShortcuts().size(), 3u);
}

// The handlers write each call down as text together with the sending tab. The messages come from
// a tab that is not active, so a bridge that used the active tab instead of the sender would fail.
TEST_F(Bridge, SpeechMessagesComeFromAnyPageToTheirHandlersWithTheSendingTab) {
    std::vector<std::wstring> calls;
    std::vector<std::shared_ptr<Tab>> senders;
    Speech.speak = [&](const std::shared_ptr<Tab>& tab, const std::wstring& text,
                       const std::wstring& lang, double rate, double pitch, int id) {
        senders.push_back(tab);
        calls.push_back(L"speak " + text + L"|" + lang + L"|" + std::to_wstring(rate) + L"|" +
                        std::to_wstring(pitch) + L"|" + std::to_wstring(id));
    };
    auto simple = [&](const wchar_t* name) {
        // The name is captured by value because the parameter ends when simple returns, while the
        // handler is called later. The two vectors belong to the test body and can be held by
        // reference.
        return [&, name](const std::shared_ptr<Tab>& tab) {
            senders.push_back(tab);
            calls.push_back(name);
        };
    };
    Speech.cancelSpeech = simple(L"cancel");
    Speech.startRecognition = [&](const std::shared_ptr<Tab>& tab, const std::wstring& lang,
                                  const std::wstring& pageUrl) {
        senders.push_back(tab);
        calls.push_back(L"start " + lang + L" from " + pageUrl);
    };
    Speech.stopRecognition = simple(L"stop");
    Speech.abortRecognition = simple(L"abort");

    auto web = OpenTab(L"https://site.test/");
    auto active = OpenTab(L"https://other.test/");
    for (const wchar_t* json :
         {LR"({"type":"qb-speak","id":4,"rate":1.5,"lang":"de-DE","text":"say \"id\":9"})",
          LR"({"type":"qb-cancel-speech"})", LR"({"type":"qb-start-speech","lang":"en-US"})",
          LR"({"type":"qb-stop-speech"})", LR"({"type":"qb-abort-speech"})",
          LR"({"type":"qb-unknown"})"})
        ViewOf(web)->FireWebMessage(json, L"https://site.test/");
    // The spoken text contains "id":9 inside the string, yet the id must be 4, so the message has
    // to be parsed and not searched. The missing pitch becomes 1, and to_wstring prints six
    // decimals. The unknown type adds no call, which leaves five.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"speak say \"id\":9|de-DE|1.500000|1.000000|4",
                                                L"cancel", L"start en-US from https://site.test/",
                                                L"stop", L"abort"}));
    EXPECT_EQ(senders, std::vector<std::shared_ptr<Tab>>(5, web));

    // A text past the limit is refused: the sending page's utterance gets its error event,
    // not the active tab's.
    const std::wstring text(MaxSpokenTextLength + 1, L'x');
    // The text is one character over the limit, the smallest length that is refused. The active
    // tab's script count is noted first, to show that the error event did not go there.
    const size_t activeScripts = ViewOf(active)->executed.size();
    ViewOf(web)->FireWebMessage(L"{\"type\":\"qb-speak\",\"id\":-3,\"text\":\"" + text + L"\"}",
                                L"https://site.test/");
    EXPECT_EQ(calls.size(), 5u);
    ASSERT_FALSE(ViewOf(web)->executed.empty());
    EXPECT_EQ(ViewOf(web)->executed.back().script,
              L"if(window.__qbTtsEvent)__qbTtsEvent('-3','error');");
    EXPECT_EQ(ViewOf(active)->executed.size(), activeScripts);

    // Without handlers the messages are read and dropped.
    Speech = SpeechHandlers{};
    // No check follows: the test passes if both messages are handled without a handler being
    // called.
    ViewOf(web)->FireWebMessage(LR"({"type":"qb-speak","text":"x"})", L"https://site.test/");
    ViewOf(web)->FireWebMessage(LR"({"type":"qb-start-speech"})", L"https://site.test/");
}

TEST_F(Bridge, DeletingAShortcutRendersEveryHomeTabAgain) {
    auto home = HomeTab();
    auto web = OpenTab(L"https://site.test/");
    const size_t loads = ViewOf(home)->loadedStrings.size();
    // Position 5 is past the end of the three entries, so the list must stay whole.
    DeleteShortcutAt(5);
    EXPECT_EQ(LoadShortcuts().size(), 3u);
    // An index outside the list changes nothing but still redraws.
    EXPECT_EQ(ViewOf(home)->loadedStrings.size(), loads + 1);
    // Deleting moves the rest up, so position 0 is used each time to remove A, then B, then C.
    for (int i = 0; i < 3; ++i)
        DeleteShortcutAt(0);
    EXPECT_TRUE(LoadShortcuts().empty());
    EXPECT_EQ(ReadUtf8File(DataPath(L"shortcuts.txt")), L"");
    // One redraw for the call outside the list and one for each of the three deletions. The
    // ordinary web tab has nothing loaded into it.
    EXPECT_EQ(ViewOf(home)->loadedStrings.size(), loads + 4);
    EXPECT_TRUE(ViewOf(web)->loadedStrings.empty());
}

} // namespace
} // namespace core_test
