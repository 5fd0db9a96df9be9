// Sperm swimmers: the seed hash, seeding by height, motion and re-entry, the opaque
// background, clipping at the frame edges and the flash.
#include "effects/sources/sprites/SpermSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rendering/EffectContext.h"

namespace SpermSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

namespace {

EffectContext Ctx(float time, float dt, float flash = 0.0f, bool layered = true) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = flash;
    return EffectContext{.Time = time, .DeltaTime = dt, .PreviousFrame = nullptr, .State = state, .Params = nullptr, .FrameParams = std::nullopt, .IsLayered = layered, .ClipLocalSeconds = std::numeric_limits<float>::quiet_NaN(), .InputTexture = nullptr, .RenderedTargets = nullptr, .ModifierId = std::nullopt, .RaymarchQuality = 1, .ResolutionScale = 1};
}

// Parks every swimmer far below the frame (drawn nowhere, never re-entering) except `keep`.
void ParkAllBut(SpermSourceEffect& e, int keep) {
    for (int i = 0; i < SpermSourceEffect::kSwimmers; ++i)
        if (i != keep) e.SwimmerY[i] = 1e6f;
}

} // namespace

TEST(SpermSourceEffectTest, HashByHand) {
    // 1: x = 1, × 0x45D9F3B = 0x45D9F3B, ^ (x >> 16) = 0x45D9B66; low 16 bits 0x9B66 = 39782.
    EXPECT_EQ(SpermSourceEffect::Hash(0), 0.0f);
    EXPECT_EQ(SpermSourceEffect::Hash(1), 39782.0f / 65536.0f);
    for (uint32_t x : {7u, 123456u, 0xFFFFFFFFu}) {
        const float h = SpermSourceEffect::Hash(x);
        EXPECT_TRUE(h >= 0.0f && h < 1.0f);
    }
}

TEST(SpermSourceEffectTest, SeedsScaleWithHeightAndReseedOnAHeightChange) {
    SpermSourceEffect e;
    FrameBuffer small(300, 200);
    e.Render(Ctx(0.0f, 0.0f), small);
    for (int i = 0; i < SpermSourceEffect::kSwimmers; ++i) {
        EXPECT_TRUE(e.SwimmerSize[i] >= 3.0f && e.SwimmerSize[i] <= 6.5f) << i;
        EXPECT_TRUE(e.SwimmerSpeed[i] >= 18.0f && e.SwimmerSpeed[i] <= 46.0f) << i;
        EXPECT_TRUE(e.SwimmerBrightness[i] >= 0.6f && e.SwimmerBrightness[i] <= 1.0f) << i;
        EXPECT_EQ(e.SwimmerY[i], SpermSourceEffect::Hash(311u * i) * 200.0f) << i; // no step at dt 0
    }
    EXPECT_EQ(e.SwimmerX[1], SpermSourceEffect::Hash(127u) * 300.0f);
    const auto speeds = e.SwimmerSpeed;
    const auto sizes = e.SwimmerSize;

    // A new width alone keeps the swimmers where they are.
    e.Render(Ctx(0.0f, 0.5f), small);
    const auto moved = e.SwimmerY;
    FrameBuffer wide(500, 200);
    e.Render(Ctx(0.0f, 0.0f), wide);
    EXPECT_EQ(e.SwimmerY, moved);

    // A new height re-seeds them all, sizes and speeds twice as large at twice the height.
    FrameBuffer tall(300, 400);
    e.Render(Ctx(0.0f, 0.0f), tall);
    EXPECT_EQ(e.InitializedHeight, 400);
    for (int i = 0; i < SpermSourceEffect::kSwimmers; ++i) {
        EXPECT_EQ(e.SwimmerSpeed[i], 2.0f * speeds[i]) << i;
        EXPECT_EQ(e.SwimmerSize[i], 2.0f * sizes[i]) << i;
        EXPECT_EQ(e.SwimmerY[i], SpermSourceEffect::Hash(311u * i) * 400.0f) << i;
    }
}

TEST(SpermSourceEffectTest, SwimmersRiseOncePerRenderAndReenterBelow) {
    SpermSourceEffect e;
    FrameBuffer fb(300, 200);
    e.Render(Ctx(0.0f, 0.0f), fb);
    const float y0 = e.SwimmerY[3], speed = e.SwimmerSpeed[3];
    e.Render(Ctx(0.1f, 0.1f), fb);
    e.Render(Ctx(0.1f, 0.1f), fb); // a second layer in the same frame moves them again
    EXPECT_FLOAT_EQ(e.SwimmerY[3], y0 - 0.1f * speed - 0.1f * speed);

    // Once the head is more than 12 sizes above the top it comes back 8 sizes below the bottom,
    // always at the same column for the same height, size and index.
    const float s = e.SwimmerSize[5];
    e.SwimmerY[5] = -12.0f * s + 0.5f * e.SwimmerSpeed[5] * 0.01f;
    e.Render(Ctx(0.2f, 0.01f), fb);
    EXPECT_FLOAT_EQ(e.SwimmerY[5], 200.0f + 8.0f * s);
    const uint32_t seed = static_cast<uint32_t>(static_cast<int>(200.0f + 8.0f * s)) + 1327u * 5u;
    EXPECT_EQ(e.SwimmerX[5], SpermSourceEffect::Hash(seed) * 300.0f);
}

TEST(SpermSourceEffectTest, BackgroundIsOpaqueOnEveryPathAndSwimmersAddLight) {
    SpermSourceEffect e;
    FrameBuffer fb(300, 200);
    fb.Pixels.assign(fb.Pixels.size(), 0u);
    e.Render(Ctx(0.0f, 0.0f, 0.0f, true), fb);
    int lit = 0;
    for (uint32_t px : fb.Pixels) {
        ASSERT_EQ(px >> 24, 0xFFu);
        lit += px != SpermSourceEffect::kBackground;
        // light only adds to the background: every channel at least 3, 6, 15
        ASSERT_GE((px >> 16) & 0xFF, 3u);
        ASSERT_GE(px & 0xFF, 15u);
    }
    EXPECT_GT(lit, 24 * 20);
}

TEST(SpermSourceEffectTest, EdgesClipWithoutWrappingAndFlashBrightens) {
    SpermSourceEffect e;
    FrameBuffer fb(300, 200);
    e.Render(Ctx(0.0f, 0.0f), fb);
    ParkAllBut(e, 0);
    e.SwimmerX[0] = 0.0f;
    e.SwimmerY[0] = 0.0f; // head on the top-left corner
    e.Render(Ctx(0.0f, 0.0f), fb);
    const FrameBuffer calm = fb;
    EXPECT_NE(calm.Pixels[0], SpermSourceEffect::kBackground);
    for (int y = 0; y < 200; ++y) EXPECT_EQ(calm.Pixels[size_t(y) * 300 + 299], SpermSourceEffect::kBackground) << y;
    for (int x = 0; x < 300; ++x) EXPECT_EQ(calm.Pixels[size_t(199) * 300 + x], SpermSourceEffect::kBackground) << x;
    e.Render(Ctx(0.0f, 0.0f, 1.0f), fb);
    int brighter = 0;
    for (size_t i = 0; i < fb.Pixels.size(); ++i) {
        EXPECT_GE(fb.Pixels[i] & 0xFF, calm.Pixels[i] & 0xFF);
        brighter += (fb.Pixels[i] & 0xFF) > (calm.Pixels[i] & 0xFF);
    }
    EXPECT_GT(brighter, 10);
}

} // namespace SpermSourceEffectTestFile
