/*
 * Checks how the manual sequencer turns key codes into commands: kind selection, a flash pulse,
 * timed double resolution, one-shot flags, toggled switches and text words. Commands arrive
 * through OnKeyPressed, and time advances through Update with a step. GetState returns a snapshot
 * and also clears the one-shot flags, so two calls in a row can differ. It also checks that the
 * parameter builders ignore commands and build each record from its block, copying only some of
 * the block's members.
 */
#include "sequencing/ManualSequencer.h"

#include <gtest/gtest.h>

namespace ManualSequencerTestFile {

using namespace Orvanti::Sequencing;

namespace {
// One 60 Hz frame; the step counts below rely on it, for example 120 steps make 2 s.
constexpr float kStep = 1.0f / 60.0f;
}

TEST(ManualSequencerTest, FreshSnapshotHasDefaults) {
    ManualSequencer m;
    SequencerState s = m.GetState();
    EXPECT_EQ(s.OutputStage, 2);
    EXPECT_EQ(s.SelectedKind, 0);
    EXPECT_EQ(s.FlashIntensity, 0.0f);
    // Both target kinds start at -1, unlike SelectedKind, which starts at 0.
    EXPECT_EQ(s.TexTargetKind, -1);
    EXPECT_EQ(s.PipTargetKind, -1);
    for (bool b : s.LegacyModifierSwitches) EXPECT_FALSE(b);
    EXPECT_FALSE(s.WarpEnabled || s.FeedbackEnabled || s.DoubleResolution || s.CannabisLeafStep);
}

TEST(ManualSequencerTest, KeyCodesSelectKindsAndOthersAreIgnored) {
    struct Case { int code; int kind; };
    // Each case starts from SelectedKind 40, a value none of these codes produces, so a match
    // always shows as a change.
    const Case cases[] = {{3, 0}, {9, 6}, {32, 7}, {33, 8}, {51, 9}, {59, 17}, {63, 18},
                          {66, 19}, {71, 24}, {72, 26}, {77, 31}};
    for (const Case& c : cases) {
        ManualSequencer m;
        m.State.SelectedKind = 40;
        m.OnKeyPressed(c.code);
        EXPECT_EQ(m.GetState().SelectedKind, c.kind) << c.code;
    }
    // Codes with no command, including negative and very large ones, must leave every part of the
    // state and the text record at their defaults.
    for (int code : {0, 1, 2, 10, 11, 13, 26, 31, 34, 40, 50, 78, 1000, -1, -60}) {
        ManualSequencer m;
        m.OnKeyPressed(code);
        SequencerState s = m.GetState();
        EXPECT_EQ(s.SelectedKind, 0) << code;
        EXPECT_EQ(s.FlashIntensity, 0.0f) << code;
        EXPECT_FALSE(s.DoubleResolution || s.CannabisLeafStep || s.CannabisLeafReset) << code;
        for (bool b : s.LegacyModifierSwitches) EXPECT_FALSE(b) << code;
        EXPECT_TRUE(Orvanti::Core::Records::Equals(m.BuildTextParams(), Orvanti::Core::Effects::Params::TextParams{}))
            << code;
    }
}

TEST(ManualSequencerTest, PulseRisesEasedAndEnds) {
    ManualSequencer m;
    // Code 12 triggers the flash pulse.
    m.OnKeyPressed(12);
    m.Update(0, kStep);
    // One step is kStep / 0.03 ≈ 0.556 of the 0.03 s attack, and EaseOut of that is about 0.80, as
    // the next check confirms.
    EXPECT_NEAR(m.GetState().FlashIntensity, ManualEventState::EaseOut(kStep / 0.03f), 1e-6f);
    EXPECT_NEAR(m.GetState().FlashIntensity, 0.80f, 0.01f);
    for (int i = 0; i < 23; ++i) m.Update(0, kStep); // 0.4 s in all
    // After 24 steps, 0.4 s in all, the release has finished: the intensity is exactly zero and
    // the pulse is inactive.
    EXPECT_EQ(m.GetState().FlashIntensity, 0.0f);
    EXPECT_FALSE(m.Pulse.Active);

    ManualEventState e;
    // A pulse given zero times gets minimum attack and release times of 0.0001 s, so a single
    // 0.0002 s update covers both and ends it.
    e.Trigger(0.0f, 0.0f);
    EXPECT_EQ(e.Attack, 0.0001f);
    EXPECT_EQ(e.Release, 0.0001f);
    e.Update(0.0002f);
    EXPECT_FALSE(e.Active);
}

TEST(ManualSequencerTest, DoubleResolutionLastsExactly120Steps) {
    ManualSequencer m;
    // Code 30 starts double resolution.
    m.OnKeyPressed(30);
    for (int step = 1; step <= 121; ++step) {
        m.Update(0, kStep);
        // The flag is on for steps 1 to 120 (2 s at kStep) and off from step 121.
        EXPECT_EQ(m.GetState().DoubleResolution, step <= 120) << step;
    }
}

TEST(ManualSequencerTest, OneShotsReachExactlyOneSnapshotAndSwitchesToggle) {
    ManualSequencer m;
    // Pressing 64 twice still leaves the one-shot set, so a repeat does not cancel it; 65 sets the
    // reset one-shot.
    m.OnKeyPressed(64);
    m.OnKeyPressed(64);
    m.OnKeyPressed(65);
    SequencerState first = m.GetState();
    EXPECT_TRUE(first.CannabisLeafStep);
    EXPECT_TRUE(first.CannabisLeafReset);
    // The first snapshot used up both one-shots, so the second sees them cleared.
    SequencerState second = m.GetState();
    EXPECT_FALSE(second.CannabisLeafStep);
    EXPECT_FALSE(second.CannabisLeafReset);

    // Code 61 toggles switch 1: the first press turns it on and the second turns it off.
    m.OnKeyPressed(61);
    EXPECT_TRUE(m.GetState().LegacyModifierSwitches[1]);
    m.OnKeyPressed(61);
    EXPECT_FALSE(m.GetState().LegacyModifierSwitches[1]);

    // Code 28 sets the command text to "AWAKE".
    m.OnKeyPressed(28);
    EXPECT_EQ(m.BuildTextParams().Text, "AWAKE");
}

TEST(ManualSequencerTest, BuildersReturnTheRecordDefaultsWhateverTheCommands) {
    namespace P = Orvanti::Core::Effects::Params;
    using Orvanti::Core::Records::Equals;
    using Orvanti::Core::Textures::ProceduralTextureParams;
    ManualSequencer m;
    // True while every builder returns its record's defaults; the last term also pins
    // CannabisLeaf's default ManualParts at -1.
    auto allDefaults = [&] {
        return Equals(m.BuildProceduralTextureParams(), ProceduralTextureParams{}) &&
               Equals(m.BuildKaleidoscopeParams(), P::KaleidoscopeParams{}) &&
               Equals(m.BuildColorGradingParams(), P::ColorGradingParams{}) &&
               Equals(m.BuildDistortionMapParams(), P::DistortionMapParams{}) &&
               Equals(m.BuildGlitcherParams(), P::GlitcherParams{}) && Equals(m.BuildContourParams(), P::ContourParams{}) &&
               Equals(m.BuildTunnelParams(), P::TunnelParams{}) && Equals(m.BuildRotoZoomParams(), P::RotoZoomParams{}) &&
               Equals(m.BuildPolarWarpParams(), P::PolarWarpParams{}) &&
               Equals(m.BuildVortexTunnelParams(), P::VortexTunnelParams{}) &&
               Equals(m.BuildTwisterParams(), P::TwisterParams{}) &&
               Equals(m.BuildMountainLandscapeParams(), P::MountainLandscapeParams{}) &&
               Equals(m.BuildVoxelLandscapeParams(), P::VoxelLandscapeParams{}) &&
               Equals(m.BuildBumpMapParams(), P::BumpMapParams{}) &&
               Equals(m.BuildCannabisLeafParams(), P::CannabisLeafParams{}) &&
               Equals(m.BuildTubeMeshParams(), P::TubeMeshParams{}) &&
               Equals(m.BuildMorphSurfaceParams(), P::MorphSurfaceParams{}) &&
               Equals(m.BuildCubeExplosionParams(), P::CubeExplosionParams{}) &&
               m.BuildCannabisLeafParams().ManualParts == -1.0f;
    };
    EXPECT_TRUE(allDefaults());
    // A spread of commands, including kind, pulse, text, resolution, switch and one-shot codes,
    // must change none of the builders' outputs.
    for (int code : {3, 12, 27, 28, 29, 30, 54, 60, 61, 62, 64, 77}) m.OnKeyPressed(code);
    m.Update(0, kStep);
    (void)m.GetState();
    EXPECT_TRUE(allDefaults());

    // A new record each time, built from the block; a changed block shows in the next one.
    m.ProceduralTextureBlock.Seed = 7;
    // Each call builds a new record from the block as it is at that moment, so the changed Seed
    // shows at once.
    const ProceduralTextureParams a = m.BuildProceduralTextureParams();
    EXPECT_EQ(a.Seed, 7);
    EXPECT_TRUE(Equals(a, m.BuildProceduralTextureParams()));
}

TEST(ManualSequencerTest, TunnelBuilderKeepsItsThreeUnreadMembersAtDefaults) {
    ManualSequencer m;
    // Four block members are set, but the builder copies only CameraX; Zoom, BreakupAmount and
    // CenterStability stay at their record defaults of 1, 0 and 1.
    m.TunnelBlock.Zoom = 3.0f;
    m.TunnelBlock.BreakupAmount = 0.5f;
    m.TunnelBlock.CenterStability = 0.0f;
    m.TunnelBlock.CameraX = 0.25f;
    const auto r = m.BuildTunnelParams();
    EXPECT_EQ(r.Zoom, 1.0f);
    EXPECT_EQ(r.BreakupAmount, 0.0f);
    EXPECT_EQ(r.CenterStability, 1.0f);
    EXPECT_EQ(r.CameraX, 0.25f);
}

TEST(ManualSequencerTest, ContourTakesOnlyAmountAndBoostFromItsBlock) {
    ManualSequencer m;
    // Only the first two values, Amount and Boost, reach the record; the last three do not reach
    // ColorR, ColorG or ColorB, which stay at 1.
    m.ContourBlock = {0.4f, 2.0f, 0.1f, 0.2f, 0.3f};
    const auto r = m.BuildContourParams();
    EXPECT_EQ(r.Amount, 0.4f);
    EXPECT_EQ(r.Boost, 2.0f);
    EXPECT_EQ(r.ColorR, 1.0f);
    EXPECT_EQ(r.ColorG, 1.0f);
    EXPECT_EQ(r.ColorB, 1.0f);
}

TEST(ManualSequencerTest, TextBuilderTakesTheCommandTextAndKeepsLetterBurstAtDefaults) {
    namespace P = Orvanti::Core::Effects::Params;
    ManualSequencer m;
    // Code 28 sets "AWAKE", then 27 puts the text back to the record default, so the result equals
    // a default TextParams.
    m.OnKeyPressed(28);
    m.OnKeyPressed(27);
    P::TextParams expected;
    EXPECT_TRUE(Orvanti::Core::Records::Equals(m.BuildTextParams(), expected));
    // Code 29 sets "FOCUS"; of the block members set next, only FontSize reaches the record, and
    // the LetterBurst members stay at their defaults.
    m.OnKeyPressed(29);
    m.TextBlock.FontSize = 0.5f;
    m.TextBlock.LetterBurstSeed = 3;
    m.TextBlock.LetterBurstLoop = false;
    m.TextBlock.LetterBurstSpread = 2.0f;
    const P::TextParams r = m.BuildTextParams();
    expected.Text = "FOCUS";
    expected.FontSize = 0.5f;
    EXPECT_TRUE(Orvanti::Core::Records::Equals(r, expected)) << Orvanti::Core::Records::ToString(r);
}

} // namespace ManualSequencerTestFile
