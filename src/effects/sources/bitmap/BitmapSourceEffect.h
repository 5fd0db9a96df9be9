// Image layer: an image file decoded and resampled once per settings key (path, scale
// mode, layer size, effective scale) into a cached straight-alpha raster, which every
// frame only blends into the layer with an opacity: once, placed, or repeated over the
// whole layer with an optional per-step shift (moving film grain). Every covered pixel lies
// over the freshly cleared layer, so the blend is done once per raster and opacity and a
// frame is row copies. Instance state, used from one thread at a time, on the calling thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/bitmap/BitmapParams.h"
#include "effects/sources/twister/TwisterImageSource.h"

namespace Orvanti::Effects::Sources {

class BitmapSourceEffect final : public ISourceEffect {
public:
    using BitmapParams = Core::Effects::Params::BitmapParams;

    BitmapSourceEffect();
    // Tests may route the image elsewhere; the default reads assets through the codec.
    explicit BitmapSourceEffect(ImageLoader imageLoader);

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // Builds the raster for a key; an empty raster on any failure, without a message.
    void Reload(const BitmapParams& p, int W, int H, float s);

    // d under s at opacity o (0..256), weights out of 256.
    static uint32_t Over(uint32_t d, uint32_t s, int o) {
        const int k = (o * static_cast<int>(s >> 24)) >> 8;
        if (k <= 0) return d;
        const auto mix = [&](int shift) {
            const int sc = static_cast<int>((s >> shift) & 0xFF), dc = static_cast<int>((d >> shift) & 0xFF);
            return static_cast<uint32_t>((sc * k + dc * (256 - k)) >> 8) << shift;
        };
        const uint32_t a = std::min<uint32_t>(255u, (d >> 24) + static_cast<uint32_t>(k));
        return (a << 24) | mix(16) | mix(8) | mix(0);
    }

    const std::vector<uint32_t>& Raster() const { return raster_; }
    int RasterWidth() const { return rasterWidth_; }
    int RasterHeight() const { return rasterHeight_; }

private:
    void EnsureBlended(int o, uint32_t ground);
    void BlitAt(Rendering::FrameBuffer& target, int64_t x, int64_t y, uint32_t ground) const;
    void BlitTiled(Rendering::FrameBuffer& target, int shiftX, int shiftY) const;

    ImageLoader imageLoader_;
    std::vector<uint32_t> raster_; // straight alpha, stride = rasterWidth_
    int rasterWidth_ = 0;
    int rasterHeight_ = 0;
    std::string cachedKey_{std::string(1, '\0')}; // equals no key Render builds
    std::string key_;                             // scratch, keeps its capacity

    // The raster already blended over the cleared ground at one opacity, so a frame is
    // only row copies and fills. Rebuilt when the raster, the opacity or the ground changes.
    std::vector<uint32_t> blended_;
    int blendedOpacity_ = -1;
    uint32_t blendedGround_ = 0;
};

} // namespace Orvanti::Effects::Sources
