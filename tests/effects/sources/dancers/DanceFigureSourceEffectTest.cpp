#include "effects/sources/dancers/DanceFigureSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/SourceEffectTestContext.h"

namespace DanceFigureSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::DanceFigureParams;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::ParticleEmitJoints;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

namespace {
EffectContext Ctx(float t, const DanceFigureParams* p, bool layered, float dt = 1.0f / 60.0f) {
    return EffectContext{.Time = t, .DeltaTime = dt, .Params = Orvanti::Tests::ParamsOrNull(p), .IsLayered = layered,
                         .ClipLocalSeconds = NAN, .RaymarchQuality = 1, .ResolutionScale = 1};
}
int LiveCount(const DanceFigureSourceEffect& e) {
    int n = 0;
    for (const auto& q : e.Pool) n += q.Alive ? 1 : 0;
    return n;
}
} // namespace

TEST(DanceFigureSourceEffectTest, DefaultRecordDrawsTorsoOverClearColour) {
    for (bool layered : {false, true}) {
        DanceFigureSourceEffect effect;
        FrameBuffer target(320, 200);
        effect.Render(Ctx(0.0f, nullptr, layered), target);
        // Mid-spine lies well inside the torso capsule (radius 0.06 × 0.55 × 200 = 6.6 px).
        const DancerPoint a = effect.Pose.Screen[2], b = effect.Pose.Screen[3];
        const int x = static_cast<int>((a.X + b.X) / 2), y = static_cast<int>((a.Y + b.Y) / 2);
        // Silhouette bytes 255, 51, 153 at alpha 255 over the clear colour: each × 255 >> 8.
        EXPECT_EQ(target.Pixels[y * 320 + x], 0xFFFE3298u) << layered;
        // A corner far from the figure and its glow keeps the clear colour.
        EXPECT_EQ(target.Pixels[0], layered ? 0u : 0xFF000000u);
    }
}

TEST(DanceFigureSourceEffectTest, GlowLiesOutsideAndOutlineOverTheEdge) {
    DanceFigureParams p;
    p.EnergyLevel = 0.0f;
    DanceFigureSourceEffect effect;
    FrameBuffer target(320, 200);
    effect.Render(Ctx(0.0f, &p, true), target);
    // The left leg hangs straight down from the left hip (limb radius 0.025 × 0.55 × 200 =
    // 2.75 px); ten rows below the hip only this capsule is near.
    const float hipX = effect.Pose.Screen[10].X, edge = hipX - 2.75f;
    const int y = static_cast<int>(effect.Pose.Screen[10].Y) + 10;
    const int gx = static_cast<int>(std::floor(edge - 2.0f));  // 1.5 .. 2.5 px outside
    const float d = edge - (static_cast<float>(gx) + 0.5f);
    const float f = 1.0f - d / 3.0f;
    const int w = static_cast<int>(f * f * 0.6f * 255.0f);
    const uint32_t glow = target.Pixels[y * 320 + gx];
    EXPECT_EQ(glow >> 24, static_cast<uint32_t>(w));
    EXPECT_EQ((glow >> 16) & 0xFF, static_cast<uint32_t>((w * 255) >> 8));
    EXPECT_EQ(glow & 0xFF, static_cast<uint32_t>((w * 204) >> 8));
    // With the outline on, the middle of the band (d about 0.5 .. 1) is outline-coloured (black)
    // at full alpha.
    p.OutlineEnabled = true;
    p.GlowEnabled = false;
    effect.Render(Ctx(0.0f, &p, true), target);
    const int ox = static_cast<int>(std::floor(edge - 1.25f));
    const float od = edge - (static_cast<float>(ox) + 0.5f);
    ASSERT_TRUE(od > 0.5f && od < 1.0f);
    EXPECT_EQ(target.Pixels[y * 320 + ox], 0xFF000000u);
    // Widths between 0.1 and 0.5 run the pass but draw nothing: the leg stays silhouette-coloured.
    p.OutlineWidth = 0.3f;
    effect.Render(Ctx(0.0f, &p, true), target);
    EXPECT_EQ(target.Pixels[y * 320 + static_cast<int>(hipX)], 0xFFFE3298u);
    EXPECT_EQ(target.Pixels[y * 320 + ox] >> 24, static_cast<uint32_t>(255.0f * (1.0f - od)));
}

TEST(DanceFigureSourceEffectTest, ParticlePoolCapsAndBirthLimits) {
    DanceFigureParams p;
    p.ParticlesEnabled = true;
    p.ParticleCount = 2000;
    p.ParticleLifetime = 100.0f;
    DanceFigureSourceEffect effect;
    FrameBuffer target(64, 64);
    effect.Render(Ctx(0.0f, &p, true), target);
    ASSERT_EQ(effect.Pool.size(), 500u);
    EXPECT_EQ(LiveCount(effect), 6);
    // Born this frame, not yet moved: each sits on a hand of this frame's pose.
    for (const auto& q : effect.Pool) {
        if (!q.Alive) continue;
        const bool onHand = (q.X == effect.Pose.Body[8].X && q.Y == effect.Pose.Body[8].Y) ||
                            (q.X == effect.Pose.Body[9].X && q.Y == effect.Pose.Body[9].Y);
        EXPECT_TRUE(onHand);
        EXPECT_EQ(q.Age, 0.0f);
    }
    for (int f = 1; f < 100; ++f) effect.Render(Ctx(f / 60.0f, &p, true), target);
    EXPECT_EQ(effect.Pool.size(), 500u);
    EXPECT_EQ(LiveCount(effect), 500);

    // Lowering the count keeps the pool; no births until fewer are alive.
    p.ParticleCount = 10;
    effect.Render(Ctx(2.0f, &p, true), target);
    EXPECT_EQ(effect.Pool.size(), 500u);
    EXPECT_EQ(LiveCount(effect), 500);
}

TEST(DanceFigureSourceEffectTest, ParticlesAgeByOneSixtiethWhenTheStepIsNotPositive) {
    DanceFigureParams p;
    p.ParticlesEnabled = true;
    p.ParticleCount = 3;
    p.ParticleEmit = ParticleEmitJoints::Head;
    p.ParticleGravity = 0.0f;
    for (float dt : {0.0f, -1.0f}) {
        DanceFigureSourceEffect effect;
        FrameBuffer target(64, 64);
        effect.Render(Ctx(0.0f, &p, true, dt), target);
        const auto first = effect.Pool[0];
        effect.Render(Ctx(0.0f, &p, true, dt), target);
        EXPECT_FLOAT_EQ(effect.Pool[0].Age, 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(effect.Pool[0].X, first.X + first.VX / 60.0f);
        EXPECT_EQ(LiveCount(effect), 3);
    }
}

TEST(DanceFigureSourceEffectTest, RandomStreamAndEmitJointsFollowTheGenerator) {
    DanceFigureSourceEffect effect;
    int32_t state = 1234567;
    for (int i = 0; i < 4; ++i) {
        state = static_cast<int32_t>(static_cast<uint32_t>(state) * 1664525u + 1013904223u);
        EXPECT_FLOAT_EQ(effect.NextRand(), static_cast<float>(state & 0xFFFFFF) / 16777216.0f);
    }
    DanceFigureParams p;
    effect.Pose.UpdatePose(1.0f, p, 0.09f);
    const int32_t before = effect.RandomState;
    const DancerPoint head = effect.PickEmitJoint(ParticleEmitJoints::Head);
    EXPECT_EQ(effect.RandomState, before);  // Head and Hips draw no number
    EXPECT_EQ(head.X, effect.Pose.Body[0].X);
    effect.PickEmitJoint(static_cast<ParticleEmitJoints>(77));  // like All: one number
    EXPECT_NE(effect.RandomState, before);
}

TEST(DanceFigureSourceEffectTest, NonFiniteSettingsStayInsideTheFrame) {
    DanceFigureParams p;
    p.Scale = INFINITY;
    p.HeadRadius = NAN;
    p.ParticlesEnabled = true;
    p.ParticleSize = 1e30f;
    p.ParticleCount = 4;
    p.GlowIntensity = 1e30f;
    DanceFigureSourceEffect effect;
    FrameBuffer target(48, 32);
    effect.Render(Ctx(1.0f, &p, false), target);
    p.Scale = NAN;
    p.CenterX = -INFINITY;
    effect.Render(Ctx(2.0f, &p, false), target);
    SUCCEED();
}

} // namespace DanceFigureSourceEffectTestFile
