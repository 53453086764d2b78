// The view's pixels: the newest frame painted straight to the window, a hidden view's frame kept
// compressed, and the decoder's buffers given back once frames stop coming.
#include "view/view_state.h"

#include "view/frame_pool.h"
#include "view/gdi_scoped.h"

#include "startup_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rt::view_window {

namespace {

// Buffers that wait longer than a few frames of even a slow animation are of no more use; a page
// at rest should hold none for long, so the pool is looked at twice within that time.
constexpr DWORD kFrameBuffersKeptMs = 500;
constexpr DWORD kTrimCheckMs = 250;

// A shown view whose frame has stood this long is at rest (a page read, not one that moves or
// takes typing): its pixels, megabytes, go back to the system, and a repaint the system asks
// for decodes them again from the frame's JPEG, a tenth of the size.
constexpr DWORD kRestingMs = 2000;

// Frames closer than this keep buffers for the next: an animation, but also typing and clicking,
// whose frames would otherwise each wait for fresh pages to be faulted in. A caret blinking
// every half second is slower, and keeps none.
constexpr DWORD kStreamFrameGapMs = 400;

bool Scaled(const State& s, const DecodedFrame& frame) {
    RECT client{};
    GetClientRect(s.hwnd, &client);
    return client.right - client.left != frame.width || client.bottom - client.top != frame.height;
}

} // namespace

// A background tab's pixels are megabytes; its JPEG is a tenth of that or less. Frames made of
// pixels alone have nothing to come back from and are kept.
void ReleasePixels(State& s) {
    if (!s.frame || !s.frame->jpeg)
        return;
    s.hiddenJpeg = s.frame->jpeg;
    s.frame.reset();
}

void RestorePixels(State& s) {
    JpegBytes jpeg = std::move(s.hiddenJpeg);
    s.hiddenJpeg.reset();
    if (jpeg && !s.frame)
        s.frame = DecodeJpegFrame(std::move(jpeg));
}

// A frame came or went: the buffers it freed are given back unless frames keep coming. Says
// whether this one came soon enough after the last to be part of a stream (an animation, a
// scroll) rather than a frame on its own (a caret blinking, a clock ticking).
bool NoteFrameActivity(State& s) {
    const DWORD now = GetTickCount();
    const bool stream = now - s.lastFrameTick < kStreamFrameGapMs;
    s.lastFrameTick = now;
    if (!s.trimming && s.hwnd)
        s.trimming = SetTimer(s.hwnd, kTrimTimer, kTrimCheckMs, nullptr) != 0;
    return stream;
}

void OnTrimTimer(State& s) {
    frame_pool::TrimUnusedFor(kFrameBuffersKeptMs);
    if (GetTickCount() - s.lastFrameTick >= kRestingMs) {
        KillTimer(s.hwnd, kTrimTimer);
        s.trimming = false;
        ReleasePixels(s);
        frame_pool::TrimUnusedFor(0);
    }
}

// Where the frame goes in the view: its own size times the zoom, from the top-left corner. A
// frame laid out for the view's size fills it exactly (whatever the zoom's rounding); one of
// another size (it has not caught up with a resize) is shown at its own scale, not stretched,
// and the rest of the view waits for the next frame.
static SIZE ShownSize(const State& s, const DecodedFrame& frame, const RECT& client) {
    const double zoom = s.zoom > 0 ? s.zoom : 1.0;
    const LONG width = std::lround(frame.width * zoom), height = std::lround(frame.height * zoom);
    const LONG slack = static_cast<LONG>(std::ceil(zoom));
    if (std::labs(width - client.right) <= slack && std::labs(height - client.bottom) <= slack)
        return {client.right, client.bottom};
    return {std::max(1L, width), std::max(1L, height)};
}

// Paints area (client coordinates) of the view from the newest frame.
void Paint(State& s, HDC dc, RECT area) {
    RECT client{};
    GetClientRect(s.hwnd, &client);
    if (!s.frame) {
        // Pages have a white canvas until they say otherwise.
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return;
    }
    if (!IntersectRect(&area, &area, &client))
        return;
    const DecodedFrame& frame = *s.frame;
    const SIZE shown = ShownSize(s, frame, client);
    // What the frame does not cover (a view grown past it) is the page's canvas for now.
    const RECT covered{0, 0, shown.cx, shown.cy};
    RECT drawn{};
    if (!IntersectRect(&drawn, &area, &covered)) {
        FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return;
    }
    if (drawn.right < area.right) {
        RECT right{drawn.right, area.top, area.right, area.bottom};
        FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    if (drawn.bottom < area.bottom) {
        RECT below{area.left, drawn.bottom, drawn.right, area.bottom};
        FillRect(dc, &below, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // Zoomed pages, and frames laid out for the view at a zoom that does not divide it evenly,
    // are scaled; the rest is copied as it is.
    PixelBuffer scaled;
    const uint8_t* pixels = frame.bgra.data();
    if (shown.cx != frame.width || shown.cy != frame.height) {
        scaled = ScaleFrame(frame, shown.cx, shown.cy);
        if (!scaled.data())
            return;
        pixels = scaled.data();
    }
    // Only the part the view needs is copied: the rows of that part alone make the bitmap, so
    // no source row offset is involved.
    const size_t stride = static_cast<size_t>(shown.cx) * 4;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = shown.cx;
    info.bmiHeader.biHeight = -(drawn.bottom - drawn.top); // top-down, as the frame's rows are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top,
                  drawn.left, 0, drawn.right - drawn.left, drawn.bottom - drawn.top,
                  pixels + static_cast<size_t>(drawn.top) * stride, &info, DIB_RGB_COLORS, SRCCOPY);
    if (startup_trace::Marked("first frame decoded")) {
        startup_trace::Mark("first frame painted");
    }
}

// Shows a new frame, or keeps it compressed for later while the view is hidden.
void TakeFrame(State& s, std::shared_ptr<const DecodedFrame> frame) {
    if (!s.shown && frame->jpeg) {
        s.hiddenJpeg = frame->jpeg; // a frame still on its way as the view was hidden
        s.frame.reset();
        return;
    }
    // Only what changed since the frame on show is painted again, unless the view scales the
    // frame or shows another one than the frame was compared with.
    const bool follows = s.frame && frame->comparedWith != 0 &&
                         frame->comparedWith == s.frame->number && s.hwnd && !Scaled(s, *frame);
    s.frame = std::move(frame);
    s.hiddenJpeg.reset();
    if (!s.hwnd)
        return;
    RECT area = s.frame->changed;
    if (!follows)
        GetClientRect(s.hwnd, &area);
    if (IsRectEmpty(&area))
        return;
    // Painted at once through the view's own device context: invalidating the area and then
    // asking for and validating it again in WM_PAINT are six round trips to the Wine server per
    // frame. What the system invalidates (uncovered, resized) still comes through WM_PAINT, and
    // is painted from the newest frame; what is covered or hidden is clipped away here.
    ScopedWindowDC dc(s.hwnd);
    if (dc.Get())
        Paint(s, dc.Get(), area);
}

// What the system invalidates (the view uncovered, resized, shown) is painted through the same
// device context as the frames rather than BeginPaint's: BeginPaint works the window's visible
// region out anew every time, and under Wine that also selects a font into the context again,
// which reads the X resource files each time when the display has no resource database.
void OnPaint(State& s) {
    RECT area{};
    if (!GetUpdateRect(s.hwnd, &area, FALSE))
        return;
    ValidateRect(s.hwnd, &area); // first, so that what is invalidated meanwhile comes again
    // A view at rest decodes its frame for the repaint and lets the pixels go again after it.
    const bool resting = s.shown && !s.frame && s.hiddenJpeg;
    if (resting)
        RestorePixels(s);
    ScopedWindowDC dc(s.hwnd);
    if (dc.Get())
        Paint(s, dc.Get(), area);
    if (resting) {
        ReleasePixels(s);
        frame_pool::TrimUnusedFor(0);
    }
}

} // namespace rt::view_window
