// Owners for GDI handles and device-context scopes: a paint handler that creates a pen or selects
// a font cannot leak it or leave it selected, whichever way it returns.
#pragma once

#include <windows.h>

#include <utility>

namespace gdi {

// Owns one GDI object (brush, pen, font, region, bitmap) and deletes it when it goes.
template <typename Handle> class Object {
public:
    Object() = default;
    explicit Object(Handle handle) : handle_(handle) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    Object(Object&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Object& operator=(Object&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~Object() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset(Handle handle = nullptr) {
        if (handle_)
            DeleteObject(handle_);
        handle_ = handle;
    }
    // Gives up ownership, for handing a region to SetWindowRgn (the system then owns it).
    Handle release() { return std::exchange(handle_, nullptr); }

private:
    Handle handle_ = nullptr;
};

using Brush = Object<HBRUSH>;
using Pen = Object<HPEN>;
using Font = Object<HFONT>;
using Region = Object<HRGN>;
using Bitmap = Object<HBITMAP>;

inline Brush SolidBrush(COLORREF colour) {
    return Brush(CreateSolidBrush(colour));
}
inline Pen SolidPen(int width, COLORREF colour) {
    return Pen(CreatePen(PS_SOLID, width, colour));
}

// Selects an object into a device context for the scope's lifetime, then puts the previous one
// back. Declare it after the Object it selects, so the object outlives its selection.
class Select {
public:
    Select(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    Select(const Select&) = delete;
    Select& operator=(const Select&) = delete;
    ~Select() {
        if (previous_)
            SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Text colour, background mode and text background of a DC, restored at the end of the scope.
class TextStyle {
public:
    TextStyle(HDC dc, COLORREF text, int backgroundMode = TRANSPARENT)
        : dc_(dc), text_(SetTextColor(dc, text)), mode_(SetBkMode(dc, backgroundMode)) {}
    TextStyle(const TextStyle&) = delete;
    TextStyle& operator=(const TextStyle&) = delete;
    ~TextStyle() {
        SetBkMode(dc_, mode_);
        SetTextColor(dc_, text_);
    }

private:
    HDC dc_;
    COLORREF text_;
    int mode_;
};

// BeginPaint .. EndPaint.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(window_, &paint_); }

    HDC dc() const { return dc_; }
    const PAINTSTRUCT& paint() const { return paint_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_ = nullptr;
};

// GetDC .. ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }

    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// An off-screen picture of a target DC's rectangle: draw into dc(), then the destructor copies
// the picture onto the target in one step, so a full repaint does not flicker. When the memory
// DC cannot be made, dc() is the target itself and drawing goes there directly.
class BufferedPaint {
public:
    BufferedPaint(HDC target, const RECT& area) : target_(target), area_(area) {
        const int width = area.right - area.left;
        const int height = area.bottom - area.top;
        if (width > 0 && height > 0) {
            memory_ = CreateCompatibleDC(target);
            if (memory_)
                bitmap_.reset(CreateCompatibleBitmap(target, width, height));
        }
        if (memory_ && bitmap_) {
            previous_ = SelectObject(memory_, bitmap_.get());
            SetWindowOrgEx(memory_, area.left, area.top, nullptr);
        }
    }
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;
    ~BufferedPaint() {
        if (previous_) {
            BitBlt(target_, area_.left, area_.top, area_.right - area_.left,
                   area_.bottom - area_.top, memory_, area_.left, area_.top, SRCCOPY);
            SelectObject(memory_, previous_);
        }
        bitmap_.reset();
        if (memory_)
            DeleteDC(memory_);
    }

    HDC dc() const { return previous_ ? memory_ : target_; }

private:
    HDC target_;
    RECT area_;
    HDC memory_ = nullptr;
    Bitmap bitmap_;
    HGDIOBJ previous_ = nullptr;
};

// Fills a rectangle with a solid colour through a temporary brush.
inline void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    Brush brush = SolidBrush(colour);
    FillRect(dc, &rect, brush.get());
}

} // namespace gdi
