// What the tab strip and the toolbar buttons actually paint, read back from an off-screen bitmap,
// in both themes.
#include <gtest/gtest.h>

#include "app/toolbar.h"
#include "chrome_windows.h"
#include "store/settings.h"
#include "ui/gdi.h"
#include "ui/palette.h"
#include "ui/tab_strip.h"

namespace {

using palette::Hex;

// A 32-bit off-screen picture to paint into and read back.
class Canvas {
public:
    // A new memory DC holds a 1 by 1 monochrome bitmap, so nothing can be painted until the 32-bit
    // section is selected. Its fixed depth makes colours read back exactly, whatever the display
    // uses.
    Canvas(int width, int height) : dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, with row 0 at the top.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_.reset(CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        previous_ = SelectObject(dc_, bitmap_.get());
        rect_ = RECT{0, 0, width, height};
    }
    // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the old
    // one goes back first, then the bitmap is freed, then the DC.
    ~Canvas() {
        SelectObject(dc_, previous_);
        bitmap_.reset();
        DeleteDC(dc_);
    }
    // A copy would hold the same DC, and both destructors would delete it.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    const RECT& rect() const { return rect_; }
    // GetPixel returns CLR_INVALID outside the bitmap, which equals no RGB colour, so a wrong
    // coordinate fails an equality check.
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    // Counts exact matches only; pixels blended with the background, as on a smoothed edge, are
    // left out.
    int Count(COLORREF colour) const {
        int count = 0;
        for (int y = rect_.top; y < rect_.bottom; ++y) {
            for (int x = rect_.left; x < rect_.right; ++x)
                count += At(x, y) == colour;
        }
        return count;
    }

private:
    HDC dc_;
    gdi::Bitmap bitmap_;
    HGDIOBJ previous_;
    RECT rect_{};
};

struct Theme {
    const char* name;
    unsigned char theme;
    COLORREF field, tint, accent, activeFill, inactiveFill, outline, disabledGlyph, face;
};

// The expected colours are written out here instead of being read from the palette, so an
// accidental change to the palette makes these tests fail.
const Theme kThemes[] = {
    {"light", 0, Hex(0xF1F3F4), Hex(0xDAE8FB), Hex(0x1A73E8), Hex(0xFFFFFF), Hex(0xE8EAED),
     Hex(0xDADCE0), Hex(0x5F6368), Hex(0xECF3FD)},
    {"dark", 1, Hex(0x35363A), Hex(0x3B475B), Hex(0x8AB4F8), Hex(0x202124), Hex(0x2C2D30),
     Hex(0x5F6368), Hex(0x9AA0A6), Hex(0x2D343F)},
};

class ChromePaint : public ::testing::Test {
protected:
    void TearDown() override { Settings = SettingsRecord{}; }
    ChromeWindows windows_;
};

TEST_F(ChromePaint, TabStripShowsGradientChipsUnderlineAndNewTabButtonInEachTheme) {
    windows_.AddTab(L"https://a.example/");
    windows_.AddTab(L"https://b.example/");
    windows_.AddTab(L"https://c.example/");
    ActiveIndex = 0;
    for (const Theme& t : kThemes) {
        Settings.theme = t.theme;
        Settings.accent = 0;
        // A new canvas for each theme, so nothing painted in the previous one can satisfy a check.
        Canvas canvas(800, 40);
        PaintTabStrip(canvas.dc(), canvas.rect());
        // 800 px, 3 tabs: chips at 4, 208, 412 (200 wide), the button at 616..652.
        EXPECT_EQ(canvas.At(790, 0), BlendColor(t.field, t.tint, 2)) << t.name;
        // x 790 is to the right of the button and shows bare background; the weight of the tint
        // grows from 2 in the top row to 97 in the bottom one.
        EXPECT_EQ(canvas.At(790, 39), BlendColor(t.field, t.tint, 97)) << t.name;
        // x 104 is the middle of the first chip, 4..204. Row 4 is its top edge, row 7 its fill and
        // row 34 lies in the underline; x 308 is the same place in the second chip.
        EXPECT_EQ(canvas.At(104, 4), t.outline) << t.name;
        EXPECT_EQ(canvas.At(104, 7), t.activeFill) << t.name;
        EXPECT_EQ(canvas.At(104, 34), t.accent) << t.name << " underline";
        EXPECT_EQ(canvas.At(308, 7), t.inactiveFill) << t.name;
        EXPECT_EQ(canvas.At(308, 34), t.inactiveFill) << t.name << " no underline";
        EXPECT_EQ(canvas.At(634, 20), palette::kWhite) << t.name << " plus";
        // The button's centre is at 634, 20, where the plus is. Twelve pixels to the right is past
        // the plus but still on the circle.
        EXPECT_EQ(canvas.At(646, 20), t.accent) << t.name << " circle";
    }
}

TEST_F(ChromePaint, ScrollingChipsShowArrowsInTheAccentColourWhileThereIsFurtherToGo) {
    for (int i = 0; i < 40; ++i)
        windows_.AddTab(L"https://t.example/");
    for (const Theme& t : kThemes) {
        Settings.theme = t.theme;
        // 800 px: the left arrow at 2..26, the chips' band 28..730, the right arrow at
        // 732..756, the new-tab button at 760..796.
        ActiveIndex = 0;
        Canvas start(800, 40);
        PaintTabStrip(start.dc(), start.rect());
        EXPECT_EQ(start.At(16, 20), t.outline) << t.name << ": nothing further left";
        EXPECT_EQ(start.At(743, 20), t.accent) << t.name;
        EXPECT_EQ(start.At(778, 20), palette::kWhite) << t.name << " plus";
        // With no scroll, chip 6 starts at 28 + 6 * 104 = 652, so x 700 is inside it.
        EXPECT_EQ(start.At(700, 7), t.inactiveFill) << t.name << " chip 6 inside the band";
        // Chip 6 runs on to 752 but is cut at the band's end, short of the arrow.
        EXPECT_EQ(start.At(731, 7), BlendColor(t.field, t.tint, 18)) << t.name;

        ActiveIndex = 39; // the last chip comes wholly into view, underlined, at the band's end
        Canvas end(800, 40);
        // Only ActiveIndex has changed since the first picture, so painting has to bring the
        // active chip into view by itself.
        PaintTabStrip(end.dc(), end.rect());
        EXPECT_EQ(end.At(16, 20), t.accent) << t.name;
        EXPECT_EQ(end.At(743, 20), t.outline) << t.name << ": nothing further right";
        // The last chip now spans 630..730 and its underline stops 8 pixels short of the right
        // edge, at 722, so x 719 is still on it.
        EXPECT_EQ(end.At(729 - 10, 34), t.accent) << t.name << " underline";
        EXPECT_EQ(end.At(729 - 50, 7), t.activeFill) << t.name;
    }
}

// Fills in the fields that an owner-draw message would carry for a button. There is no window
// handle, so the drawing can depend only on the id, state, DC and rectangle given here, and on the
// globals.
DRAWITEMSTRUCT Item(HDC dc, UINT id, UINT state) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = id;
    item.itemState = state;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 36, 36};
    return item;
}

TEST_F(ChromePaint, ToolbarButtonsPaintTheirFaceAndGlyphPerStateAndTheme) {
    // These glyph colours are the same in both themes; only the disabled glyph takes its colour
    // from the theme table.
    struct Glyph {
        UINT id;
        COLORREF colour;
    } glyphs[] = {{IDC_BACK, Hex(0x1A73E8)},
                  {IDC_FORWARD, Hex(0x16A34A)},
                  {IDC_RELOAD, Hex(0xE67E22)},
                  {IDC_MENU_BUTTON, Hex(0xDB2777)}};
    for (const Theme& t : kThemes) {
        Settings.theme = t.theme;
        for (const Glyph& g : glyphs) {
            Canvas normal(36, 36);
            auto item = Item(normal.dc(), g.id, 0);
            ASSERT_TRUE(DrawToolbarButton(&item));
            // The middle of the second row is where the pressed outline runs, so an unpressed
            // button must show plain face colour there.
            EXPECT_EQ(normal.At(18, 1), t.face) << t.name << " " << g.id << ": no outline";
            // A low bound instead of an exact count, so the glyph may change shape a little but
            // not vanish or lose its colour.
            EXPECT_GT(normal.Count(g.colour), 20) << t.name << " " << g.id;

            Canvas disabled(36, 36);
            item = Item(disabled.dc(), g.id, ODS_DISABLED);
            DrawToolbarButton(&item);
            EXPECT_EQ(disabled.Count(g.colour), 0) << t.name << " " << g.id;
            EXPECT_GT(disabled.Count(t.disabledGlyph), 20) << t.name << " " << g.id;

            Canvas pressed(36, 36);
            item = Item(pressed.dc(), g.id, ODS_SELECTED);
            DrawToolbarButton(&item);
            // The outline is a blend of the accent and the theme's base colour, and unlike the
            // other expectations it takes the base from the palette.
            EXPECT_EQ(pressed.At(18, 1), BlendColor(t.accent, palette::ForTheme(t.theme).base, 55))
                << t.name << " " << g.id << ": outline";
        }
    }
}

TEST_F(ChromePaint, ReloadButtonShowsAStopCrossWhileTheActiveTabLoads) {
    auto tab = windows_.AddTab(L"https://a.example/");
    const COLORREF orange = Hex(0xE67E22);
    // The item is the same for both pictures, so the cross can come only from the active tab's
    // loading flag, which is set between the two calls.
    auto draw = [&](Canvas& canvas) {
        auto item = Item(canvas.dc(), IDC_RELOAD, 0);
        DrawToolbarButton(&item);
    };
    Canvas idle(36, 36);
    draw(idle);
    tab->loading = true;
    Canvas loading(36, 36);
    draw(loading);
    // The cross runs through the centre; the circular arrow leaves it empty.
    EXPECT_EQ(loading.At(18, 18), orange);
    EXPECT_NE(idle.At(18, 18), orange);
}

TEST_F(ChromePaint, OtherControlsAreNotDrawn) {
    Canvas canvas(36, 36);
    auto item = Item(canvas.dc(), IDC_ADDRESS_BAR, 0);
    // The result tells the caller whether the item was drawn here; an unknown id and a null item
    // both give false.
    EXPECT_FALSE(DrawToolbarButton(&item));
    EXPECT_FALSE(DrawToolbarButton(nullptr));
}

} // namespace
