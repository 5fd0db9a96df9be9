// The landscapes, bump map, polar warp, layer rotozoom and twister bar through the pipeline
// on the pool: after warm-up frames (which size their scratch) a frame allocates nothing,
// also not through a row lambda too large for std::function's inline storage.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Record.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "pipeline/RenderPipeline.h"
#include "rendering/ParallelRender.h"
#include "support/HeapProbe.h"

namespace FlatSourceAllocationTestFile {

using namespace Orvanti;
using namespace Orvanti::Rendering;
using namespace Orvanti::Core;

// Each case renders a test pattern with the effect blended Over it, in a fresh 640x360 pipeline.
// The next case therefore starts from a new pipeline and its scratch is sized again.
TEST(FlatSourceAllocation, SteadyFramesAllocateNothing) {
    struct Case {
        SourceEffectKind Kind;
        Core::Effects::Params::ParamsPtr Params;
    };
    // Only the rotozoom gets a record: it takes the layer below as its texture, with mirrored
    // tiling and a 0.3 trail blend. Every other kind runs with null params.
    Core::Effects::Params::RotoZoomParams layerRoto;
    layerRoto.UseLayerAsTexture = true;
    layerRoto.MirrorTiling = true;
    layerRoto.TrailBlend = 0.3f;
    const Case cases[] = {
        {SourceEffectKind::MountainLandscape, nullptr}, {SourceEffectKind::VoxelLandscape, nullptr},
        {SourceEffectKind::BumpMap, nullptr},           {SourceEffectKind::PolarWarp, nullptr},
        {SourceEffectKind::RotoZoom, Core::Effects::Params::MakeParams(layerRoto)},
        {SourceEffectKind::TwisterBar, nullptr},
    };
    // Parallel rows are switched on only when there is more than one processor, so the workers run
    // during the counted frames. exchange keeps the old flag so it can be restored afterwards.
    const bool wasParallel = ParallelRender::UseParallel.exchange(ParallelRender::ProcessorCount() > 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(Core::Records::EnumName(c.Kind));
        RenderPipeline pipeline(640, 360);
        std::vector<EffectLayer> layers(2);
        layers[0].Kind = SourceEffectKind::TestPattern; // the rotozoom's texture
        layers[1].Kind = c.Kind;
        layers[1].Params = c.Params;
        layers[1].BlendMode = LayerBlendMode::Over;
        FrameState frame;
        frame.Layers = std::make_shared<const std::vector<EffectLayer>>(layers);
        const Sequencing::SequencerState state;
        auto render = [&](float t) {
            frame.Time = t;
            pipeline.ClearRenderTargetAssignments();
            pipeline.RenderFrame(frame, 1.0f / 60.0f, state);
        };
        // Three warm-up frames at t = 1.0, 1.1 and 1.2 let each effect size its scratch before the
        // probe counts anything.
        for (int i = 0; i < 3; ++i) render(1.0f + 0.1f * static_cast<float>(i));
        namespace Probe = Orvanti::Testing::HeapProbe;
        // The workers are brought up before Start, so starting them is not counted.
        Probe::BringUpWorkers();
        Probe::Start();
        // Ten counted frames continue the same timeline, t = 1.3 to 2.2, so time keeps moving
        // rather than one frame being repeated.
        for (int i = 3; i < 13; ++i) render(1.0f + 0.1f * static_cast<float>(i));
        Probe::Stop();
        EXPECT_EQ(Probe::Count.load(), 0);
    }
    // Puts back the flag exchanged above, so later tests see the setting they started with.
    ParallelRender::UseParallel = wasParallel;
}

} // namespace FlatSourceAllocationTestFile
