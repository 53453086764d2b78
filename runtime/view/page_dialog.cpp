/*
 * Shows a page's question as a child window of its view and hands the user's answer to a callback.
 * CreatePageDialog fills a DialogState, passes it to the new window, measures the message, then
 * makes the controls where LayOutDialog puts them; PlacePageDialog runs the same layout again
 * later. ControlProc sees the controls' keys first and turns Enter, Escape and Tab into Answer or
 * MoveFocus, while button clicks reach Answer through DialogProc. Answer destroys the window
 * before it runs the callback, and WM_NCDESTROY deletes the state, so nothing may touch the state
 * after Answer returns.
 */
#include "view/page_dialog.h"

#include "view/gdi_scoped.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <vector>

namespace rt {

namespace {

constexpr int kMostDialogWidth = 480;
constexpr int kPadding = 16;
constexpr int kGap = 10;
constexpr int kTopMargin = 12; // between the view's top and the dialog
constexpr int kButtonWidth = 88;
constexpr int kLeastMessageLines = 2;
constexpr size_t kMostShownChars = 4000;
constexpr int kFontPixels = 15; // at 96 dots per inch

} // namespace

// A negative view width gives 0 rather than a negative rectangle.
int DialogWidth(int viewWidth) {
    return std::max(0, std::min(viewWidth, kMostDialogWidth));
}

// Takes the padding off both sides: 480 leaves 448, and a dialog narrower than 32 leaves 0.
int MessageWidth(int dialogWidth) {
    return std::max(0, dialogWidth - 2 * kPadding);
}

// Works in two passes: it first adds up the heights that do not depend on the message to find the
// message's room, then stacks the parts downwards with y as the running edge. It touches no
// window, so it can run before the controls exist.
DialogLayout LayOutDialog(const DialogRequest& request, const DialogMetrics& metrics, int viewWidth,
                          int viewHeight) {
    DialogLayout layout;
    const int width = DialogWidth(viewWidth);
    // At least 1, so that metrics of zero still give every row some height.
    const int line = std::max(1, metrics.lineHeight);
    const int right = width - kPadding;
    const int fieldHeight = line + 8;
    const int buttonHeight = std::max(26, line + 10);
    const bool prompt = request.kind == DialogKind::Prompt;

    // Everything but the message, top to bottom, then what is left for the message.
    int fixed = kPadding + line + kGap + kGap + buttonHeight + kPadding;
    if (prompt)
        fixed += fieldHeight + kGap;
    if (request.offerSuppress)
        fixed += line + 4 + kGap;
    // The margin is given up when the view is too short for it and two message lines. For an alert
    // with a 16 pixel line, fixed is 94, so a view 150 high (94 + 24 + 32) keeps the margin and
    // one of 149 does not.
    const int top =
        viewHeight >= fixed + 2 * kTopMargin + kLeastMessageLines * line ? kTopMargin : 0;
    // In that alert, a view 400 high leaves 400 - 24 - 94 = 282 for the message; a message 300
    // high is cut to 282 and scrolls. The room never drops below two lines.
    const int room = std::max(kLeastMessageLines * line, viewHeight - 2 * top - fixed);
    int messageHeight = std::max(line, metrics.messageHeight);
    if (messageHeight > room) {
        messageHeight = room;
        layout.messageScrolls = true;
    }

    int y = kPadding;
    layout.heading = {kPadding, y, right, y + line};
    y += line + kGap;
    layout.message = {kPadding, y, right, y + messageHeight};
    y += messageHeight + kGap;
    if (prompt) {
        layout.text = {kPadding, y, right, y + fieldHeight};
        y += fieldHeight + kGap;
    }
    if (request.offerSuppress) {
        layout.suppress = {kPadding, y, right, y + line + 4};
        y += line + 4 + kGap;
    }
    y += kGap;
    const bool alert = request.kind == DialogKind::Alert;
    // Buttons are placed from the right edge inwards. At width 480 the right edge is 464, so
    // Cancel takes 376 to 464 and OK 280 to 368; an alert has no Cancel, and its OK takes 376 to
    // 464.
    int buttonRight = right;
    if (!alert) {
        layout.cancel = {buttonRight - kButtonWidth, y, buttonRight, y + buttonHeight};
        buttonRight -= kButtonWidth + 8;
    }
    layout.ok = {buttonRight - kButtonWidth, y, buttonRight, y + buttonHeight};
    y += buttonHeight + kPadding;

    // Only this rectangle is in the view's coordinates, so the centring offset must not be added
    // to the parts above.
    const int left = (viewWidth - width) / 2;
    layout.dialog = {left, top, left + width, top + y};
    return layout;
}

std::wstring ShownMessage(const std::wstring& message) {
    std::wstring shown;
    const size_t count = std::min(message.size(), kMostShownChars);
    // Leaves spare room because a lone line feed grows into two characters.
    shown.reserve(count + count / 8 + 1);
    for (size_t i = 0; i < count; ++i) {
        wchar_t c = message[i];
        // A CR LF pair counts as one line end, so the LF is skipped here: "a\r\nb\nc" becomes
        // "a\r\nb\r\nc". A CR that is the last character taken still gives a full line end.
        if (c == L'\r') {
            if (i + 1 < count && message[i + 1] == L'\n')
                ++i;
            shown += L"\r\n";
        } else if (c == L'\n') {
            shown += L"\r\n";
        } else if (c == L'\t') {
            shown += c;
        } else if (c < 0x20 || c == 0x7f) {
            shown += L' ';
        } else {
            shown += c;
        }
    }
    // A surrogate pair cut in two would show as a box.
    if (!shown.empty() && shown.back() >= 0xD800 && shown.back() <= 0xDBFF)
        shown.pop_back();
    // Tests the original length, since the shown text may have grown with added carriage returns.
    // It comes after the surrogate check so that the ellipsis follows a whole character.
    if (message.size() > kMostShownChars)
        shown += L"\x2026";
    return shown;
}

namespace {

// Everything one dialog needs while its window lives. The window holds the pointer in
// GWLP_USERDATA, and WM_NCDESTROY deletes it. The fonts and the brush are kept here because the
// controls go on using the handles without owning them. A control's handle stays null when the
// request does not call for it.
struct DialogState {
    HWND hwnd = nullptr;
    DialogRequest request;
    DialogDone done;
    DialogKeyOffer keys;
    ScopedGdiObject<HFONT> font;
    ScopedGdiObject<HFONT> bold;
    ScopedGdiObject<HBRUSH> background;
    DialogMetrics metrics;
    HWND heading = nullptr;
    HWND message = nullptr;
    HWND text = nullptr;
    HWND suppress = nullptr;
    HWND ok = nullptr;
    HWND cancel = nullptr;
};

// Finds the module that contains this very function, so the window class belongs to the right one
// whether the code sits in an executable or a DLL. The reference count is left unchanged, so there
// is nothing to free.
HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// Null before WM_NCCREATE and after WM_NCDESTROY. The cast is unchecked, so hwnd must be a window
// of this dialog class.
DialogState* StateOf(HWND hwnd) {
    return reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// A null window, as GetFocus gives when this thread has no focus, counts as outside.
bool Contains(HWND dialog, HWND window) {
    return window && (window == dialog || IsChild(dialog, window));
}

// The controls the Tab key moves between, in order.
std::vector<HWND> TabStops(const DialogState& s) {
    // The read-only message is left out: it can take the focus by a click, but Tab does not stop
    // there.
    std::vector<HWND> stops;
    for (HWND control : {s.text, s.suppress, s.ok, s.cancel}) {
        if (control)
            stops.push_back(control);
    }
    return stops;
}

void MoveFocus(DialogState& s, HWND from, bool back) {
    std::vector<HWND> stops = TabStops(s);
    if (stops.empty())
        return;
    auto at = std::find(stops.begin(), stops.end(), from);
    // A control that is not a stop, such as the message, counts as the first one, so Tab from it
    // goes to the second stop.
    size_t index = at == stops.end() ? 0 : static_cast<size_t>(at - stops.begin());
    // Wraps at both ends. With three stops, Tab from index 2 gives 3 % 3 = 0, and Shift+Tab from 0
    // gives (0 + 2) % 3 = 2; adding the size before taking 1 away keeps the unsigned index from
    // wrapping below zero.
    size_t next = back ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
    SetFocus(stops[next]);
    // Selects the whole field so that typing replaces what it held.
    if (stops[next] == s.text)
        SendMessageW(s.text, EM_SETSEL, 0, -1);
}

std::wstring WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    // One more than the length, for the terminating null that GetWindowTextW writes.
    std::wstring text(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
    int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    // The reported length may exceed the real one, so the text is cut to what was actually copied.
    text.resize(static_cast<size_t>(std::max(0, copied)));
    return text;
}

// Answers once: the window goes first (the answer may show the page's next dialog in the same
// view), then the answer.
void Answer(DialogState& s, bool ok) {
    // The field and the checkbox must be read now, while their windows still exist.
    DialogAnswer answer;
    answer.ok = ok;
    answer.asked = true;
    if (s.text)
        answer.text = WindowText(s.text);
    if (s.suppress)
        answer.suppress = SendMessageW(s.suppress, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // The callback and the handle are taken out of s first, because destroying the window deletes
    // s.
    DialogDone done = std::move(s.done);
    HWND hwnd = s.hwnd;
    // The keyboard goes back to the page, which sees the dialog gone (hidden) as it arrives.
    if (Contains(hwnd, GetFocus())) {
        ShowWindow(hwnd, SW_HIDE);
        SetFocus(GetParent(hwnd));
    }
    DestroyWindow(hwnd); // s goes with it
    if (done)
        done(answer);
}

// Keys in the dialog's controls: the host's shortcuts first (closing the tab, a new tab), then
// Enter, Escape and Tab as in any dialog; the controls keep the rest.
LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    // Subclass keeps the control's former procedure in the control's own user data; the dialog's
    // user data holds the state instead.
    auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_USERDATA));
    HWND dialog = GetParent(control);
    DialogState* s = dialog ? StateOf(dialog) : nullptr;
    if (!original)
        return DefWindowProcW(control, message, wParam, lParam);
    // Without a state there is nobody to answer, and the control simply behaves as its class does.
    if (!s)
        return CallWindowProcW(original, control, message, wParam, lParam);
    const auto vk = static_cast<unsigned>(wParam & 0xFF);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // Ctrl+Alt combinations arrive as WM_KEYDOWN, not WM_SYSKEYDOWN, so the Alt key's state is
        // looked at as well.
        const bool alt = message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
        // Shortcuts come with Ctrl or Alt, or are function keys.
        const bool offered = ctrl || alt || (vk >= VK_F1 && vk <= VK_F24);
        if (offered && s->keys) {
            // Calling the copy keeps the function object alive even if the state that held it is
            // deleted during the call.
            DialogKeyOffer keys = s->keys; // the host may destroy the dialog meanwhile
            if (keys(message, vk, lParam)) {
                MSG typed;
                // The message loop's TranslateMessage has already queued the key's character by
                // now. It is removed so that a key the host used does not also type into the
                // field.
                while (PeekMessageW(&typed, control, WM_CHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
                }
                return 0;
            }
            // The host may decline the key and still have closed the dialog; s would then be
            // dangling, so the control is checked before s is used again.
            if (!IsWindow(control))
                return 0;
        }
        if (message == WM_SYSKEYDOWN)
            break; // Alt+F4 and the window menu reach the top-level window
        if (vk == VK_RETURN) {
            // Enter accepts from any control but Cancel, so it also does from the checkbox and the
            // message. Return at once, since s and the control are gone.
            Answer(*s, control != s->cancel);
            return 0;
        }
        if (vk == VK_ESCAPE) {
            Answer(*s, false);
            return 0;
        }
        if (vk == VK_TAB) {
            MoveFocus(*s, control, GetKeyState(VK_SHIFT) < 0);
            return 0;
        }
        break;
    }
    case WM_CHAR:
        // Their characters would beep in a field.
        if (wParam == L'\r' || wParam == L'\x1b' || wParam == L'\t')
            return 0;
        break;
    default:
        break;
    }
    return CallWindowProcW(original, control, message, wParam, lParam);
}

// The former procedure is stored before ControlProc is installed, so that ControlProc finds it
// from its first message on. This takes up the control's user data, which must not be used for
// anything else.
void Subclass(HWND control) {
    auto original = GetWindowLongPtrW(control, GWLP_WNDPROC);
    SetWindowLongPtrW(control, GWLP_USERDATA, original);
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc));
}

void Paint(DialogState& s) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(s.hwnd, &paint);
    RECT client{};
    GetClientRect(s.hwnd, &client);
    // Fills the whole client area because WM_ERASEBKGND erases nothing; WS_CLIPCHILDREN keeps the
    // fill off the controls.
    FillRect(dc, &client, s.background.Get());
    ScopedGdiObject<HBRUSH> edge(CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW)));
    FrameRect(dc, &client, edge.Get());
    // A band along the top marks the dialog as the browser's, not the page's.
    RECT band{client.left, client.top, client.right, client.top + 3};
    ScopedGdiObject<HBRUSH> accent(CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT)));
    FillRect(dc, &band, accent.Get());
    EndPaint(s.hwnd, &paint);
}

LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state arrives as the creation parameter. Storing it, and the handle in it, here means
    // that s.hwnd is already set when CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* state = static_cast<DialogState*>(create->lpCreateParams);
        state->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    DialogState* s = StateOf(hwnd);
    if (!s)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // Accepts a button's click or a command that comes from no control (lParam 0); other
            // notifications from the two buttons are swallowed.
            if (HIWORD(wParam) == BN_CLICKED || lParam == 0)
                Answer(*s, LOWORD(wParam) == IDOK);
            return 0;
        }
        break;
    // Read-only edit fields send this message too, so the message gets the same background as the
    // heading. The system does not free the returned brush, and the state keeps it alive for the
    // next paint.
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(s->background.Get());
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers everything
    case WM_PAINT:
        Paint(*s);
        return 0;
    // A click on the dialog's bare surface brings the keyboard to it, which a child window does
    // not get by itself.
    case WM_LBUTTONDOWN:
        FocusPageDialog(hwnd);
        return 0;
    case WM_NCDESTROY:
        // The pointer is cleared before the delete so that StateOf gives null from here on. The
        // children are already destroyed at this point, so no control still uses the fonts.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete s;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// May be called for every dialog: a class already registered counts as success, also when it
// appears between the check and the registration.
bool RegisterDialogClass(HINSTANCE module) {
    WNDCLASSEXW existing{sizeof(existing)};
    if (GetClassInfoExW(module, kPageDialogClassName, &existing))
        return true;
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = DialogProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPageDialogClassName;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Made at its place and size: a multi-line field made empty and sized later lays its text out
// for every width it passes through, which under Wine takes seconds for a long message.
HWND MakeControl(DialogState& s, const wchar_t* className, const wchar_t* text, DWORD style, int id,
                 const RECT& place, HFONT font, DWORD exStyle = 0) {
    // For a child window the menu parameter carries the control's id, which comes back in
    // WM_COMMAND.
    HWND control =
        CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, place.left,
                        place.top, place.right - place.left, place.bottom - place.top, s.hwnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
    if (control) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        Subclass(control);
    }
    return control;
}

// Fills in the line height and the wrapped height of the message. Without a device context the
// defaults of DialogMetrics stay.
void Measure(DialogState& s, const std::wstring& shown, int width) {
    ScopedMemoryDC dc(nullptr); // like the screen
    if (!dc.Get())
        return;
    ScopedSelect select(dc.Get(), s.font.Get());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    s.metrics.lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    RECT area{0, 0, width, 0};
    // An empty message is measured as one space, so it still takes a line's height.
    std::wstring text = shown.empty() ? L" " : shown;
    // DT_CALCRECT draws nothing and just extends the rectangle downwards. DT_EDITCONTROL makes the
    // wrapping follow a multi-line edit field, which is what will show the text.
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &area,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    s.metrics.messageHeight = area.bottom - area.top;
}

void Move(HWND control, const RECT& r) {
    if (control)
        MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

} // namespace

void PlacePageDialog(HWND dialog) {
    DialogState* s = dialog ? StateOf(dialog) : nullptr;
    if (!s)
        return;
    RECT view{};
    GetClientRect(GetParent(dialog), &view);
    // A client rectangle starts at 0,0, so right and bottom are the view's width and height.
    DialogLayout layout = LayOutDialog(s->request, s->metrics, view.right, view.bottom);
    const RECT& d = layout.dialog;
    // Puts the dialog back above the view's other children without activating it.
    SetWindowPos(dialog, HWND_TOP, d.left, d.top, d.right - d.left, d.bottom - d.top,
                 SWP_NOACTIVATE);
    Move(s->heading, layout.heading);
    Move(s->message, layout.message);
    // The control's current style tells whether the bar is there; it is switched only on a change,
    // and the text is then redrawn because its usable width differs.
    bool scrolls = (GetWindowLongPtrW(s->message, GWL_STYLE) & WS_VSCROLL) != 0;
    if (s->message && scrolls != layout.messageScrolls) {
        ShowScrollBar(s->message, SB_VERT, layout.messageScrolls);
        InvalidateRect(s->message, nullptr, TRUE);
    }
    Move(s->text, layout.text);
    Move(s->suppress, layout.suppress);
    Move(s->ok, layout.ok);
    Move(s->cancel, layout.cancel);
}

void FocusPageDialog(HWND dialog) {
    DialogState* s = dialog ? StateOf(dialog) : nullptr;
    if (!s)
        return;
    HWND first = s->text ? s->text : s->ok;
    if (first) {
        SetFocus(first);
        if (first == s->text)
            SendMessageW(s->text, EM_SETSEL, 0, -1);
    }
}

HWND CreatePageDialog(HWND view, DialogRequest request, DialogDone done, DialogKeyOffer keys) {
    HINSTANCE module = ThisModule();
    if (!view || !RegisterDialogClass(module))
        return nullptr;
    auto owned = std::make_unique<DialogState>();
    DialogState& s = *owned;
    s.request = std::move(request);
    s.done = std::move(done);
    s.keys = std::move(keys);
    // The face and size of the browser's own chrome, never smaller than the system's.
    NONCLIENTMETRICSW system{sizeof(system)};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(system), &system, 0);
    LOGFONTW face = system.lfMessageFont;
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    // A negative height asks for the character height rather than the cell height, so the sizes
    // are compared as positive numbers. At 96 dpi a system font of -12 becomes -15; at 192 dpi the
    // least is MulDiv(15, 192, 96) = 30.
    face.lfHeight = -std::max<LONG>(std::abs(face.lfHeight), MulDiv(kFontPixels, dpi, 96));
    wcscpy_s(face.lfFaceName, L"Segoe UI");
    s.font.Reset(CreateFontIndirectW(&face));
    // The heading's font differs from the other one in weight alone.
    face.lfWeight = FW_BOLD;
    s.bold.Reset(CreateFontIndirectW(&face));
    s.background.Reset(CreateSolidBrush(GetSysColor(COLOR_WINDOW)));

    // Starts hidden and with no size; PlacePageDialog gives it its place once the controls exist.
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach the controls inside.
    HWND hwnd =
        CreateWindowExW(WS_EX_CONTROLPARENT, kPageDialogClassName, s.request.heading.c_str(),
                        WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, view, nullptr,
                        module, owned.get());
    if (!hwnd)
        return nullptr;
    owned.release(); // the window's now, deleted as it goes

    RECT client{};
    GetClientRect(view, &client);
    std::wstring shown = ShownMessage(s.request.message);
    // The measuring has to come before the layout, as the message's height decides where the parts
    // below it go and whether it needs a scroll bar.
    Measure(s, shown, MessageWidth(DialogWidth(client.right)));
    DialogLayout layout = LayOutDialog(s.request, s.metrics, client.right, client.bottom);

    s.heading =
        MakeControl(s, L"STATIC", s.request.heading.c_str(), SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS,
                    -1, layout.heading, s.bold.Get());
    // A read-only field rather than a label: a long message scrolls, and can be copied. Its
    // text comes once it has its font, margins and width, so that it is laid out once.
    s.message = MakeControl(s, L"EDIT", L"",
                            ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                                (layout.messageScrolls ? WS_VSCROLL : 0),
                            kDialogMessageId, layout.message, s.font.Get());
    if (s.message) {
        SendMessageW(s.message, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
        SetWindowTextW(s.message, shown.c_str());
    }
    // These handles stay null for other kinds of request, and TabStops, Move and Answer rely on
    // that to skip them.
    if (s.request.kind == DialogKind::Prompt) {
        s.text = MakeControl(s, L"EDIT", s.request.defaultText.c_str(), ES_AUTOHSCROLL | WS_TABSTOP,
                             kDialogTextId, layout.text, s.font.Get(), WS_EX_CLIENTEDGE);
    }
    if (s.request.offerSuppress) {
        s.suppress = MakeControl(s, L"BUTTON", L"Don't let this page create more dialogs",
                                 BS_AUTOCHECKBOX | WS_TABSTOP, kDialogSuppressId, layout.suppress,
                                 s.font.Get());
    }
    s.ok = MakeControl(s, L"BUTTON", s.request.okLabel.c_str(), BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK,
                       layout.ok, s.font.Get());
    if (s.request.kind != DialogKind::Alert) {
        s.cancel = MakeControl(s, L"BUTTON", s.request.cancelLabel.c_str(),
                               BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, layout.cancel, s.font.Get());
    }
    PlacePageDialog(hwnd);
    // Shown last, with its parts in place, and without activation: the keyboard stays where it is
    // until FocusPageDialog is called or the user clicks the dialog.
    ShowWindow(hwnd, SW_SHOWNA);
    return hwnd;
}

} // namespace rt
