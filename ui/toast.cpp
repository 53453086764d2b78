// The toast: one borderless, non-activating notification at the bottom right of the main window
// that hides itself four seconds after the latest message.
#include "ui/toast.h"

#include "shell/shell.h"
#include "store/settings.h"
#include "ui/chrome_layout.h"
#include "ui/gdi.h"
#include "ui/palette.h"

namespace {

// Timer ids are separate for each window, so this one only has to differ from other timers set on
// the toast window itself.
constexpr UINT_PTR ToastTimer = 4;
constexpr UINT kToastMilliseconds = 4000;

// The one toast's state, shared by ShowToast, Paint and LastToast. The window is created on first
// need and reused, and the handle goes back to null in WM_NCDESTROY.
struct ToastState {
    HWND window = nullptr;
    std::wstring text;
    int kind = Info;
};
ToastState Toast;

COLORREF KindColor(int kind) {
    switch (kind) {
    case Success:
        return palette::Hex(0x16A34A);
    case Warning:
        return palette::Hex(0xE67E22);
    default:
        return AccentColor(); // Info, and any unknown kind
    }
}

const wchar_t* KindGlyph(int kind) {
    switch (kind) {
    case Success:
        return L"\u2713";
    case Warning:
        return L"!";
    default:
        return L"i";
    }
}

void Paint(HWND window) {
    gdi::PaintScope paint(window);
    RECT client{};
    GetClientRect(window, &client);
    gdi::BufferedPaint buffer(paint.dc(), client);
    HDC dc = buffer.dc();
    const auto& colors = palette::ForTheme(Settings.theme == 1);
    const COLORREF kindColor = KindColor(Toast.kind);
    const LONG l = client.left, t = client.top, r = client.right, b = client.bottom;

    // Only the rounded body is painted; the window region set by ShowToast cuts off the corners.
    {
        // The selections are declared after the brush and pen, so they are destroyed first, while
        // both objects still exist.
        gdi::Brush fill = gdi::SolidBrush(colors.base);
        gdi::Pen outline = gdi::SolidPen(1, colors.outline);
        gdi::Select selectBrush(dc, fill.get());
        gdi::Select selectPen(dc, outline.get());
        RoundRect(dc, l, t, r - 1, b - 1, 10, 10);
    }
    gdi::FillSolid(dc, RECT{l + 1, t + 6, l + 7, b - 6}, kindColor);
    {
        gdi::Brush fill = gdi::SolidBrush(kindColor);
        gdi::Pen outline = gdi::SolidPen(1, kindColor);
        gdi::Select selectBrush(dc, fill.get());
        gdi::Select selectPen(dc, outline.get());
        // The badge is 22 wide and 34 less than the client height, so it is a true circle only
        // when the toast is 56 high.
        Ellipse(dc, l + 16, t + 17, l + 38, b - 17);
    }

    gdi::Select selectFont(dc, UiFont);
    {
        gdi::TextStyle style(dc, palette::kWhite);
        RECT badge{l + 16, t, l + 38, b};
        DrawTextW(dc, KindGlyph(Toast.kind), -1, &badge, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    gdi::TextStyle style(dc, colors.text);
    // The text starts 10 pixels right of the badge, which ends at l + 38. DT_NOPREFIX keeps an
    // ampersand in the message literal.
    RECT message{l + 48, t, r - 12, b};
    DrawTextW(dc, Toast.text.c_str(), -1, &message,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Used for both a click and the timeout. The timer must be killed because a Windows timer repeats
// until then; the window and the message text stay for reuse.
void Hide(HWND window) {
    KillTimer(window, ToastTimer);
    ShowWindow(window, SW_HIDE);
}

} // namespace

// The message is stored before any check, so LastToast reports it even when there is no main
// window or creation fails.
void ShowToast(const std::wstring& text, int kind) {
    Toast.text = text;
    Toast.kind = kind;
    if (!Main.window)
        return;
    if (!Toast.window) {
        // Created with no size, since placement follows below for every message. Being owned by
        // the main window, it is destroyed along with it.
        Toast.window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                       L"QBToast", L"", WS_POPUP, 0, 0, 0, 0, Main.window, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
        if (!Toast.window)
            return;
    }

    // The window's own text carries the message too, for screen readers and test probes.
    SetWindowTextW(Toast.window, text.c_str());

    RECT client{};
    GetClientRect(Main.window, &client);
    const auto place =
        chrome::ToastPlacement(client.right - client.left, client.bottom - client.top);
    // The placement is in client coordinates of the main window, but a popup is positioned in
    // screen coordinates.
    POINT corner{place.x, place.y};
    ClientToScreen(Main.window, &corner);
    SetWindowPos(Toast.window, HWND_TOPMOST, corner.x, corner.y, place.width, place.height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (place.width > 0) {
        // The corners outside the rounded body are never painted: cut them off the window.
        gdi::Region body(CreateRoundRectRgn(0, 0, place.width, place.height, 10, 10));
        // After a successful SetWindowRgn the system owns the region, so body must give up the
        // handle; after a failure body keeps it.
        if (body && SetWindowRgn(Toast.window, body.get(), TRUE))
            body.release();
    }
    // A second message may leave size and position unchanged, so the new text needs an explicit
    // repaint.
    InvalidateRect(Toast.window, nullptr, TRUE);
    // Setting the same id again restarts the countdown: messages at 0 and 3 seconds hide the toast
    // at 7, not 4.
    SetTimer(Toast.window, ToastTimer, kToastMilliseconds, nullptr);
}

ToastMessage LastToast() {
    return {Toast.text, Toast.kind};
}

LRESULT CALLBACK ToastProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_LBUTTONDOWN:
        Hide(window);
        return 0;
    case WM_TIMER:
        if (wParam == ToastTimer)
            Hide(window);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCDESTROY:
        // Forgetting the destroyed handle lets the next ShowToast create a new window.
        if (window == Toast.window)
            Toast.window = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
