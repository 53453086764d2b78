// A page's dialogs against this machine's Chromium: they live in the page's view, the host's
// loop and its other views carry on while one is open, and the user can refuse a page more.
// Their layout and text rules are tested alone first.
#include "../fakes/held_keys.h"
#include "page/page.h"
#include "runtime_fixture.h"
#include "view/page_dialog.h"
#include "view/view_window.h"

#include <gtest/gtest.h>

#include <optional>

namespace qbtest {
namespace {

using rt::DialogKind;
using rt::DialogLayout;
using rt::DialogRequest;
using rt::kDialogMessageId;
using rt::kDialogSuppressId;
using rt::kDialogTextId;

int Width(const RECT& r) {
    return r.right - r.left;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST(DialogLayoutRules, EachKindGetsItsPartsCentredNearTheTopOfTheView) {
    struct Case {
        DialogKind kind;
        bool offerSuppress;
        bool hasText, hasCancel;
    };
    const Case cases[] = {
        {DialogKind::Alert, false, false, false},
        {DialogKind::Confirm, false, false, true},
        {DialogKind::Prompt, true, true, true},
        {DialogKind::Alert, true, false, false},
    };
    rt::DialogMetrics metrics{16, 32};
    for (const Case& c : cases) {
        DialogRequest request;
        request.kind = c.kind;
        request.offerSuppress = c.offerSuppress;
        DialogLayout layout = rt::LayOutDialog(request, metrics, 1000, 700);
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(1000 - layout.dialog.right, layout.dialog.left); // centred
        EXPECT_LT(layout.dialog.top, 40);
        EXPECT_LT(Width(layout.dialog), 600); // a reading width, not the view's
        RECT own{0, 0, Width(layout.dialog), layout.dialog.bottom - layout.dialog.top};
        EXPECT_EQ(32, layout.message.bottom - layout.message.top);
        EXPECT_FALSE(layout.messageScrolls);
        EXPECT_EQ(c.hasText, !IsRectEmpty(&layout.text));
        EXPECT_EQ(c.offerSuppress, !IsRectEmpty(&layout.suppress));
        EXPECT_EQ(c.hasCancel, !IsRectEmpty(&layout.cancel));
        // Top to bottom, nothing overlapping, all inside the dialog.
        int bottom = layout.message.bottom;
        for (const RECT* part : {&layout.text, &layout.suppress}) {
            if (!IsRectEmpty(part)) {
                EXPECT_GE(part->top, bottom);
                bottom = part->bottom;
            }
        }
        EXPECT_GE(layout.ok.top, bottom);
        for (const RECT* part : {&layout.heading, &layout.message, &layout.ok})
            EXPECT_TRUE(Inside(*part, own));
        if (c.hasCancel) {
            EXPECT_GE(layout.cancel.left, layout.ok.right); // OK first, then Cancel
        }
    }
}

TEST(DialogLayoutRules, ALongMessageScrollsWithinAViewThatCannotHoldIt) {
    DialogRequest request;
    request.kind = DialogKind::Confirm;
    DialogLayout layout = rt::LayOutDialog(request, {16, 5000}, 300, 240);
    EXPECT_TRUE(layout.messageScrolls);
    EXPECT_LE(Width(layout.dialog), 300);
    EXPECT_LE(layout.dialog.bottom, 240);
    EXPECT_GE(layout.message.bottom - layout.message.top, 32); // still a couple of lines
}

TEST(DialogTextRules, MessagesAreCutShortAndHaveNoControlCharacters) {
    EXPECT_EQ(L"a\r\nb\r\nc\r\nd", rt::ShownMessage(L"a\nb\r\nc\rd"));
    EXPECT_EQ(L"tab\there nul", rt::ShownMessage(std::wstring(L"tab\there\0nul", 12)));
    std::wstring huge(10'000'000, L'x');
    std::wstring shown = rt::ShownMessage(huge);
    EXPECT_LT(shown.size(), 10'000u);
    EXPECT_EQ(L'\x2026', shown.back());
}

TEST(DialogTextRules, TheHeadingNamesTheSiteAndNeverItsCredentials) {
    struct Case {
        const char* url;
        const wchar_t* heading;
    };
    const Case cases[] = {
        {"http://a.test:8080/ask?x#y", L"a.test:8080 says"},
        {"https://bank.test@evil.test/", L"evil.test says"},
        {"https://[::1]:9000", L"[::1]:9000 says"},
        {"file:///C:/page.html", L"Message from the web page"},
        {"data:text/html,hi", L"Message from the web page"},
        {"about:blank", L"Message from the web page"},
        {"", L"Message from the web page"},
        // "://" elsewhere is the page's own text: a blank frame or a data document of any page.
        {"about:blank#://bank.test/", L"Message from the web page"},
        {"data:text/html,x://bank.test/", L"Message from the web page"},
        {"javascript://bank.test/%0aalert(1)", L"Message from the web page"},
        {"HTTPS://bank.test/", L"bank.test says"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.heading, rt::DialogHeading(c.url)) << c.url;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// The dialog in a view of its own, without a page: its keyboard.
class ViewDialogs : public testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ViewDialogsParent";
        RegisterClassExW(&wc);
        parent = CreateWindowExW(0, wc.lpszClassName, L"dialog test",
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640,
                                 480, nullptr, nullptr, wc.hInstance, nullptr);
    }
    static void TearDownTestSuite() { DestroyWindow(parent); }
    void SetUp() override {
        view = std::make_unique<rt::ViewWindow>(parent, [](const std::string&, nlohmann::json) {});
        view->SetBounds({0, 0, 600, 400});
        view->SetVisible(true);
    }
    HWND Show(DialogKind kind) {
        DialogRequest request;
        request.kind = kind;
        request.message = L"Sure?";
        request.defaultText = L"typed";
        view->ShowDialog(request, [this](const rt::DialogAnswer& given) { answer = given; });
        return view->DialogHandle();
    }

    static inline HWND parent = nullptr;
    std::unique_ptr<rt::ViewWindow> view;
    std::optional<rt::DialogAnswer> answer;
};

LPARAM KeyDown(unsigned scanCode) {
    return 1 | static_cast<LPARAM>(scanCode) << 16;
}

TEST_F(ViewDialogs, EnterAnswersWithTheFocusedButtonOrOkAndEscapeCancels) {
    struct Case {
        DialogKind kind;
        int focus; // a control id
        UINT key;
        bool ok;
        const wchar_t* text;
    };
    const Case cases[] = {
        {DialogKind::Alert, IDOK, VK_RETURN, true, L""},
        {DialogKind::Confirm, IDCANCEL, VK_RETURN, false, L""},
        {DialogKind::Confirm, IDOK, VK_ESCAPE, false, L""},
        {DialogKind::Prompt, kDialogTextId, VK_RETURN, true, L"typed"},
        {DialogKind::Prompt, kDialogTextId, VK_ESCAPE, false, L"typed"},
    };
    for (const Case& c : cases) {
        answer.reset();
        HWND dialog = Show(c.kind);
        ASSERT_TRUE(dialog);
        HWND control = GetDlgItem(dialog, c.focus);
        SetFocus(control);
        SendMessageW(control, WM_KEYDOWN, c.key, KeyDown(MapVirtualKeyW(c.key, MAPVK_VK_TO_VSC)));
        ASSERT_TRUE(answer) << static_cast<int>(c.kind) << " " << c.key;
        EXPECT_EQ(c.ok, answer->ok);
        EXPECT_EQ(c.text, answer->text);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(nullptr, view->DialogHandle());
    }
}

TEST_F(ViewDialogs, TheDialogHasTheViewsKeyboardAndTheHostStillGetsItsShortcuts) {
    HWND dialog = Show(DialogKind::Prompt);
    ASSERT_TRUE(dialog);
    HWND field = GetDlgItem(dialog, kDialogTextId);
    EXPECT_EQ(field, GetFocus());
    // The keyboard goes with the view when it hides, and comes back to the dialog with it.
    view->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_NE(field, GetFocus());
    view->SetVisible(true);
    view->Focus();
    EXPECT_EQ(field, GetFocus());
    // Tab moves through the dialog's controls and around.
    SendMessageW(field, WM_KEYDOWN, VK_TAB, KeyDown(0x0F));
    EXPECT_EQ(GetDlgItem(dialog, IDOK), GetFocus());

    // A shortcut typed in the dialog reaches the host, which may close the view (the tab)
    // meanwhile: the dialog goes with it, answering nothing.
    std::vector<unsigned> offered;
    view->SetAcceleratorKeyHandler([&](UINT, unsigned virtualKey, LPARAM) {
        offered.push_back(virtualKey);
        view.reset();
        return true;
    });
    {
        HeldKeys keys({VK_CONTROL});
        SendMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, 'W', KeyDown(0x11));
    }
    EXPECT_EQ(std::vector<unsigned>{'W'}, offered);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(answer);
}

class Dialogs : public EngineSuite {
protected:
    HWND OpenDialog() const {
        return FindWindowExW(view->ViewWindow(), nullptr, rt::kPageDialogClassName, nullptr);
    }
    // Pumps until the page's dialog is open and shows message.
    HWND WaitForDialog(const std::wstring& message) const {
        HWND dialog = nullptr;
        PumpUntil([&] {
            dialog = OpenDialog();
            return dialog && TextOf(GetDlgItem(dialog, kDialogMessageId)) == message;
        });
        return dialog;
    }
    std::wstring Title() const {
        LPWSTR text = nullptr;
        webView->get_DocumentTitle(&text);
        return TakeString(text);
    }
    void Load(const std::string& path) {
        server->Add(path, "<title>waiting</title>");
        ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", path)));
    }
};

void Click(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

TEST_F(Dialogs, ConfirmAndPromptAskInsideTheViewAndTheirAnswersReachThePage) {
    Load("/ask");
    ASSERT_HRESULT_SUCCEEDED(webView->ExecuteScript(
        L"setTimeout(() => { document.title = confirm('Go?') ? 'yes' : 'no'; })", nullptr));
    HWND dialog = WaitForDialog(L"Go?");
    ASSERT_TRUE(dialog);
    // The page's, not the host window's: inside its view, the host window still enabled.
    EXPECT_EQ(view->ViewWindow(), GetParent(dialog));
    EXPECT_TRUE(IsWindowEnabled(view->window));
    EXPECT_EQ(L"a.test:" + std::to_wstring(server->Port()) + L" says", TextOf(dialog));
    EXPECT_EQ(nullptr, GetDlgItem(dialog, kDialogSuppressId)); // the page's first
    EXPECT_EQ(GetDlgItem(dialog, IDOK), GetFocus());
    Click(dialog, IDOK);
    EXPECT_TRUE(PumpUntil([&] { return Title() == L"yes"; })) << Utf8(Title());
    EXPECT_EQ(nullptr, OpenDialog());

    // A prompt's field starts with the default and has the keyboard; Enter answers with what
    // it holds, Escape cancels.
    const wchar_t kPrompt[] =
        L"setTimeout(() => { document.title = String(prompt('Name?', 'Ann')); })";
    ASSERT_HRESULT_SUCCEEDED(webView->ExecuteScript(kPrompt, nullptr));
    dialog = WaitForDialog(L"Name?");
    ASSERT_TRUE(dialog);
    HWND field = GetDlgItem(dialog, kDialogTextId);
    EXPECT_EQ(L"Ann", TextOf(field));
    EXPECT_EQ(field, GetFocus());
    SetWindowTextW(field, L"Bea \x00e9");
    SendMessageW(field, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(PumpUntil([&] { return Title() == L"Bea \x00e9"; })) << Utf8(Title());
    ASSERT_HRESULT_SUCCEEDED(webView->ExecuteScript(kPrompt, nullptr));
    dialog = WaitForDialog(L"Name?");
    ASSERT_TRUE(dialog);
    SendMessageW(GetDlgItem(dialog, kDialogTextId), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(PumpUntil([&] { return Title() == L"null"; })) << Utf8(Title());

    // A default text of millions of characters would hold the browser in the field's layout:
    // the field starts with its beginning.
    ASSERT_HRESULT_SUCCEEDED(webView->ExecuteScript(
        L"setTimeout(() => { document.title = String(prompt('Long?', '\u00e9'.repeat(1e6)))"
        L".length; })",
        nullptr));
    dialog = WaitForDialog(L"Long?");
    ASSERT_TRUE(dialog);
    const int length = GetWindowTextLengthW(GetDlgItem(dialog, kDialogTextId));
    EXPECT_GT(length, 1000);
    EXPECT_LE(length, 4000);
    EXPECT_EQ(L"\u00e9\u00e9\u00e9", TextOf(GetDlgItem(dialog, kDialogTextId)).substr(0, 3));
    Click(dialog, IDOK);
    EXPECT_TRUE(PumpUntil([&] { return Title() == std::to_wstring(length); })) << Utf8(Title());

    // Turned off, every dialog answers no at once.
    ComPtr<ICoreWebView2Settings> settings;
    ASSERT_HRESULT_SUCCEEDED(webView->get_Settings(&settings));
    ASSERT_HRESULT_SUCCEEDED(settings->put_AreDefaultScriptDialogsEnabled(FALSE));
    ASSERT_HRESULT_SUCCEEDED(webView->ExecuteScript(
        L"setTimeout(() => { document.title = confirm('Again?') ? 'yes' : 'no'; })", nullptr));
    bool opened = false;
    EXPECT_TRUE(PumpUntil([&] {
        opened = opened || OpenDialog();
        return Title() == L"no";
    })) << Utf8(Title());
    EXPECT_FALSE(opened);
}

TEST_F(Dialogs, AnAlertLoopHoldsOnlyItsOwnViewAndClosingTheViewEndsIt) {
    auto other = CreateView(environment, 320, 240);
    ASSERT_TRUE(other);
    server->Add("/other", "<title>other</title>");
    ASSERT_TRUE(NavigateAndWait(other->webView.Get(), server->Url("b.test", "/other")));
    Load("/loop");
    ASSERT_HRESULT_SUCCEEDED(webView->ExecuteScript(
        L"setTimeout(() => { let n = 0; while (true) alert('round ' + ++n); })", nullptr));
    // This very loop of the host's goes on while the page waits, and the other view answers.
    HWND dialog = WaitForDialog(L"round 1");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(IsWindowEnabled(view->window));
    EXPECT_EQ("\"other\"", Evaluate(other->webView.Get(), L"document.title"));

    // Hidden and shown with its view; kept centred over the view's top as the view moves.
    ASSERT_HRESULT_SUCCEEDED(view->controller->put_IsVisible(FALSE));
    EXPECT_FALSE(IsWindowVisible(dialog));
    ASSERT_HRESULT_SUCCEEDED(view->controller->put_IsVisible(TRUE));
    EXPECT_TRUE(IsWindowVisible(dialog));
    ASSERT_HRESULT_SUCCEEDED(view->controller->put_Bounds({10, 20, 410, 320}));
    RECT placed{};
    GetWindowRect(dialog, &placed);
    MapWindowPoints(nullptr, view->ViewWindow(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_NEAR(200, (placed.left + placed.right) / 2, 1);
    EXPECT_LT(placed.top, 40);

    // From the page's second dialog on, the user may refuse it more.
    Click(dialog, IDOK);
    dialog = WaitForDialog(L"round 2");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(GetDlgItem(dialog, kDialogSuppressId));

    ASSERT_HRESULT_SUCCEEDED(view->controller->Close());
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ("\"other\"", Evaluate(other->webView.Get(), L"document.title"));
}

TEST_F(Dialogs, ARefusedPageGetsCancelledAnswersUntilItNavigates) {
    Load("/many");
    const wchar_t kMany[] =
        L"setTimeout(() => { alert('one'); alert('two');"
        L"  for (let i = 0; i < 50; ++i) alert(i);"
        L"  document.title = 'after ' + confirm('more?') + ' ' + prompt('name?', 'x'); })";
    ASSERT_HRESULT_SUCCEEDED(webView->ExecuteScript(kMany, nullptr));
    HWND dialog = WaitForDialog(L"one");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(nullptr, GetDlgItem(dialog, kDialogSuppressId));
    Click(dialog, IDOK);
    dialog = WaitForDialog(L"two");
    ASSERT_TRUE(dialog);
    Click(dialog, kDialogSuppressId);
    Click(dialog, IDOK);
    bool opened = false;
    EXPECT_TRUE(PumpUntil([&] {
        opened = opened || OpenDialog();
        return Title() == L"after false null";
    })) << Utf8(Title());
    EXPECT_FALSE(opened);

    // Another document may ask again, from its first dialog on.
    Load("/many");
    ASSERT_HRESULT_SUCCEEDED(webView->ExecuteScript(kMany, nullptr));
    dialog = WaitForDialog(L"one");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(nullptr, GetDlgItem(dialog, kDialogSuppressId));
}

} // namespace
} // namespace qbtest
