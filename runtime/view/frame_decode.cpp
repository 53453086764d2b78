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

namespace rt {
namespace {

struct StbPixels {
    stbi_uc* data = nullptr;
    ~StbPixels() { stbi_image_free(data); }
};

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
    StbPixels rgba;
    rgba.data = stbi_load_from_memory(jpeg->data(), static_cast<int>(jpeg->size()), &width, &height,
                                      &channels, 4);
    if (!rgba.data)
        return nullptr;

    auto frame = std::make_shared<DecodedFrame>();
    frame->width = width;
    frame->height = height;
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    frame->bgra.resize(pixels * 4);
    const stbi_uc* from = rgba.data;
    uint8_t* to = frame->bgra.data();
    for (size_t i = 0; i < pixels; ++i, from += 4, to += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = 255;
    }
    frame->jpeg = std::move(jpeg);
    return frame;
}

} // namespace rt
