// Fuzzes image decoding as the effects use it: the header read, the whole decode, then a
// bicubic resample of what decoded into an odd-sized canvas.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ImageCodec.h"

using Orvanti::Platform::ArgbImage;
using Orvanti::Platform::ImageCodec;
using Orvanti::Platform::ImageError;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    try {
        const auto info = ImageCodec::ReadInfo(bytes);
        ImageCodec::CheckSize(info.Width, info.Height);
    } catch (const ImageError&) {
    }
    ArgbImage image;
    try {
        image = ImageCodec::Decode(bytes);
    } catch (const ImageError&) {
        return 0;
    }
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height))
        __builtin_trap();
    const ArgbImage small = ImageCodec::Resize(image, 7, 5);
    if (small.Pixels.size() != 35) __builtin_trap();
    return 0;
}
