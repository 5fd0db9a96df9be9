#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "effects/sources/city/CityFlythroughSourceEffect.h"
#include "effects/sources/surfaces/MorphSurfaceSourceEffect.h"

namespace CityFlythroughSourceEffectTestFile {

namespace {

using namespace Orvanti;
using Effects::Sources::CityFlythroughSourceEffect;
using Orvanti::City::DirectorState;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

uint32_t Fnv(const FrameBuffer& fb) {
    uint32_t h = 2166136261u;
    for (uint32_t p : fb.Pixels) h = (h ^ p) * 16777619u;
    return h;
}

TEST(CityFlythroughTest, BillboardBuffersFollowTheTargetSize) {
    struct Case {
        int w, h, bw, bh;
    };
    // max(40, w × 80 / 320) × max(23, h × 45 / 200), integer arithmetic.
    for (const Case c : {Case{1280, 720, 320, 162}, Case{2560, 1440, 640, 324}, Case{100, 60, 40, 23},
                         Case{321, 201, 80, 45}}) {
        CityFlythroughSourceEffect e(c.w, c.h);
        EXPECT_EQ(e.BillboardWidth, c.bw);
        EXPECT_EQ(e.BillboardHeight, c.bh);
        ASSERT_EQ(e.Slots.size(), 5u);
        for (const auto& slot : e.Slots) {
            EXPECT_EQ(slot.Buffer->Width, c.bw);
            EXPECT_EQ(slot.Buffer->Height, c.bh);
            EXPECT_EQ(slot.CachedPixels.size(), static_cast<size_t>(c.bw) * c.bh);
        }
    }
}

TEST(CityFlythroughTest, SkyCoversALayerAndTheCameraStartsOnTheRoute) {
    CityFlythroughSourceEffect e(160, 90);
    FrameBuffer target(160, 90);
    e.Render(EffectContext::Simple(0.0f, 1.0f / 60.0f, nullptr, true), target);
    // Top-left corner looks at the sky: 0xFF000000 | 12 << 16 | 10 << 8 | 51, or a rain streak over it.
    int sky = 0;
    for (uint32_t p : target.Pixels) {
        EXPECT_EQ(p >> 24, 0xFFu); // opaque everywhere, even as a layer
        sky += p == 0xFF0C0A33u;
    }
    EXPECT_GT(sky, 0);
    EXPECT_FLOAT_EQ(e.Director.Position.Z, e.City.Route.Z[0]); // phantom first point, before z = 0
    EXPECT_LT(e.Director.Position.Z, 0.0f);
    EXPECT_FLOAT_EQ(e.Director.Position.X, 0.0f);
}

TEST(CityFlythroughTest, LateStartTriggersOneBillboardPerCruisingFrame) {
    CityFlythroughSourceEffect e(96, 54);
    FrameBuffer target(96, 54);
    // At 50 s the camera has passed the first two trigger points; only the first starts.
    e.Render(EffectContext::Simple(50.0f), target);
    ASSERT_GE(e.Director.Position.Z, e.Slots[1].Billboard.TriggerZ);
    EXPECT_EQ(e.ActiveBillboard, 0);
    EXPECT_EQ(e.Director.State, DirectorState::Approaching);
    EXPECT_TRUE(e.Visited[0]);
    EXPECT_FALSE(e.Visited[1]);
}

TEST(CityFlythroughTest, FullscreenShowsTheBillboardEffectWithItsOwnClock) {
    CityFlythroughSourceEffect e(96, 54);
    FrameBuffer target(96, 54);
    // Put the psychedelic billboard (Index 4: its instance never gets a texture) on show.
    size_t slot = 0;
    while (slot < e.Slots.size() && e.Slots[slot].Billboard.Index % 5 != 4) ++slot;
    ASSERT_LT(slot, e.Slots.size());
    for (size_t i = 0; i < slot; ++i) e.Visited[i] = true;
    float t = 0.0f;
    // Cruise until the trigger, then 3 s of approach.
    while (e.Director.State == DirectorState::Cruising && t < 200.0f) {
        e.Render(EffectContext::Simple(t), target);
        t += 0.5f;
    }
    ASSERT_EQ(e.ActiveBillboard, static_cast<int>(slot));
    for (int i = 0; i < 8; ++i, t += 0.5f) e.Render(EffectContext::Simple(t), target);
    ASSERT_EQ(e.Director.State, DirectorState::Fullscreen);
    for (uint32_t p : target.Pixels) ASSERT_EQ(p, 0xFF050510u);
    EXPECT_GE(e.FullscreenStart, 0.0f);
    // Hold, departure, then back to the city with the clock reset.
    for (int i = 0; i < 24 && e.Director.State != DirectorState::Cruising; ++i, t += 0.5f)
        e.Render(EffectContext::Simple(t), target);
    EXPECT_EQ(e.Director.State, DirectorState::Cruising);
    EXPECT_EQ(e.FullscreenStart, -1.0f);
}

TEST(CityFlythroughTest, MorphSurfaceBillboardDrawsTheSurfaceAtBillboardAndFullSize) {
    using Effects::Sources::MorphSurfaceSourceEffect;
    CityFlythroughSourceEffect e(160, 90);
    size_t slot = 0;
    while (slot < e.Slots.size() && e.Slots[slot].Billboard.Index % 5 != 2) ++slot;
    ASSERT_LT(slot, e.Slots.size());
    const auto& s = e.Slots[slot];
    // Two instances, one per size: the surface is sized at construction.
    ASSERT_NE(dynamic_cast<MorphSurfaceSourceEffect*>(s.Effect), nullptr);
    ASSERT_NE(dynamic_cast<MorphSurfaceSourceEffect*>(s.FullEffect), nullptr);
    EXPECT_NE(s.Effect, s.FullEffect);
    // The frozen first frame: the default torus edge-on across the middle, black elsewhere.
    const int bw = e.BillboardWidth, bh = e.BillboardHeight;
    EXPECT_NE(s.CachedPixels[static_cast<size_t>(bh / 2) * bw + bw / 2], 0xFF000000u);
    EXPECT_EQ(s.CachedPixels[0], 0xFF000000u);
    // The full-size instance draws a frame of its own size at time 0.
    FrameBuffer full(160, 90);
    s.FullEffect->Render(EffectContext::Simple(0.0f), full);
    EXPECT_NE(full.Pixels[45 * 160 + 80], 0xFF000000u);
    EXPECT_EQ(full.Pixels[0], 0xFF000000u);
}

TEST(CityFlythroughTest, TargetOfAnotherSizeIsDrawnWithinItsBounds) {
    CityFlythroughSourceEffect e(64, 36);
    FrameBuffer big(200, 120);
    e.Render(EffectContext::Simple(5.0f), big);
    EXPECT_EQ(e.Width, 200);
    EXPECT_EQ(e.Rasterizer->Width(), 200);
    for (uint32_t p : big.Pixels) ASSERT_EQ(p >> 24, 0xFFu);
}

TEST(CityFlythroughTest, ChunkCullingUsesTheVerticalHalfAngleOnly) {
    CityFlythroughSourceEffect e(64, 36);
    const Orvanti::Core::City::Vec3f c{0, 1.8f, 0}, r{-1, 0, 0}, f{0, 0, 1};
    const float tan = std::tan(0.567232f); // about 0.637
    struct Case {
        float minX, maxX, minZ, maxZ;
        bool visible;
    };
    const Case cases[] = {
        {-4, 4, 10, 20, true},              // straight ahead
        {-4, 4, -20, -10, false},           // behind
        {-4, 4, -10, 0.2f, false},          // no corner deeper than 0.3
        {-4, 4, 55, 70, false},             // all beyond the far limit
        {-4, 4, 50, 70, true},              // straddles the far limit
        {tan * 20 + 0.5f, 40, 10, 20, false}, // beside the vertical half-angle, though a 16:9 picture shows it
        {-40, -(tan * 20 + 0.5f), 10, 20, false},
        {tan * 10 - 0.5f, 40, 10, 20, true},  // one corner inside the limit
    };
    for (const Case& k : cases) {
        Orvanti::Core::City::CityChunk chunk;
        chunk.MinX = k.minX;
        chunk.MaxX = k.maxX;
        chunk.MinZ = k.minZ;
        chunk.MaxZ = k.maxZ;
        EXPECT_EQ(e.ChunkVisible(chunk, c, r, f), k.visible) << k.minX << " " << k.minZ;
    }
}

// The scripted frame-time run whose final frame the two-process test compares.
uint32_t ScriptedRunHash() {
    CityFlythroughSourceEffect e(160, 90);
    FrameBuffer target(160, 90);
    float t = 0.0f;
    uint32_t h = 0;
    for (int i = 0; i < 240; ++i) {
        const float dt = (i % 3 == 0) ? 0.25f : 0.1f; // uneven steps, through approach and hold
        t += dt;
        e.Render(EffectContext::Simple(t, dt), target);
        h = h * 31u + Fnv(target);
    }
    return h;
}

TEST(CityFlythroughTest, ScriptedRunChildPrintsHash) {
    if (!std::getenv("TOVREL_CITY_HASH_CHILD")) GTEST_SKIP() << "run by the two-process test";
    std::printf("CITYHASH %u\n", ScriptedRunHash());
}

std::string ChildHash() {
    const std::string cmd =
        // Without the shard settings of a sharded run, which would filter the child's one test away.
        "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX TOVREL_CITY_HASH_CHILD=1 /proc/" + std::to_string(getpid()) +
        "/exe --gtest_filter=CityFlythroughTest.ScriptedRunChildPrintsHash 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {};
    std::array<char, 256> line{};
    std::string found;
    while (std::fgets(line.data(), line.size(), pipe))
        if (std::string s(line.data()); s.rfind("CITYHASH ", 0) == 0) found = s;
    pclose(pipe);
    return found;
}

TEST(CityFlythroughTest, ScriptedRunGivesTheSameFramesInTwoProcesses) {
    const std::string a = ChildHash();
    const std::string b = ChildHash();
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

} // namespace

} // namespace CityFlythroughSourceEffectTestFile
