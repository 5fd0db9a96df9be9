// BMP through stb_image, built here with its BMP reader only: the other readers of the
// installed stb_image are not compiled in, so no file can reach them.
#include "platform/ImageDecoders.h"

#include <climits>
#include <cstdint>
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

uint32_t LittleEndian(std::span<const uint8_t> bytes, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<size_t>(i)];
    return v;
}

// BMP pixels are stored uncompressed (stb reads no RLE), so a file must hold every row.
// stb would read zeros past the end: a 32-byte file could ask for 64 Mpx of decoding.
void CheckRowsPresent(std::span<const uint8_t> bytes, const ImageInfo& info) {
    constexpr size_t kInfoHeaderEnd = 30; // 14-byte file header, then at least up to the bit count
    if (bytes.size() < kInfoHeaderEnd) throw ImageError("cannot decode image: truncated BMP header");
    const uint64_t dataOffset = LittleEndian(bytes, 10, 4);
    const bool coreHeader = LittleEndian(bytes, 14, 4) == 12; // the old 12-byte header
    const uint64_t bitsPerPixel = LittleEndian(bytes, coreHeader ? 24 : 28, 2);
    const uint64_t rowBytes = (static_cast<uint64_t>(info.Width) * bitsPerPixel + 31) / 32 * 4;
    if (dataOffset + rowBytes * static_cast<uint64_t>(info.Height) > bytes.size())
        throw ImageError("cannot decode image: BMP pixel rows missing");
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
    CheckRowsPresent(bytes, info);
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
