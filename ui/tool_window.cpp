/*
 * Builds, paints and drives small popup windows owned by the main window. CreateToolWindow marks
 * each one with a window property, and that mark is how RepaintToolWindows and
 * TranslateToolWindowKey later recognise it among the thread's other windows. The window class
 * comes from the caller, whose procedure has to hand unhandled messages to ToolWindowDefProc for
 * the colours, the button painting, the focus memory and the removal of the properties to work.
 * AddControl turns push buttons into owner-drawn ones, so their painting arrives there as
 * WM_DRAWITEM and goes on to DrawToolButton.
 */
#include "ui/tool_window.h"

#include "shell/shell.h"
#include "store/settings.h"
#include "ui/gdi.h"
#include "ui/palette.h"

namespace {

const palette::Palette& Colors() {
    return palette::ForTheme(Settings.theme == 1);
}

// Marks a window as one of the tool windows, whose keys TranslateToolWindowKey handles.
const wchar_t kToolWindowProperty[] = L"QBToolWindow";
// Holds the handle of the child that had the focus when the window was deactivated. The control
// may be destroyed in the meantime, so WM_SETFOCUS checks the handle with IsChild before using it.
const wchar_t kLastFocusProperty[] = L"QBLastFocus";

// Ignores case. A failed lookup counts as no match, and a class name over 31 characters is cut to
// fit the buffer.
bool HasClass(HWND window, const wchar_t* name) {
    wchar_t found[32] = {};
    return GetClassNameW(window, found, 32) && lstrcmpiW(found, name) == 0;
}

bool DroppedDown(HWND control) {
    return HasClass(control, L"ComboBox") && SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0);
}

bool MultiLineEdit(HWND control) {
    return HasClass(control, L"Edit") && (GetWindowLongPtrW(control, GWL_STYLE) & ES_MULTILINE);
}

} // namespace

HWND CreateToolWindow(const wchar_t* windowClass, const wchar_t* title, int width, int height,
                      void* param) {
    HWND window = CreateWindowExW(0, windowClass, title,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, width,
                                  height, Main.window, nullptr, GetModuleHandleW(nullptr), param);
    if (window) {
        // The value only has to be non-null, because GetPropW returns null for a missing property.
        // The mark is set after creation, so messages handled during WM_CREATE still find the
        // window unmarked.
        SetPropW(window, kToolWindowProperty, reinterpret_cast<HANDLE>(1));
        CenterOverMain(window, width, height);
    }
    return window;
}

// Reaches only windows of the calling thread, so it has to run on the thread that created the tool
// windows.
void RepaintToolWindows() {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            if (GetPropW(window, kToolWindowProperty))
                RedrawWindow(window, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
            return TRUE;
        },
        0);
}

bool TranslateToolWindowKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || !message.hwnd)
        return false;
    // GA_ROOT follows parents, not owners, so it stops at the tool window instead of going on to
    // the main window.
    HWND window = GetAncestor(message.hwnd, GA_ROOT);
    if (!window || !GetPropW(window, kToolWindowProperty))
        return false;
    HWND focus = message.hwnd;
    // An open drop-down list takes its own Escape and Enter.
    if (DroppedDown(focus))
        return false;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    switch (message.wParam) {
    case VK_ESCAPE:
        SendMessageW(window, WM_CLOSE, 0, 0);
        return true;
    case VK_TAB: {
        // The code box takes Tab as indentation; Ctrl+Tab leaves it, as in a dialog.
        if (MultiLineEdit(focus) && !control)
            return false;
        const bool back = GetKeyState(VK_SHIFT) < 0;
        // When the window itself has the focus there is no current control, and the search starts
        // from the first one, or from the last with Shift. The key counts as used even if nothing
        // can take the focus.
        if (HWND next = GetNextDlgTabItem(window, focus == window ? nullptr : focus, back))
            SetFocus(next);
        return true;
    }
    case VK_RETURN:
        if (HasClass(focus, L"Button")) {
            // Check boxes toggle on Space; Enter presses push buttons only.
            const LONG_PTR type = GetWindowLongPtrW(focus, GWL_STYLE) & BS_TYPEMASK;
            // AddControl has replaced the push button types with BS_OWNERDRAW, so this type is
            // what tells a push button from a check box here.
            if (type != BS_OWNERDRAW)
                return false;
            SendMessageW(focus, BM_CLICK, 0, 0);
            return true;
        }
        if (HasClass(focus, L"ListBox")) {
            // Enter on a row does what a double-click does.
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), LBN_DBLCLK),
                         reinterpret_cast<LPARAM>(focus));
            return true;
        }
        return false;
    case 'A':
        // Edit boxes have no select-all key of their own; in a tool window's they have Ctrl+A.
        if (control && HasClass(focus, L"Edit")) {
            SendMessageW(focus, EM_SETSEL, 0, -1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

std::function<void(HWND)> ShowToolWindow = [](HWND window) {
    // SW_SHOW alone would leave a minimised window minimised.
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
};

HWND AddControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id,
                int x, int y, int width, int height, DWORD exStyle) {
    // These bits mean a button type only for the BUTTON class, hence the class test below.
    // BS_PUSHBUTTON is 0, so a button given no type at all also becomes owner-drawn.
    const DWORD type = style & BS_TYPEMASK;
    const bool pushButton = lstrcmpiW(windowClass, L"BUTTON") == 0 &&
                            (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    if (pushButton)
        style = (style & ~BS_TYPEMASK) | BS_OWNERDRAW;
    // Everything but a text label can be reached with Tab.
    if (lstrcmpiW(windowClass, L"STATIC") != 0)
        style |= WS_TABSTOP;
    HWND control = CreateWindowExW(
        exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control && UiFont)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), FALSE);
    return control;
}

bool DrawToolButton(const DRAWITEMSTRUCT* item) {
    if (!item || item->CtlType != ODT_BUTTON)
        return false;
    const auto& colors = Colors();
    const bool pressed = item->itemState & ODS_SELECTED;
    const bool disabled = item->itemState & ODS_DISABLED;
    const bool focused = item->itemState & ODS_FOCUS;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    // The rounded face leaves the four corners uncovered, so the whole rectangle gets the window's
    // background first.
    gdi::FillSolid(dc, r, colors.base);
    {
        gdi::Brush face =
            gdi::SolidBrush(pressed ? BlendColor(AccentColor(), colors.field, 25) : colors.field);
        gdi::Pen outline = gdi::SolidPen(1, focused ? AccentColor() : colors.outline);
        gdi::Select selectBrush(dc, face.get());
        gdi::Select selectPen(dc, outline.get());
        RoundRect(dc, r.left, r.top, r.right, r.bottom, 8, 8);
    }
    const std::wstring text = ControlText(item->hwndItem);
    gdi::Select selectFont(dc, UiFont);
    gdi::TextStyle style(dc, disabled ? colors.secondaryText : colors.text);
    // Leaves 4 pixels at each side: a button 68 wide has 60 for its caption, and a longer one ends
    // in an ellipsis. DT_NOPREFIX shows an ampersand as it is.
    RECT box{r.left + 4, r.top, r.right - 4, r.bottom};
    DrawTextW(dc, text.c_str(), -1, &box,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    return true;
}

LRESULT ThemedControlColors(HDC dc) {
    return ThemedControlColors(dc, Colors().text);
}

LRESULT ThemedControlColors(HDC dc, COLORREF text) {
    SetBkColor(dc, Colors().base);
    SetTextColor(dc, text);
    // Windows fills the control with this brush but does not delete it, so it must outlive the
    // call.
    return reinterpret_cast<LRESULT>(WindowBrush());
}

LRESULT EraseWithThemeBrush(HWND window, HDC dc) {
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, WindowBrush());
    return 1;
}

LRESULT ToolWindowDefProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return EraseWithThemeBrush(window, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    // Read-only and disabled edit boxes ask for their colours with this message too, not with
    // WM_CTLCOLOREDIT.
    case WM_CTLCOLORSTATIC:
        return ThemedControlColors(reinterpret_cast<HDC>(wParam));
    case WM_DRAWITEM:
        return DrawToolButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_CLOSE:
        // Escape or the close box: the window leaves the screen at once.
        DestroyWindowAtOnce(window);
        return 0;
    case WM_ACTIVATE:
        // The control that had the keyboard gets it back when the window is active again.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            SetPropW(window, kLastFocusProperty, focus && IsChild(window, focus) ? focus : nullptr);
        }
        // On activation the default procedure gives the focus to the window itself, which brings
        // WM_SETFOCUS below, where the remembered control is put back.
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETFOCUS: {
        // The keyboard goes to a control, never to the bare window: the one last used, else
        // the first.
        HWND last = static_cast<HWND>(GetPropW(window, kLastFocusProperty));
        HWND target =
            last && IsChild(window, last) ? last : GetNextDlgTabItem(window, nullptr, FALSE);
        if (target)
            SetFocus(target);
        return 0;
    }
    case WM_NCDESTROY:
        // Properties have to be removed before the window is gone, and this is the last message it
        // receives.
        RemovePropW(window, kToolWindowProperty);
        RemovePropW(window, kLastFocusProperty);
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::wstring ControlText(HWND control) {
    if (!control)
        return {};
    // The reported length leaves out the terminator and may be larger than the real one, so the
    // string is cut to the count actually copied. For "Copy" the buffer has 5 characters, 4 are
    // copied and 4 remain; an empty control gives an empty string.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}
