// Screencast frames arrive as base64 JPEG; they are decoded to top-down BGRA, the layout a
// 32-bit DIB wants, so painting is a plain copy.
#include "view/base64.h"
#include "view/view_window.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#include <stb/stb_image.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace rt {
namespace {

// Far beyond any screen; keeps a hostile frame from asking for gigabytes.
constexpr int kMaxFrameSide = 16384;

} // namespace

std::shared_ptr<const DecodedFrame> DecodeScreencastFrame(const std::string& base64Jpeg) {
    std::optional<std::vector<uint8_t>> bytes = DecodeBase64(base64Jpeg);
    if (!bytes)
        return nullptr;
    return DecodeJpegFrame(std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)));
}

std::shared_ptr<const DecodedFrame> DecodeJpegFrame(JpegBytes jpeg) {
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
    // RGBA to BGRA in place, a whole pixel at a time so that the compiler can vectorise it.
    for (uint8_t* at = frame->bgra.data(); at != frame->bgra.data() + bytes; at += 4) {
        uint32_t rgba;
        std::memcpy(&rgba, at, 4);
        const uint32_t bgra = 0xFF000000u | (rgba & 0x0000FF00u) | ((rgba & 0x000000FFu) << 16) |
                              ((rgba >> 16) & 0x000000FFu);
        std::memcpy(at, &bgra, 4);
    }
    frame->jpeg = std::move(jpeg);
    return frame;
}

} // namespace rt
