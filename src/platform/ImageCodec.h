// Image decoding (PNG, JPEG and BMP only; every other format is refused) into straight-alpha
// 0xAARRGGBB rows, top row first, and high-quality bicubic resampling onto a transparent
// canvas. No colour management. Sizes are checked from the header before any pixel memory
// is taken, so a forged header cannot make the decoder allocate gigabytes.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvanti::Platform {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ArgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // row-major, stride = Width
};

struct ImageInfo {
    int Width = 0;
    int Height = 0;
};

class ImageCodec {
public:
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

    // Throws ImageError when the size is outside the limits (or not positive).
    static void CheckSize(int64_t width, int64_t height);
    // Reads only the header. Throws ImageError for an unknown or broken header.
    static ImageInfo ReadInfo(std::span<const uint8_t> bytes);
    // Throws ImageError for an unreadable image or one over the limits.
    static ArgbImage Decode(std::span<const uint8_t> bytes);

    // The whole source drawn scaled into the rectangle (destX, destY, destWidth, destHeight)
    // of the canvas with a bicubic filter (widened when shrinking), half-pixel centres and
    // premultiplied weighting; canvas pixels outside the rectangle are left alone and parts
    // of the rectangle outside the canvas are cut off. Work is done only for visible pixels.
    static void DrawScaled(const ArgbImage& source, uint32_t* canvas, int canvasWidth, int canvasHeight, int destX,
                           int destY, int destWidth, int destHeight);
    // A new transparent width x height image with the source drawn over all of it.
    // Throws ImageError when the size is outside the limits.
    static ArgbImage Resize(const ArgbImage& source, int width, int height);
};

} // namespace Orvanti::Platform
