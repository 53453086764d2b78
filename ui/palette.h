// The theme palette shared by the main window's chrome and the secondary windows.
#pragma once

#include <windows.h>

#include <cstdint>

namespace palette {

// Colours are written as #RRGGBB; GDI wants 0x00BBGGRR.
constexpr COLORREF Hex(std::uint32_t rrggbb) {
    return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

struct Palette {
    COLORREF base;          // window background
    COLORREF text;          // primary text
    COLORREF secondaryText; // inactive titles, close glyphs, disabled glyphs
    COLORREF outline;       // chip and toast outlines
    COLORREF field;         // toolbar field: the address bar, the tab strip's lower end
    COLORREF inactiveChip;  // tab chips other than the active one
};

constexpr Palette kLight{Hex(0xFFFFFF), Hex(0x202124), Hex(0x5F6368),
                         Hex(0xDADCE0), Hex(0xF1F3F4), Hex(0xE8EAED)};
constexpr Palette kDark{Hex(0x202124), Hex(0xE8EAED), Hex(0x9AA0A6),
                        Hex(0x5F6368), Hex(0x35363A), Hex(0x2C2D30)};

constexpr const Palette& ForTheme(bool dark) {
    return dark ? kDark : kLight;
}

constexpr COLORREF kWhite = Hex(0xFFFFFF);

} // namespace palette
