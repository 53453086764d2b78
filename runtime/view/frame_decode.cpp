// Screencast frames arrive as base64 JPEG; they are decoded to top-down BGRA, the layout a
// 32-bit DIB wants, so painting is a plain copy.
#include "core/base64.h"
#include "view/frame_pool.h"
#include "view/view_window.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_MALLOC(size) rt::frame_pool::Allocate(size)
#define STBI_REALLOC(block, size) rt::frame_pool::Reallocate(block, size)
#define STBI_FREE(block) rt::frame_pool::Release(block)
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#include <stb/stb_image.h>

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>

namespace rt {
namespace {

// Far beyond any screen; keeps a hostile frame from asking for gigabytes.
constexpr int kMaxFrameSide = 16384;

bool Whole(const DecodedFrame& frame) {
    return frame.width > 0 && frame.height > 0 &&
           frame.bgra.size() == static_cast<size_t>(frame.width) * frame.height * 4;
}

// One bit for each of the sixteen bytes from a and b that differ, the first byte lowest.
unsigned DifferingBytes(const uint8_t* a, const uint8_t* b) {
    const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    return ~static_cast<unsigned>(_mm_movemask_epi8(same)) & 0xFFFFu;
}

// Where two runs of bytes first differ (size when they do not), sixteen bytes at a time: every
// frame is compared with the one before, and memcmp under Wine takes eight at a time and says
// only whether, not where.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t size) {
    size_t at = 0;
    for (; at + 16 <= size; at += 16) {
        if (const unsigned differ = DifferingBytes(a + at, b + at))
            return at + static_cast<size_t>(__builtin_ctz(differ));
    }
    while (at < size && a[at] == b[at])
        ++at;
    return at;
}

// Just past the last byte at which two runs differ (0 when they do not), looking from the end.
size_t DifferenceEnd(const uint8_t* a, const uint8_t* b, size_t size) {
    size_t end = size;
    for (; end >= 16; end -= 16) {
        if (const unsigned differ = DifferingBytes(a + end - 16, b + end - 16))
            return end - 16 + static_cast<size_t>(32 - __builtin_clz(differ));
    }
    while (end > 0 && a[end - 1] == b[end - 1])
        --end;
    return end;
}

// In place, four pixels at a time: every frame passes through here, megabytes each, and a
// pixel-by-pixel loop cost as much as a fifth of the process's time during an animation.
void RgbaToOpaqueBgra(uint8_t* pixels, size_t count) {
    const __m128i greenAlpha = _mm_set1_epi32(static_cast<int>(0x0000FF00u));
    const __m128i redBlue = _mm_set1_epi32(0x00FF00FF);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    size_t at = 0;
    for (; at + 4 <= count; at += 4) {
        auto* block = reinterpret_cast<__m128i*>(pixels + at * 4);
        const __m128i rgba = _mm_loadu_si128(block);
        const __m128i rb = _mm_and_si128(rgba, redBlue);
        const __m128i br = _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16));
        _mm_storeu_si128(block,
                         _mm_or_si128(_mm_or_si128(br, _mm_and_si128(rgba, greenAlpha)), opaque));
    }
    for (; at < count; ++at) {
        uint8_t* pixel = pixels + at * 4;
        std::swap(pixel[0], pixel[2]);
        pixel[3] = 0xFF;
    }
}

std::shared_ptr<DecodedFrame> DecodeJpeg(JpegBytes jpeg) {
    if (!jpeg || jpeg->empty() || jpeg->size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(jpeg->data(), static_cast<int>(jpeg->size()), &width, &height,
                               &channels) ||
        width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return nullptr;
    stbi_uc* pixels = stbi_load_from_memory(jpeg->data(), static_cast<int>(jpeg->size()), &width,
                                            &height, &channels, 4);
    if (!pixels)
        return nullptr;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    PixelBuffer adopted(pixels, bytes, [](void* p) { stbi_image_free(p); });
    auto frame = std::make_shared<DecodedFrame>();
    frame->width = width;
    frame->height = height;
    frame->bgra = std::move(adopted);
    RgbaToOpaqueBgra(frame->bgra.data(), static_cast<size_t>(width) * height);
    frame->jpeg = std::move(jpeg);
    return frame;
}

} // namespace

void NumberFrame(DecodedFrame& frame, const DecodedFrame* previous) {
    static std::atomic<uint64_t> lastNumber{0};
    frame.number = ++lastNumber;
    frame.comparedWith = previous ? previous->number : 0;
    frame.changed =
        previous ? ChangedArea(*previous, frame) : RECT{0, 0, frame.width, frame.height};
}

RECT ChangedArea(const DecodedFrame& before, const DecodedFrame& after) {
    const int width = after.width, height = after.height;
    if (before.width != width || before.height != height || !Whole(before) || !Whole(after))
        return {0, 0, width, height};
    const size_t stride = static_cast<size_t>(width) * 4;
    auto rowOf = [stride](const DecodedFrame& frame, int y) {
        return frame.bgra.data() + static_cast<size_t>(y) * stride;
    };
    auto sameRow = [&](int y) {
        return FirstDifference(rowOf(before, y), rowOf(after, y), stride) == stride;
    };
    // Whole rows first, from either end: unchanged rows are the common case.
    int top = 0;
    while (top < height && sameRow(top))
        ++top;
    if (top == height)
        return {};
    int bottom = height;
    while (sameRow(bottom - 1))
        --bottom;
    // Then the columns, each row looked at only outside what is already known to change.
    int left = width, right = 0;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* was = rowOf(before, y);
        const uint8_t* is = rowOf(after, y);
        if (left > 0)
            left = static_cast<int>(FirstDifference(was, is, static_cast<size_t>(left) * 4) / 4);
        if (right < width) {
            const size_t from = static_cast<size_t>(right) * 4;
            const size_t end = DifferenceEnd(was + from, is + from, stride - from);
            if (end > 0)
                right += static_cast<int>((end + 3) / 4);
        }
    }
    return {left, top, right, bottom};
}

std::shared_ptr<const DecodedFrame> DecodeScreencastFrame(const std::string& base64Jpeg,
                                                          const DecodedFrame* previous) {
    std::optional<std::vector<uint8_t>> bytes = DecodeBase64(base64Jpeg);
    if (!bytes)
        return nullptr;
    auto frame = DecodeJpeg(std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)));
    if (frame)
        NumberFrame(*frame, previous);
    return frame;
}

std::shared_ptr<const DecodedFrame> DecodeJpegFrame(JpegBytes jpeg) {
    auto frame = DecodeJpeg(std::move(jpeg));
    if (frame)
        NumberFrame(*frame, nullptr);
    return frame;
}

} // namespace rt
