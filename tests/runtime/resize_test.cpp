// A view resized over a page at rest, against this machine's Chromium: the page laid out at the
// new size is what the view shows next, with no change of the page's own to bring a frame.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

// The view's client area as it paints itself, one pixel.
COLORREF PrintedPixel(HWND view, int x, int y) {
    RECT client{};
    GetClientRect(view, &client);
    HDC screen = GetDC(view);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    PrintWindow(view, memory, PW_CLIENTONLY);
    COLORREF pixel = GetPixel(memory, x, y);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(view, screen);
    return pixel;
}

bool Near(COLORREF a, COLORREF b) {
    auto close = [](int x, int y) { return std::abs(x - y) <= 24; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) &&
           close(GetBValue(a), GetBValue(b));
}

constexpr COLORREF kCorner = RGB(208, 32, 32);

class Resize : public EngineSuite {};

TEST_F(Resize, TheViewShowsThePageLaidOutAtItsNewSizeWithoutTheOldFrameStretched) {
    // Nothing on the page moves: only the resize can bring a frame. The corner block's place
    // says at which size the picture was laid out.
    server->Add("/still", "<!doctype html><body style='margin:0;background:#fff'>"
                          "<div style='position:fixed;right:0;bottom:0;width:40px;height:40px;"
                          "background:rgb(208,32,32)'></div>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("resize.test", "/still")));
    HWND target = view->ViewWindow();
    ASSERT_TRUE(PumpUntil([&] { return Near(PrintedPixel(target, 470, 350), kCorner); }));

    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"grown", 640, 480}, {"shrunk", 400, 300}, {"wider only", 560, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowPos(view->window, nullptr, 0, 0, c.width + 50, c.height + 80,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_HRESULT_SUCCEEDED(view->controller->put_Bounds({0, 0, c.width, c.height}));
        EXPECT_TRUE(PumpUntil(
            [&] { return Near(PrintedPixel(target, c.width - 10, c.height - 10), kCorner); }, 5000))
            << "the corner block at the new corner";
        // The block keeps its size: a stretched picture would make it larger or smaller.
        EXPECT_TRUE(Near(PrintedPixel(target, c.width - 38, c.height - 38), kCorner));
        EXPECT_FALSE(Near(PrintedPixel(target, c.width - 44, c.height - 44), kCorner));
    }
}

} // namespace
} // namespace qbtest
