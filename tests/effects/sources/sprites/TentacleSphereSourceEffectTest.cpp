// Tentacle sphere: clamps, the Fibonacci roots, what re-initialises and what does not,
// the step clamp, both physics models by hand, diverging springs, and additive drawing.
#include "core/json/TimelineJsonContext.h"
#include "effects/sources/sprites/TentacleSphereSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <limits>

#include "rendering/EffectContext.h"
#include "support/TestNumbers.h"

namespace TentacleSphereSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Effect = TentacleSphereSourceEffect;

namespace {

using TestNumbers::kNaN;

EffectContext Ctx(const TentacleSphereParams& p, float time, float dt) {
    return EffectContext{.Time = time, .DeltaTime = dt, .PreviousFrame = nullptr, .State = Orvanti::Sequencing::SequencerState{}, .Params = MakeParams(p), .FrameParams = std::nullopt, .IsLayered = true, .ClipLocalSeconds = kNaN, .InputTexture = nullptr, .RenderedTargets = nullptr, .ModifierId = std::nullopt, .RaymarchQuality = 1, .ResolutionScale = 1};
}

void Step(Effect& e, const TentacleSphereParams& p, float time, float dt) {
    FrameBuffer fb(64, 48);
    e.Render(Ctx(p, time, dt), fb);
}

int Slot(int k, int s) { return Effect::kMaxSegments * k + s; }

} // namespace

TEST(TentacleSphereSourceEffectTest, CountsClampAndRootsLieOnAFibonacciSphere) {
    struct Case { int32_t tentacles, segments; int n, m; };
    for (const Case c : {Case{0, 1, 1, 2}, Case{-3, -3, 1, 2}, Case{30, 50, 24, 20}, Case{8, 10, 8, 10}}) {
        Effect e;
        TentacleSphereParams p;
        p.TentacleCount = c.tentacles;
        p.SegmentCount = c.segments;
        p.RotSpeedX = p.RotSpeedY = p.RotSpeedZ = 0.0f;
        Step(e, p, 0.0f, 0.0f);
        EXPECT_EQ(e.InitializedCount, c.n);
        // the last point of the clamped count is placed, the slot after it is not
        const int last = Slot(c.n - 1, c.m - 1);
        EXPECT_NE(e.PosX[last] * e.PosX[last] + e.PosY[last] * e.PosY[last] + e.PosZ[last] * e.PosZ[last], 0.0f);
        if (c.m < Effect::kMaxSegments) {
            EXPECT_EQ(e.PosY[last + 1], 0.0f);
        }
        for (int k = 0; k < c.n; ++k)
            EXPECT_FLOAT_EQ(e.RootTheta[k], std::acos(1.0f - (k + 0.5f) * 2.0f / static_cast<float>(c.n)));
    }
    // Initial points run straight out from the root: P[s] = d × (radius + s × length).
    Effect e;
    TentacleSphereParams p;
    p.RotSpeedX = p.RotSpeedY = p.RotSpeedZ = 0.0f;
    Step(e, p, 0.0f, 0.0f);
    const float th = e.RootTheta[3], ph = e.RootPhi[3];
    EXPECT_FLOAT_EQ(ph, 3 * 10.166408f);
    EXPECT_NEAR(e.PosY[Slot(3, 4)], std::cos(th) * (0.5f + 4 * 0.14f), 1e-6f);
    EXPECT_NEAR(e.PosX[Slot(3, 4)], std::sin(th) * std::cos(ph) * (0.5f + 4 * 0.14f), 1e-6f);
}

TEST(TentacleSphereSourceEffectTest, OnlyTheTentacleCountReinitialises) {
    TentacleSphereParams ten;
    TentacleSphereParams fifteen = ten;
    fifteen.SegmentCount = 15;
    fifteen.SphereRadius = 0.8f; // also no re-initialisation
    Effect a, b;
    for (int f = 0; f < 30; ++f) {
        Step(a, ten, f / 60.0f, 1.0f / 60);
        Step(b, f < 10 ? ten : fifteen, f / 60.0f, 1.0f / 60);
    }
    EXPECT_EQ(b.InitializedCount, 8);
    // New points start from their zero slots and are pulled toward place, so they trail far behind.
    EXPECT_LT(std::hypot(b.PosX[Slot(2, 14)], b.PosY[Slot(2, 14)], b.PosZ[Slot(2, 14)]), 1.0f);
    // A new tentacle count re-initialises at once.
    TentacleSphereParams twelve = ten;
    twelve.TentacleCount = 12;
    Step(b, twelve, 1.0f, 0.0f);
    EXPECT_EQ(b.InitializedCount, 12);
    EXPECT_EQ(b.VelX[Slot(0, 5)], 0.0f);
    // Until then, with the same radius, the first ten points of a tentacle do not depend on the later ones.
    Effect c, d;
    TentacleSphereParams longer = ten;
    longer.SegmentCount = 20;
    for (int f = 0; f < 20; ++f) {
        Step(c, ten, f / 60.0f, 1.0f / 60);
        Step(d, f < 5 ? ten : longer, f / 60.0f, 1.0f / 60);
    }
    for (int s = 0; s < 10; ++s) EXPECT_EQ(c.PosX[Slot(4, s)], d.PosX[Slot(4, s)]) << s;
}

TEST(TentacleSphereSourceEffectTest, StepIsClampedAndZeroStepFreezesThePhysics) {
    TentacleSphereParams p;
    Effect big, capped;
    Step(big, p, 0.0f, 0.0f);
    Step(capped, p, 0.0f, 0.0f);
    Step(big, p, 0.5f, 0.2f);
    Step(capped, p, 0.5f, 0.05f);
    EXPECT_EQ(big.PosX, capped.PosX);
    EXPECT_EQ(big.VelY, capped.VelY);

    // Step 0: spring points stay, the roots follow the rotation.
    const auto before = big.PosX;
    Step(big, p, 2.0f, 0.0f);
    EXPECT_EQ(big.PosX[Slot(1, 3)], before[Slot(1, 3)]);
    EXPECT_NE(big.PosX[Slot(1, 0)], before[Slot(1, 0)]);
    // Lag model: directions stay too.
    TentacleSphereParams lag = p;
    lag.PhysicsMode = 1;
    Effect l;
    Step(l, lag, 0.0f, 1.0f / 60);
    const auto dirs = l.DirZ;
    Step(l, lag, 1.0f, 0.0f);
    for (int i = 0; i < Effect::kSlots; ++i) EXPECT_NEAR(l.DirZ[i], dirs[i], 1e-6f) << i; // renormalised only
}

TEST(TentacleSphereSourceEffectTest, PhysicsModelsByHand) {
    // Zero radius: every root at the centre, the first guide degenerates to (0, 1, 0).
    TentacleSphereParams p;
    p.SphereRadius = 0.0f;
    p.TentacleCount = 1;
    p.RotSpeedX = p.RotSpeedY = p.RotSpeedZ = 0.0f;
    p.PhysicsMode = 1;
    p.LagFactor = 0.0f; // nothing of the old direction kept: the point snaps onto the guide
    Effect lag;
    Step(lag, p, 0.0f, 1.0f / 60);
    EXPECT_FLOAT_EQ(lag.PosX[1], 0.0f);
    EXPECT_FLOAT_EQ(lag.PosY[1], 0.14f);
    EXPECT_FLOAT_EQ(lag.DirY[1], 1.0f);

    // Spring model, one step from the initial state: root at d × 0.5, point 1 at d × 0.64 sits on
    // its target (0.5 + 0.14 along d), so it does not move; with the root moved, it is pulled.
    TentacleSphereParams spring;
    spring.TentacleCount = 1;
    spring.RotSpeedX = spring.RotSpeedY = spring.RotSpeedZ = 0.0f;
    Effect s;
    Step(s, spring, 0.0f, 0.05f);
    // One tentacle: θ = acos(0), φ = 0, so it points along +x.
    EXPECT_NEAR(s.VelX[1], 0.0f, 1e-6f);
    EXPECT_NEAR(s.PosX[1], 0.64f, 1e-6f);
    // Turned by a quarter about z in one step, the root moves to (0, 0.5, 0); point 1, still at
    // (0.64, 0, 0), is pulled toward 0.14 beyond the root: v = (target − p) × 8 × dt.
    spring.RotSpeedZ = 1.5707964f;
    Step(s, spring, 1.0f, 0.05f);
    EXPECT_NEAR(s.VelX[1], (0.0f - 0.64f) * 8.0f * 0.05f, 1e-5f);
    EXPECT_NEAR(s.VelY[1], (0.64f - 0.0f) * 8.0f * 0.05f, 1e-5f);
    EXPECT_NEAR(s.PosX[1], 0.64f + s.VelX[1] * 0.05f, 1e-6f);
}

TEST(TentacleSphereSourceEffectTest, DivergingSpringsStartAfresh) {
    TentacleSphereParams p;
    p.SpringStrength = 1e38f;
    Effect e;
    Step(e, p, 0.0f, 0.05f);
    Step(e, p, 0.1f, 0.05f);
    Step(e, p, 0.2f, 0.05f);
    p.SpringStrength = 8.0f;
    Step(e, p, 0.3f, 0.0f); // starts afresh: finite points again
    for (int i = 0; i < Effect::kSlots; ++i) ASSERT_TRUE(std::isfinite(e.PosX[i]) && std::isfinite(e.VelX[i])) << i;
}

TEST(TentacleSphereSourceEffectTest, DrawsAdditivelyOverTheTargetAndStaysInIt) {
    Effect e;
    FrameBuffer fb(320, 200);
    fb.Pixels.assign(fb.Pixels.size(), 0x00101010u);
    e.Render(Ctx(TentacleSphereParams{}, 1.0f, 1.0f / 60), fb);
    int touched = 0;
    for (uint32_t px : fb.Pixels) {
        if (px == 0x00101010u) continue;
        ++touched;
        ASSERT_EQ(px >> 24, 0xFFu);
        ASSERT_GE((px >> 16) & 0xFF, 0x10u);
    }
    EXPECT_GT(touched, 500);
    EXPECT_EQ(fb.Pixels[0], 0x00101010u);
    // Hostile records: huge dots and spheres behind the camera return and stay in the frame.
    FrameBuffer small(40, 30);
    for (float v : {kNaN, std::numeric_limits<float>::infinity(), -1e30f, 1e30f, 1e6f}) {
        TentacleSphereParams p;
        p.SphereRadius = v;
        p.ParticleSize = v;
        p.TentacleWidth = v;
        p.SegmentLength = v;
        e.Render(Ctx(p, 1.0f, 1.0f / 60), small);
        p = TentacleSphereParams{};
        p.SphereDetail = v;
        p.LagFactor = v;
        p.PhysicsMode = 1;
        p.RotSpeedY = v;
        e.Render(Ctx(p, 1.0f, v), small);
    }
}

// Glow radii are capped by how often the frame's dots may cover each pixel, so a hostile
// size costs what the cap costs: every size past it draws one and the same frame, with the
// sphere's green and blue (scheme 0 has no red) saturated where the dots pile up.
TEST(TentacleSphereSourceEffectTest, HugeGlowSizesDrawTheCappedFrame) {
    std::vector<uint32_t> first;
    for (const float size : {1e30f, std::numeric_limits<float>::infinity(), 1e6f}) {
        Effect e;
        FrameBuffer fb(160, 100);
        fb.Pixels.assign(fb.Pixels.size(), 0xFF203040u);
        TentacleSphereParams p;
        p.ParticleSize = size;
        p.TentacleWidth = size;
        e.Render(Ctx(p, 1.0f, 1.0f / 60), fb);
        EXPECT_EQ(fb.Pixels[50 * 160 + 80], 0xFF20FFFFu) << size;
        if (first.empty()) first = fb.Pixels;
        EXPECT_TRUE(fb.Pixels == first) << size;
    }
}

TEST(TentacleSphereSourceEffectTest, SchemesAndSceneJson) {
    struct Case { int scheme; uint32_t sphere, tentacle; };
    for (const Case c : {Case{0, 0xFF00C8B4u, 0xFF00FFDCu}, Case{1, 0xFFC800B4u, 0xFFFF00DCu},
                         Case{2, 0xFFDCA000u, 0xFFFFCC00u}, Case{3, 0xFFB4C8FFu, 0xFFDCF0FFu},
                         Case{-1, 0xFF00C8B4u, 0xFF00FFDCu}}) {
        const auto colours = Effect::SchemeColors(c.scheme);
        EXPECT_EQ(colours[0], c.sphere) << c.scheme;
        EXPECT_EQ(colours[1], c.tentacle) << c.scheme;
    }
    EXPECT_TRUE(*ReadRecordText<TentacleSphereParams>("{}", "test") == TentacleSphereParams{});
    const auto p = ReadRecordText<TentacleSphereParams>(R"({"tentacleCount": 12, "physicsMode": 1, "lagFactor": 0.3})", "test");
    EXPECT_EQ(p->TentacleCount, 12);
    EXPECT_EQ(p->PhysicsMode, 1);
    EXPECT_TRUE(*ReadRecordText<TentacleSphereParams>(WriteRecordText(*p), "test") == *p);
}

} // namespace TentacleSphereSourceEffectTestFile
