// Picture-in-picture inside the real pipeline: a layer rendered into the target "pip" shows
// up in the window of a later layer, and a frame without that target leaves the window out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/frame/FrameState.h"
#include "effects/sources/pip/PictureInPictureParams.h"
#include "pipeline/RenderPipeline.h"

namespace PictureInPicturePipelineTestFile {

using namespace Orvanti::Core;
using namespace Orvanti::Core::Effects::Params;
using Orvanti::Rendering::RenderPipeline;

namespace {

constexpr int kW = 100, kH = 80;

EffectLayer Layer(SourceEffectKind kind) {
    EffectLayer l;
    l.Kind = kind;
    l.BlendMode = LayerBlendMode::Over;
    return l;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -1 || d > 1) return false;
    }
    return true;
}

void Render(RenderPipeline& pipeline, std::vector<EffectLayer> layers) {
    FrameState frame;
    frame.Layers = std::make_shared<const std::vector<EffectLayer>>(std::move(layers));
    frame.Time = 1.0f;
    pipeline.ClearRenderTargetAssignments();
    pipeline.RenderFrame(frame, 1.0f / 60.0f, Orvanti::Sequencing::SequencerState{});
}

} // namespace

TEST(PictureInPicturePipelineTest, WindowShowsTheNamedRenderTarget) {
    RenderPipeline pipeline(kW, kH);
    EffectLayer source = Layer(SourceEffectKind::TestPattern);
    source.RenderTarget = "PIP"; // names compare without regard to case
    PictureInPictureParams p;
    p.X = 0.1f;
    p.Y = 0.1f;
    p.Width = 0.5f;
    p.Height = 0.5f;
    EffectLayer window = Layer(SourceEffectKind::PictureInPicture);
    window.Params = MakeParams(p);
    window.ClipLocalSeconds = 5.0f; // past the roll-in: settled
    Render(pipeline, {source, window});
    const auto& out = pipeline.FeedbackBuffer.Pixels;
    const auto& target = pipeline.GetRenderTarget("pip")->Pixels;
    // Window 50×40 at (10, 8), border 2: content pixel (12 + u', 10 + v') shows source pixel
    // (trunc(100 × u' / 46), trunc(80 × v' / 36)).
    // (The Over composite may take one step off a channel.)
    EXPECT_PRED2(Near, out[size_t(10) * kW + 12], target[0]);
    EXPECT_PRED2(Near, out[size_t(40) * kW + 40], target[size_t(66) * kW + 60]);
    EXPECT_PRED2(Near, out[size_t(9) * kW + 30], 0xFFFFFFFFu); // white border
    EXPECT_EQ(out[size_t(70) * kW + 90], 0xFF000000u);          // outside the window

    // Without the target this frame the window is not drawn.
    Render(pipeline, {window});
    for (uint32_t px : pipeline.FeedbackBuffer.Pixels) ASSERT_EQ(px, 0xFF000000u);
}

} // namespace PictureInPicturePipelineTestFile
