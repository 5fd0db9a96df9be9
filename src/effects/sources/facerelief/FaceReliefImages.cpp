/*
 * Turns image paths into the relief's depth maps and face pixels. Both kinds go through the
 * injected loader and then the codec's resize. Blank paths, a null loader, bad sizes and thrown
 * std::exceptions all leave the destination empty. Depth pixels become the mean of their three
 * colour channels, and Sample reads the nearest stored pixel.
 */
#include "effects/sources/facerelief/FaceReliefImages.h"

#include <algorithm>
#include <exception>

#include "core/Numeric.h"
#include "platform/ImageCodec.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

float DepthImage::Sample(float u, float v) const {
    // The index is clamped, so u = 1 on a 512-wide image gives 512, which becomes 511; negative
    // coordinates give 0.
    const int x = std::clamp(Num::ToInt(static_cast<float>(Width) * u), 0, Width - 1);
    const int y = std::clamp(Num::ToInt(static_cast<float>(Height) * v), 0, Height - 1);
    return Values[static_cast<size_t>(y) * Width + x];
}

bool IsBlankPath(const std::string& path) {
    // Covers space plus tab through carriage return; an empty string counts as blank because
    // all_of is true on no characters.
    return std::all_of(path.begin(), path.end(),
                       [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

namespace {

// The decoded image redrawn at exactly width x height; the codec's resampler is bicubic.
std::optional<Platform::ArgbImage> LoadResized(const ImageLoader& loader, const std::string& path, int maxWidth,
                                               int maxHeight, bool stretch) {
    if (IsBlankPath(path) || !loader) return std::nullopt;
    try {
        std::optional<DecodedImage> decoded = loader(path);
        if (!decoded || decoded->Width <= 0 || decoded->Height <= 0) return std::nullopt;
        // Without stretch, each axis is capped separately and smaller sizes are kept; for example
        // 800 × 300 becomes 512 × 300, so the aspect ratio can change. With stretch, the result is
        // always the requested size.
        const int w = stretch ? maxWidth : std::min(decoded->Width, maxWidth);
        const int h = stretch ? maxHeight : std::min(decoded->Height, maxHeight);
        return Platform::ImageCodec::Resize(*decoded, w, h);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

void LoadDepthImage(const ImageLoader& loader, const std::string& path, DepthImage& image) {
    // The image is reset first, so any early return leaves it empty.
    image = DepthImage{};
    std::optional<Platform::ArgbImage> img =
        LoadResized(loader, path, DepthImage::kMaxSide, DepthImage::kMaxSide, false);
    if (!img) return;
    image.Values.resize(img->Pixels.size());
    for (size_t i = 0; i < img->Pixels.size(); ++i) {
        const uint32_t c = img->Pixels[i];
        const int sum = static_cast<int>((c >> 16) & 0xFF) + static_cast<int>((c >> 8) & 0xFF) +
                        static_cast<int>(c & 0xFF);
        // Alpha is ignored; white gives 765 / 765 = 1 and pure red gives 255 / 765 ≈ 0.333.
        image.Values[i] = static_cast<float>(sum) / 765.0f;
    }
    image.Width = img->Width;
    image.Height = img->Height;
}

void LoadFaceImage(const ImageLoader& loader, const std::string& path, std::vector<uint32_t>& pixels) {
    pixels.clear();
    std::optional<Platform::ArgbImage> img = LoadResized(loader, path, kFaceImageSide, kFaceImageSide, true);
    if (!img) return;
    pixels = std::move(img->Pixels);
    // Decoded alpha is replaced with full opacity on every pixel.
    for (uint32_t& c : pixels) c |= 0xFF000000u;
}

} // namespace Orvanti::Effects::Sources
