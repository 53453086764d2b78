// The view window as a user meets it: it shows the frames it is given and turns mouse,
// keyboard and clipboard shortcuts into the DevTools commands a page needs.
#include "../fakes/held_keys.h"
#include "view/frame_pool.h"
#include "view/gdi_scoped.h"
#include "view/view_window.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <cstring>

namespace rt {
namespace {

// One command the view asked to have sent. The callback installed in SetUp appends these in
// sending order, and Commands reads them back by method name.
struct Sent {
    std::string method;
    nlohmann::json params;
};

// Packs three bytes into 24 bits and cuts those into four 6-bit indexes into the alphabet. Bytes
// missing from the last group count as zero bits. For "hello" the last group is 'l', 'o' =
// 0x6C6F00, giving indexes 27, 6 and 60 and then padding: "bG8=".
std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = bytes[i] << 16;
        if (i + 1 < bytes.size())
            group |= bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            group |= bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // The third character carries bits of the second byte and the fourth bits of the third, so
        // each becomes '=' when its byte does not exist.
        text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return text;
}

// A base64 JPEG of one colour, as a screencast frame arrives.
std::string SolidJpegBase64(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < width * height; ++i) {
        rgb.push_back(r);
        rgb.push_back(g);
        rgb.push_back(b);
    }
    std::vector<uint8_t> jpeg;
    // stb hands over the file in pieces through a plain function pointer, so the lambda captures
    // nothing, gets the vector through the context argument and appends rather than assigns. JPEG
    // is lossy, so colours that went through here are compared with a tolerance.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            auto* bytes = static_cast<uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &jpeg, width, height, 3, rgb.data(), 90);
    return EncodeBase64(jpeg);
}

// A frame of one colour with some pixels of another (exact BGRA).
std::shared_ptr<DecodedFrame> SolidFrame(int width, int height, COLORREF colour,
                                         const std::vector<RECT>& marked = {},
                                         COLORREF mark = RGB(0, 0, 0)) {
    // The result stays non-const so that a test can still pass it to NumberFrame before presenting
    // it.
    auto frame = std::make_shared<DecodedFrame>();
    frame->width = width;
    frame->height = height;
    std::vector<uint8_t> bgra;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF c = colour;
            for (const RECT& r : marked) {
                // Rectangles are half open, as usual for RECT: {40, 29, 41, 30} marks the single
                // pixel (40, 29).
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    c = mark;
            }
            bgra.insert(bgra.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 255});
        }
    }
    frame->bgra = std::move(bgra);
    return frame;
}

// A frame whose left half is one colour and right half another (exact BGRA, no JPEG).
std::shared_ptr<const DecodedFrame> SplitFrame(int width, int height, COLORREF left,
                                               COLORREF right) {
    // The right half starts at width / 2, so a 2 pixel wide frame has one pixel of each colour,
    // and an odd width gives the extra column to the right.
    return SolidFrame(width, height, left, {{width / 2, 0, width, height}}, right);
}

bool Near(COLORREF actual, COLORREF expected, int tolerance) {
    // The channel values are bytes that are promoted to int before the subtraction, so a
    // difference may go negative and abs gives the true distance.
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= tolerance &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= tolerance &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= tolerance;
}

::testing::AssertionResult ColourNear(COLORREF actual, COLORREF expected, int tolerance = 8) {
    // Returning an AssertionResult lets a failed EXPECT_TRUE print both colours. The default
    // tolerance leaves room for JPEG loss and scaling; tests on exact pixels pass 0.
    if (Near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got rgb(" << int(GetRValue(actual)) << "," << int(GetGValue(actual)) << ","
           << int(GetBValue(actual)) << "), want rgb(" << int(GetRValue(expected)) << ","
           << int(GetGValue(expected)) << "," << int(GetBValue(expected)) << ")";
}

// None of these is black, the colour PrintedPixel fills its bitmap with, so a pixel the view
// failed to paint cannot pass for one of them.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(220, 20, 30);
constexpr COLORREF kBlue = RGB(20, 40, 200);

// Replaces the whole clipboard content with this text. The ASSERT leaves only this helper when the
// clipboard cannot be opened; the calling test carries on with the failure recorded.
void SetClipboardText(HWND owner, const std::wstring& text) {
    ClipboardSession clipboard(owner);
    ASSERT_TRUE(clipboard.IsOpen());
    EmptyClipboard();
    // CF_UNICODETEXT has no separate length, so the terminating null must be counted and copied
    // too.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // The clipboard takes only movable global memory. Once SetClipboardData succeeds the system
    // owns the block, which is why it is not freed here.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
}

// A clipboard that cannot be opened gives "<closed>" and one without text gives an empty string,
// so a failed comparison shows which of the two happened.
std::wstring ClipboardText(HWND owner) {
    ClipboardSession clipboard(owner);
    if (!clipboard.IsOpen())
        return L"<closed>";
    HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    if (!memory)
        return L"";
    // The handle still belongs to the clipboard, so it is locked but not freed. The text is copied
    // into the returned string before the lock and the session end.
    GlobalLockScope lock(memory);
    return static_cast<const wchar_t*>(lock.Data());
}

// Builds the lParam of a keyboard message: repeat count 1 in the low word, scan code from bit 16,
// extended flag in bit 24. KeyLParam(0x4B, true) is 0x14B0001.
LPARAM KeyLParam(unsigned scanCode, bool extended = false, bool up = false) {
    LPARAM l = 1 | (static_cast<LPARAM>(scanCode) << 16);
    if (extended)
        l |= 1 << 24;
    // A key going up was down before (bit 30) and is in transition (bit 31). Unsigned constants
    // keep bit 31 out of an int's sign.
    if (up)
        l |= (1u << 30) | (1u << 31);
    return l;
}

// Gives each test a fresh view and an empty command record inside the shared parent. Tests drive
// the view with window messages, then look at its pixels or at the commands it sent.
class ViewWindowTest : public ::testing::Test {
protected:
    // One parent for the suite: Wine takes a while to map and unmap a top-level window.
    static void SetUpTestSuite() {
        // The braces set cbSize, the first member, and zero all the others.
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ViewWindowTestParent";
        RegisterClassExW(&wc);
        // The parent has to be visible, since a child of a hidden window is neither visible nor
        // painted. WS_CLIPCHILDREN keeps the parent from drawing over the view.
        parent_ = CreateWindowExW(0, wc.lpszClassName, L"view test",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 480,
                                  360, nullptr, nullptr, wc.hInstance, nullptr);
    }
    static void TearDownTestSuite() {
        if (parent_)
            DestroyWindow(parent_);
        parent_ = nullptr;
    }

    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use parent_,
        // view_ and hwnd_ without checking them again.
        ASSERT_TRUE(parent_);
        view_ = std::make_unique<ViewWindow>(
            parent_, [this](const std::string& method, nlohmann::json params) {
                sent_.push_back({method, std::move(params)});
            });
        ASSERT_TRUE(view_->Handle());
        EXPECT_FALSE(IsWindowVisible(view_->Handle())); // created hidden
        view_->SetBounds({10, 20, 210, 170});           // 200 x 150
        view_->SetVisible(true);
        // Kept apart from view_ so that a test can still ask about the window after the view
        // object is gone.
        hwnd_ = view_->Handle();
    }
    // The callback writes to sent_, which is declared after view_ and so would be destroyed before
    // it. Dropping the view here means that anything it sends while closing still finds the
    // vector.
    void TearDown() override { view_.reset(); }

    // The view's client area as it paints itself into a bitmap of ours.
    COLORREF PrintedPixel(int x, int y) {
        // Asks the window to draw itself into a bitmap of the view's size and reads one pixel in
        // client coordinates. This does not show what is on the screen; tests of partial
        // repainting read the window's own DC instead.
        ScopedWindowDC screen(hwnd_);
        ScopedMemoryDC memory(screen.Get());
        // Made compatible with the window's DC, because a new memory DC holds a one pixel
        // monochrome bitmap and would give a monochrome one.
        ScopedGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.Get(), 200, 150));
        // Declared after the bitmap so that it ends first: GDI does not delete a bitmap that is
        // still selected into a DC.
        ScopedSelect select(memory.Get(), bitmap.Get());
        RECT all{0, 0, 200, 150};
        FillRect(memory.Get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        PrintWindow(hwnd_, memory.Get(), PW_CLIENTONLY);
        return GetPixel(memory.Get(), x, y);
    }

    // Copies the parameters of the commands with this method name, in the order they were sent.
    std::vector<nlohmann::json> Commands(const std::string& method) const {
        std::vector<nlohmann::json> out;
        for (const Sent& s : sent_) {
            if (s.method == method)
                out.push_back(s.params);
        }
        return out;
    }

    static inline HWND parent_ = nullptr;
    HWND hwnd_ = nullptr;
    std::unique_ptr<ViewWindow> view_;
    std::vector<Sent> sent_;
};

TEST_F(ViewWindowTest, PaintsWhiteUntilAFrameThenTheFrameAtThePagesScale) {
    EXPECT_TRUE(ColourNear(PrintedPixel(100, 75), kWhite, 0));

    // A frame of the view's own size is copied as it is.
    view_->PresentFrame(SplitFrame(200, 150, kRed, kBlue));
    EXPECT_TRUE(ColourNear(PrintedPixel(5, 5), kRed, 0));
    EXPECT_TRUE(ColourNear(PrintedPixel(195, 145), kBlue, 0));

    // A frame that has not caught up with the view grown past it is not stretched: it keeps
    // its size in the top-left corner and the rest is the page's white canvas until the next.
    view_->PresentFrame(SplitFrame(100, 75, kBlue, kRed));
    EXPECT_TRUE(ColourNear(PrintedPixel(10, 10), kBlue, 0));
    EXPECT_TRUE(ColourNear(PrintedPixel(60, 70), kRed, 0)) << "the frame's own right half";
    EXPECT_TRUE(ColourNear(PrintedPixel(120, 10), kWhite, 0));
    EXPECT_TRUE(ColourNear(PrintedPixel(50, 100), kWhite, 0));
    EXPECT_TRUE(ColourNear(PrintedPixel(195, 145), kWhite, 0));
    // Nor is one of a view that shrank: its top-left part shows.
    view_->PresentFrame(SplitFrame(400, 300, kRed, kBlue));
    EXPECT_TRUE(ColourNear(PrintedPixel(195, 145), kRed, 0));

    // A zoomed page's smaller frame fills the whole view.
    view_->SetZoom(2.0);
    view_->PresentFrame(SplitFrame(100, 75, kBlue, kRed));
    EXPECT_TRUE(ColourNear(PrintedPixel(10, 10), kBlue));
    EXPECT_TRUE(ColourNear(PrintedPixel(80, 140), kBlue));
    EXPECT_TRUE(ColourNear(PrintedPixel(120, 10), kRed));
    EXPECT_TRUE(ColourNear(PrintedPixel(195, 145), kRed));
    // At a zoom that does not divide the view evenly, the frame laid out for it still fills it.
    view_->SetZoom(1.5);
    view_->PresentFrame(SplitFrame(133, 100, kBlue, kRed));
    EXPECT_TRUE(ColourNear(PrintedPixel(199, 149), kRed));

    // Damaged frames are ignored: the last good one stays.
    auto damaged = std::make_shared<DecodedFrame>();
    damaged->width = 10;
    damaged->height = 10;
    view_->PresentFrame(damaged);
    view_->PresentFrame(nullptr);
    EXPECT_TRUE(ColourNear(PrintedPixel(10, 10), kBlue));
}

TEST_F(ViewWindowTest, TheWindowItselfShowsADecodedScreencastFrame) {
    // An odd size: the pixels are converted several at a time, and the last few on their own.
    std::shared_ptr<const DecodedFrame> frame =
        DecodeScreencastFrame(SolidJpegBase64(201, 151, 30, 160, 90));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 201);
    EXPECT_EQ(frame->height, 151);
    // Four bytes a pixel and no padding between rows: 201 * 151 * 4 = 121404.
    ASSERT_EQ(frame->bgra.size(), 201u * 151u * 4u);
    // Byte offsets of the first, a middle and the last pixel. The pixel count is odd, so half the
    // size, 60702, falls inside a pixel; taking off 2 gives 60700, which is the start of pixel
    // 15175.
    for (size_t at : {size_t{0}, frame->bgra.size() / 2 - 2, frame->bgra.size() - 4}) {
        const uint8_t* pixel = frame->bgra.data() + at;
        EXPECT_TRUE(ColourNear(RGB(pixel[2], pixel[1], pixel[0]), RGB(30, 160, 90))) << at;
        EXPECT_EQ(pixel[3], 255) << at;
    }

    view_->PresentFrame(frame);
    UpdateWindow(hwnd_); // the real WM_PAINT path, onto the screen
    ScopedWindowDC dc(hwnd_);
    EXPECT_TRUE(ColourNear(GetPixel(dc.Get(), 100, 75), RGB(30, 160, 90)));
}

// A background tab keeps its frame compressed: shown again, it paints the newest frame it was
// given at once, including one that arrived while it was hidden.
TEST_F(ViewWindowTest, AViewShownAgainPaintsItsNewestFrame) {
    view_->PresentFrame(DecodeScreencastFrame(SolidJpegBase64(200, 150, 30, 160, 90)));
    EXPECT_TRUE(ColourNear(PrintedPixel(100, 75), RGB(30, 160, 90)));

    // No frame arrives in between, so the view has to bring back the picture from what it kept
    // while hidden.
    view_->SetVisible(false);
    view_->SetVisible(true);
    EXPECT_TRUE(ColourNear(PrintedPixel(100, 75), RGB(30, 160, 90)));

    view_->SetVisible(false);
    view_->PresentFrame(DecodeScreencastFrame(SolidJpegBase64(200, 150, 200, 40, 40)));
    view_->SetVisible(true);
    EXPECT_TRUE(ColourNear(PrintedPixel(100, 75), RGB(200, 40, 40)));

    // Frames made of pixels alone stay as they are.
    view_->PresentFrame(SplitFrame(200, 150, kRed, kBlue));
    // These frames have no JPEG to decode again, so the pixels themselves must survive hiding.
    // Tolerance 0 shows they did not pass through lossy compression.
    view_->SetVisible(false);
    view_->SetVisible(true);
    EXPECT_TRUE(ColourNear(PrintedPixel(5, 5), kRed, 0));
}

TEST(ViewFrameChanges, TheChangedAreaHoldsEveryPixelThatDiffers) {
    // Each case marks pixels in a copy of the red frame and names the smallest half-open rectangle
    // around them. With no difference the rectangle is all zeros.
    struct Case {
        const char* name;
        std::vector<RECT> marked;
        RECT expected;
        COLORREF mark = kBlue;
    };
    // 41 pixels wide: rows are compared in blocks, and a row here does not end on a block.
    const Case cases[] = {
        {"nothing", {}, {0, 0, 0, 0}},
        {"the first pixel", {{0, 0, 1, 1}}, {0, 0, 1, 1}},
        {"the last pixel", {{40, 29, 41, 30}}, {40, 29, 41, 30}},
        {"two far apart", {{30, 2, 31, 3}, {3, 20, 4, 21}}, {3, 2, 31, 21}},
        {"a whole row", {{0, 10, 41, 11}}, {0, 10, 41, 11}},
        {"one colour channel, by a step", {{37, 5, 38, 6}}, {37, 5, 38, 6}, RGB(220, 20, 31)},
        {"either side of a block's edge", {{3, 4, 5, 5}}, {3, 4, 5, 5}},
    };
    // For "two far apart" the result spans both marks: left min(30, 3) = 3, top min(2, 20) = 2,
    // right max(31, 4) = 31, bottom max(3, 21) = 21.
    auto before = SolidFrame(41, 30, kRed);
    for (const Case& c : cases) {
        RECT area = ChangedArea(*before, *SolidFrame(41, 30, kRed, c.marked, c.mark));
        EXPECT_TRUE(EqualRect(&area, &c.expected))
            << c.name << ": got " << area.left << "," << area.top << "," << area.right << ","
            << area.bottom;
    }
    // Frames of different sizes have no pixels to pair up, so the whole of the new frame counts as
    // changed, in the new frame's size.
    RECT resized = ChangedArea(*before, *SolidFrame(20, 30, kRed));
    RECT whole{0, 0, 20, 30};
    EXPECT_TRUE(EqualRect(&resized, &whole));
}

TEST(ViewFrameScaling, PixelsAreBlendedBetweenTheirNeighboursAndEdgesKeepTheirColour) {
    // Reads one pixel from tightly packed rows of BGRA, turning it into a COLORREF. The width must
    // be that of the scaled buffer, not of the source frame.
    auto pixel = [](const PixelBuffer& pixels, int width, int x, int y) {
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
        return RGB(p[2], p[1], p[0]);
    };
    // Red beside blue, four times as wide: the outer pixels keep their colour, the inner ones
    // lie a quarter and three quarters of the way across.
    PixelBuffer wide = ScaleFrame(*SplitFrame(2, 1, kRed, kBlue), 4, 2);
    ASSERT_EQ(wide.size(), 4u * 2 * 4);
    EXPECT_TRUE(ColourNear(pixel(wide, 4, 0, 0), kRed, 0));
    // A quarter of the way from red to blue: 220 - 50 = 170, 20 + 5 = 25, 30 + 42.5 = 72.5.
    // Tolerance 1 accepts either rounding. The samples alternate between rows 0 and 1, which must
    // match because the source has one row.
    EXPECT_TRUE(ColourNear(pixel(wide, 4, 1, 1), RGB(170, 25, 72), 1));
    EXPECT_TRUE(ColourNear(pixel(wide, 4, 2, 0), RGB(70, 35, 157), 1));
    EXPECT_TRUE(ColourNear(pixel(wide, 4, 3, 1), kBlue, 0));

    // One colour stays that colour, larger or smaller, whatever the sizes' ratio.
    const COLORREF kGreen = RGB(30, 160, 90);
    struct Case {
        int width, height, toWidth, toHeight;
    };
    // One case enlarges by uneven ratios, one shrinks, and one has a single source pixel with no
    // neighbour to blend with.
    for (const Case c : {Case{41, 30, 97, 71}, Case{100, 75, 37, 20}, Case{1, 1, 5, 3}}) {
        PixelBuffer scaled =
            ScaleFrame(*SolidFrame(c.width, c.height, kGreen), c.toWidth, c.toHeight);
        ASSERT_EQ(scaled.size(), static_cast<size_t>(c.toWidth) * c.toHeight * 4);
        // Blending equal colours must give exactly that colour, so weights that lose a little in
        // rounding would fail here. ASSERT stops at the first wrong pixel instead of reporting
        // thousands.
        for (int y = 0; y < c.toHeight; ++y)
            for (int x = 0; x < c.toWidth; ++x)
                ASSERT_TRUE(ColourNear(pixel(scaled, c.toWidth, x, y), kGreen, 0))
                    << c.width << "x" << c.height << " at " << x << "," << y;
    }

    DecodedFrame damaged;
    damaged.width = 10;
    damaged.height = 10;
    EXPECT_EQ(ScaleFrame(damaged, 20, 20).size(), 0u);
    // A target without area gives an empty buffer, just as a damaged source does.
    EXPECT_EQ(ScaleFrame(*SolidFrame(4, 4, kRed), 0, 20).size(), 0u);
}

// The view repaints only what changed since the frame it shows, and everything when a frame was
// compared with another one than that.
TEST_F(ViewWindowTest, TheScreenShowsEachFrameWhateverWasRepainted) {
    // UpdateWindow paints only the region that is marked invalid, and the pixel is then read from
    // the window itself. A part the view wrongly left out would still show the previous frame,
    // which PrintedPixel could not reveal.
    auto screenPixel = [this](int x, int y) {
        UpdateWindow(hwnd_);
        ScopedWindowDC dc(hwnd_);
        return GetPixel(dc.Get(), x, y);
    };
    auto first = SolidFrame(200, 150, kRed);
    // The second argument is the frame this one is compared with, null when there is none. It is
    // called before PresentFrame, since the view relies on the comparison when it chooses what to
    // repaint.
    NumberFrame(*first, nullptr);
    view_->PresentFrame(first);
    EXPECT_TRUE(ColourNear(screenPixel(100, 75), kRed, 0));

    // A small change near the top right: away from the rows and columns the bitmap starts at.
    auto second = SolidFrame(200, 150, kRed, {{150, 10, 180, 30}}, kBlue);
    NumberFrame(*second, first.get());
    view_->PresentFrame(second);
    // The first and last pixel inside the half-open rectangle, then the one just below its bottom
    // edge, then two far from it.
    EXPECT_TRUE(ColourNear(screenPixel(150, 10), kBlue, 0));
    EXPECT_TRUE(ColourNear(screenPixel(179, 29), kBlue, 0));
    EXPECT_TRUE(ColourNear(screenPixel(165, 30), kRed, 0));
    EXPECT_TRUE(ColourNear(screenPixel(160, 120), kRed, 0));
    EXPECT_TRUE(ColourNear(screenPixel(100, 75), kRed, 0));

    // Compared with a frame the view never showed: its small changed area says nothing.
    auto elsewhere = SolidFrame(200, 150, kBlue, {{0, 0, 1, 1}}, kRed);
    // It differs from elsewhere in one corner pixel, while the screen is red nearly everywhere.
    // Repainting only that corner would leave (100, 75) red.
    auto third = SolidFrame(200, 150, kBlue);
    NumberFrame(*elsewhere, nullptr);
    NumberFrame(*third, elsewhere.get());
    view_->PresentFrame(third);
    EXPECT_TRUE(ColourNear(screenPixel(100, 75), kBlue, 0));
    EXPECT_TRUE(ColourNear(screenPixel(5, 140), kBlue, 0));
}

// The decoder's large buffers wait for the next frame instead of going back to the system, and
// go once they have waited long enough.
TEST(ViewFramePool, LargeBlocksWaitForReuseUntilTrimmed) {
    // The pool is shared by the whole process, so blocks left by earlier tests are dropped first;
    // the exact byte counts below depend on it.
    frame_pool::TrimUnusedFor(0);
    ASSERT_EQ(frame_pool::PooledBytes(), 0u);
    constexpr size_t kBig = 2 * 1024 * 1024;
    auto* first = static_cast<uint8_t*>(frame_pool::Allocate(kBig));
    ASSERT_TRUE(first);
    // The fill, together with the mark put in the last byte later, shows that Reallocate carries
    // over the old block from its first byte to its last.
    std::memset(first, 7, kBig);
    frame_pool::Release(first);
    EXPECT_EQ(frame_pool::PooledBytes(), kBig);
    auto* again = static_cast<uint8_t*>(frame_pool::Allocate(kBig));
    // The same address proves that the waiting block was handed out again, and it no longer counts
    // as pooled.
    EXPECT_EQ(again, first);
    EXPECT_EQ(frame_pool::PooledBytes(), 0u);

    again[kBig - 1] = 42;
    // From here on the old pointer must not be used: the block behind it has gone back to the
    // pool.
    auto* grown = static_cast<uint8_t*>(frame_pool::Reallocate(again, kBig + 16));
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown[0], 7);
    EXPECT_EQ(grown[kBig - 1], 42);
    frame_pool::Release(grown);
    frame_pool::Release(frame_pool::Allocate(100)); // small blocks never wait
    // Both large blocks are waiting: the one Reallocate left behind and the grown one, 2097152 +
    // 2097168 = 4194320 bytes.
    EXPECT_EQ(frame_pool::PooledBytes(), kBig + kBig + 16);

    // The return value is what still waits after trimming, not what was freed: everything here,
    // nothing on the next call.
    EXPECT_EQ(frame_pool::TrimUnusedFor(60000), kBig + kBig + 16); // not waited that long
    EXPECT_EQ(frame_pool::TrimUnusedFor(0), 0u);
    EXPECT_EQ(frame_pool::PooledBytes(), 0u);
}

// A page at rest sends a frame now and then (a caret blinking): the buffers of the frame before
// are not kept waiting for the next one.
TEST_F(ViewWindowTest, AFrameOnItsOwnLeavesNothingWaitingInThePool) {
    view_->PresentFrame(DecodeScreencastFrame(SolidJpegBase64(200, 150, 30, 160, 90)));
    // The pause makes the second frame arrive on its own instead of as part of a quick run, where
    // keeping buffers for reuse would pay off.
    Sleep(600);
    view_->PresentFrame(DecodeScreencastFrame(SolidJpegBase64(200, 150, 200, 40, 40)));
    EXPECT_EQ(frame_pool::PooledBytes(), 0u);
    EXPECT_TRUE(ColourNear(PrintedPixel(100, 75), RGB(200, 40, 40)));
}

TEST(ViewFrameDecoding, DataThatIsNotAJpegGivesNoFrame) {
    EXPECT_FALSE(DecodeScreencastFrame(""));
    EXPECT_FALSE(DecodeScreencastFrame("not base64 at all!"));
    EXPECT_FALSE(DecodeScreencastFrame(EncodeBase64({'h', 'e', 'l', 'l', 'o'})));
    // These bytes, like "hello" above, are valid base64, so they must be refused because the
    // decoded data is no JPEG.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    EXPECT_FALSE(DecodeScreencastFrame(EncodeBase64(png)));
}

TEST_F(ViewWindowTest, ClicksBecomePageMouseEventsAtZoomedCoordinates) {
    // At zoom 2 client coordinates are halved: (30, 40) becomes (15, 20), and (31, 41) becomes
    // (15.5, 20.5) with its fraction kept.
    view_->SetZoom(2.0);
    // SendMessage returns only after the window procedure has run, so capture, focus and the
    // recorded commands can be checked at once.
    SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    EXPECT_EQ(GetCapture(), hwnd_);
    EXPECT_EQ(GetFocus(), hwnd_);
    SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 40));
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
    EXPECT_NE(GetCapture(), hwnd_);
    // A second press near the first is a double click.
    SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(31, 41));
    // Both presses are sent as WM_LBUTTONDOWN, so the double click comes from the view's own
    // counting. It compares the presses, (31, 41) with (30, 40); the release at (50, 40) in
    // between does not break the pair.
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(31, 41));

    std::vector<nlohmann::json> events = Commands("Input.dispatchMouseEvent");
    ASSERT_EQ(events.size(), 5u);
    // "buttons" is the state after the event, so it is 0 on a release, while "button" still names
    // the one involved. The move carries "left" because that button is held.
    nlohmann::json expected[] = {
        {{"type", "mousePressed"},
         {"x", 15},
         {"y", 20},
         {"button", "left"},
         {"buttons", 1},
         {"clickCount", 1},
         {"modifiers", 0}},
        {{"type", "mouseMoved"},
         {"x", 25},
         {"y", 20},
         {"button", "left"},
         {"buttons", 1},
         {"clickCount", 0},
         {"modifiers", 0}},
        {{"type", "mouseReleased"},
         {"x", 25},
         {"y", 20},
         {"button", "left"},
         {"buttons", 0},
         {"clickCount", 1},
         {"modifiers", 0}},
        {{"type", "mousePressed"},
         {"x", 15.5},
         {"y", 20.5},
         {"button", "left"},
         {"buttons", 1},
         {"clickCount", 2},
         {"modifiers", 0}},
        {{"type", "mouseReleased"},
         {"x", 15.5},
         {"y", 20.5},
         {"button", "left"},
         {"buttons", 0},
         {"clickCount", 2},
         {"modifiers", 0}},
    };
    // Whole objects are compared, so a missing or an extra field fails as well. The JSON library
    // compares numbers by value, so 15 equals 15.0.
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i], expected[i]) << i << ": " << events[i].dump();
}

TEST_F(ViewWindowTest, OtherButtonsWheelAndModifiersReachThePage) {
    {
        // The MK_ flags in wParam can tell of Ctrl and Shift but not of Alt, so the keys must also
        // read as held. They are let go at the end of the block, before the middle click.
        HeldKeys keys({VK_CONTROL, VK_SHIFT, VK_MENU});
        SendMessageW(hwnd_, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL | MK_SHIFT, MAKELPARAM(7, 8));
        SendMessageW(hwnd_, WM_RBUTTONUP, MK_CONTROL | MK_SHIFT, MAKELPARAM(7, 8));
    }
    SendMessageW(hwnd_, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(9, 9));
    SendMessageW(hwnd_, WM_MBUTTONUP, 0, MAKELPARAM(9, 9));
    // The wheel reports screen coordinates; one notch away from the user scrolls up.
    POINT screen{60, 70};
    // The view has to turn this back into client coordinates, so the event is expected at (60, 70)
    // again.
    ClientToScreen(hwnd_, &screen);
    SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));

    std::vector<nlohmann::json> events = Commands("Input.dispatchMouseEvent");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0]["button"], "right");
    EXPECT_EQ(events[0]["buttons"], 2);
    // DevTools modifier bits: Alt 1, Ctrl 2, Shift 8, together 11.
    EXPECT_EQ(events[0]["modifiers"], 1 | 2 | 8);
    EXPECT_EQ(events[1]["type"], "mouseReleased");
    EXPECT_EQ(events[2]["button"], "middle");
    EXPECT_EQ(events[2]["buttons"], 4);
    EXPECT_EQ(events[4]["type"], "mouseWheel");
    EXPECT_EQ(events[4]["x"], 60);
    EXPECT_EQ(events[4]["y"], 70);
    // The sign flips: Windows counts a turn away from the user as positive, while a page scrolls
    // up with a negative deltaY. One notch of 120 becomes 100.
    EXPECT_EQ(events[4]["deltaY"], -100);
}

// A wheel turned quickly queues notches faster than they are handled: those waiting together
// reach the page as one event of their summed distance, at the newest point, while a move, a
// turn back or another key state between them keeps them apart and in order.
TEST_F(ViewWindowTest, NotchesWaitingTogetherReachThePageAsOneWheelEvent) {
    auto screenPoint = [this](int x, int y) {
        POINT pt{x, y};
        ClientToScreen(hwnd_, &pt);
        return MAKELPARAM(pt.x, pt.y);
    };
    const WPARAM down = MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA));
    const WPARAM up = MAKEWPARAM(0, WHEEL_DELTA);
    MSG stale;
    while (PeekMessageW(&stale, hwnd_, 0, 0, PM_REMOVE)) {
    }
    PostMessageW(hwnd_, WM_MOUSEWHEEL, down, screenPoint(50, 60));
    PostMessageW(hwnd_, WM_MOUSEWHEEL, down, screenPoint(50, 60));
    PostMessageW(hwnd_, WM_MOUSEWHEEL, down, screenPoint(52, 61));
    PostMessageW(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(80, 90));
    PostMessageW(hwnd_, WM_MOUSEWHEEL, down, screenPoint(80, 90));
    PostMessageW(hwnd_, WM_MOUSEWHEEL, up, screenPoint(80, 90));
    PostMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), screenPoint(80, 90));
    PostMessageW(hwnd_, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), screenPoint(80, 90));
    PostMessageW(hwnd_, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), screenPoint(80, 90));
    MSG msg;
    while (PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);

    struct Expected {
        const char* type;
        double x, y, deltaX, deltaY;
    };
    const Expected expected[] = {
        {"mouseWheel", 52, 61, 0, 300}, {"mouseMoved", 80, 90, 0, 0},
        {"mouseWheel", 80, 90, 0, 100}, {"mouseWheel", 80, 90, 0, -100},
        {"mouseWheel", 80, 90, 0, -100}, {"mouseWheel", 80, 90, 200, 0},
    };
    std::vector<nlohmann::json> events = Commands("Input.dispatchMouseEvent");
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(events[i].dump());
        EXPECT_EQ(events[i]["type"], expected[i].type);
        EXPECT_EQ(events[i]["x"], expected[i].x);
        EXPECT_EQ(events[i]["y"], expected[i].y);
        if (events[i]["type"] == "mouseWheel") {
            EXPECT_EQ(events[i]["deltaX"], expected[i].deltaX);
            EXPECT_EQ(events[i]["deltaY"], expected[i].deltaY);
        }
    }
}

TEST_F(ViewWindowTest, LosingCaptureMidDragReleasesTheButtonInThePage) {
    SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    ASSERT_EQ(GetCapture(), hwnd_);
    // Taking capture away sends WM_CAPTURECHANGED to the view before this call returns. No
    // button-up message follows, so the view must make up the release itself or the page would go
    // on dragging.
    SetCapture(parent_);
    std::vector<nlohmann::json> events = Commands("Input.dispatchMouseEvent");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["type"], "mouseReleased");
    EXPECT_EQ(events[1]["button"], "left");
    EXPECT_EQ(events[1]["buttons"], 0);
    // The parent holds the capture by now; it is given up so that later tests do not start with
    // it.
    ReleaseCapture();
}

TEST_F(ViewWindowTest, HidingTheViewTakesTheKeyboardAway) {
    SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
    ASSERT_EQ(GetFocus(), hwnd_);
    view_->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(hwnd_));
    EXPECT_NE(GetFocus(), hwnd_);
}

TEST_F(ViewWindowTest, KeysAndTypedTextBecomeKeyEvents) {
    EXPECT_EQ(SendMessageW(hwnd_, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);

    // Messages sent directly do not pass through TranslateMessage, so the test supplies each
    // WM_CHAR itself.
    SendMessageW(hwnd_, WM_KEYDOWN, VK_RETURN, KeyLParam(0x1C));
    SendMessageW(hwnd_, WM_CHAR, L'\r', KeyLParam(0x1C));
    SendMessageW(hwnd_, WM_KEYUP, VK_RETURN, KeyLParam(0x1C, false, true));
    SendMessageW(hwnd_, WM_KEYDOWN, VK_LEFT, KeyLParam(0x4B, true));
    SendMessageW(hwnd_, WM_CHAR, 0x00E9, 0); // é
    // The halves combine as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The first half alone must
    // send nothing, since the page gets one event with the whole character.
    SendMessageW(hwnd_, WM_CHAR, 0xD83D, 0); // 😀, in two halves
    SendMessageW(hwnd_, WM_CHAR, 0xDE00, 0);
    SendMessageW(hwnd_, WM_CHAR, 0x08, 0); // Backspace's character: the key did it
    SendMessageW(hwnd_, WM_SYSKEYDOWN, VK_F10, KeyLParam(0x44));
    {
        // Windows reports AltGr as Ctrl and Alt held together.
        HeldKeys altGr({VK_CONTROL, VK_MENU});
        SendMessageW(hwnd_, WM_CHAR, L'@', 0);
    }

    std::vector<nlohmann::json> keys = Commands("Input.dispatchKeyEvent");
    // Enter gives three events, then Left, é, the emoji, F10 and @ one each. The Backspace
    // character and the lone first half of the emoji add none.
    ASSERT_EQ(keys.size(), 8u);
    EXPECT_EQ(keys[0]["type"], "rawKeyDown");
    EXPECT_EQ(keys[0]["key"], "Enter");
    EXPECT_EQ(keys[0]["code"], "Enter");
    EXPECT_EQ(keys[0]["windowsVirtualKeyCode"], VK_RETURN);
    EXPECT_EQ(keys[1]["type"], "char");
    EXPECT_EQ(keys[1]["text"], "\r");
    EXPECT_EQ(keys[2]["type"], "keyUp");
    EXPECT_EQ(keys[2]["key"], "Enter");
    EXPECT_EQ(keys[3]["key"], "ArrowLeft");
    EXPECT_EQ(keys[4]["text"], "\xc3\xa9");
    EXPECT_EQ(keys[5]["text"], "\xf0\x9f\x98\x80");
    EXPECT_EQ(keys[6]["key"], "F10");
    EXPECT_EQ(keys[6]["isSystemKey"], true);
    EXPECT_EQ(keys[7]["text"], "@");
    EXPECT_EQ(keys[7]["modifiers"], 0); // Chromium drops text typed with Ctrl
}

TEST_F(ViewWindowTest, PasteInsertsTheWindowsClipboardAndTheShortcutStaysWithTheView) {
    SetClipboardText(hwnd_, L"pasted \u00e9\r\nline");
    {
        HeldKeys keys({VK_CONTROL});
        SendMessageW(hwnd_, WM_KEYDOWN, 'V', KeyLParam(0x2F));
        SendMessageW(hwnd_, WM_CHAR, 0x16, KeyLParam(0x2F));
        SendMessageW(hwnd_, WM_KEYUP, 'V', KeyLParam(0x2F, false, true));
        // Ctrl+A shows that only the paste shortcut is held back, not every key pressed with Ctrl.
        SendMessageW(hwnd_, WM_KEYDOWN, 'A', KeyLParam(0x1E));
    }
    std::vector<nlohmann::json> inserted = Commands("Input.insertText");
    ASSERT_EQ(inserted.size(), 1u);
    // The text goes out as UTF-8, with the clipboard's CR LF line ends turned into plain LF.
    EXPECT_EQ(inserted[0]["text"], "pasted \xc3\xa9\nline");
    // Chromium's own paste would insert its own clipboard as well: Ctrl+V never reaches it.
    std::vector<nlohmann::json> keys = Commands("Input.dispatchKeyEvent");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]["key"], "a");
    EXPECT_EQ(keys[0]["modifiers"], 2);
    EXPECT_EQ(keys[0]["commands"], nlohmann::json::array({"selectAll"}));
}

TEST_F(ViewWindowTest, CopyAndCutPutThePageSelectionOnTheWindowsClipboard) {
    std::vector<std::string> asked;
    // Replies are kept instead of answered at once, so the test decides when each arrives and with
    // what result.
    std::vector<CommandReply> replies;
    view_->SetSendWithReply(
        [&](const std::string& method, nlohmann::json params, CommandReply reply) {
            asked.push_back(method + " " + params.value("expression", ""));
            replies.push_back(std::move(reply));
        });
    SetClipboardText(hwnd_, L"before");
    {
        HeldKeys keys({VK_CONTROL});
        SendMessageW(hwnd_, WM_KEYDOWN, 'C', KeyLParam(0x2E));
        SendMessageW(hwnd_, WM_KEYUP, 'C', KeyLParam(0x2E, false, true));
    }
    ASSERT_EQ(replies.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(asked[0].rfind("Runtime.evaluate ", 0), 0u);
    EXPECT_EQ(asked[0].find("execCommand"), std::string::npos); // copying deletes nothing
    // The reply has the shape of a Runtime.evaluate result. Its LF line end becomes CR LF on the
    // Windows clipboard.
    replies[0](true, {{"result", {{"type", "string"}, {"value", "copied\nline"}}}});
    EXPECT_EQ(ClipboardText(hwnd_), L"copied\r\nline");

    // Nothing selected, or a failed command: the clipboard keeps what it had.
    {
        HeldKeys keys({VK_CONTROL});
        SendMessageW(hwnd_, WM_KEYDOWN, 'X', KeyLParam(0x2D));
    }
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_NE(asked[1].find("execCommand('delete')"), std::string::npos);
    replies[1](true, {{"result", {{"type", "string"}, {"value", ""}}}});
    // The same reply is called a second time to cover the failed command, whose result has no
    // value to read.
    replies[1](false, {});
    EXPECT_EQ(ClipboardText(hwnd_), L"copied\r\nline");
    EXPECT_TRUE(Commands("Input.dispatchKeyEvent").empty());

    // A reply that arrives after the view is gone does nothing.
    {
        HeldKeys keys({VK_CONTROL});
        SendMessageW(hwnd_, WM_KEYDOWN, 'C', KeyLParam(0x2E));
    }
    ASSERT_EQ(replies.size(), 3u);
    // The reply callback outlives the view it came from, so it has to notice that the view is gone
    // before using it.
    view_.reset();
    replies[2](true, {{"result", {{"type", "string"}, {"value", "late"}}}});
    // The view's window no longer exists, so the parent opens the clipboard.
    EXPECT_EQ(ClipboardText(parent_), L"copied\r\nline");
}

TEST_F(ViewWindowTest, TheHostSeesPossibleShortcutsFirstAndThePageNeverSeesWhatItUsed) {
    std::vector<std::pair<UINT, unsigned>> offered;
    // Returning true means the host used the key. The handler records each offer first, so refused
    // keys show up in the list too.
    view_->SetAcceleratorKeyHandler([&](UINT message, unsigned vk, LPARAM) {
        offered.push_back({message, vk});
        return vk == 'T' || vk == VK_LEFT; // the host takes Ctrl+T and Alt+Left
    });
    // Looks for a queued message in the range without removing it, so the check does not alter the
    // queue.
    auto pending = [&](UINT first, UINT last) {
        MSG m;
        return PeekMessageW(&m, hwnd_, first, last, PM_NOREMOVE) != FALSE;
    };
    {
        HeldKeys keys({VK_CONTROL});
        // The character TranslateMessage queued for the key must go with it.
        PostMessageW(hwnd_, WM_CHAR, 0x14, KeyLParam(0x14));
        SendMessageW(hwnd_, WM_KEYDOWN, 'T', KeyLParam(0x14));
        EXPECT_FALSE(pending(WM_CHAR, WM_CHAR));
        // The release of a used key is neither offered to the host nor sent to the page, which
        // would otherwise see a key go up that never went down.
        SendMessageW(hwnd_, WM_KEYUP, 'T', KeyLParam(0x14, false, true));
        SendMessageW(hwnd_, WM_KEYDOWN, 'B', KeyLParam(0x30)); // offered, left to the page
    }
    {
        HeldKeys keys({VK_MENU});
        PostMessageW(hwnd_, WM_SYSCHAR, 'x', KeyLParam(0x4B));
        SendMessageW(hwnd_, WM_SYSKEYDOWN, VK_LEFT, KeyLParam(0x4B, true));
        EXPECT_FALSE(pending(WM_SYSCHAR, WM_SYSCHAR)); // no window menu for a used Alt key
    }
    SendMessageW(hwnd_, WM_KEYDOWN, 'A', KeyLParam(0x1E));   // types text: the page's alone
    SendMessageW(hwnd_, WM_KEYDOWN, VK_F5, KeyLParam(0x3F)); // types nothing: offered
    SendMessageW(hwnd_, WM_KEYUP, VK_F5, KeyLParam(0x3F, false, true));

    const std::vector<std::pair<UINT, unsigned>> expectedOffers = {{WM_KEYDOWN, 'T'},
                                                                   {WM_KEYDOWN, 'B'},
                                                                   {WM_SYSKEYDOWN, VK_LEFT},
                                                                   {WM_KEYDOWN, VK_F5},
                                                                   {WM_KEYUP, VK_F5}};
    EXPECT_EQ(offered, expectedOffers);
    std::vector<std::string> reached;
    for (const auto& key : Commands("Input.dispatchKeyEvent"))
        reached.push_back(key["type"].get<std::string>() + " " + key["key"].get<std::string>());
    // Ctrl+T and Alt+Left are missing because the host used them. B and F5 were offered and
    // refused, so they go on to the page; A went there directly.
    const std::vector<std::string> expectedKeys = {"rawKeyDown b", "rawKeyDown a", "rawKeyDown F5",
                                                   "keyUp F5"};
    EXPECT_EQ(reached, expectedKeys);
}

TEST_F(ViewWindowTest, TheHostMayDestroyTheViewWhileItHandlesAKey) {
    view_->SetAcceleratorKeyHandler([&](UINT, unsigned, LPARAM) {
        // The window procedure that called this handler is still running, so after a used key it
        // must return without touching the destroyed view.
        view_.reset(); // closing the tab by its shortcut
        return true;
    });
    {
        HeldKeys keys({VK_CONTROL});
        SendMessageW(hwnd_, WM_KEYDOWN, 'W', KeyLParam(0x11));
    }
    // Uses the handle saved in SetUp, as view_ is already empty.
    EXPECT_FALSE(IsWindow(hwnd_));
    EXPECT_TRUE(Commands("Input.dispatchKeyEvent").empty());
}

TEST_F(ViewWindowTest, TheCursorFollowsThePage) {
    struct Case {
        const char* css;
        LPCWSTR cursor;
    };
    for (Case c : {Case{"pointer", IDC_HAND}, Case{"text", IDC_IBEAM}, Case{"default", IDC_ARROW},
                   Case{"wait", IDC_WAIT}}) {
        view_->SetCursorKind(c.css);
        // Windows sends this message when the mouse moves, so it is sent by hand: the low word
        // says the pointer is over the client area, the high word which mouse message caused it.
        SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        // LoadCursorW with a null instance returns the shared system cursor, the same handle each
        // time, so comparing handles is enough.
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.css;
    }
}

} // namespace
} // namespace rt
