/*
 * Shows the active tab's status text in a small child window laid over the page area. The engine's
 * hook brings in the text and its tab, LayoutLinkBubble brings in the page area, and both store
 * them in the shared Bubble state and end in Show. Show either hides the window or creates it on
 * first need, measures the text, picks a side and places it. While it is up, a timer moves it out
 * of the pointer's way, and painting reads the same state.
 */
#include "ui/link_bubble.h"

#include <wrl/client.h>

#include <memory>
#include <string>

#include "shell/shell.h"
#include "store/settings.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/gdi.h"
#include "ui/link_bubble_layout.h"
#include "ui/palette.h"

using Microsoft::WRL::ComPtr;

namespace {

// While the bubble is up it looks where the pointer is this often: the pointer over the page
// moves in the engine's view, whose moves the browser does not see.
constexpr UINT_PTR kPointerTimer = 1;
constexpr UINT kPointerCheckMs = 100;

struct BubbleState {
    HWND window = nullptr;
    std::weak_ptr<Tab> tab; // whose link the text is
    std::wstring text;
    RECT pageArea{};
    int textWidth = 0;
    linkbubble::Side side = linkbubble::Side::Left;
    bool following = false; // the pointer timer runs
};
BubbleState Bubble;

bool Dark() {
    return Settings.theme == 1;
}

bool Create() {
    if (Bubble.window)
        return true;
    if (!Main.window)
        return false;
    Bubble.window = CreateWindowExW(0, kLinkBubbleClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0,
                                    0, Main.window, nullptr, GetModuleHandleW(nullptr), nullptr);
    return Bubble.window != nullptr;
}

int TextWidth(const std::wstring& text) {
    HDC dc = GetDC(Bubble.window);
    if (!dc)
        return 0;
    SIZE size{};
    {
        // The inner scope puts the old font back before the DC is released.
        gdi::Select selectFont(dc, UiFont);
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    }
    ReleaseDC(Bubble.window, dc);
    return size.cx;
}

// Keeps the window, text and tab, so a later Show can bring the bubble back without creating it
// again.
void Hide() {
    if (Bubble.following && Bubble.window)
        KillTimer(Bubble.window, kPointerTimer);
    Bubble.following = false;
    if (Bubble.window && IsWindowVisible(Bubble.window))
        ShowWindow(Bubble.window, SW_HIDE);
}

POINT PointerInMain() {
    POINT pointer{-100000, -100000};
    if (GetCursorPos(&pointer) && Main.window)
        ScreenToClient(Main.window, &pointer);
    return pointer;
}

void Place() {
    // For a page area of 1200 x 800 at the origin and a text 200 wide, the bubble is 216 x 24: its
    // left edge is at 0 on the left side and at 984 on the right.
    const RECT r = linkbubble::Place(Bubble.pageArea, Bubble.textWidth, Bubble.side);
    SetWindowPos(Bubble.window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A new text of the same width leaves the rectangle unchanged, so moving the window alone
    // would not repaint it.
    InvalidateRect(Bubble.window, nullptr, FALSE);
}

void Show() {
    auto tab = Bubble.tab.lock();
    // The weak pointer no longer locks once the tab is destroyed, and the bubble then goes too.
    if (Bubble.text.empty() || !tab || tab != GetActiveTab() || IsRectEmpty(&Bubble.pageArea)) {
        Hide();
        return;
    }
    if (!Create())
        return;
    SetWindowTextW(Bubble.window, Bubble.text.c_str()); // for screen readers and test probes
    Bubble.textWidth = TextWidth(Bubble.text);
    // The side depends on the width just measured, and Place on both, so this order matters.
    Bubble.side = linkbubble::SideFor(Bubble.pageArea, Bubble.textWidth, PointerInMain());
    Place();
    if (!Bubble.following)
        Bubble.following = SetTimer(Bubble.window, kPointerTimer, kPointerCheckMs, nullptr) != 0;
}

void FollowPointer() {
    // SideFor tests both corners, not the bubble's present place, so a resting pointer gets the
    // same answer at each tick and the bubble does not jump back and forth.
    const auto side = linkbubble::SideFor(Bubble.pageArea, Bubble.textWidth, PointerInMain());
    if (side == Bubble.side)
        return;
    Bubble.side = side;
    Place();
}

void OnStatusText(const std::shared_ptr<Tab>& tab, ICoreWebView2* sender, IUnknown*) {
    if (tab != GetActiveTab() || !sender)
        return;
    ComPtr<ICoreWebView2_12> status;
    std::wstring text;
    if (SUCCEEDED(sender->QueryInterface(IID_ICoreWebView2_12,
                                         reinterpret_cast<void**>(status.GetAddressOf())))) {
        // The engine allocates this string and the caller frees it. If it cannot be read, the text
        // stays empty and Show hides the bubble.
        LPWSTR value = nullptr;
        if (SUCCEEDED(status->get_StatusBarText(&value)) && value)
            text = value;
        CoTaskMemFree(value);
    }
    Bubble.tab = tab;
    Bubble.text = std::move(text);
    Show();
}

void Paint(HWND window) {
    gdi::PaintScope paint(window);
    RECT client{};
    GetClientRect(window, &client);
    // Declared after the paint scope, so the picture is copied to the window before EndPaint.
    gdi::BufferedPaint buffer(paint.dc(), client);
    HDC dc = buffer.dc();
    const auto& colors = palette::ForTheme(Dark());
    gdi::FillSolid(dc, client, colors.field);
    {
        // Outlined where it meets the page: the top, and the side away from the window's edge.
        gdi::Pen outline = gdi::SolidPen(1, colors.outline);
        gdi::Select selectPen(dc, outline.get());
        const bool left = Bubble.side == linkbubble::Side::Left;
        const int inner = left ? client.right - 1 : 0;
        const int outer = left ? 0 : client.right - 1;
        // LineTo leaves out its end point. On the left side with a 216 x 24 client, the first line
        // covers x 0 to 214, and the second starts at the corner (215, 0) and runs down to y 23.
        MoveToEx(dc, outer, 0, nullptr);
        LineTo(dc, inner, 0);
        LineTo(dc, inner, client.bottom);
    }
    gdi::Select selectFont(dc, UiFont);
    gdi::TextStyle style(dc, colors.text);
    RECT text = {client.left + linkbubble::kPadding, client.top,
                 client.right - linkbubble::kPadding, client.bottom};
    // Addresses often contain &, which DrawText would take as a prefix without DT_NOPREFIX.
    DrawTextW(dc, Bubble.text.c_str(), static_cast<int>(Bubble.text.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

} // namespace

void LayoutLinkBubble(const RECT& pageArea) {
    // Stored even when nothing is shown, because a text that arrives later is placed by it.
    Bubble.pageArea = pageArea;
    if (Bubble.tab.lock() != GetActiveTab())
        Bubble.text.clear(); // another tab's link; the new one's comes when the pointer moves
    Show();
}

void RepaintLinkBubble() {
    if (Bubble.window)
        InvalidateRect(Bubble.window, nullptr, FALSE);
}

void InstallLinkBubble() {
    EngineHooks.statusBarTextChanged = OnStatusText;
}

LRESULT CALLBACK LinkBubbleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so erasing first would only add flicker.
        return 1;
    case WM_NCHITTEST:
        return HTTRANSPARENT; // the page under it keeps the pointer
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_TIMER:
        if (wParam == kPointerTimer) {
            FollowPointer();
            return 0;
        }
        break;
    case WM_NCDESTROY:
        // The timer ends with its window. Clearing both fields lets the next Show create a window
        // and start a timer again.
        if (window == Bubble.window) {
            Bubble.window = nullptr;
            Bubble.following = false;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
