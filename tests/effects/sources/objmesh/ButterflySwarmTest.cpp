/*
 * Checks the butterfly particle pool: its seeded random generator, how the spawn rate accumulates
 * per frame against the fixed pool, and clearing on a backward time jump. It also covers particle
 * motion, ageing and projection, and the plus-shaped dot plotter and wing colour table. Most tests
 * drive Render with a buffer, time, step and ObjMeshParams, then read the public Slots,
 * SpawnAccumulator, RandomState and LastTime directly. The rest call the static PlotDot and
 * ColorRgb helpers on their own.
 */
#include "effects/sources/objmesh/ButterflySwarm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ButterflySwarmTestFile {

using Orvanti::Core::Effects::Params::ObjMeshParams;
using Orvanti::Effects::Sources::ButterflyParticle;
using Orvanti::Effects::Sources::ButterflySwarm;
using Orvanti::Rendering::FrameBuffer;

namespace {

// Counts active slots across the whole pool.
int ActiveCount(const ButterflySwarm& s) {
    return static_cast<int>(std::count_if(s.Slots.begin(), s.Slots.end(), [](const ButterflyParticle& b) { return b.Active; }));
}

// A lifetime of 1000 s means no particle expires during a test, so only spawning changes the
// count.
ObjMeshParams LongLived(float rate) {
    ObjMeshParams p;
    p.ButterflySpawnRate = rate;
    p.ButterflyLifetime = 1000.0f;
    return p;
}

} // namespace

TEST(ButterflySwarmTest, GeneratorStartsFromItsSeedAndStaysInRange) {
    ButterflySwarm s;
    uint32_t state = 0x13579BDFu;
    for (int i = 0; i < 1000; ++i) {
        // Mirrors the generator's linear congruential step so every output can be checked exactly.
        state = state * 1664525u + 1013904223u;
        // The low 31 bits divided by 2^30 lie in [0, 2); subtracting 1 gives the range [-1, 1)
        // asserted below.
        const float expected = static_cast<float>(state & 0x7FFFFFFFu) / 1073741824.0f - 1.0f;
        const float v = s.Rand();
        ASSERT_EQ(v, expected) << i;
        ASSERT_GE(v, -1.0f);
        ASSERT_LT(v, 1.0f);
    }
}

TEST(ButterflySwarmTest, SpawnRateAndPoolCap) {
    ButterflySwarm s;
    FrameBuffer fb(64, 36);
    // 30 per second times 1/60 s adds 0.5 per frame, so the accumulator reaches 1 on every second
    // frame and the active count is frame / 2.
    const ObjMeshParams p = LongLived(30.0f); // one every second frame at 60 fps
    float t = 0.0f;
    for (int frame = 1; frame <= 10; ++frame) {
        t += 1.0f / 60.0f;
        s.Render(fb, t, 1.0f / 60.0f, p);
        EXPECT_EQ(ActiveCount(s), frame / 2) << frame;
    }
    for (int frame = 11; frame <= 200; ++frame) {
        t += 1.0f / 60.0f;
        s.Render(fb, t, 1.0f / 60.0f, p);
    }
    EXPECT_EQ(ActiveCount(s), ButterflySwarm::kCapacity);
    // Spawn attempts against the full pool are still consumed, so the accumulator does not grow
    // without bound.
    EXPECT_LT(s.SpawnAccumulator, 1.0f); // attempts on the full pool are used up
    // A full pool draws no random numbers.
    const int32_t before = s.RandomState;
    s.Spawn(p);
    EXPECT_EQ(s.RandomState, before);
}

TEST(ButterflySwarmTest, HugeOrBrokenSpawnRatesReturnPromptlyAndFillThePoolAtMost) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case { float rate, dt; int active; };
    // Huge or infinite rates fill at most the pool (64) without looping once per attempt. Zero,
    // NaN or negative steps spawn nothing. In every case the accumulator must stay finite and
    // below 1.
    for (const Case c : {Case{1e30f, 1.0f / 60, 64}, Case{inf, 1.0f / 60, 64}, Case{3e9f, 1.0f, 64},
                         Case{inf, 0.0f, 0}, Case{1.0f, nan, 0}, Case{100.0f, -1.0f, 0}}) {
        ButterflySwarm s;
        FrameBuffer fb(32, 32);
        s.Render(fb, 1.0f, c.dt, LongLived(c.rate));
        EXPECT_EQ(ActiveCount(s), c.active) << c.rate << " " << c.dt;
        EXPECT_TRUE(std::isfinite(s.SpawnAccumulator)) << c.rate << " " << c.dt;
        EXPECT_LT(s.SpawnAccumulator, 1.0f);
        // The negation also skips NaN steps, not just negative ones.
        if (!(c.dt >= 0.0f)) continue; // a negative step leaves a debt, as a backwards step should
        // A later sound frame spawns again.
        s.Render(fb, 1.1f, 0.1f, LongLived(10.0f));
        // Rate 10 for 0.1 s accrues exactly one spawn; the min covers pools that are already full.
        EXPECT_GE(ActiveCount(s), std::min(64, c.active + 1)) << c.rate << " " << c.dt;
    }
}

TEST(ButterflySwarmTest, ABackwardJumpEmptiesThePool) {
    ButterflySwarm s;
    FrameBuffer fb(32, 32);
    // 10 per second over 0.5 s gives 5 particles.
    s.Render(fb, 5.0f, 0.5f, LongLived(10.0f));
    ASSERT_EQ(ActiveCount(s), 5);
    // A 0.05 s step backwards is tolerated. Rate 0 means the count can only stay or drop.
    s.Render(fb, 4.95f, 0.0f, LongLived(0.0f)); // 0.05 s back: kept
    EXPECT_EQ(ActiveCount(s), 5);
    // A 0.95 s step back clears the pool and records the new time as LastTime.
    s.Render(fb, 4.0f, 0.0f, LongLived(0.0f));
    EXPECT_EQ(ActiveCount(s), 0);
    EXPECT_EQ(s.LastTime, 4.0f);
}

TEST(ButterflySwarmTest, ParticlesMoveFallAgeAndAreProjectedByTheFrameWidth) {
    ButterflySwarm s;
    const int W = 320, H = 180;
    FrameBuffer fb(W, H);
    std::fill(fb.Pixels.begin(), fb.Pixels.end(), 0xFF000000u);
    ObjMeshParams p; // camera z -3, fov 65
    // Negative gravity accelerates upwards: VY becomes 2 * 0.5 = 1. Y then moves by the new
    // velocity, 1 * 0.5 = 0.5, so velocity is updated before position.
    p.ButterflyGravity = -2.0f; // rises
    ButterflyParticle& b = s.Slots[5];
    b = ButterflyParticle{.X = 0.5f, .Y = 0.0f, .Z = 0.0f, .VX = 0.0f, .VY = 0.0f, .VZ = 0.0f, .Age = 0.0f,
                          .Life = 2.0f, .Phase = 0.0f, .Active = true};
    s.Render(fb, 0.0f, 0.5f, p);
    EXPECT_FLOAT_EQ(b.Age, 0.5f);
    EXPECT_FLOAT_EQ(b.VY, 1.0f);
    EXPECT_FLOAT_EQ(b.Y, 0.5f);
    // The body dot: focal length from the width, depth 3, white at fade (1 - 0.25)^2.
    const float focal = W / (2.0f * std::tan(65.0f * 3.14159265f / 180.0f * 0.5f));
    const int px = static_cast<int>(0.5f * focal / 3.0f + W / 2.0f);
    const int py = static_cast<int>(H / 2.0f - 0.5f * focal / 3.0f);
    // Age 0.5 of life 2 is 0.25, so the fade is 0.75^2 = 0.5625 and the body value is 143.
    const int body = static_cast<int>(255.0f * 0.5625f);
    // Only the lowest colour byte is compared.
    EXPECT_EQ(fb.Pixels[py * W + px] & 0xFF, static_cast<uint32_t>(body));
    // Life runs out: inactive and not drawn.
    s.Render(fb, 0.0f, 2.0f, p);
    EXPECT_FALSE(b.Active);
}

TEST(ButterflySwarmTest, ParticlesTooCloseToTheCameraMoveButAreNotDrawn) {
    ButterflySwarm s;
    FrameBuffer fb(64, 64);
    ObjMeshParams p;
    p.ButterflyGravity = 0.0f;
    // The particle starts 0.01 in front of the camera.
    s.Slots[0] = ButterflyParticle{.X = 0, .Y = 0, .Z = -2.99f, .VX = 0, .VY = 0, .VZ = 0.01f, .Age = 0, .Life = 9,
                                   .Phase = 1, .Active = true};
    s.Render(fb, 0.0f, 1.0f, p);
    // It moves by VZ * dt = 0.01 to z -2.98, which is still too close to draw.
    EXPECT_FLOAT_EQ(s.Slots[0].Z, -2.98f);
    EXPECT_TRUE(s.Slots[0].Active);
    for (uint32_t px : fb.Pixels) ASSERT_EQ(px, 0u);
}

TEST(ButterflySwarmTest, DotArmsHalveEachPixelAndFarArmsOnlyMakePixelsOpaque) {
    FrameBuffer fb(40, 40);
    // Arguments: centre x and y, colour r, g, b, intensity, and arm length 10.
    ButterflySwarm::PlotDot(fb, 20, 20, 1.0f, 0.5f, 0.0f, 1.0f, 10);
    // At the centre, (1, 0.5, 0) at full intensity gives 255, 127, 0.
    EXPECT_EQ(fb.Pixels[20 * 40 + 20], 0xFFFF7F00u);
    // One pixel out, each channel halves: 127, 63.
    EXPECT_EQ(fb.Pixels[20 * 40 + 21], 0xFF7F3F00u);
    // Three pixels out, an eighth remains: 31, 15.
    EXPECT_EQ(fb.Pixels[17 * 40 + 20], 0xFF1F0F00u);
    // Eight pixels out, the channels round to 0 but the pixel is still made opaque.
    EXPECT_EQ(fb.Pixels[20 * 40 + 12], 0xFF000000u); // 8 away: opaque, no colour
    EXPECT_EQ(fb.Pixels[30 * 40 + 20], 0xFF000000u);
    EXPECT_EQ(fb.Pixels[20 * 40 + 31], 0u);          // beyond the arm
    EXPECT_EQ(fb.Pixels[21 * 40 + 21], 0u);          // off the plus
    // Additions cap at 255; zero or negative intensity draws nothing.
    ButterflySwarm::PlotDot(fb, 20, 20, 1.0f, 1.0f, 1.0f, 1.0f, 0);
    EXPECT_EQ(fb.Pixels[20 * 40 + 20], 0xFFFFFFFFu);
    FrameBuffer empty(8, 8);
    ButterflySwarm::PlotDot(empty, 4, 4, 1, 1, 1, 0.0f, 3);
    ButterflySwarm::PlotDot(empty, 4, 4, 1, 1, 1, std::nanf(""), 3);
    for (uint32_t px : empty.Pixels) EXPECT_EQ(px, 0u);
    // A dot far outside with enormous arms reaches in along its row only, promptly.
    FrameBuffer far(16, 16);
    // Coordinates and arm length are 64-bit, so an arm from far off-screen reaches into row 3. The
    // loop must be clipped to the frame rather than walk every arm pixel.
    ButterflySwarm::PlotDot(far, -4000000000LL, 3, 1, 1, 1, 1.0f, std::numeric_limits<int64_t>::max() / 2);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(far.Pixels[y * 16 + x], y == 3 ? 0xFF000000u : 0u);
}

TEST(ButterflySwarmTest, WingColours) {
    struct Case { int color; float r, g, b; };
    // Colours 1 to 3 each have their own entry; 0 and the out-of-range -9 and 4 all give the same
    // colour.
    for (const Case c : {Case{1, 1, 0.2f, 0.2f}, Case{2, 0.7f, 0.2f, 1}, Case{3, 1, 0.8f, 0.2f}, Case{0, 1, 0.4f, 0.7f},
                         Case{-9, 1, 0.4f, 0.7f}, Case{4, 1, 0.4f, 0.7f}}) {
        float r, g, b;
        ButterflySwarm::ColorRgb(c.color, r, g, b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

} // namespace ButterflySwarmTestFile
