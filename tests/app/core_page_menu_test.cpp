// The page's context menu: which items a target gets, and what the chosen item does to the tabs,
// the clipboard and the page, against the fake engine.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "shell/shell.h"
#include "ui/clipboard.h"
#include "ui/page_menu.h"

namespace core_test {
namespace {

// The menu as one line: items by text, greyed ones marked "(x)", separators "-".
std::wstring Shown(const std::vector<PageMenuItem>& items) {
    // Bars go between items only: a greyed Back followed by a separator and Reload gives
    // "Back(x)|-|Reload". One string lets a single comparison check the items' order, their
    // greying and the places of the separators.
    std::wstring line;
    for (const auto& item : items) {
        if (!line.empty())
            line += L"|";
        line += item.IsSeparator() ? L"-" : item.text + (item.greyed ? L"(x)" : L"");
    }
    return line;
}

// The page's own commands for a target that can go neither back nor forward. The leading separator
// parts them from whatever section stands above.
constexpr wchar_t kPageTail[] =
    L"-|Back(x)|Forward(x)|Reload|-|Save page as\u2026|Print\u2026";

// Each case is a target and the text of its own section; the page's commands are added in the
// loop. The targets build on each other by copying, so image keeps the link's address and
// fieldWithText stays editable.
TEST(PageMenuItems, EachTargetGetsItsOwnSectionAboveThePagesCommands) {
    struct Case {
        const char* name;
        PageMenuTarget target;
        std::wstring shown; // before the page's own section
    };
    PageMenuTarget link;
    link.link = L"https://a.test/next";
    // Having both a link and a source, this target gets both sections, with a separator between
    // them.
    PageMenuTarget image = link;
    image.source = L"https://a.test/pic.png";
    PageMenuTarget madeUp;
    // A picture written into the page can still be opened in a tab; its Save item is greyed.
    madeUp.source = L"data:image/png;base64,AAAA";
    // A page made of a string the page wrote: opened in a tab it would pass for the browser's
    // own page (the home page is one too).
    PageMenuTarget madeUpLink;
    madeUpLink.link = L"data:text/html,<h1>Your browser</h1>";
    // The capitals check that the scheme is recognised in any letter case. Copying the address
    // stays possible for both the link and the image, as that opens nothing.
    madeUpLink.source = L"DATA:text/html;base64,PGgxPg==";
    PageMenuTarget selection;
    selection.selection = L"some words";
    PageMenuTarget field;
    field.editable = true;
    PageMenuTarget fieldWithText = field;
    fieldWithText.selection = L"typed";
    // Paste depends on this flag and not on the selection, while Cut and Copy depend on the
    // selection: the plain field above has neither, so all three are greyed there.
    fieldWithText.clipboardHasText = true;
    const Case cases[] = {
        {"nothing", {}, L""},
        {"link", link, L"Open link in new tab|Open link in incognito tab|Copy link address|"},
        {"image in a link", image,
         L"Open link in new tab|Open link in incognito tab|Copy link address|-|Open image in new "
         L"tab|Copy image address|Save image as\u2026|"},
        {"an image of the page's own making", madeUp,
         L"Open image in new tab|Copy image address|Save image as\u2026(x)|"},
        {"a link and an image of the page's own markup", madeUpLink,
         L"Open link in new tab(x)|Open link in incognito tab(x)|Copy link address|-|Open image "
         L"in new tab(x)|Copy image address|Save image as\u2026(x)|"},
        {"selection", selection, L"Copy|Search Engine for \u201Csome words\u201D|"},
        {"empty field, empty clipboard", field, L"Cut(x)|Copy(x)|Paste(x)|Select all|"},
        {"field with a selection", fieldWithText,
         L"Cut|Copy|Paste|Select all|Search Engine for \u201Ctyped\u201D|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A section's text ends in a bar, so it joins the tail directly: "Copy link address|" and
        // "-|Back(x)" make "Copy link address|-|Back(x)".
        std::wstring expected = c.shown + kPageTail;
        // Without a section above, the menu must not start with a separator, so the tail's first
        // two characters, "-|", are dropped.
        if (c.shown.empty())
            expected = expected.substr(2);
        EXPECT_EQ(Shown(BuildPageMenu(c.target, L"Engine")), expected);
    }

    PageMenuTarget history;
    history.canGoBack = true;
    history.canGoForward = true;
    // "Back|Forward|Reload" is 4 + 1 + 7 + 1 + 6 = 19 characters long, so the comparison stops
    // right after Reload. A greyed Back would put "(x)" within that stretch and fail it.
    EXPECT_EQ(Shown(BuildPageMenu(history, L"Engine")).substr(0, 19), L"Back|Forward|Reload");
}

TEST(PageMenuItems, TheSearchItemShowsTheSelectionsFirstThirtyCharactersOnOneLine) {
    // Spaces at both ends are dropped, and a run of blanks, tabs or line breaks becomes one space.
    EXPECT_EQ(SearchItemText(L"Finder", L"  one\r\n two\tthree  "),
              L"Search Finder for \u201Cone two three\u201D");
    // Thirty characters are the limit itself and get no ellipsis; the thirty-first, in the next
    // check, is what brings it.
    EXPECT_EQ(SearchItemText(L"Finder", std::wstring(30, L'a')),
              L"Search Finder for \u201C" + std::wstring(30, L'a') + L"\u201D");
    EXPECT_EQ(SearchItemText(L"Finder", std::wstring(31, L'a')),
              L"Search Finder for \u201C" + std::wstring(30, L'a') + L"\u2026\u201D");
    // An ampersand is shown, not taken for an access key.
    EXPECT_EQ(SearchItemText(L"Finder", L"R&D"), L"Search Finder for \u201CR&&D\u201D");
    // A character outside the first plane counts once and is never cut in half.
    const std::wstring emoji = L"\U0001F600";
    // A wchar_t has 16 bits on Windows, so the emoji takes two of them: 29 + 2 = 31 units, but 30
    // characters. Counting units would add an ellipsis here, or cut the pair in half.
    EXPECT_EQ(SearchItemText(L"F", std::wstring(29, L'a') + emoji),
              L"Search F for \u201C" + std::wstring(29, L'a') + emoji + L"\u201D");
    // Now there are 31 characters: the b goes, the emoji stays whole as the thirtieth, and the
    // ellipsis follows.
    EXPECT_EQ(SearchItemText(L"F", std::wstring(29, L'a') + emoji + L"b"),
              L"Search F for \u201C" + std::wstring(29, L'a') + emoji + L"\u2026\u201D");
}

// The raw pointer is written straight into the smart pointer's slot, so the reference the object
// is born with becomes the smart pointer's own and no second one is taken.
template <typename T> fake::ComPtr<T> Make() {
    fake::ComPtr<T> object;
    *object.GetAddressOf() = new T(); // its first reference
    return object;
}

// By the engine's convention the caller frees a string it gets from a getter, so a pointer into
// text itself must not be handed out.
HRESULT Out(const std::wstring& text, LPWSTR* out) {
    *out = fake::CoString(text);
    return S_OK;
}

// What the mouse was over, as the engine would describe it. A test fills in the public fields; the
// Has getters are worked out from whether the matching string is empty, so a flag and its string
// cannot disagree.
class FakeTarget : public fake::Object<ICoreWebView2ContextMenuTarget> {
public:
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE;
    bool editable = false;
    std::wstring link, source, selection;

    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND* k) override {
        *k = kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* v) override { return Flag(editable, v); }
    // The same page address for every target, whichever tab the menu is asked for.
    HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* s) override { return Out(L"https://a.test/", s); }
    HRESULT STDMETHODCALLTYPE get_HasLinkUri(BOOL* v) override { return Flag(!link.empty(), v); }
    HRESULT STDMETHODCALLTYPE get_LinkUri(LPWSTR* s) override { return Out(link, s); }
    HRESULT STDMETHODCALLTYPE get_HasSourceUri(BOOL* v) override {
        return Flag(!source.empty(), v);
    }
    HRESULT STDMETHODCALLTYPE get_SourceUri(LPWSTR* s) override { return Out(source, s); }
    HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* v) override {
        return Flag(!selection.empty(), v);
    }
    HRESULT STDMETHODCALLTYPE get_SelectionText(LPWSTR* s) override { return Out(selection, s); }

protected:
    bool Accepts(REFIID iid) const override { return iid == IID_ICoreWebView2ContextMenuTarget; }

private:
    static HRESULT Flag(bool value, BOOL* out) {
        *out = value;
        return S_OK;
    }
};

// A menu request without the engine's own commands. It accepts the id of the first version of the
// interface only, so the menu code finds no engine command to pick and has to run its scripts in
// the page.
class FakeArgs : public fake::Object<ICoreWebView2ContextMenuRequestedEventArgs> {
public:
    fake::ComPtr<FakeTarget> target;
    // The temporary pointer takes a reference and Detach passes it to the caller, who releases it.
    // Handing out target.Get() alone would let that release use up the reference the test still
    // holds.
    HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** t) override {
        *t = fake::ComPtr<ICoreWebView2ContextMenuTarget>(target.Get()).Detach();
        return S_OK;
    }
    // A point relative to the page, not to the window or the screen; the test of the menu's place
    // adds the page area's corner to it.
    HRESULT STDMETHODCALLTYPE get_Location(POINT* p) override {
        *p = {10, 20};
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2ContextMenuRequestedEventArgs;
    }
};

// An engine that offers its own editing commands on the request, each by name and id.
class FakeItem : public fake::Object<ICoreWebView2ContextMenuItem> {
public:
    std::wstring name;
    INT32 id = 0;
    bool enabled = true;
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* s) override { return Out(name, s); }
    HRESULT STDMETHODCALLTYPE get_CommandId(INT32* v) override {
        *v = id;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL* v) override {
        *v = enabled;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override { return iid == IID_ICoreWebView2ContextMenuItem; }
};

// The list of commands an engine offers, read by count and index. An index past the end is refused
// and leaves the caller's pointer as it was.
class FakeItems : public fake::Object<ICoreWebView2ContextMenuItemCollection> {
public:
    std::vector<fake::ComPtr<FakeItem>> items;
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* v) override {
        *v = static_cast<UINT32>(items.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 i,
                                              ICoreWebView2ContextMenuItem** item) override {
        if (i >= items.size())
            return E_INVALIDARG;
        *item = fake::ComPtr<ICoreWebView2ContextMenuItem>(items[i].Get()).Detach();
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2ContextMenuItemCollection;
    }
};

// A menu request that also carries the engine's commands. The caller answers by putting the id of
// the command it wants, which is kept in selected for the test to read.
class FakeArgsWithCommands : public fake::Object<ICoreWebView2ContextMenuRequestedEventArgs2> {
public:
    fake::ComPtr<FakeTarget> target;
    fake::ComPtr<FakeItems> items;
    // Stays at -1 until a command is put; the tests number their commands from 40, so the two
    // cannot be mixed up.
    INT32 selected = -1;
    HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** t) override {
        *t = fake::ComPtr<ICoreWebView2ContextMenuTarget>(target.Get()).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Location(POINT* p) override {
        *p = {10, 20};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** out) override {
        *out = fake::ComPtr<ICoreWebView2ContextMenuItemCollection>(items.Get()).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 id) override {
        selected = id;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32* id) override {
        *id = selected;
        return S_OK;
    }

protected:
    // The second version of the interface extends the first, so one object answers to both ids.
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2ContextMenuRequestedEventArgs ||
               iid == IID_ICoreWebView2ContextMenuRequestedEventArgs2;
    }
};

class PageMenu : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // Takes the place of showing the menu, which would wait for a user. It notes where the
        // menu would stand and what it holds, then answers with the test's choice, even if that
        // item is greyed.
        TrackPageMenu = [this](HMENU menu, POINT at) {
            ++menus_;
            at_ = at;
            // Only the latest menu's texts are kept, while menus_ goes on counting.
            texts_.clear();
            // Read by position, so a separator takes up an entry too, with an empty text, and an
            // index in texts_ equals the item's place in the menu.
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                wchar_t text[128] = {};
                GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
                texts_.push_back(text);
            }
            return choice_;
        };
    }
    // Asks tab's page for its menu over target; the test's choice is taken.
    void Ask(const std::shared_ptr<Tab>& tab, int choice, fake::ComPtr<FakeTarget> target) {
        // Must be set before the request is made, as the hook reads it while the request is being
        // handled.
        choice_ = choice;
        auto args = Make<FakeArgs>();
        args->target = std::move(target);
        OnContextMenuRequested(tab, tab->webview.Get(), args.Get());
    }
    static fake::ComPtr<FakeTarget> Link(const std::wstring& url) {
        auto target = Make<FakeTarget>();
        target->link = url;
        return target;
    }

    // Tells a menu that was never shown from one in which nothing was chosen.
    int menus_ = 0;
    int choice_ = 0;
    POINT at_{};
    std::vector<std::wstring> texts_;
};

TEST_F(PageMenu, ALinksCommandsOpenItBehindTheTabOrInIncognitoAndCopyIt) {
    auto tab = OpenTab(L"https://a.test/");
    Ask(tab, kPageMenuCopyLinkAddress, Link(L"https://a.test/next"));
    EXPECT_EQ(menus_, 1);
    EXPECT_EQ(texts_[0], L"Open link in new tab");
    EXPECT_EQ(ReadClipboardText(Main.window), L"https://a.test/next");
    // The menu stands where the page asked, in the page area.
    POINT expected{PageArea().left + 10, PageArea().top + 20};
    ClientToScreen(Main.window, &expected);
    EXPECT_EQ(at_.x, expected.x);
    EXPECT_EQ(at_.y, expected.y);

    // The count before the command is also the index of the controller the new tab will ask for:
    // with 2 waiting, the new one is number 2 and the list grows to 3.
    size_t pending = normal_->pending.size();
    Ask(tab, kPageMenuOpenLinkInNewTab, Link(L"https://a.test/next"));
    ASSERT_EQ(normal_->pending.size(), pending + 1);
    auto opened = TabList.back();
    // The tab's page is created only now; its address is checked after this.
    normal_->CompleteController(pending);
    EXPECT_FALSE(opened->incognito);
    EXPECT_EQ(GetActiveTab(), tab);
    EXPECT_EQ(ViewOf(opened)->navigations, std::vector<std::wstring>{L"https://a.test/next"});

    // Unlike the ordinary new tab, the incognito one comes to the front at once.
    Ask(tab, kPageMenuOpenLinkInIncognitoTab, Link(L"https://a.test/private"));
    EXPECT_TRUE(TabList.back()->incognito);
    EXPECT_EQ(GetActiveTab(), TabList.back());
}

TEST_F(PageMenu, AnAddressOfThePagesOwnMarkupOpensNoTab) {
    auto tab = OpenTab(L"https://a.test/");
    const size_t tabs = TabList.size();
    const size_t pending = normal_->pending.size();
    // The hook returns these commands although the menu greys them for such an address, so the
    // command itself has to refuse, not just the menu.
    for (int command : {kPageMenuOpenLinkInNewTab, kPageMenuOpenLinkInIncognitoTab})
        Ask(tab, command, Link(L"data:text/html,<script>postMessage('x')</script>"));
    auto image = Make<FakeTarget>();
    image->source = L"data:text/html,<h1>x</h1>";
    image->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE;
    Ask(tab, kPageMenuOpenImageInNewTab, image);
    EXPECT_EQ(TabList.size(), tabs);
    // No controller was asked for either, so no tab was begun and then dropped.
    EXPECT_EQ(normal_->pending.size(), pending);
}

TEST_F(PageMenu, ATabBehindTheActiveOneShowsNoMenu) {
    auto behind = OpenTab(L"https://a.test/");
    // The tab opened last is the active one, which puts the first behind it.
    OpenTab(L"https://b.test/");
    Ask(behind, kPageMenuCopyLinkAddress, Link(L"https://a.test/next"));
    EXPECT_EQ(menus_, 0);
}

TEST_F(PageMenu, TextFieldCommandsGoThroughTheWindowsClipboard) {
    auto tab = OpenTab(L"https://a.test/");
    auto field = Make<FakeTarget>();
    field->editable = true;
    field->selection = L"typed \"text\"";
    // A known text beforehand, so that finding the selection afterwards proves Cut has replaced
    // it.
    ASSERT_TRUE(CopyTextToClipboard(Main.window, L"before"));
    Ask(tab, kPageMenuCut, field);
    EXPECT_EQ(ReadClipboardText(Main.window), L"typed \"text\"");
    // Stops the test here if no script ran, since back() on an empty list is undefined.
    ASSERT_FALSE(ViewOf(tab)->executed.empty());
    EXPECT_EQ(ViewOf(tab)->executed.back().script, L"document.execCommand('delete')");

    // The quotes and the line break must arrive escaped in the script's string literal; unescaped,
    // they would end the string early or break the script.
    ASSERT_TRUE(CopyTextToClipboard(Main.window, L"line \"one\"\nline two"));
    Ask(tab, kPageMenuPaste, field);
    EXPECT_EQ(ViewOf(tab)->executed.back().script,
              L"document.execCommand('insertText', false, \"line \\\"one\\\"\\nline two\")");

    Ask(tab, kPageMenuSelectAll, field);
    EXPECT_EQ(ViewOf(tab)->executed.back().script, L"document.execCommand('selectAll')");
}

// The field may be in a frame of another site, which no script of the page reaches: the engine's
// own command acts there instead.
TEST_F(PageMenu, TextFieldCommandsPickTheEnginesOwnWhenItOffersThem) {
    struct Case {
        const char* name;
        int choice;
        std::wstring engineName;
        bool engineEnabled;
        bool picked; // the engine's command is carried out; otherwise the page's script runs
    };
    const Case cases[] = {
        {"cut", kPageMenuCut, L"cut", true, true},
        {"paste", kPageMenuPaste, L"paste", true, true},
        {"select all", kPageMenuSelectAll, L"selectAll", true, true},
        {"the engine's command cannot act", kPageMenuSelectAll, L"selectAll", false, false},
    };
    auto tab = OpenTab(L"https://a.test/");
    ASSERT_TRUE(CopyTextToClipboard(Main.window, L"clipboard"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = Make<FakeTarget>();
        field->editable = true;
        field->selection = L"typed";
        auto args = Make<FakeArgsWithCommands>();
        args->target = field;
        args->items = Make<FakeItems>();
        // The ids run in the order of the names: cut 40, copy 41, paste 42, selectAll 43. An id
        // less 40 is therefore the item's index, which the check below uses.
        INT32 id = 40;
        for (const wchar_t* name : {L"cut", L"copy", L"paste", L"selectAll"}) {
            auto item = Make<FakeItem>();
            item->name = name;
            item->id = id++;
            // Only the command the case is about can be disabled; the other three stay enabled.
            item->enabled = name != c.engineName || c.engineEnabled;
            args->items->items.push_back(item);
        }
        // All cases share one tab, so its scripts are counted anew for each and only the
        // difference matters.
        const size_t scripts = ViewOf(tab)->executed.size();
        choice_ = c.choice;
        OnContextMenuRequested(tab, tab->webview.Get(), args.Get());
        if (c.picked) {
            // Guards the index below: a selected still at -1 would give -41.
            ASSERT_GE(args->selected, 40);
            EXPECT_EQ(args->items->items[args->selected - 40]->name, c.engineName);
            EXPECT_EQ(ViewOf(tab)->executed.size(), scripts);
        } else {
            // A disabled command is not picked, and exactly one script runs in its place.
            EXPECT_EQ(args->selected, -1);
            EXPECT_EQ(ViewOf(tab)->executed.size(), scripts + 1);
        }
    }
}

} // namespace
} // namespace core_test
