/*
 * Renders the image layer. Render builds a settings key each frame and calls Reload only when the
 * key changes; Reload decodes the image through imageLoader_ and resamples it into raster_.
 * EnsureBlended then precomputes raster_ over the clear colour at the current opacity into
 * blended_. BlitAt or BlitTiled copy rows of blended_ into the target, with BlitAt filling the
 * uncovered rows and columns with the clear colour. Reload sets blendedOpacity_ to -1 so the next
 * EnsureBlended rebuilds.
 */
#include "effects/sources/bitmap/BitmapSourceEffect.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "core/Hash01.h"
#include "core/Numeric.h"
#include "effects/sources/bitmap/BitmapLayout.h"
#include "platform/ImageCodec.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::BitmapParams;
using Core::Effects::Params::BitmapScaleMode;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {


// Rows [first, last) set to one colour: the first row filled, the others copied from it
// (a block copy is several times faster than a word-by-word fill).
void FillRows(FrameBuffer& target, int first, int last, uint32_t colour) {
    // An empty or inverted range returns before target.Row is called, so callers may pass first ==
    // last == Height.
    if (first >= last) return;
    uint32_t* head = target.Row(first);
    std::fill(head, head + target.Width, colour);
    for (int row = first + 1; row < last; ++row) std::copy_n(head, target.Width, target.Row(row));
}

// Native and Tile rasters take the image's own size times s; the other modes draw into a
// layer-sized canvas.
bool SizedToOwnPixels(BitmapScaleMode mode) { return mode == BitmapScaleMode::Native || mode == BitmapScaleMode::Tile; }

} // namespace

BitmapSourceEffect::BitmapSourceEffect() : BitmapSourceEffect(ImageLoader(&LoadImageFromAssets)) {}

BitmapSourceEffect::BitmapSourceEffect(ImageLoader imageLoader) : imageLoader_(std::move(imageLoader)) {}

void BitmapSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const BitmapParams& p = context.ParamsOrDefault<BitmapParams>();
    const int W = target.Width, H = target.Height;
    const uint32_t ground = context.ClearColor();
    // A zero or negative layer size writes nothing at all.
    if (W <= 0 || H <= 0) return;

    // Scale floors at 0.001.
    float s = Core::Num::Max(0.001f, p.Scale);
    // Native scale grows with layer height against 200 rows: at H = 400 and Scale 1, s = 2.
    if (p.ScaleMode == BitmapScaleMode::Native) s *= static_cast<float>(H) / 200.0f;

    // The key is rebuilt in a scratch string that keeps its capacity: no allocation per frame.
    char number[64];
    // Scales that print alike to four decimals share one key and so one raster.
    std::snprintf(number, sizeof number, "%.4f", static_cast<double>(s));
    key_.clear();
    key_ += p.FilePath;
    key_ += '|';
    key_ += Core::Records::EnumName(p.ScaleMode);
    key_ += '|';
    key_ += Core::Num::FormatInt(W);
    key_ += 'x';
    key_ += Core::Num::FormatInt(H);
    key_ += '|';
    key_ += number;
    if (key_ != cachedKey_) {
        Reload(p, W, H, s);
        cachedKey_ = key_; // also after a failed load: a broken file is tried once per key
    }

    const float a = Core::Num::Clamp01(p.Opacity);
    // A missing raster or an opacity at or below 0.001 leaves the layer as just the clear colour.
    // The negated test also catches NaN.
    if (raster_.empty() || rasterWidth_ <= 0 || rasterHeight_ <= 0 || !(a > 0.001f)) {
        FillRows(target, 0, H, ground);
        return;
    }
    // Opacity is mapped onto 0..256 for Over: a = 0.5 gives 128.
    EnsureBlended(Core::Num::ToInt(a * 256.0f), ground);
    if (p.ScaleMode == BitmapScaleMode::Tile) {
        int shiftX = 0, shiftY = 0;
        if (p.GrainJitter > 0.01f) {
            // Step index: at GrainJitterRate 24 the shift changes 24 times per second, and the
            // rate floors at 0.1.
            const int32_t n = Core::Num::ToInt(context.Time * Core::Num::Max(0.1f, p.GrainJitterRate));
            // The shift depends only on the step and an axis seed, so the same time always gives
            // the same offset.
            shiftX = Core::Num::ToInt(Core::Hash01(n, 1) * p.GrainJitter);
            shiftY = Core::Num::ToInt(Core::Hash01(n, 2) * p.GrainJitter);
        }
        BlitTiled(target, shiftX, shiftY); // covers every pixel: nothing left to clear
        return;
    }
    const BitmapPoint at = BitmapLayout::Placement(p, W, H, rasterWidth_, rasterHeight_);
    BlitAt(target, at.X, at.Y, ground);
}

void BitmapSourceEffect::Reload(const BitmapParams& p, int W, int H, float s) {
    // The old raster is dropped first, so a failed load leaves the layer empty rather than showing
    // the previous image.
    raster_.clear();
    raster_.shrink_to_fit();
    rasterWidth_ = rasterHeight_ = 0;
    // -1 is never a 0..256 opacity, so the next EnsureBlended reblends even a new raster of the
    // same size.
    blendedOpacity_ = -1;
    if (Core::Num::IsBlankAscii(p.FilePath) || !imageLoader_) return;
    try {
        const std::optional<DecodedImage> image = imageLoader_(p.FilePath);
        // Any loader's result is held to the codec's caps and must match its stated size.
        if (!image || image->Width <= 0 || image->Height <= 0) return;
        Platform::ImageCodec::CheckSize(image->Width, image->Height);
        // A loader whose pixel count differs from Width x Height is rejected before DrawScaled
        // reads its pixels.
        if (image->Pixels.size() != static_cast<size_t>(image->Width) * static_cast<size_t>(image->Height)) return;

        int64_t cw = W, ch = H;
        if (SizedToOwnPixels(p.ScaleMode)) {
            // Example: a 100x50 image at s = 2 gives a 200x100 canvas, with at least one pixel per
            // side.
            cw = std::max<int64_t>(1, Core::Num::ToInt64(static_cast<float>(image->Width) * s));
            ch = std::max<int64_t>(1, Core::Num::ToInt64(static_cast<float>(image->Height) * s));
        }
        // Refused over the codec's caps before any canvas memory is taken.
        Platform::ImageCodec::CheckSize(cw, ch);
        const int w = static_cast<int>(cw), h = static_cast<int>(ch);
        std::vector<uint32_t> canvas(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
        if (SizedToOwnPixels(p.ScaleMode)) {
            Platform::ImageCodec::DrawScaled(*image, canvas.data(), w, h, 0, 0, w, h);
        } else {
            // DestRect's rectangle may run past the canvas edges. Pixels left at 0 have zero
            // alpha, which Over turns into plain ground.
            const BitmapRect r = BitmapLayout::DestRect(image->Width, image->Height, W, H, p.ScaleMode, s);
            Platform::ImageCodec::DrawScaled(*image, canvas.data(), w, h, static_cast<int>(r.X), static_cast<int>(r.Y),
                                             static_cast<int>(r.Width), static_cast<int>(r.Height));
        }
        // Members are set only after every step succeeds; an exception leaves the empty state set
        // at the top.
        raster_ = std::move(canvas);
        rasterWidth_ = w;
        rasterHeight_ = h;
    } catch (...) {
        // Unreadable, undecodable or oversized: the layer shows only its clear.
    }
}

void BitmapSourceEffect::EnsureBlended(int o, uint32_t ground) {
    // Rebuilds only when the opacity, the clear colour or the raster size changed.
    if (blendedOpacity_ == o && blendedGround_ == ground && blended_.size() == raster_.size()) return;
    blended_.resize(raster_.size());
    for (size_t i = 0; i < raster_.size(); ++i) blended_[i] = Over(ground, raster_[i], o);
    blendedOpacity_ = o;
    blendedGround_ = ground;
}

void BitmapSourceEffect::BlitAt(FrameBuffer& target, int64_t x, int64_t y, uint32_t ground) const {
    const int64_t W = target.Width, H = target.Height, iw = rasterWidth_, ih = rasterHeight_;
    // The visible columns [c0, c1) and rows [r0, r1) are the raster span clipped to the layer.
    // Example: W 100, x -30, iw 50 gives columns 0..20.
    const int64_t c0 = std::clamp<int64_t>(x, 0, W), c1 = std::clamp<int64_t>(x + iw, c0, W);
    const int64_t r0 = std::clamp<int64_t>(y, 0, H), r1 = std::clamp<int64_t>(y + ih, r0, H);
    // A raster wholly off the layer leaves every pixel as ground.
    if (c0 >= c1 || r0 >= r1) {
        FillRows(target, 0, target.Height, ground);
        return;
    }
    FillRows(target, 0, static_cast<int>(r0), ground);
    for (int64_t row = r0; row < r1; ++row) {
        uint32_t* dst = target.Pixels.data() + row * W;
        std::fill(dst, dst + c0, ground);
        // The source row is row - y and the source column is c0 - x: with x = -30 the copy starts
        // 30 pixels into the raster row.
        std::copy_n(blended_.data() + (row - y) * iw + (c0 - x), c1 - c0, dst + c0);
        std::fill(dst + c1, dst + W, ground);
    }
    FillRows(target, static_cast<int>(r1), target.Height, ground);
}

void BitmapSourceEffect::BlitTiled(FrameBuffer& target, int shiftX, int shiftY) const {
    const int W = target.Width, H = target.Height, iw = rasterWidth_, ih = rasterHeight_;
    // Shifts reduced into the tile first, so no sum can overflow.
    const int startX = (shiftX % iw + iw) % iw;
    const int startY = (shiftY % ih + ih) % ih;
    for (int row = 0; row < H; ++row) {
        // (row + startY) % ih wraps the tile vertically.
        const uint32_t* src = blended_.data() + static_cast<size_t>((row + startY) % ih) * static_cast<size_t>(iw);
        uint32_t* dst = target.Row(row);
        int col = 0, from = startX;
        while (col < W) {
            // Each run copies to the end of the tile row or of the layer, whichever comes first;
            // later runs start at tile column 0.
            const int n = std::min(iw - from, W - col);
            std::copy_n(src + from, n, dst + col);
            col += n;
            from = 0;
        }
    }
}

} // namespace Orvanti::Effects::Sources
