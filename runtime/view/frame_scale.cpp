// Frames that do not match the view (a zoomed page lays out smaller; a frame that has not caught
// up with a resize) are scaled here rather than by StretchDIBits. Under Wine a stretching blit
// takes a buffer of the destination's size from the C heap of the Unix side on every call, and
// that heap keeps what it once grew to: one such paint left the process a frame's worth (about
// 3 MB for a common view) larger for as long as it ran. Scaled here, the pixels come from the
// frame pool, are given back with the rest, and the paint is a plain copy.
#include "view/frame_pool.h"
#include "view/view_window.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rt {
namespace {

// Where a destination pixel's centre falls in the source, in 1/256ths of a source pixel: the
// pixel to the left of it (clamped to the edge) and how far towards the next one.
struct Tap {
    int at;
    uint32_t toward; // 0..256
};

std::vector<Tap> Taps(int from, int to) {
    std::vector<Tap> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const int64_t centre = ((2 * static_cast<int64_t>(i) + 1) * from * 256) / (2 * to) - 128;
        if (centre <= 0) {
            taps[static_cast<size_t>(i)] = {0, 0};
        } else if (centre >= static_cast<int64_t>(from - 1) * 256) {
            taps[static_cast<size_t>(i)] = {from - 1, 0};
        } else {
            taps[static_cast<size_t>(i)] = {static_cast<int>(centre >> 8),
                                            static_cast<uint32_t>(centre & 255)};
        }
    }
    return taps;
}

// Blends two pixels channel by channel, two channels in each half of a 64-bit word so that
// each product has room: a + (b - a) * toward / 256.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t toward) {
    if (toward == 0)
        return a;
    const uint64_t spread = 0x00FF00FF00FF00FFull;
    auto wide = [spread](uint32_t p) {
        return ((static_cast<uint64_t>(p) | (static_cast<uint64_t>(p) << 24)) & spread);
    };
    const uint64_t mixed = ((wide(a) * (256 - toward) + wide(b) * toward) >> 8) & spread;
    return static_cast<uint32_t>(mixed | (mixed >> 24));
}

} // namespace

PixelBuffer ScaleFrame(const DecodedFrame& frame, int width, int height) {
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0 ||
        frame.bgra.size() != static_cast<size_t>(frame.width) * frame.height * 4)
        return {};
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto* out = static_cast<uint8_t*>(frame_pool::Allocate(bytes));
    if (!out)
        return {};
    PixelBuffer scaled(out, bytes, frame_pool::Release);
    const std::vector<Tap> columns = Taps(frame.width, width);
    const std::vector<Tap> rows = Taps(frame.height, height);
    const auto* source = reinterpret_cast<const uint32_t*>(frame.bgra.data());
    auto* target = reinterpret_cast<uint32_t*>(out);
    for (int y = 0; y < height; ++y) {
        const Tap row = rows[static_cast<size_t>(y)];
        const uint32_t* above = source + static_cast<size_t>(row.at) * frame.width;
        const uint32_t* below = row.toward ? above + frame.width : above;
        uint32_t* line = target + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const Tap column = columns[static_cast<size_t>(x)];
            const int next = column.toward ? column.at + 1 : column.at;
            line[x] = Blend(Blend(above[column.at], above[next], column.toward),
                            Blend(below[column.at], below[next], column.toward), row.toward);
        }
    }
    return scaled;
}

} // namespace rt
