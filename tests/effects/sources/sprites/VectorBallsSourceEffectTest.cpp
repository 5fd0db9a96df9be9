// Vector balls: count clamps, placement by hand, the far-to-near order (NaN depths included),
// the disc's cone cover, highlight and blend, flash growth and the layer flag.
#include "core/json/TimelineJsonContext.h"
#include "effects/sources/sprites/VectorBallsSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/SourceEffectTestContext.h"
#include "rendering/ParallelRender.h"
#include "support/TestNumbers.h"

namespace VectorBallsSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

using TestNumbers::kNaN;

// Each call builds a fresh effect, so no swimmer or ball state carries between renders. The frame
// is first filled with `clear`, whose alpha 0x12 marks any pixel the effect never wrote.
FrameBuffer Render(const VectorBallsParams& p, float time = 0.0f, float flash = 0.0f, bool layered = false,
                   uint32_t clear = 0x12345678u, int w = 160, int h = 100) {
    FrameBuffer fb(w, h);
    fb.Pixels.assign(fb.Pixels.size(), clear);
    VectorBallsSourceEffect effect;
    effect.Render(
        SourceContext({.Time = time, .Params = MakeParams(p), .Flash = flash, .Layered = layered, .ClipLocal = kNaN},
                      UnsetFrameParams::None),
        fb);
    return fb;
}

// Row-major lookup, y × Width + x; callers must keep x and y inside the frame.
uint32_t At(const FrameBuffer& fb, int x, int y) { return fb.Pixels[size_t(y) * fb.Width + x]; }

// One silver ball without glow or highlight at the centre (orbit radius 0, depth 1.5).
VectorBallsParams OneFlatBall() {
    VectorBallsParams p;
    p.BallCount = 1;
    p.OrbitRadius = 0.0f;
    p.BallSize = 0.3f;
    // Palette 4 is the flat silver grey of 0.9 in every channel, as PalettesByHand checks.
    p.ColorPalette = 4;
    p.GlowEnabled = false;
    p.HighlightSize = 0.0f;
    // At flash 1 this adds 0.3 × 100 / 1.5 = 20 pixels to the 20-pixel radius.
    p.FlashSizeBurst = 0.3f;
    return p;
}

} // namespace

TEST(VectorBallsSourceEffectTest, BallCountClampsToOneAndSixtyFour) {
    struct Case { int32_t count; int32_t same; };
    // Each count outside 1..64 must render exactly the picture of its clamped partner, compared
    // pixel for pixel at time 1.5.
    for (const Case c : {Case{0, 1}, Case{-7, 1}, Case{100, 64}, Case{std::numeric_limits<int32_t>::max(), 64}}) {
        VectorBallsParams a, b;
        a.BallCount = c.count;
        b.BallCount = c.same;
        EXPECT_EQ(Render(a, 1.5f).Pixels, Render(b, 1.5f).Pixels) << c.count;
    }
}

TEST(VectorBallsSourceEffectTest, PlacementFollowsTheIndexAtTimeZero) {
    VectorBallsParams p;
    VectorBallsSourceEffect effect;
    // With one ball at time 0, it sits on a circle of radius 0.32 at angle 0.4, flat at depth 0.
    effect.PlaceAndSort(p, 1, 0.0f);
    EXPECT_FLOAT_EQ(effect.Balls[0].X, 0.32f * std::cos(0.4f));
    EXPECT_FLOAT_EQ(effect.Balls[0].Y, 0.32f * std::sin(0.4f));
    EXPECT_FLOAT_EQ(effect.Balls[0].Z, 0.0f);
    // Ball 1: θ = golden angle, φ = 1.618 × golden angle + tilt, so z ≈ −0.33: nearer than
    // ball 0 at z 0, it is painted second and carries colour phase 1/2.
    effect.PlaceAndSort(p, 2, 0.0f);
    const float g = 2.3999631f, phi = 1.618f * g + 0.4f;
    const auto& one = effect.Balls[1];
    // After sorting, the nearer ball is second and keeps phase index / count = 1 / 2.
    EXPECT_EQ(one.ColorPhase, 0.5f);
    EXPECT_NEAR(one.X, 0.32f * std::cos(g) * std::cos(phi), 1e-6f);
    EXPECT_NEAR(one.Y, 0.32f * std::sin(phi), 1e-6f);
    // Depth uses a factor of 1.2 where X and Y use 0.32, so z ≈ 1.2 × 0.675 × −0.41 ≈ −0.33.
    EXPECT_NEAR(one.Z, 1.2f * std::sin(g) * std::cos(phi), 1e-6f);
    EXPECT_LT(one.Z, -0.3f);
}

TEST(VectorBallsSourceEffectTest, SortIsFarToNearAndSurvivesNaNDepths) {
    VectorBallsSourceEffect effect;
    const float depths[] = {0.5f, kNaN, -1.0f, 2.0f, kNaN, 0.0f, std::numeric_limits<float>::infinity(), -0.5f};
    // Each entry is {X, Y, Z, ColorPhase}; the phase holds the starting index so the NaN entries
    // can be traced after the sort.
    for (int i = 0; i < 8; ++i) effect.Balls[i] = {0.0f, 0.0f, depths[i], float(i)};
    effect.SortFarToNear(8);
    // Larger Z is farther and is drawn first, so +infinity leads and −1.0 ends the finite run.
    const float expected[] = {std::numeric_limits<float>::infinity(), 2.0f, 0.5f, 0.0f, -0.5f, -1.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(effect.Balls[i].Z, expected[i]) << i;
    EXPECT_TRUE(std::isnan(effect.Balls[6].Z) && std::isnan(effect.Balls[7].Z));
    EXPECT_EQ(effect.Balls[6].ColorPhase, 1.0f); // NaNs keep their relative order
    EXPECT_EQ(effect.Balls[7].ColorPhase, 4.0f);
}

TEST(VectorBallsSourceEffectTest, DiscCoverShadeAndBlendByHand) {
    FrameBuffer fb(30, 30);
    fb.Pixels.assign(fb.Pixels.size(), 0x00646464u); // transparent grey 100
    // Blended flat red disc of radius 4 at (10, 10): cover 1 − distance / 4 as opacity.
    VectorBallsSourceEffect::DrawSoftCircle(fb, 10.0f, 10.0f, 4.0f, 1.0f, 0.0f, 0.0f, false, 0, 0, 0);
    // At the centre the cover is 1, so the disc replaces the pixel with opaque full red.
    EXPECT_EQ(At(fb, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(At(fb, 12, 10), 0xFFB13232u);  // a = 128: (100 × 128 + 255 × 128) >> 8 = 177; 100 × 128 >> 8 = 50
    // At distance 4 = radius the cover is 0, so the pixel keeps even its zero alpha.
    EXPECT_EQ(At(fb, 14, 10), 0x00646464u);  // on the rim: skipped
    // Shaded toward a highlight at the centre of size 0.5: 35 % at half a radius.
    fb.Pixels.assign(fb.Pixels.size(), 0xFF000000u);
    // The highlight sits at offset (0, 0) from the centre, with size 0.5, on an opaque black
    // frame.
    VectorBallsSourceEffect::DrawSoftCircle(fb, 10.0f, 10.0f, 4.0f, 1.0f, 1.0f, 1.0f, false, 0, 0, 0.5f);
    EXPECT_EQ(At(fb, 10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(At(fb, 12, 10), 0xFF2C2C2Cu);  // trunc(255 × 0.35) = 89, × 128 >> 8 = 44
    // Additive glow: old + trunc(255 × colour × cover), capped.
    fb.Pixels.assign(fb.Pixels.size(), 0x00646464u);
    VectorBallsSourceEffect::DrawSoftCircle(fb, 10.0f, 10.0f, 4.0f, 0.5f, 1.0f, 0.0f, true, 0, 0, 0);
    EXPECT_EQ(At(fb, 12, 10), 0xFFA3E364u);  // 100 + 63, 100 + 127, 100 + 0
    // At the centre the cover is 1: red 100 + trunc(127.5) = 227, green 100 + 255 capped at 255,
    // blue unchanged.
    EXPECT_EQ(At(fb, 10, 10), 0xFFE3FF64u);
    // Below half a pixel nothing is drawn; far-off and huge discs clip to the frame.
    fb.Pixels.assign(fb.Pixels.size(), 0u);
    // A radius of 0.49 is under half a pixel, so the frame must stay all zero.
    VectorBallsSourceEffect::DrawSoftCircle(fb, 10.0f, 10.0f, 0.49f, 1, 1, 1, false, 0, 0, 0);
    for (uint32_t px : fb.Pixels) ASSERT_EQ(px, 0u);
    // Radii of 1e30, infinity and NaN, with centres far off or NaN; these calls are only required
    // to return.
    for (float r : {1e30f, std::numeric_limits<float>::infinity(), kNaN})
        for (float c : {-1e30f, 15.0f, 1e30f, kNaN})
            VectorBallsSourceEffect::DrawSoftCircle(fb, c, 15.0f, r, 1, 1, 1, true, 0, 0, 0.3f);
}

TEST(VectorBallsSourceEffectTest, FlashGrowsTheBallAndLiftsItsColour) {
    // Radius 0.3 × 100 / 1.5 = 20 pixels; flash 1 adds 0.3 × 100 / 1.5 = 20 more.
    const FrameBuffer calm = Render(OneFlatBall()), flash = Render(OneFlatBall(), 0.0f, 1.0f);
    EXPECT_EQ(At(calm, 80, 50), 0xFFE5E5E5u);   // silver: trunc(255 × 0.9)
    EXPECT_EQ(At(flash, 80, 50), 0xFFFFFFFFu);  // 0.9 + 0.5 × 0.3, clamped to 1
    // Thirty pixels right of the centre lies outside the calm 20-pixel disc but inside the
    // 40-pixel flashed one.
    EXPECT_EQ(At(calm, 80 + 30, 50), 0xFF000000u);
    EXPECT_NE(At(flash, 80 + 30, 50), 0xFF000000u);
}

TEST(VectorBallsSourceEffectTest, LayerFlagAndIgnoredMembers) {
    VectorBallsParams p = OneFlatBall();
    // Both renders are unlayered by default apart from the second, which takes the layer path.
    const FrameBuffer screen = Render(p), layer = Render(p, 0.0f, 0.0f, true);
    EXPECT_EQ(At(screen, 0, 0), 0xFF000000u); // opaque black off the layer path
    EXPECT_EQ(At(layer, 0, 0), 0x12345678u);  // untouched on a layer
    EXPECT_EQ(At(layer, 80, 50) >> 24, 0xFFu);
    p.TrailBlend = 0.9f;
    // TrailBlend does not change the layered picture.
    EXPECT_EQ(Render(p, 0.0f, 0.0f, true).Pixels, layer.Pixels);
}

TEST(VectorBallsSourceEffectTest, PalettesByHand) {
    struct Case { float phase; int palette; int rank; float time; float r, g, b; };
    const Case cases[] = {
        {0.5f, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f},          // hue 0.5
        {0.5f, 9, 0, 0.0f, 0.0f, 1.0f, 1.0f},          // unknown palette acts as 0
        {-0.25f, 0, 0, 0.0f, 0.5f, 0.0f, 1.0f},        // phase wraps to 0.75
        {0.25f, 0, 0, 6.25f, 0.0f, 1.0f, 1.0f},        // drifts 0.04 per second
        {0.9f, 3, 0, 5.0f, 1.0f, 0.1f, 0.1f},          // nearest ball: hue 0, no drift
        {0.1f, 4, 3, 9.0f, 0.9f, 0.9f, 0.9f},          // silver
    };
    for (const Case& c : cases) {
        // Arguments are phase, palette, rank and time, with 4 passed the same way in every case;
        // the palette 3 case uses rank 0, the nearest ball.
        const auto rgb = VectorBallsSourceEffect::GetBallColor(c.phase, c.palette, c.rank, 4, c.time);
        EXPECT_NEAR(rgb[0], c.r, 1e-5f) << c.phase << " " << c.palette;
        EXPECT_NEAR(rgb[1], c.g, 1e-5f) << c.phase << " " << c.palette;
        EXPECT_NEAR(rgb[2], c.b, 1e-5f) << c.phase << " " << c.palette;
    }
}

TEST(VectorBallsSourceEffectTest, HostileRecordsStayInTheFrame) {
    // Each value goes into the size and position members, then into glow, highlight and speed,
    // with the same value also as the flash; only a return inside the 40 × 30 frame is required.
    for (float v : {kNaN, std::numeric_limits<float>::infinity(), -1e30f, 1e30f}) {
        VectorBallsParams p;
        p.BallCount = 64;
        p.OrbitRadius = v;
        p.BallSize = v;
        p.DepthRange = v;
        Render(p, 1.0f, 0.5f, true, 0, 40, 30);
        p = VectorBallsParams{};
        p.GlowRadius = v;
        p.HighlightSize = v;
        p.OrbitSpeed = v;
        Render(p, 1.0f, v, true, 0, 40, 30);
    }
}

TEST(VectorBallsSourceEffectTest, SceneJsonReadsEveryMember) {
    // An empty object reads back as the default record, and a written record reads back equal.
    EXPECT_TRUE(*ReadRecordText<VectorBallsParams>("{}", "test") == VectorBallsParams{});
    const auto p = ReadRecordText<VectorBallsParams>(R"({"ballCount": 30, "glowEnabled": false, "trailBlend": 0.5})", "test");
    EXPECT_EQ(p->BallCount, 30);
    EXPECT_FALSE(p->GlowEnabled);
    EXPECT_EQ(p->TrailBlend, 0.5f);
    EXPECT_TRUE(*ReadRecordText<VectorBallsParams>(WriteRecordText(*p), "test") == *p);
}

TEST(VectorBallsSourceEffectTest, BandsOnThePoolPaintTheSinglePassPicture) {
    VectorBallsParams p;
    p.BallCount = 40;
    p.ColorPalette = 3;
    // exchange saves the pool setting so it can be restored below; the serial and banded renders
    // must then match bit for bit.
    const bool was = Orvanti::Rendering::ParallelRender::UseParallel.exchange(false);
    const FrameBuffer serial = Render(p, 2.7f, 0.4f, true, 0x10203040u, 320, 200);
    Orvanti::Rendering::ParallelRender::UseParallel = true;
    const FrameBuffer parallel = Render(p, 2.7f, 0.4f, true, 0x10203040u, 320, 200);
    Orvanti::Rendering::ParallelRender::UseParallel = was;
    EXPECT_EQ(serial.Pixels, parallel.Pixels);
}

// The 4-lane disc rows match the scalar ones to the bit, across blends, shading, frame edges,
// colours outside 0..1 and a saturating background.
TEST(VectorBallsSourceEffectTest, FourLaneDiscRowsMatchTheScalarOnes) {
    // hx, hy and hs are the highlight offset and size, passed as DrawSoftCircle's last three
    // arguments.
    struct Disc { float x, y, r, red, green, blue; bool additive; float hx, hy, hs; };
    const Disc discs[] = {
        {40.3f, 30.7f, 25.2f, 0.9f, 0.4f, 0.1f, false, -0.35f, -0.35f, 0.3f},
        {-5.5f, 10.1f, 17.9f, 0.2f, 1.0f, 0.6f, true, 0.0f, 0.0f, 0.0f},
        {77.0f, 55.5f, 40.0f, 1.7f, -0.3f, 0.5f, true, 0.2f, 0.1f, 0.8f},
        {60.6f, -3.2f, 12.3f, 0.0f, 0.5f, 1.0f, false, 0.0f, 0.0f, 0.0f},
        {33.3f, 44.4f, 0.8f, 1.0f, 1.0f, 1.0f, false, 0.5f, -0.5f, 0.01f},
        {50.0f, 40.0f, 300.0f, 0.3f, 0.3f, 0.3f, true, 0.0f, 0.0f, 0.0f},
        {20.0f, 20.0f, 9.0f, 1e9f, 0.5f, 0.5f, false, 0.0f, 0.0f, 0.0f}, // too large for 32-bit lanes: scalar
    };
    FrameBuffer scalar(83, 61), lanes(83, 61);
    // Both frames start from the same varied, partly transparent pattern, so every blend path sees
    // different backgrounds.
    for (size_t i = 0; i < scalar.Pixels.size(); ++i) scalar.Pixels[i] = lanes.Pixels[i] = 0x40000000u | uint32_t(i * 2654435761u >> 8);
    // The saved flag is restored after the second pass so later tests keep their lane setting.
    const bool was = VectorBallsSourceEffect::UseSimd.exchange(false);
    for (const Disc& d : discs)
        VectorBallsSourceEffect::DrawSoftCircle(scalar, d.x, d.y, d.r, d.red, d.green, d.blue, d.additive, d.hx, d.hy, d.hs);
    VectorBallsSourceEffect::UseSimd = true;
    for (const Disc& d : discs)
        VectorBallsSourceEffect::DrawSoftCircle(lanes, d.x, d.y, d.r, d.red, d.green, d.blue, d.additive, d.hx, d.hy, d.hs);
    VectorBallsSourceEffect::UseSimd = was;
    // The last disc's 1e9 red is too large for 32-bit lanes and goes through the scalar path, yet
    // it must still match.
    EXPECT_EQ(scalar.Pixels, lanes.Pixels);
}

} // namespace VectorBallsSourceEffectTestFile
