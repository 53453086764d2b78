// The edit form: what Save and Delete write, what they refresh, when the form stays open, and
// "Bookmark this page".
#include <gtest/gtest.h>

#include "app/commands.h"
#include "core_fixture.h"
#include "home/shortcuts.h"
#include "store/address.h"
#include "store/records.h"
#include "tabs/tabs.h"
#include "toast_text.h"
#include "ui/edit_form.h"
#include "ui/toast.h"

namespace core_test {
namespace {

class EditForms : public BrowserTest {
protected:
    // Shown before a press that must notify nothing.
    static constexpr wchar_t kEarlier[] = L"earlier";

    const std::function<void()> refreshPanels_ = RefreshBookmarkPanels;

    void TearDown() override {
        while (!OpenForms.empty())
            DestroyWindow(OpenForms.back()->window);
        RefreshBookmarkPanels = refreshPanels_;
        BrowserTest::TearDown();
    }
    static EditForm& Open(const std::wstring& kind, int index, const std::wstring& name,
                          const std::wstring& url) {
        EXPECT_TRUE(OpenEditForm(kind, index, L"Form", name, url));
        return *OpenForms.back();
    }
    static void Type(HWND box, const std::wstring& text) { SetWindowTextW(box, text.c_str()); }
    static void Press(const EditForm& form, int id) {
        SendMessageW(form.window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }

    static std::wstring Text(HWND window) {
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }
};

TEST_F(EditForms, SavingTrimsNormalisesConfirmsAndCloses) {
    int refreshes = 0;
    RefreshBookmarkPanels = [&] { ++refreshes; };
    EditForm& form = Open(BookmarkKind, -1, L"", L"");
    EXPECT_FALSE(IsWindowEnabled(form.remove)); // a new entry has nothing to delete
    HWND window = form.window;

    // An empty URL is no bookmark: the form stays, nothing is written or shown.
    Type(form.nameBox, L"Docs");
    Type(form.urlBox, L"   ");
    Press(form, IDC_EDIT_SAVE);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(ReadRecordFile(BookmarksFileName).empty());

    Type(form.nameBox, L"");
    Type(form.urlBox, L"  example.org/docs  ");
    Press(form, IDC_EDIT_SAVE);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(OpenForms.empty());
    EXPECT_EQ(ReadRecordFile(BookmarksFileName),
              (std::vector<RecordEntry>{{L"example.org", L"https://example.org/docs"}}));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ToastText(), L"Bookmark saved");
}

TEST_F(EditForms, AnEntryThatCannotBeWrittenIsReportedAndKeptOnScreen) {
    struct Case {
        const char* label;
        const wchar_t* kind;
        const wchar_t* file;
        const wchar_t* failure;
        const wchar_t* success; // empty: a saved shortcut shows no toast
    } cases[] = {
        {"bookmark", BookmarkKind, BookmarksFileName, L"The bookmark could not be saved",
         L"Bookmark saved"},
        {"shortcut", ShortcutKind, ShortcutsFileName, L"The shortcut could not be saved", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EditForm& form = Open(c.kind, -1, L"Kept", L"https://kept.test");
        HWND window = form.window;
        // Another program holds the file: it cannot be replaced.
        WriteRecordFile(c.file, {});
        HANDLE holder = CreateFileW(DataPath(c.file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        Press(form, IDC_EDIT_SAVE);
        CloseHandle(holder);
        EXPECT_EQ(LastToast().text, c.failure);
        EXPECT_EQ(LastToast().kind, Warning);
        EXPECT_EQ(ToastText(), c.failure);
        // The form stays with what the user typed, to try again.
        ASSERT_TRUE(IsWindow(window));
        EXPECT_EQ(Text(form.nameBox), L"Kept");
        EXPECT_EQ(Text(form.urlBox), L"https://kept.test");
        Press(form, IDC_EDIT_SAVE);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(ReadRecordFile(c.file),
                  (std::vector<RecordEntry>{{L"Kept", L"https://kept.test"}}));
        if (*c.success) {
            EXPECT_EQ(ToastText(), c.success);
        }
    }
}

TEST_F(EditForms, SaveAndDeleteActOnTheEntryTheFormOpenedWith) {
    const RecordEntry a{L"A", L"https://a.test"}, b{L"B", L"https://b.test"};
    WriteRecordFile(BookmarksFileName, {a, b});
    EditForm& editB = Open(BookmarkKind, 1, b.name, b.url);
    EditForm& deleteB = Open(BookmarkKind, 1, b.name, b.url);
    EXPECT_EQ(OpenForms.size(), 2u); // any number of forms at once
    // Another form puts a bookmark on top while these two are open.
    SaveEntry(BookmarksFileName, -1, L"N", L"https://n.test");

    Type(editB.nameBox, L"B renamed");
    Press(editB, IDC_EDIT_SAVE);
    EXPECT_EQ(ReadRecordFile(BookmarksFileName),
              (std::vector<RecordEntry>{{L"N", L"https://n.test"}, a, {L"B renamed", b.url}}));

    // The entry deleteB opened with is gone (renamed): Delete removes nothing else.
    Press(deleteB, IDC_EDIT_DELETE);
    EXPECT_TRUE(OpenForms.empty());
    EXPECT_EQ(ReadRecordFile(BookmarksFileName).size(), 3u);

    EditForm& deleteA = Open(BookmarkKind, 0, a.name, a.url);
    Press(deleteA, IDC_EDIT_DELETE);
    EXPECT_EQ(ReadRecordFile(BookmarksFileName),
              (std::vector<RecordEntry>{{L"N", L"https://n.test"}, {L"B renamed", b.url}}));
}

TEST_F(EditForms, ShortcutChangesRedrawTheHomeTabs) {
    auto home = OpenTab(HomeUrl);
    const auto loads = [&] { return ViewOf(home)->loadedStrings.size(); };
    const size_t before = loads();
    EditForm& add = Open(ShortcutKind, -1, L"", L"");
    Type(add.urlBox, L"news.test");
    ShowToast(kEarlier, Info);
    Press(add, IDC_EDIT_SAVE);
    EXPECT_EQ(LoadShortcuts()[0], (RecordEntry{L"news.test", L"https://news.test"}));
    EXPECT_EQ(loads(), before + 1);
    // A shortcut is seen on the home page itself: no toast follows the one shown before.
    EXPECT_EQ(LastToast().text, kEarlier);
    EXPECT_EQ(ToastText(), kEarlier);

    EditForm& remove = Open(ShortcutKind, 0, L"news.test", L"https://news.test");
    Press(remove, IDC_EDIT_DELETE);
    EXPECT_EQ(LoadShortcuts().size(), 6u); // the six defaults stay
    EXPECT_EQ(loads(), before + 2);
}

TEST_F(EditForms, BookmarkThisPageOnlyForAWebPage) {
    auto tab = OpenTab(HomeUrl);
    HandleMainCommand(MAKEWPARAM(IDM_BOOKMARK_PAGE, 0), 0);
    EXPECT_TRUE(OpenForms.empty());
    for (const wchar_t* url : {L"data:text/html,x", L"file:///C:/x.html"}) {
        ViewOf(tab)->FireNavigationStarting(url);
        tab->isHome = false;
        HandleMainCommand(MAKEWPARAM(IDM_BOOKMARK_PAGE, 0), 0);
        EXPECT_TRUE(OpenForms.empty()) << url;
    }
    ViewOf(tab)->FireNavigationStarting(L"https://page.test/a");
    ViewOf(tab)->FireDocumentTitleChanged(L"Page A");
    HandleMainCommand(MAKEWPARAM(IDM_BOOKMARK_PAGE, 0), 0);
    ASSERT_EQ(OpenForms.size(), 1u);
    const EditForm& form = *OpenForms[0];
    EXPECT_EQ(form.kind, BookmarkKind);
    EXPECT_EQ(form.index, -1);
    EXPECT_EQ(Text(form.window), L"Bookmark this page");
    EXPECT_EQ(Text(form.nameBox), L"Page A");
    EXPECT_EQ(Text(form.urlBox), L"https://page.test/a");
}

} // namespace
} // namespace core_test
