// The twister, landscapes, bump map and leaf as the render pipeline sees them: plugged in
// under their kinds, and the leaf's manual step and reset applied after a single-effect frame.
#include <gtest/gtest.h>

#include <limits>

#include "effects/sources/bumpmap/BumpMapSourceEffect.h"
#include "effects/sources/cannabis/CannabisLeafSourceEffect.h"
#include "effects/sources/landscape/MountainLandscapeSourceEffect.h"
#include "effects/sources/landscape/VoxelLandscapeSourceEffect.h"
#include "effects/sources/twister/TwisterSourceEffect.h"
#include "pipeline/RenderPipeline.h"

namespace PixelEffectPipelineTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::RenderPipeline;

// Each kind asked of the pipeline must come back as its concrete effect class. dynamic_cast gives
// null for any other type, which fails the check.
TEST(PixelEffectPipelineTest, KindsSelectTheirEffects) {
    RenderPipeline pipeline(64, 36);
    EXPECT_NE(dynamic_cast<TwisterSourceEffect*>(pipeline.SelectSource(SourceEffectKind::Twister)), nullptr);
    EXPECT_NE(dynamic_cast<MountainLandscapeSourceEffect*>(pipeline.SelectSource(SourceEffectKind::MountainLandscape)), nullptr);
    EXPECT_NE(dynamic_cast<VoxelLandscapeSourceEffect*>(pipeline.SelectSource(SourceEffectKind::VoxelLandscape)), nullptr);
    EXPECT_NE(dynamic_cast<BumpMapSourceEffect*>(pipeline.SelectSource(SourceEffectKind::BumpMap)), nullptr);
    EXPECT_NE(dynamic_cast<CannabisLeafSourceEffect*>(pipeline.SelectSource(SourceEffectKind::CannabisLeaf)), nullptr);
}

// Drives the leaf through whole pipeline frames using the sequencer's step and reset flags, then
// reads the leaf's Parts and NextTick directly.
TEST(PixelEffectPipelineTest, SingleEffectFrameAppliesLeafStepThenReset) {
    RenderPipeline pipeline(64, 36);
    auto* leaf = dynamic_cast<CannabisLeafSourceEffect*>(pipeline.SelectSource(SourceEffectKind::CannabisLeaf));
    ASSERT_NE(leaf, nullptr);
    // Builds a fresh sequencer state each frame with the leaf selected, so flags from one call
    // never carry into the next.
    auto frame = [&](float t, bool step, bool reset) {
        Orvanti::Sequencing::SequencerState state;
        state.SelectedKind = static_cast<int>(SourceEffectKind::CannabisLeaf);
        state.CannabisLeafStep = step;
        state.CannabisLeafReset = reset;
        pipeline.RenderFrame(EffectContext{.Time = t, .DeltaTime = 1.0f / 60, .State = state, .RaymarchQuality = 1,
                                           .ResolutionScale = 1});
    };
    frame(0.0f, false, false);
    // A first frame without a step leaves the leaf at one part.
    EXPECT_EQ(leaf->Parts, 1);
    frame(0.1f, true, false);
    // A step flag adds one part, 1 to 2.
    EXPECT_EQ(leaf->Parts, 2);
    frame(0.2f, true, true);
    // With step and reset in the same frame the leaf ends at zero parts, so the reset takes effect
    // after the step. NextTick is parked at the largest float.
    EXPECT_EQ(leaf->Parts, 0);
    EXPECT_EQ(leaf->NextTick, std::numeric_limits<float>::max());
    // Flags aimed at the leaf do nothing while another effect is selected.
    Orvanti::Sequencing::SequencerState other;
    // The twister is selected while the leaf's step flag is set; Parts staying 0 shows the flag
    // only acts on the selected kind.
    other.SelectedKind = static_cast<int>(SourceEffectKind::Twister);
    other.CannabisLeafStep = true;
    pipeline.RenderFrame(EffectContext{.Time = 0.3f, .DeltaTime = 1.0f / 60, .State = other, .RaymarchQuality = 1,
                                       .ResolutionScale = 1});
    EXPECT_EQ(leaf->Parts, 0);
}

} // namespace PixelEffectPipelineTestFile
