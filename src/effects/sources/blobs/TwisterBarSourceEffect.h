// Twister bar: one to eight upright ribbons twisting about their vertical axis, drawn as
// a 2-D metaball field of one horizontal span per row, with tapered ends, lumps that travel
// along the bar and a darker side on each twisted face. A pure function of the effect
// time; the only state is the field renderer's planes and the span scratch (one rendering
// thread at a time). Span rows are worked out and added on the pool.
#pragma once

#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/blobs/TwisterBarParams.h"
#include "rendering/Blob2DRenderer.h"

namespace Orvanti::Effects::Sources {

class TwisterBarSourceEffect final : public ISourceEffect {
public:
    using TwisterBarParams = Core::Effects::Params::TwisterBarParams;

    static constexpr int kMaxBars = 8;
    static constexpr int kMaxLumps = 64;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    // Summed lump profile of one bar at row y: lumps evenly spaced along the bar at flow 0,
    // each moving by its own factor of `flow` and wrapping around the bar's ends.
    static float LumpField(float y, float y0, float length, int lumps, float lumpRadius, float flow, float phase);

    static Blob2DResolveStyle StyleOf(const TwisterBarParams& p, float flash);

    Blob2DRenderer Renderer;

private:
    std::vector<Blob2DRenderer::SpanRow> spans_; // bar by bar, row by row; grows with the frame height
};

} // namespace Orvanti::Effects::Sources
