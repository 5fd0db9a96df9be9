// PNG through libpng's simplified reader. The size comes from our own reading of the IHDR
// chunk, so a file that holds only a header is still measured (libpng would first look
// for the next chunk) and the check runs before libpng allocates anything for pixels.
#include "platform/ImageDecoders.h"

#include <png.h>

#include <cstring>
#include <string>

namespace Orvanti::Platform {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

struct ImageGuard {
    png_image* Image;
    ~ImageGuard() { png_image_free(Image); }
};

} // namespace

ImageInfo ReadPngInfo(std::span<const uint8_t> bytes) {
    // Signature, then the IHDR chunk: length 13, "IHDR", width, height (both below 2^31).
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        BigEndian32(bytes.data() + 8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        throw ImageError("unreadable image header: no PNG header chunk");
    const uint32_t width = BigEndian32(bytes.data() + 16);
    const uint32_t height = BigEndian32(bytes.data() + 20);
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) throw ImageError("unreadable image header: PNG size out of range");
    return {static_cast<int>(width), static_cast<int>(height)};
}

ArgbImage DecodePng(std::span<const uint8_t> bytes) {
    const ImageInfo info = ReadPngInfo(bytes);
    ImageCodec::CheckSize(info.Width, info.Height);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ImageGuard guard{&image};
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw ImageError(std::string("cannot decode image: ") + image.message);
    // The IHDR read by libpng is the one measured above; checked again all the same.
    ImageCodec::CheckSize(image.width, image.height);
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    ArgbImage out;
    out.Width = static_cast<int>(image.width);
    out.Height = static_cast<int>(image.height);
    out.Pixels.resize(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height));
    if (!png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr))
        throw ImageError(std::string("cannot decode image: ") + image.message);
    return out;
}

} // namespace Orvanti::Platform
