// Blob text 2-D: a text drawn once into a 384 × 128 raster, its lit grid samples turned
// into blobs that wobble around their homes every frame and resolve into soft, merging
// letters. The layout is cached under a key of the text, font and sampling settings, so
// one instance keeps one layout and renders from one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/blobs/BlobText2DParams.h"
#include "effects/sources/blobs/BlobTextRaster.h"
#include "rendering/Blob2DRenderer.h"

namespace Orvanti::Effects::Sources {

class BlobText2DSourceEffect final : public ISourceEffect {
public:
    using BlobText2DParams = Core::Effects::Params::BlobText2DParams;

    static constexpr int kRasterWidth = 384;
    static constexpr int kRasterHeight = 128;
    static constexpr float kBaseFontPixels = 89.6f;               // 70 % of the raster height
    static constexpr float kFitWidth = 360.96f, kFitHeight = 120.32f; // 94 % of the raster
    static constexpr int kMaxStep = 32;
    static constexpr int kMinBlobs = 8, kMaxBlobs = 20000;

    BlobText2DSourceEffect() : Raster(kRasterWidth, kRasterHeight) {}

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }
    // Releases the font and the raster bitmap; the layout stays valid.
    void Dispose() { Raster.Dispose(); }

    // Draws the text and samples it into blob homes (relative to the sampled text's middle).
    void BuildBlobs(const std::string& text, const BlobText2DParams& p, int step, int maxBlobs);
    // The layout key of a record, in `out` (reused, so a steady frame allocates nothing).
    static void LayoutKey(const BlobText2DParams& p, std::string& out);
    static const std::string& TextOf(const BlobText2DParams& p);
    static Blob2DResolveStyle StyleOf(const BlobText2DParams& p, float flash);

    Blob2DRenderer Renderer;
    BlobTextRaster Raster;
    std::vector<float> BlobX, BlobY, BlobPhase;
    int BlobCount = 0;
    float TextWidth = 1.0f, TextHeight = 1.0f; // of the sampled grid points, raster pixels
    int StepUsed = 6;
    std::string Key;       // layout key of the current blobs; "" until the first build
    int Builds = 0;        // layout builds so far (a rebuild is costly; tests watch it)

private:
    std::string keyScratch_;
};

} // namespace Orvanti::Effects::Sources
