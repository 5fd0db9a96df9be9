// Where the twister's image texture comes from: one function from a path to decoded ARGB
// pixels, or nothing on any failure. The effect never retries a failed path itself; this
// seam only finds and decodes. Sizes above the caps are refused, never allocated.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Orvanti::Effects::Sources {

struct DecodedImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // 0xAARRGGBB, row-major, top row first
};

using ImageLoader = std::function<std::optional<DecodedImage>(const std::string& path)>;

// Larger images are treated as undecodable: a hostile file must not reserve gigabytes.
inline constexpr int kMaxImageSide = 8192;
inline constexpr int64_t kMaxImagePixels = int64_t{4096} * 4096;

// The file on disk (a relative path counts from the current folder), else the embedded
// asset of that relative name; decoded to ARGB. Nothing on failure, without a message.
std::optional<DecodedImage> LoadImageFromAssets(const std::string& path);

} // namespace Orvanti::Effects::Sources
