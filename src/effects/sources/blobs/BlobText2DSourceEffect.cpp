/*
 * Renders the 2-D blob text. Render compares a layout key with Key and calls BuildBlobs only when
 * it changes. BuildBlobs draws the text into Raster, picks a sampling step that fits the blob
 * budget, and stores blob homes centred on the sampled text. Each frame scales those homes to
 * FontSize of the target height, places them at X, Y, adds a per-blob wobble and resolves them
 * through Renderer.
 */
#include "effects/sources/blobs/BlobText2DSourceEffect.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Numeric.h"
#include "effects/sources/blobs/BlobRampStyle.h"

namespace Orvanti::Effects::Sources {

namespace {
const std::string kBlobText2DFallback = "BLOB";

} // namespace

const std::string& BlobText2DSourceEffect::TextOf(const BlobText2DParams& p) {
    // Null or blank text renders as "BLOB".
    return p.Text && !Core::Num::IsBlankAscii(*p.Text) ? *p.Text : kBlobText2DFallback;
}

void BlobText2DSourceEffect::LayoutKey(const BlobText2DParams& p, std::string& out) {
    // Clamped as Render clamps them, so records that clamp alike share one layout.
    const int step = std::clamp(p.SampleStep, 1, kMaxStep);
    const int budget = std::clamp(p.MaxBlobs, kMinBlobs, kMaxBlobs);
    char numbers[32];
    out.clear();
    out += TextOf(p);
    out += '|';
    // A null FontName appends nothing, so it keys like an empty name.
    if (p.FontName) out += *p.FontName;
    out += p.Bold ? "|B|" : "|R|";
    // Decimal integers without a temporary string.
    auto append = [&](int v) {
        const auto r = std::to_chars(numbers, numbers + sizeof numbers, v);
        out.append(numbers, r.ptr);
    };
    append(step);
    out += '|';
    append(budget);
}

Blob2DResolveStyle BlobText2DSourceEffect::StyleOf(const BlobText2DParams& p, float flash) {
    return FilledRampStyle(p.Threshold, p.EdgeSoftness, {p.EdgeR, p.EdgeG, p.EdgeB}, {p.CoreR, p.CoreG, p.CoreB},
                           p.RimBoost, 1.0f, p.Additive, flash * p.FlashResponse);
}

void BlobText2DSourceEffect::BuildBlobs(const std::string& text, const BlobText2DParams& p, int step, int maxBlobs) {
    ++Builds;
    Raster.DrawFitted(text, p.FontName, kBaseFontPixels, p.Bold, kFitWidth, kFitHeight);

    int s = step;
    int n = Raster.CountSamples(s, BlobTextRaster::kLitLuma);
    while (n > maxBlobs && s < kMaxStep) n = Raster.CountSamples(++s, BlobTextRaster::kLitLuma);
    StepUsed = s;

    // The arrays only grow, to at least 16 entries, so a smaller layout reuses them and entries
    // past BlobCount are stale.
    if (BlobX.size() < static_cast<size_t>(std::max(1, n))) {
        const size_t size = static_cast<size_t>(std::max(16, n));
        BlobX.assign(size, 0.0f);
        BlobY.assign(size, 0.0f);
        BlobPhase.assign(size, 0.0f);
    }
    const BlobTextRaster::SampleBox box =
        Raster.PlaceLitSamples(s, static_cast<int>(BlobX.size()), [&](int i, int x, int y) {
            BlobX[i] = static_cast<float>(x);
            BlobY[i] = static_cast<float>(y);
            // The phase follows the home position, so neighbouring blobs wobble nearly in step;
            // PhaseSpread widens the differences.
            BlobPhase[i] = (0.137f * static_cast<float>(x) + 0.211f * static_cast<float>(y)) * p.PhaseSpread;
        });
    const int count = box.Count;
    BlobCount = count;
    // With no lit samples, the 1 x 1 size keeps Render's division defined.
    if (count == 0) {
        TextWidth = TextHeight = 1.0f;
        return;
    }
    TextWidth = std::max(1.0f, static_cast<float>(box.MaxX - box.MinX));
    TextHeight = std::max(1.0f, static_cast<float>(box.MaxY - box.MinY));
    // Centre of the sample box: homes are shifted so the text's middle sits at 0,0, which Render
    // places at X, Y.
    const float cx = 0.5f * static_cast<float>(box.MinX + box.MaxX);
    const float cy = 0.5f * static_cast<float>(box.MinY + box.MaxY);
    for (int i = 0; i < count; ++i) {
        BlobX[i] -= cx;
        BlobY[i] -= cy;
    }
}

void BlobText2DSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const BlobText2DParams& p = context.ParamsOrDefault<BlobText2DParams>();
    const float t = context.LocalTime();
    const float flash = context.State.FlashIntensity;
    std::fill(target.Pixels.begin(), target.Pixels.end(), context.ClearColor());
    // If EnsureRaster fails, the target stays cleared.
    if (!Raster.EnsureRaster()) return;

    LayoutKey(p, keyScratch_);
    if (keyScratch_ != Key) {
        BuildBlobs(TextOf(p), p, std::clamp(p.SampleStep, 1, kMaxStep), std::clamp(p.MaxBlobs, kMinBlobs, kMaxBlobs));
        // Key is stored after the build, so an unchanged record skips the build next frame.
        Key = keyScratch_;
    }
    if (BlobCount < 1) return;

    const int W = target.Width, H = target.Height;
    Renderer.Begin(W, H);
    const float step = static_cast<float>(StepUsed);
    // Raster pixels to target pixels: H 720, FontSize 0.28 and sampled text 80 pixels high give k
    // = 201.6 / 80 = 2.52.
    const float k = std::max(1.0f, static_cast<float>(H) * p.FontSize) / std::max(1.0f, TextHeight);
    // Radius is at least half a pixel: step 6, BlobRadius 1.35 and k 2.52 give about 20.4.
    const float radius = std::max(0.5f, p.BlobRadius * step * k);
    const float amplitude = step * p.WobbleAmount * k;
    const float c = t * p.WobbleSpeed;
    const float ox = static_cast<float>(W) * p.X, oy = static_cast<float>(H) * p.Y;
    for (int i = 0; i < BlobCount; ++i) {
        const float dx = std::sin(BlobPhase[i] + c) * amplitude;
        // The axes use different frequency and phase factors, so each blob traces a looping path
        // rather than a circle.
        const float dy = std::cos(1.17f * c + 1.31f * BlobPhase[i]) * amplitude;
        Renderer.AddBlob(k * BlobX[i] + ox + dx, k * BlobY[i] + oy + dy, radius, 1.0f, 1.0f);
    }
    Renderer.Resolve(target, StyleOf(p, flash));
}

} // namespace Orvanti::Effects::Sources
