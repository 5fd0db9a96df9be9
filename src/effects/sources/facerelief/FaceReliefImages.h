// The face relief's two kinds of image: depth maps (brightness per pixel, at most 512 per
// axis, nearest-pixel sampling) and the 256 x 256 face image. Loading goes through an
// injectable loader (the asset lookup and image codec by default); any failure leaves the
// image empty without a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/sources/twister/TwisterImageSource.h"

namespace Orvanti::Effects::Sources {

struct DepthImage {
    static constexpr int kMaxSide = 512;

    std::vector<float> Values; // 0 black .. 1 white, row-major, top row first
    int Width = 0;
    int Height = 0;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    // Nearest pixel; u and v run 0..1 from the top-left corner.
    float Sample(float u, float v) const;
};

constexpr int kFaceImageSide = 256;

// Absent, empty or only white space: such paths never reach the asset store.
bool IsBlankPath(const std::string& path);

// Empties image, then fills it from the path; each axis above 512 is squeezed to 512 alone.
void LoadDepthImage(const ImageLoader& loader, const std::string& path, DepthImage& image);

// Empties pixels, then fills them with the image stretched to 256 x 256, alpha forced opaque.
void LoadFaceImage(const ImageLoader& loader, const std::string& path, std::vector<uint32_t>& pixels);

} // namespace Orvanti::Effects::Sources
