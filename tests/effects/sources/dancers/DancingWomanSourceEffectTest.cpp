/*
 * Checks the dancing-woman source effect by rendering into frame buffers and reading the pixels
 * back. Ctx, Draw and PelvisIndex each build a fresh effect, so only the hair tests, which reuse
 * one effect across frames, see HairEnd and HairPhase carried between renders. PelvisIndex finds
 * the pelvis pixel in one render, and other tests sample that index in separate renders. This
 * relies on the same record, time and size giving the same pose. The last test calls the
 * BodyDistance helpers directly.
 */
#include "effects/sources/dancers/DancingWomanSourceEffect.h"

#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <cmath>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "effects/sources/dancers/BodyDistance.h"

namespace DancingWomanSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::DancingWomanParams;
using Orvanti::Core::Effects::Params::DancingWomanRenderMode;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

namespace {
// Clip-local time is NaN, quality and resolution scale are 1, and a null record goes through
// ParamsOrNull, which the default-record tests rely on.
EffectContext Ctx(float t, const DancingWomanParams* p, bool layered, float dt = 1.0f / 60.0f) {
    return EffectContext{.Time = t, .DeltaTime = dt, .Params = Orvanti::Tests::ParamsOrNull(p), .IsLayered = layered,
                         .ClipLocalSeconds = NAN, .RaymarchQuality = 1, .ResolutionScale = 1};
}
// The pixels are returned by value so that separate renders can be compared with ==.
std::vector<uint32_t> Draw(const DancingWomanParams* p, bool layered, float t = 0.5f, int w = 320, int h = 240) {
    DancingWomanSourceEffect effect;
    FrameBuffer target(w, h);
    effect.Render(Ctx(t, p, layered), target);
    return target.Pixels;
}
int PelvisIndex(const DancingWomanParams* p, int w = 320, int h = 240) {
    DancingWomanSourceEffect effect;
    FrameBuffer target(w, h);
    effect.Render(Ctx(0.5f, p, true), target);
    const DancerPoint c = effect.Pose.Screen[DancerPose::Pelvis];
    // The pelvis screen coordinates are truncated to a pixel index: row y times the width plus x.
    return static_cast<int>(c.Y) * w + static_cast<int>(c.X);
}
} // namespace

TEST(DancingWomanSourceEffectTest, InteriorTakesTheFillInLayeredAndOpaqueTargets) {
    const int inside = PelvisIndex(nullptr);
    for (bool layered : {false, true}) {
        const auto px = Draw(nullptr, layered);
        // Fill bytes 255, 178, 216 at alpha 255: each × 255 >> 8.
        EXPECT_EQ(px[inside], 0xFFFEB1D7u) << layered;
        // A layered target clears to 0, while an opaque one clears to 0xFF000000.
        EXPECT_EQ(px[0], layered ? 0u : 0xFF000000u) << layered;
    }
    DancingWomanParams white;
    white.ColorG = white.ColorB = 1.0f;
    white.Opacity = 127.0f / 255.0f + 1e-4f;
    // With weight 127, each white channel over black is (127 × 255) >> 8 = 126 = 0x7E, and alpha
    // saturates to 255.
    EXPECT_EQ(Draw(&white, false)[inside], 0xFF7E7E7Eu);
}

TEST(DancingWomanSourceEffectTest, RenderModesChooseFillAndBand) {
    const int inside = PelvisIndex(nullptr);
    const int row = inside / 320;
    // Only the pelvis row is scanned, and the colour must match exactly.
    auto rowHas = [row](const std::vector<uint32_t>& px, uint32_t colour) {
        for (int x = 0; x < 320; ++x)
            if (px[row * 320 + x] == colour) return true;
        return false;
    };
    DancingWomanParams p;
    p.OutlineColorB = 1.0f;
    p.OutlineWidth = 3.0f;
    // The band is blue 255 at full alpha, which becomes 0xFE through the same × 255 >> 8; the fill
    // uses the default colour.
    const uint32_t band = 0xFF0000FEu, fill = 0xFFFEB1D7u;

    p.RenderMode = DancingWomanRenderMode::Outline;
    auto px = Draw(&p, true);
    EXPECT_EQ(px[inside], 0u);  // interior keeps the clear colour
    EXPECT_TRUE(rowHas(px, band));

    p.RenderMode = DancingWomanRenderMode::FilledAndOutline;
    px = Draw(&p, true);
    EXPECT_EQ(px[inside], fill);
    EXPECT_TRUE(rowHas(px, band));

    DancingWomanParams filled = p;
    filled.RenderMode = DancingWomanRenderMode::Filled;
    px = Draw(&filled, true);
    EXPECT_FALSE(rowHas(px, band));
    p.RenderMode = static_cast<DancingWomanRenderMode>(7);
    // Mode 7 must match the Filled render pixel for pixel.
    EXPECT_EQ(Draw(&p, true), px);  // unknown numbers draw like Filled
}

TEST(DancingWomanSourceEffectTest, ParallelRowsMatchASerialRender) {
    DancingWomanParams p;
    p.RenderMode = DancingWomanRenderMode::FilledAndOutline;
    p.GlowEnabled = true;
    p.GlowIntensity = 1.7f;
    std::vector<uint32_t> serial;
    // The one-thread arena forces a serial render, and the default arena's result must match it
    // exactly.
    tbb::task_arena one(1);
    one.execute([&] { serial = Draw(&p, true, 1.3f, 640, 360); });
    EXPECT_EQ(Draw(&p, true, 1.3f, 640, 360), serial);
}

TEST(DancingWomanSourceEffectTest, HairEndLagsAndClampsItsFactor) {
    DancingWomanParams p;
    // With a lag factor of 0 the hair end sits exactly HairLength × 0.8 × height from the head,
    // along the head-to-neck direction, in every frame.
    p.HairLagFactor = 0.0f;
    DancingWomanSourceEffect effect;
    FrameBuffer target(320, 240);
    for (float t : {0.0f, 0.4f}) {
        effect.Render(Ctx(t, &p, true), target);
        const DancerPoint h = effect.Pose.Screen[0], n = effect.Pose.Screen[1];
        // s = 0.8 × 240 = 192 px per unit.
        const float len = std::hypot(n.X - h.X, n.Y - h.Y), s = 0.8f * 240;
        EXPECT_NEAR(effect.HairEnd.X, h.X + s * p.HairLength * (n.X - h.X) / len, 1e-3f);
        EXPECT_NEAR(effect.HairEnd.Y, h.Y + s * p.HairLength * (n.Y - h.Y) / len, 1e-3f);
    }
    // A factor above 0.95 behaves as 0.95; a delta step of 0 still counts as 1/60.
    DancingWomanParams high = p, capped = p;
    high.HairLagFactor = 2.0f;
    capped.HairLagFactor = 0.95f;
    DancingWomanSourceEffect a, b;
    for (float t : {0.0f, 0.3f, 0.6f}) {
        a.Render(Ctx(t, &high, true, 0.0f), target);
        b.Render(Ctx(t, &capped, true), target);
    }
    EXPECT_EQ(a.HairEnd.X, b.HairEnd.X);
    EXPECT_EQ(a.HairEnd.Y, b.HairEnd.Y);
    // Three renders at step 0 each advance the phase as if by 1/60 s, giving 3 × (1/60) × 2π.
    EXPECT_FLOAT_EQ(a.HairPhase, 3.0f * (1.0f / 60.0f) * 2.0f * 3.14159265f);
}

TEST(DancingWomanSourceEffectTest, CoincidentHeadAndNeckKeepTheHairEnd) {
    DancingWomanParams normal, flat;
    flat.HeadRadiusY = 0.0f;
    flat.HeadBobAmount = 0.0f;  // head centre on the neck top: no hair direction
    DancingWomanSourceEffect effect;
    FrameBuffer target(320, 240);
    effect.Render(Ctx(0.0f, &normal, true), target);
    const DancerPoint placed = effect.HairEnd;
    effect.Render(Ctx(0.1f, &flat, true), target);
    // With zero head-to-neck length the hair end stays where the previous frame put it.
    EXPECT_EQ(effect.HairEnd.X, placed.X);
    EXPECT_EQ(effect.HairEnd.Y, placed.Y);
    effect.Render(Ctx(0.2f, &normal, true), target);
    EXPECT_TRUE(std::isfinite(effect.HairEnd.X) && std::isfinite(effect.HairEnd.Y));
    // A non-finite sway speed does not poison the phase either.
    DancingWomanParams wild;
    wild.HairWaveSpeed = NAN;
    const float phase = effect.HairPhase;
    effect.Render(Ctx(0.3f, &wild, true), target);
    // The NaN speed leaves the phase exactly as it was.
    EXPECT_EQ(effect.HairPhase, phase);
}

TEST(DancingWomanSourceEffectTest, HairBackOffsetChangesNothingAndBadInputsStayInside) {
    DancingWomanParams a, b;
    b.HairBackOffset = 123.0f;
    // An offset of 123 gives the same pixels as the default.
    EXPECT_EQ(Draw(&a, false), Draw(&b, false));

    DancingWomanParams bad;
    bad.Scale = INFINITY;
    bad.CenterX = NAN;
    const auto px = Draw(&bad, true, 1.0f, 64, 48);
    for (uint32_t v : px) EXPECT_EQ(v, 0u);  // non-finite box: only the clear
    DancingWomanParams huge;
    huge.Scale = 1e6f;
    huge.GlowEnabled = true;
    // There is no assertion here: the render only has to finish at a huge scale with glow on.
    Draw(&huge, true, 1.0f, 64, 48);
}

TEST(DancingWomanSourceEffectTest, DistanceHelpersMatchTheirFormulas) {
    // Ellipse: exact on the smaller axis; radii below 0.5 count as 0.5.
    EXPECT_FLOAT_EQ(BodyDistance::EllipseSdf({0, 7}, {0, 0}, 10, 4), 3.0f);
    // Both radii are raised to 0.5, so 1 − 0.5 = 0.5.
    EXPECT_FLOAT_EQ(BodyDistance::EllipseSdf({1, 0}, {0, 0}, 0, 0), 0.5f);
    // Tapered capsule: radius interpolated at the closest point; a point capsule averages.
    EXPECT_FLOAT_EQ(BodyDistance::TaperedCapsuleSdf({5, 10}, {0, 0}, {10, 0}, 2, 4), 7.0f);
    // The radius is (1 + 3) / 2 = 2 and the point is 5 away, so 5 − 2 = 3.
    EXPECT_FLOAT_EQ(BodyDistance::TaperedCapsuleSdf({3, 4}, {0, 0}, {0, 0}, 1, 3), 3.0f);
    // Smooth minimum: k/4 below both where they meet; non-finite sides drop out.
    EXPECT_FLOAT_EQ(BodyDistance::SmoothMin(2, 2, 4), 1.0f);
    // Inputs 8 apart with k 4 give the plain minimum, 1.
    EXPECT_FLOAT_EQ(BodyDistance::SmoothMin(1, 9, 4), 1.0f);
    EXPECT_FLOAT_EQ(BodyDistance::SmoothMin(NAN, 3, 4), 3.0f);
    EXPECT_FLOAT_EQ(BodyDistance::SmoothMin(3, INFINITY, 4), 3.0f);
    // k = 0 gives the plain minimum.
    EXPECT_FLOAT_EQ(BodyDistance::SmoothMin(3, 2, 0), 2.0f);
}

} // namespace DancingWomanSourceEffectTestFile
