// Twister: one to eight vertical ribbon columns whose twist angle turns down the frame;
// each row of a column is one span that sways with sin θ and narrows with cos θ. Palette
// and image caches are instance state, so one instance renders from one thread at a time;
// inside a call the rows are independent and spread over the pool.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RecentCache.h"
#include "effects/sources/ISourceEffect.h"
#include "effects/sources/twister/TwisterImageSource.h"
#include "effects/sources/twister/TwisterParams.h"

namespace Orvanti::Effects::Sources {

class TwisterSourceEffect final : public ISourceEffect {
public:
    using TwisterParams = Core::Effects::Params::TwisterParams;
    using TwisterPalette = Core::Effects::Params::TwisterPalette;
    using TwisterTexture = Core::Effects::Params::TwisterTexture;

    static constexpr int kTableSize = 4096;

    TwisterSourceEffect();
    // Tests and hosts may route the image texture elsewhere; the default reads assets.
    explicit TwisterSourceEffect(ImageLoader imageLoader);

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    static const std::array<float, kTableSize>& SinTable();
    static const std::array<float, kTableSize>& CosTable();
    static float LSin(float x);
    static float LCos(float x);

    void RebuildPalette(TwisterPalette palette, float hueShift);
    uint32_t ModulateTexture(uint32_t color, float u, float v, TwisterTexture texture, float time) const;
    uint32_t SampleImage(uint32_t color, float u, float v) const;
    void EnsureTextureLoaded(const std::string& path);

    static uint32_t AddColors(uint32_t a, uint32_t b);
    static int ClampByte(float x);
    static void HsvToRgb(float h, float s, float v, float& r, float& g, float& b);

    // Palette cache: rebuilt when the palette number or the hue shift (by 0.001) moves.
    std::array<uint32_t, 256> PaletteColors{};
    int CachedPalette = -1;
    float CachedHueShift = 0.0f;
    // A decoded image texture; no pixels when its path failed.
    struct Image {
        std::vector<uint32_t> Pixels;
        int Width = 0;
        int Height = 0;
    };
    // Clips alternating between a few images decode each once; a failed path is kept as
    // a failure too, so it is not tried again while it stays among the recent ones.
    static constexpr size_t kImageCacheSize = 4;
    // The image of the last requested path (an empty path keeps it); none at first.
    const Image& CurrentImage() const;

private:
    struct FrameConstants;
    void RenderRows(const FrameConstants& k, Rendering::FrameBuffer& target, int y0, int y1) const;

    ImageLoader imageLoader_;
    Core::RecentCache<Image, kImageCacheSize> images_; // by path
    std::string currentPath_;
    const Image* currentImage_ = nullptr; // in images_
};

} // namespace Orvanti::Effects::Sources
