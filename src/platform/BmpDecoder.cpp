// BMP through stb_image, built here with its BMP reader only: the other readers of the
// installed stb_image are not compiled in, so no file can reach them.
#include "platform/ImageDecoders.h"

#include <climits>
#include <memory>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_BMP
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace Orvanti::Platform {

namespace {

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

std::string FailureReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown error";
}

int LengthOf(std::span<const uint8_t> bytes) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) throw ImageError("image file too large");
    return static_cast<int>(bytes.size());
}

} // namespace

ImageInfo ReadBmpInfo(std::span<const uint8_t> bytes) {
    int w = 0, h = 0, components = 0;
    if (!stbi_info_from_memory(bytes.data(), LengthOf(bytes), &w, &h, &components))
        throw ImageError("unreadable image header: " + FailureReason());
    return {w, h};
}

ArgbImage DecodeBmp(std::span<const uint8_t> bytes) {
    const ImageInfo info = ReadBmpInfo(bytes);
    ImageCodec::CheckSize(info.Width, info.Height);
    int w = 0, h = 0, components = 0;
    std::unique_ptr<unsigned char, StbFree> rgba(
        stbi_load_from_memory(bytes.data(), LengthOf(bytes), &w, &h, &components, 4));
    if (!rgba) throw ImageError("cannot decode image: " + FailureReason());
    ImageCodec::CheckSize(w, h);
    ArgbImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const unsigned char* p = rgba.get();
    for (uint32_t& pixel : image.Pixels) {
        pixel = (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16) |
                (static_cast<uint32_t>(p[1]) << 8) | p[2];
        p += 4;
    }
    return image;
}

} // namespace Orvanti::Platform
