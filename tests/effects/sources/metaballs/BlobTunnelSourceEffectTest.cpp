// The blob tunnel: phase-continuous flight, rings and their clamps, the meshed volume and
// its grid under the adaptive quality, background and fog colour, and bounded work for
// any scene values.
#include "effects/sources/metaballs/BlobTunnelSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/MetaballsTestContext.h"
#include "support/TestNumbers.h"

namespace BlobTunnelSourceEffectTestFile {

using namespace MetaballsTest;
using Orvanti::Core::Effects::Params::BlobTunnelParams;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Effects::Sources::BlobTunnelSourceEffect;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

// Every frame in this file is this size, and each effect is built with the same size so its own
// buffers match the target.
constexpr int kW = 96, kH = 64;
using TestNumbers::kNaN;
using TestNumbers::kInf;

// Time stays at 1000 while the clip-local time carries t, so the travel numbers below (speed × t)
// show the flight follows ClipLocal and not Time; quality reaches the grid through the context and
// defaults to full.
FrameBuffer Fly(BlobTunnelSourceEffect& effect, const BlobTunnelParams& p, float t, float quality = 1.0f) {
    FrameBuffer fb(kW, kH);
    effect.Render(SourceContext({.Time = 1000.0f, .Params = MakeParams(p), .ClipLocal = t, .Quality = quality},
                                UnsetFrameParams::None),
                  fb);
    return fb;
}

} // namespace

TEST(BlobTunnelSourceEffectTest, SpeedChangesContinueFromTheCurrentTravel) {
    BlobTunnelParams slow;
    slow.Speed = 2.0f;
    BlobTunnelParams fast = slow;
    fast.Speed = 20.0f;
    BlobTunnelSourceEffect effect(kW, kH);

    Fly(effect, slow, 10.0f);
    // First frame: 2 × 10 = 20, with no offset yet.
    EXPECT_EQ(effect.LastTravel(), 20.0f) << "first call: speed × t";
    Fly(effect, slow, 30.0f);
    EXPECT_EQ(effect.LastTravel(), 60.0f);
    Fly(effect, fast, 30.0f);
    EXPECT_EQ(effect.LastTravel(), 60.0f) << "the frame of the change keeps the old travel";
    // The offset keeps the travel continuous: 60 - 20 × 30 = -540, so travel = speed × t + offset.
    EXPECT_EQ(effect.TravelOffset(), -540.0);
    Fly(effect, fast, 31.0f);
    // 20 × 31 - 540 = 80, so the new speed applies from the frame after the change.
    EXPECT_EQ(effect.LastTravel(), 80.0f);

    // Time going back starts over at speed × t.
    Fly(effect, fast, 2.0f);
    // A clip time below the last one (2 < 31) drops the offset: 20 × 2 = 40.
    EXPECT_EQ(effect.LastTravel(), 40.0f);
    EXPECT_EQ(effect.TravelOffset(), 0.0);
}

TEST(BlobTunnelSourceEffectTest, AfterASpeedChangeThePictureIsAFreshFlightAtTheSameDistance) {
    // Wobble and ripple speeds 0, so the picture depends on the travel alone.
    BlobTunnelParams before;
    before.Speed = 2.0f;
    before.WobbleSpeed = 0.0f;
    before.RippleAmount = 0.2f;
    BlobTunnelParams after = before;
    after.Speed = 20.0f;

    BlobTunnelSourceEffect flown(kW, kH);
    Fly(flown, before, 29.5f);
    Fly(flown, before, 30.0f);
    Fly(flown, after, 30.5f); // the change: travel 61
    const FrameBuffer changed = Fly(flown, after, 31.0f);
    // 20 × 31 - 549 = 71.
    EXPECT_EQ(flown.LastTravel(), 71.0f);

    BlobTunnelSourceEffect fresh(kW, kH);
    const FrameBuffer reference = Fly(fresh, before, 35.5f); // 2 × 35.5 = 71
    EXPECT_EQ(fresh.LastTravel(), 71.0f);
    // Guards against two empty frames comparing equal.
    EXPECT_GT(flown.VertexCount(), 0);
    EXPECT_EQ(changed.Pixels, reference.Pixels);
}

TEST(BlobTunnelSourceEffectTest, GridScalesWithQualityAlongTheLargestExtent) {
    struct Case {
        int Resolution;
        float Quality;
        int Cells;
    };
    // Cells = resolution × quality, rounded half to even, then held to 8..64: 45 × 0.5 = 22.5
    // gives 22, 47 × 0.5 = 23.5 gives 24, 8 × 0.5 = 4 rises to 8, and a NaN or zero quality gives
    // 8 while an infinite one gives 64.
    const Case cases[] = {{100, 1.0f, 64}, {46, 0.5f, 23}, {45, 0.5f, 22}, {47, 0.5f, 24}, // halves to even
                          {17, 0.5f, 8},   {8, 0.5f, 8},   {46, 0.0f, 8},  {46, kNaN, 8},
                          {46, kInf, 64},  {-3, 1.0f, 8}};
    for (const Case& c : cases) {
        BlobTunnelParams p;
        p.GridResolution = c.Resolution;
        EXPECT_EQ(BlobTunnelSourceEffect::VolumeFor(p, 0.0f, c.Quality).Cells, c.Cells)
            << c.Resolution << " × " << c.Quality;
    }

    // Defaults: h = 5.91; the x, y extent 11.82 is the largest, so it gets the 46 cells.
    const auto v = BlobTunnelSourceEffect::VolumeFor(BlobTunnelParams{}, 0.0f, 1.0f);
    EXPECT_NEAR(v.HalfExtent, 5.91f, 1e-5f);
    EXPECT_NEAR(v.Length, 7.7f, 1e-5f);
    EXPECT_EQ(v.Nx, 46);
    EXPECT_EQ(v.Ny, 46);
    // A z count of 30 matches the length 7.7 at about the x, y cell size 11.82 / 46 ≈ 0.257.
    EXPECT_EQ(v.Nz, 30);

    // The rendered frame uses the context's quality.
    BlobTunnelSourceEffect effect(kW, kH);
    Fly(effect, BlobTunnelParams{}, 1.0f, 0.5f);
    // 46 default cells × the context's 0.5 = 23.
    EXPECT_EQ(effect.LastVolume().Cells, 23);
}

TEST(BlobTunnelSourceEffectTest, GridPlanesStayAtFixedWorldPositionsWhileFlying) {
    const BlobTunnelParams p;
    const auto at0 = BlobTunnelSourceEffect::VolumeFor(p, 0.0f, 1.0f);
    // The z cell size, which the default parameters keep the same at every travel.
    const float cz = at0.Length / static_cast<float>(at0.Nz);
    for (float travel : {0.1f, 3.3f, 57.77f, 1234.5f}) {
        const auto v = BlobTunnelSourceEffect::VolumeFor(p, travel, 1.0f);
        // World z of the first plane is travel + start: a multiple of cz plus 0.3.
        const double cells = (static_cast<double>(travel) + v.ZStart - 0.3) / cz;
        // The tolerance grows with travel because a float travel carries fewer fractional digits
        // as it grows.
        EXPECT_NEAR(cells, std::nearbyint(cells), 2e-3 * std::max(1.0f, travel / 100)) << travel;
        EXPECT_LE(v.ZStart, 0.3f);
        // ZStart snaps down to the plane at or just behind 0.3, so it lies within one cell below
        // 0.3.
        EXPECT_GT(v.ZStart, 0.3f - cz - 1e-5f);
        EXPECT_NEAR(v.ZEnd - v.ZStart, v.Length, 1e-3f);
    }
}

TEST(BlobTunnelSourceEffectTest, RingsAndBallsFollowTheirClamps) {
    struct Case {
        const char* Name;
        int BallsPerRing;
        float Spacing, View;
        float Travel;
        int Balls;
    };
    // rings first = floor((D + 0.3 - s) / s) .. last = ceil((D + V + s) / s)
    const Case cases[] = {
        {"defaults", 10, 0.55f, 8.0f, 0.05f, 10 * (16 - (-1) + 1)},
        {"two balls give three", 2, 0.55f, 8.0f, 0.05f, 3 * 18},
        {"hundred give sixty-four", 100, 0.55f, 8.0f, 0.05f, 64 * 18},
        {"spacing 0 gives 0.1", 10, 0.0f, 8.0f, 0.05f, 10 * (82 - 2 + 1)},
        {"view 1 gives 1.3", 10, 1.0f, 1.0f, 0.05f, 10 * (3 - (-1) + 1)},
    };
    for (const Case& c : cases) {
        BlobTunnelParams p;
        // Speed 1 makes the travel equal to the clip time given to Fly.
        p.Speed = 1.0f;
        p.BallsPerRing = c.BallsPerRing;
        p.SliceSpacing = c.Spacing;
        p.ViewDistance = c.View;
        BlobTunnelSourceEffect effect(kW, kH);
        Fly(effect, p, c.Travel);
        EXPECT_EQ(effect.LastBallCount(), c.Balls) << c.Name;
    }
    BlobTunnelParams shortView;
    shortView.ViewDistance = 1.0f;
    // The volume keeps length 1 for view 1, not the 1.3 the rings use.
    EXPECT_NEAR(BlobTunnelSourceEffect::VolumeFor(shortView, 0.0f, 1.0f).Length, 1.0f, 1e-6f);
}

TEST(BlobTunnelSourceEffectTest, BackgroundFillsOpaqueEvenInALayer) {
    // Each channel is clamped to 0..1 and rounded: 0.5 × 255 = 127.5 gives 0x80.
    EXPECT_EQ(BlobTunnelSourceEffect::Pack(1.2f, -0.1f, 0.5f), 0xFFFF0080u);
    EXPECT_EQ(BlobTunnelSourceEffect::Clamp255(kNaN), 0);
    EXPECT_EQ(BlobTunnelSourceEffect::Clamp255(0.998f), 254); // 254.99 truncates
    EXPECT_EQ(BlobTunnelSourceEffect::Clamp255(0.999f), 255);
    EXPECT_EQ(BlobTunnelSourceEffect::Clamp255(0.5f / 255.0f), 1); // rounds half up

    BlobTunnelParams p;
    p.BgR = 1.2f, p.BgG = -0.1f, p.BgB = 0.5f;
    p.BlobThreshold = 100.0f; // above any field value: no mesh
    BlobTunnelSourceEffect effect(kW, kH);
    FrameBuffer layer(kW, kH);
    // Layered is set, yet the background is still written fully opaque.
    effect.Render(SourceContext({.Time = 1.0f, .Params = MakeParams(p), .Layered = true}, UnsetFrameParams::None),
                  layer);
    EXPECT_EQ(effect.VertexCount(), 0);
    EXPECT_TRUE(std::all_of(layer.Pixels.begin(), layer.Pixels.end(), [](uint32_t c) { return c == 0xFFFF0080u; }));

    // With a mesh every pixel is still opaque; the tunnel wall covers part of the frame.
    const FrameBuffer drawn = Fly(effect, BlobTunnelParams{}, 3.0f);
    EXPECT_GT(effect.VertexCount(), 0);
    EXPECT_TRUE(std::all_of(drawn.Pixels.begin(), drawn.Pixels.end(), [](uint32_t c) { return (c >> 24) == 0xFF; }));
    const uint32_t bg = BlobTunnelSourceEffect::Pack(0.02f, 0.02f, 0.05f);
    // Counts pixels that differ from the default background colour.
    const auto wall = std::count_if(drawn.Pixels.begin(), drawn.Pixels.end(), [bg](uint32_t c) { return c != bg; });
    EXPECT_GT(wall, kW * kH / 10);
}

TEST(BlobTunnelSourceEffectTest, SceneValuesNeverUnboundTheWork) {
    struct Case {
        const char* Name;
        void (*Change)(BlobTunnelParams&);
    };
    const Case cases[] = {
        {"finest grid fills the vertex buffer", [](BlobTunnelParams& p) { p.GridResolution = 100; }},
        {"endless view", [](BlobTunnelParams& p) { p.ViewDistance = 1e30f; }},
        {"infinite view", [](BlobTunnelParams& p) { p.ViewDistance = kInf; }},
        {"dense rings of many balls", [](BlobTunnelParams& p) { p.SliceSpacing = 0.0f, p.BallsPerRing = 64, p.ViewDistance = 500.0f; }},
        {"NaN speed", [](BlobTunnelParams& p) { p.Speed = kNaN; }},
        {"huge speed", [](BlobTunnelParams& p) { p.Speed = 3e38f; }},
        {"NaN radius and curve", [](BlobTunnelParams& p) { p.TunnelRadius = kNaN, p.CurveAmount = kNaN; }},
        {"infinite curve", [](BlobTunnelParams& p) { p.CurveAmount = kInf; }},
        {"NaN spacing", [](BlobTunnelParams& p) { p.SliceSpacing = kNaN; }},
        {"NaN grid quality product", [](BlobTunnelParams& p) { p.GridResolution = std::numeric_limits<int>::min(); }},
        {"tiny blob, low threshold", [](BlobTunnelParams& p) { p.BlobRadius = 0.0f, p.BlobThreshold = -1.0f; }},
        {"NaN colours and fog", [](BlobTunnelParams& p) { p.BgR = kNaN, p.FogStart = kNaN, p.Glossiness = kNaN; }},
    };
    // Counts frames whose vertex buffer reached its limit; the finest-grid case exists to reach
    // it.
    int fullBuffers = 0;
    for (const Case& c : cases) {
        BlobTunnelParams p;
        c.Change(p);
        BlobTunnelSourceEffect effect(kW, kH);
        for (float t : {0.0f, 1.5f, 4.0f}) {
            Fly(effect, p, t);
            fullBuffers += effect.VertexCount() == BlobTunnelSourceEffect::kMaxVertices;
            EXPECT_LE(effect.LastBallCount(), BlobTunnelSourceEffect::kMaxBalls) << c.Name;
            // The vertex count must stay a multiple of 3, so the full-buffer stop never leaves a
            // partial triangle.
            EXPECT_EQ(effect.VertexCount() % 3, 0) << c.Name;
            EXPECT_LE(effect.VertexCount(), BlobTunnelSourceEffect::kMaxVertices) << c.Name;
        }
    }

    EXPECT_GT(fullBuffers, 0) << "the full-buffer stop was reached";

    // A NaN speed for one frame does not stop the flight for the rest of the clip.
    BlobTunnelParams p;
    BlobTunnelParams broken = p;
    broken.Speed = kNaN;
    BlobTunnelSourceEffect effect(kW, kH);
    Fly(effect, p, 1.0f);
    Fly(effect, broken, 2.0f);
    Fly(effect, p, 3.0f);
    // The NaN frame must not leave a NaN travel or offset behind for the following frames.
    EXPECT_TRUE(std::isfinite(effect.LastTravel()));
    EXPECT_GT(effect.VertexCount(), 0);
}

} // namespace BlobTunnelSourceEffectTestFile
