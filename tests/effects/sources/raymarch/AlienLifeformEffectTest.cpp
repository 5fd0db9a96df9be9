// The alien lifeform: step limits by quality, trace sizes by scale (and the upscale), the
// two cameras, count clamps and walk-mode fallbacks, the gaits against hand-worked
// placements, the blob field against a slow reference, the look-at smoothing, shading
// (flash, fog, sky, contact shadow), whole frames (opaque, same on one thread and many,
// hostile records) and the record's JSON form.
#include "effects/sources/raymarch/AlienLifeformEffect.h"

#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"
#include "effects/sources/raymarch/LaneMarch.h"
#include "effects/sources/raymarch/TraceSize.h"
#include "rendering/ImageScale.h"
#include "rendering/SimdSwitch.h"
#include "sequencing/ManualSequencer.h"
#include "support/TestNumbers.h"

namespace AlienLifeformEffectTestFile {

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Core::Effects::Params::AlienLifeformParams;
using Orvanti::Core::Effects::Params::AlienWalkMode;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

namespace {

using TestNumbers::kNaN;
using TestNumbers::kInf;

EffectContext At(float t, const AlienLifeformParams& p, float quality = 1.0f, float scale = 1.0f, float flash = 0.0f) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = flash;
    return EffectContext{.Time = t, .State = state, .Params = MakeParams(p), .ClipLocalSeconds = t,
                         .RaymarchQuality = quality, .ResolutionScale = scale};
}

// Without wobble, so that gait placements can be worked by hand.
AlienLifeformParams Still(AlienWalkMode mode) {
    AlienLifeformParams p;
    p.WalkMode = mode;
    p.IndependentMotionAmount = 0.0f;
    p.PerBlobNoiseAmount = 0.0f;
    return p;
}

// The most creatures and blobs, tumbling.
AlienLifeformParams CrowdedTumble() {
    AlienLifeformParams p;
    p.WalkMode = AlienWalkMode::Tumble;
    p.ClusterCount = 8;
    p.BlobCount = 16;
    return p;
}

// Two hybrid walkers of 12 blobs on steep ground under the following camera, whose chains
// fill the view: most blob runs lie far above the field there.
AlienLifeformParams HybridWalkers() {
    AlienLifeformParams p;
    p.WalkMode = AlienWalkMode::Hybrid;
    p.ClusterCount = 2;
    p.BlobCount = 12;
    p.TerrainAmplitude = 0.9f;
    p.TerrainFrequency = 0.9f;
    p.CameraAnimSpeed = 0.0f;
    return p;
}

// As the show's breakdown sets it: two small creatures.
AlienLifeformParams BreakdownRecord() {
    AlienLifeformParams p;
    p.ClusterCount = 2;
    p.BlobCount = 6;
    p.AtmosphereStrength = 0.5f;
    return p;
}

float H(float x, float z, const AlienLifeformParams& p) {
    return p.TerrainAmplitude * (0.62f * std::sin(0.52f * p.TerrainFrequency * x + 0.31f * z) +
                                 0.38f * std::sin(1.43f * p.TerrainFrequency * x - 0.47f * z + 1.07f));
}

// The blob field as described: plain smooth minimum, every creature by the bound rule.
float ReferenceBlobs(const AlienLifeformEffect& e, float x, float y, float z) {
    const float k = e.Smoothness;
    auto smin = [k](float a, float b) {
        const float h = std::max(k - std::fabs(a - b), 0.0f);
        return std::min(a, b) - k * (h / k) * (h / k) / 4.0f;
    };
    float d = 3.4028235e38f;
    for (int i = 0; i < e.ActiveClusterCount; ++i) {
        const float dc = std::hypot(std::hypot(x - e.ClusterCenterX[i], y - e.ClusterCenterY[i]),
                                    z - e.ClusterCenterZ[i]) - e.ClusterBound[i];
        if (dc > k) {
            d = smin(d, dc / e.ClusterMaxSquash[i]);
            continue;
        }
        for (int j = 0; j < e.ActiveBlobCount; ++j) {
            const int b = 16 * i + j;
            const float s = 1.0f / e.BlobInvSquash[b];
            const float qx = (x - e.BlobX[b]) * std::sqrt(s), qy = (y - e.BlobY[b]) / s, qz = (z - e.BlobZ[b]) * std::sqrt(s);
            d = smin(d, std::hypot(std::hypot(qx, qy), qz) - e.BlobRadius[b]);
        }
    }
    return d;
}

} // namespace

TEST(AlienLifeformEffectTest, StepLimitFollowsTheQuality) {
    const struct { float Quality; int Steps; } cases[] = {
        {1.0f, 64}, {0.5f, 32}, {0.1f, 24}, {0.0f, 24}, {-3.0f, 24}, {2.0f, 64}, {0.99f, 63},
        {0.7578125f, 48},  // 48.5 rounds to even
        {0.7734375f, 50},  // 49.5 rounds to even
        {kNaN, 24},
    };
    for (const auto& c : cases) EXPECT_EQ(AlienLifeformEffect::StepsForQuality(c.Quality), c.Steps) << c.Quality;

    // Straight down onto level ground far from the creatures: the terrain, at the height
    // of the eye; straight up: the sky, once the ray passes y = 8.
    {
        AlienLifeformEffect flat;
        AlienLifeformParams level;
        level.TerrainAmplitude = 0.0f;
        flat.UpdateAllClusters(0.0f, level);
        const auto down = flat.MarchRay({100.0f, 3.0f, 40.0f}, {0.0f, -1.0f, 0.0f}, level, 64);
        EXPECT_EQ(down.Hit, AlienLifeformEffect::Terrain);
        EXPECT_NEAR(down.Distance, 3.0f, 0.007f);
        const auto up = flat.MarchRay({100.0f, 3.0f, 40.0f}, {0.0f, 1.0f, 0.0f}, level, 64);
        EXPECT_EQ(up.Hit, AlienLifeformEffect::Miss);
        EXPECT_LT(up.Steps, 64);
        // Straight down onto a blob's top: the blob.
        const auto blob = flat.MarchRay({flat.BlobX[3], 6.0f, flat.BlobZ[3]}, {0.0f, -1.0f, 0.0f}, level, 64);
        EXPECT_EQ(blob.Hit, AlienLifeformEffect::Blob);
        EXPECT_LT(blob.Distance, 6.0f - flat.BlobY[3]);
    }

    // The limit reaches the march: a ray along the ground that never hits stops after it.
    AlienLifeformEffect e;
    AlienLifeformParams p;
    p.TerrainAmplitude = 0.0f;
    e.UpdateAllClusters(0.0f, p);
    const auto m = e.MarchRay({0.0f, 2.0f, -100.0f}, {0.0f, 0.0f, 1.0f}, p, 24);
    EXPECT_EQ(m.Hit, AlienLifeformEffect::Miss);
    EXPECT_EQ(m.Steps, 24);
}

TEST(AlienLifeformEffectTest, TraceSizeFollowsTheScaleAndIsScaledUp) {
    const struct { int W, H; float Scale; int Wt, Ht; } cases[] = {
        {1280, 720, 0.5f, 640, 360}, {1280, 720, 0.1f, 320, 180}, {1280, 720, 0.9995f, 1280, 720},
        {1280, 720, 0.998f, 1277, 719}, {20, 40, 0.25f, 8, 10}, {1280, 720, kNaN, 1280, 720},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        ReducedTraceSize(c.W, c.H, c.Scale, w, h);
        EXPECT_EQ(w, c.Wt) << c.Scale;
        EXPECT_EQ(h, c.Ht) << c.Scale;
    }

    // Half scale traces the half-size picture into the scratch pixels and scales it up.
    const AlienLifeformParams p;
    AlienLifeformEffect reduced, half;
    FrameBuffer big(96, 54), small(48, 27);
    reduced.Render(At(3.0f, p, 0.5f, 0.5f), big);
    half.Render(At(3.0f, p, 0.5f, 1.0f), small);
    EXPECT_EQ(reduced.ScratchSize(), 48u * 27u);
    EXPECT_EQ(half.ScratchSize(), 0u);
    std::vector<uint32_t> upscaled(96 * 54);
    Orvanti::Rendering::ImageScale::UpscaleBilinear(small.Pixels.data(), 48, 27, upscaled.data(), 96, 54);
    for (uint32_t& px : upscaled) px |= 0xFF000000u;  // the picture stays opaque
    EXPECT_EQ(big.Pixels, upscaled);

    // The scratch only grows.
    FrameBuffer tiny(30, 20);
    reduced.Render(At(3.1f, p, 0.5f, 0.5f), tiny);
    EXPECT_EQ(reduced.ScratchSize(), 48u * 27u);
}

TEST(AlienLifeformEffectTest, CamerasFollowTheCreatures) {
    // One creature, camera speed exactly 0.001: the following camera.
    AlienLifeformParams follow;
    follow.ClusterCount = 1;
    follow.CameraAnimSpeed = 0.001f;
    AlienLifeformEffect e;
    FrameBuffer target(16, 9);
    e.Render(At(2.0f, follow), target);
    EXPECT_FLOAT_EQ(e.SmoothedTargetY, e.MeanClusterY);  // the first frame takes it as it is
    const auto pose = e.ComputeCamera(2.0f, follow);
    EXPECT_FLOAT_EQ(pose.Eye.x, e.MeanClusterX - 2.8f);
    EXPECT_FLOAT_EQ(pose.Eye.y, 2.3f);
    EXPECT_FLOAT_EQ(pose.Eye.z, -5.2f);
    EXPECT_FLOAT_EQ(pose.Target.x, e.MeanClusterX + 0.5f);
    EXPECT_FLOAT_EQ(pose.Target.y, std::min(e.SmoothedTargetY - 0.05f, 2.3f - 1.2f));
    EXPECT_FLOAT_EQ(pose.Target.z, 0.0f);

    // Three creatures, orbiting camera at u = 0: straight behind the creatures' mean x.
    const AlienLifeformParams orbit;
    AlienLifeformEffect o;
    o.Render(At(0.0f, orbit), target);
    const auto start = o.ComputeCamera(0.0f, orbit);
    const float E = 2.0f * 3.2f;
    const float R = std::max(0.4f * E + 5.5f, 0.2f * E + 4.5f);
    EXPECT_NEAR(start.Eye.x, o.MeanClusterX, 1e-5f);
    EXPECT_NEAR(start.Eye.z, -R, 1e-5f);
    EXPECT_FLOAT_EQ(start.Eye.y, std::max(4.2f, H(start.Eye.x, start.Eye.z, orbit) + 2.2f));
    EXPECT_FLOAT_EQ(start.Target.x, o.MeanClusterX + 1.5f * std::sin(1.1f));
    EXPECT_FLOAT_EQ(start.Target.y, std::min(o.SmoothedTargetY, start.Eye.y - 1.2f));
    EXPECT_FLOAT_EQ(start.Target.z, 0.6f * std::sin(0.7f));
}

TEST(AlienLifeformEffectTest, LookAtHeightFollowsSlowlyAndFreezesWhenTimeGoesBack) {
    const AlienLifeformParams p;
    AlienLifeformEffect e;
    FrameBuffer target(4, 4);
    e.Render(At(1.0f, p), target);
    const float first = e.SmoothedTargetY;
    EXPECT_FLOAT_EQ(first, e.MeanClusterY);
    e.Render(At(1.05f, p), target);
    EXPECT_NEAR(e.SmoothedTargetY, first + (1.0f - std::exp(-0.05f / 2.5f)) * (e.MeanClusterY - first), 1e-6f);
    const float before = e.SmoothedTargetY;
    e.Render(At(0.2f, p), target);  // a seek back: dt clamps to 0
    EXPECT_FLOAT_EQ(e.SmoothedTargetY, before);
    e.Render(At(30.0f, p), target);  // a jump ahead moves it by at most 0.1 s worth
    EXPECT_NEAR(e.SmoothedTargetY, before + (1.0f - std::exp(-0.1f / 2.5f)) * (e.MeanClusterY - before), 1e-6f);
}

TEST(AlienLifeformEffectTest, CountsAreClampedAndUnknownWalkModesBounce) {
    const struct { int Blobs, Clusters, WantBlobs, WantClusters; } cases[] = {
        {0, 0, 1, 1}, {-5, -1, 1, 1}, {40, 12, 16, 8}, {8, 3, 8, 3}, {16, 8, 16, 8},
    };
    for (const auto& c : cases) {
        AlienLifeformParams p;
        p.BlobCount = c.Blobs;
        p.ClusterCount = c.Clusters;
        AlienLifeformEffect e;
        e.UpdateAllClusters(1.0f, p);
        EXPECT_EQ(e.ActiveBlobCount, c.WantBlobs);
        EXPECT_EQ(e.ActiveClusterCount, c.WantClusters);
    }
    for (int mode : {5, -1, 3}) {
        AlienLifeformParams odd, bounce;
        odd.WalkMode = static_cast<AlienWalkMode>(mode);
        AlienLifeformEffect a, b;
        a.UpdateAllClusters(2.3f, odd);
        b.UpdateAllClusters(2.3f, bounce);
        EXPECT_EQ(a.BlobX, b.BlobX) << mode;
        EXPECT_EQ(a.BlobY, b.BlobY) << mode;
    }
}

TEST(AlienLifeformEffectTest, GaitsPlaceBlobsAsWorkedByHand) {
    // Bounce, creature 1 of 3, blob 2 of 5: x from the lane, speed and (j − B/2) spacing.
    AlienLifeformParams p = Still(AlienWalkMode::Bounce);
    p.BlobCount = 5;
    const float t = 1.7f;
    AlienLifeformEffect e;
    e.UpdateAllClusters(t, p);
    {
        const int i = 1, j = 2;
        const float phi = 0.4f, m = t + 0.37f;
        const float x = 0.0f + t * 0.5f + (2.0f - 2.5f) * 0.68f;
        const float z = 0.38f * 0.68f * std::sin(1.73f * 3.14159265f * phi + 0.4f + 0.91f);
        const float r = 0.88f * 0.45f * (1.0f + 0.28f * std::sin(13.71f * phi + 0.43f + 2.17f));
        const float b = std::max(0.0f, std::sin(6.2831853f * 0.95f * m + 6.2831853f * 0.18f * phi));
        const float s = 1.0f + (1.0f - b) * 0.3f + b * 0.15f;
        const int k = 16 * i + j;
        EXPECT_NEAR(e.BlobX[k], x, 1e-5f);
        EXPECT_NEAR(e.BlobZ[k], z, 1e-5f);
        EXPECT_NEAR(e.BlobRadius[k], r, 1e-5f);
        EXPECT_NEAR(e.BlobY[k], H(x, z, p) + r + b * 0.58f, 1e-4f);
        EXPECT_NEAR(e.BlobInvSquash[k], 1.0f / s, 1e-5f);
        EXPECT_NEAR(e.BlobSqrtSquash[k], std::sqrt(s), 1e-5f);
    }

    // Tumble: lying still for the rest part of a flip, and each blob ends flip n where it
    // starts flip n + 1 (the chain lands reversed in front of its pivot).
    AlienLifeformParams tumble = Still(AlienWalkMode::Tumble);
    tumble.ClusterCount = 1;
    tumble.TumbleRestFraction = 0.95f;
    const float flip = 1.0f / 0.45f;
    AlienLifeformEffect a, b2, end, next;
    a.UpdateAllClusters(2.0f * flip + 0.01f, tumble);
    b2.UpdateAllClusters(2.0f * flip + 0.9f * flip, tumble);
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(a.BlobX[j], b2.BlobX[j]);
        EXPECT_FLOAT_EQ(a.BlobY[j], b2.BlobY[j]);
    }
    end.UpdateAllClusters(3.0f * flip - 1e-4f, tumble);
    next.UpdateAllClusters(3.0f * flip + 1e-4f, tumble);
    for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR(end.BlobX[j], next.BlobX[j], 2e-3f) << j;
        EXPECT_NEAR(end.BlobY[j], next.BlobY[j], 2e-3f) << j;
    }
    // Above 0.95 the rest fraction is 0.95.
    AlienLifeformParams over = tumble;
    over.TumbleRestFraction = 3.0f;
    AlienLifeformEffect c1, c2;
    c1.UpdateAllClusters(2.0f * flip + 0.97f * flip, over);
    c2.UpdateAllClusters(2.0f * flip + 0.97f * flip, tumble);
    EXPECT_EQ(c1.BlobX, c2.BlobX);

    // Hybrid on level ground tumbles; on a slope it hops uphill.
    AlienLifeformParams level = Still(AlienWalkMode::Hybrid);
    level.TerrainAmplitude = 0.0f;
    AlienLifeformParams levelTumble = level;
    levelTumble.WalkMode = AlienWalkMode::Tumble;
    AlienLifeformEffect h1, h2;
    h1.UpdateAllClusters(4.4f, level);
    h2.UpdateAllClusters(4.4f, levelTumble);
    EXPECT_EQ(h1.BlobX, h2.BlobX);
    EXPECT_EQ(h1.BlobY, h2.BlobY);
}

TEST(AlienLifeformEffectTest, BlobFieldMatchesTheSlowReference) {
    AlienLifeformParams tumbling = Still(AlienWalkMode::Tumble);
    tumbling.ClusterCount = 5;
    AlienLifeformParams squashed;
    squashed.CompressionAmount = 1.5f;
    squashed.BlobCount = 16;
    for (const AlienLifeformParams& p : {AlienLifeformParams{}, tumbling, squashed}) {
        AlienLifeformEffect e;
        e.UpdateAllClusters(3.3f, p);
        int inside = 0;
        for (int a = 0; a < 40; ++a)
            for (int b = 0; b < 12; ++b)
                for (int c = 0; c < 15; ++c) {
                    const float x = e.MeanClusterX - 6.0f + 0.3f * a, y = -0.5f + 0.25f * b, z = -8.0f + 1.1f * c;
                    const float want = ReferenceBlobs(e, x, y, z);
                    EXPECT_NEAR(e.EvalBlobs(x, y, z), want, 1e-4f * std::max(1.0f, std::fabs(want)));
                    inside += want < 0.0f;
                }
        EXPECT_GT(inside, 0);
    }
}

TEST(AlienLifeformEffectTest, ShadingFlashFogSkyAndShadow) {
    const AlienLifeformParams p;
    AlienLifeformEffect e;
    e.UpdateAllClusters(1.0f, p);
    const SdfVec3 up{0.0f, 0.6f, 0.8f};
    auto gamma = [](float c) { return static_cast<uint32_t>(std::sqrt(c) * 255.0f); };
    auto pixel = [&](SdfVec3 c) { return 0xFF000000u | gamma(c.x) << 16 | gamma(c.y) << 8 | gamma(c.z); };

    // A miss shows the sky, never fogged; a flash of 1 moves it three quarters to white.
    const SdfVec3 sky = AlienLifeformEffect::SkyColor(up);
    AlienLifeformParams thick = p;
    thick.AtmosphereStrength = 50.0f;
    EXPECT_EQ(e.ShadePixel({}, up, 30.0f, AlienLifeformEffect::Miss, thick, 0.0f), pixel(sky));
    EXPECT_EQ(e.ShadePixel({}, up, 30.0f, AlienLifeformEffect::Miss, p, 0.001f), pixel(sky));
    const SdfVec3 white{sky.x + 0.75f * (1.0f - sky.x), sky.y + 0.75f * (1.0f - sky.y), sky.z + 0.75f * (1.0f - sky.z)};
    EXPECT_EQ(e.ShadePixel({}, up, 30.0f, AlienLifeformEffect::Miss, p, 1.0f), pixel(white));

    // Terrain far from every blob: no shadow; atmosphere 0.001 leaves it unfogged, more fogs it.
    const SdfVec3 eye{200.0f, 3.0f, 0.0f}, down{0.0f, -1.0f, 0.0f};
    const float distance = 3.0f - H(200.0f, 0.0f, p);
    EXPECT_EQ(e.ContactShadow(200.0f, H(200.0f, 0.0f, p), 0.0f, p), 1.0f);
    const SdfVec3 n = AlienLifeformEffect::CalcTerrainNormal(200.0f, 0.0f, p);
    const float lit = std::max(0.05f, SdfVec3::Dot(AlienLifeformEffect::LightDir(), n));
    const SdfVec3 ground{0.62f * lit + 0.093f, 0.46f * lit + 0.0552f, 0.22f * lit + 0.022f};
    AlienLifeformParams clear = p;
    clear.AtmosphereStrength = 0.001f;
    EXPECT_EQ(e.ShadePixel(eye, down, distance, AlienLifeformEffect::Terrain, clear, 0.0f), pixel(ground));
    const float w = 1.0f - std::exp(-0.055f * 0.38f * distance);
    const SdfVec3 fogged{ground.x + w * (0.48f - ground.x), ground.y + w * (0.28f - ground.y), ground.z + w * (0.10f - ground.z)};
    EXPECT_EQ(e.ShadePixel(eye, down, distance, AlienLifeformEffect::Terrain, p, 0.0f), pixel(fogged));

    // Right under a blob the ground is darkened by the full strength; strength 0 never is.
    const float bx = e.BlobX[0], bz = e.BlobZ[0];
    const float gy = H(bx, bz, p);
    EXPECT_FLOAT_EQ(e.ContactShadow(bx, gy, bz, p), 1.0f - 0.6f);
    AlienLifeformParams noShadow = p;
    noShadow.ShadowStrength = 0.0f;
    EXPECT_EQ(e.ContactShadow(bx, gy, bz, noShadow), 1.0f);
    // Softness 0: still a number, full shadow only where the gap closes.
    AlienLifeformParams hard = p;
    hard.ShadowSoftness = 0.0f;
    EXPECT_FLOAT_EQ(e.ContactShadow(bx, gy, bz, hard), 0.4f);
    EXPECT_EQ(e.ContactShadow(bx, gy, bz - 1.5f, hard), 1.0f);  // between the lanes, a gap everywhere
}

TEST(AlienLifeformEffectTest, FramesAreOpaqueAndTheSameOnOneThreadAndMany) {
    const AlienLifeformParams tumble = CrowdedTumble();
    AlienLifeformParams hostile;
    hostile.BlobSmoothness = 0.0f;
    hostile.ShadowSoftness = 0.0f;
    hostile.CompressionAmount = -5.0f;  // squash factor below zero
    hostile.StretchAmount = kNaN;
    hostile.BlobCount = 2147483647;
    hostile.ClusterCount = -2147483647 - 1;
    hostile.TerrainAmplitude = 1.0e30f;
    hostile.Shininess = kInf;
    AlienLifeformParams nan;
    nan.BlobSpacing = kNaN;
    nan.CameraAnimSpeed = kInf;
    nan.ClusterZSpacing = -kInf;
    const AlienLifeformParams records[] = {AlienLifeformParams{}, tumble, hostile, nan};
    for (const AlienLifeformParams& p : records) {
        for (float scale : {1.0f, 0.5f}) {
            AlienLifeformEffect many, one;
            FrameBuffer a(41, 23), b(41, 23);
            std::fill(a.Pixels.begin(), a.Pixels.end(), 0x12345678u);
            many.Render(At(5.5f, p, 0.8f, scale, 0.3f), a);
            tbb::task_arena single(1);
            single.execute([&] { one.Render(At(5.5f, p, 0.8f, scale, 0.3f), b); });
            for (uint32_t px : a.Pixels) ASSERT_EQ(px >> 24, 0xFFu) << (&p - records) << " at scale " << scale;
            EXPECT_EQ(a.Pixels, b.Pixels);
        }
    }
    // The 4-lane rows (march, surface choice and shading; the refined trace off) draw exactly
    // what the one-ray rows draw (41 = 5 groups of 8 and 1 left), with and without fog and
    // flash, for hostile records too. The close camera of the show's two small creatures has rays that pass
    // high over the terrain, where the lanes skip it.
    const AlienLifeformParams show = BreakdownRecord();
    AlienLifeformParams clear;
    clear.AtmosphereStrength = 0.0f;
    clear.ShadowStrength = 1.0f;
    clear.Shininess = 3.5f;
    const AlienLifeformParams lanesCases[] = {AlienLifeformParams{}, tumble, hostile, nan, show, clear};
    for (const AlienLifeformParams& p : lanesCases)
        for (float flash : {0.0f, 0.6f}) {
            AlienLifeformEffect lanes, single;
            lanes.Refine = false;
            FrameBuffer a(41, 23), b(41, 23);
            lanes.Render(At(7.25f, p, 1.0f, 1.0f, flash), a);
            Orvanti::Rendering::UseSimdKernels = false;
            single.Render(At(7.25f, p, 1.0f, 1.0f, flash), b);
            Orvanti::Rendering::UseSimdKernels = true;
            EXPECT_EQ(a.Pixels, b.Pixels) << (&p - lanesCases) << " flash " << flash;
        }
    // The walkers' long chains fill a larger frame: there the lanes leave out runs of blobs
    // far above the running field, and draw the same pixels, with a hard minimum (a negative
    // blend radius) too.
    AlienLifeformParams hardWalkers = HybridWalkers();
    hardWalkers.BlobSmoothness = -0.4f;
    for (const AlienLifeformParams& p : {HybridWalkers(), hardWalkers}) {
        AlienLifeformEffect lanes, single;
        lanes.Refine = false;
        FrameBuffer a(160, 90), b(160, 90);
        lanes.Render(At(8.3f, p), a);
        Orvanti::Rendering::UseSimdKernels = false;
        single.Render(At(8.3f, p), b);
        Orvanti::Rendering::UseSimdKernels = true;
        EXPECT_EQ(a.Pixels, b.Pixels) << "blend radius " << p.BlobSmoothness;
    }
    // Without a record of its type the effect uses the defaults; an empty target is fine.
    AlienLifeformEffect x, y;
    FrameBuffer tx(20, 12), ty(20, 12);
    x.Render(EffectContext{.Time = 50.0f, .ClipLocalSeconds = 2.0f}, tx);
    y.Render(At(2.0f, AlienLifeformParams{}), ty);
    EXPECT_EQ(tx.Pixels, ty.Pixels);
    FrameBuffer empty(0, 4);
    x.Render(At(1.0f, AlienLifeformParams{}), empty);
}

// The refined trace draws the 4-lane path. With a tolerance below 0 every pixel goes through
// the tracer and must be the pixel the 4-lane rows draw there (so the tracer's rays, march
// and shading are the rows'); with the effect's tolerance every pixel of any size is drawn,
// at the trace size when the resolution scale reduces it.
TEST(AlienLifeformEffectTest, RefinedTraceDrawsTheRowsPixels) {
    const AlienLifeformParams show = BreakdownRecord();
    const AlienLifeformParams tumble = CrowdedTumble();
    AlienLifeformParams hostile;
    hostile.BlobSmoothness = 0.0f;
    hostile.CompressionAmount = -5.0f;
    hostile.TerrainAmplitude = 1.0e30f;
    hostile.Shininess = kInf;
    const AlienLifeformParams records[] = {AlienLifeformParams{}, show, tumble, hostile};
    const struct { int W, H; float Scale; } sizes[] = {{41, 23, 1.0f}, {7, 5, 1.0f}, {1, 1, 1.0f}, {2, 9, 1.0f},
                                                       {96, 54, 0.5f}};
    for (const AlienLifeformParams& p : records)
        for (const auto& size : sizes) {
            const std::string where = std::to_string(&p - records) + " at " + std::to_string(size.W) + "x" +
                                      std::to_string(size.H) + " scale " + std::to_string(size.Scale);
            AlienLifeformEffect rows, traced, refined;
            rows.Refine = false;
            traced.RefineTolerance = -1;
            FrameBuffer a(size.W, size.H), b(size.W, size.H), c(size.W, size.H);
            for (FrameBuffer* f : {&a, &b, &c}) std::fill(f->Pixels.begin(), f->Pixels.end(), 0x12345678u);
            rows.Render(At(2.5f, p, 0.9f, size.Scale, 0.2f), a);
            traced.Render(At(2.5f, p, 0.9f, size.Scale, 0.2f), b);
            refined.Render(At(2.5f, p, 0.9f, size.Scale, 0.2f), c);
            EXPECT_EQ(a.Pixels, b.Pixels) << where;
            int traceW = 0, traceH = 0;
            ReducedTraceSize(size.W, size.H, size.Scale, traceW, traceH);
            EXPECT_EQ(traced.TracedLastFrame(), int64_t{traceW} * traceH) << where;
            EXPECT_LE(refined.TracedLastFrame(), int64_t{traceW} * traceH) << where;
            for (uint32_t px : c.Pixels) ASSERT_EQ(px >> 24, 0xFFu) << where;  // every pixel written
        }
}

// Against the exact one-ray path, the show's creatures over a few frames in a row: blended
// pixels are means of smooth shading, so nearly all differ by a level or two; what differs
// more are single pixels on silhouettes. The bounds are those the kernel-agreement bench
// measures on the show's frames (see AlienLifeformEffect.cpp).
TEST(AlienLifeformEffectTest, RefinedFrameKeepsCloseToTheExactOne) {
    const AlienLifeformParams show = BreakdownRecord();
    AlienLifeformEffect exact, refined;
    constexpr int W = 640, H = 360;
    FrameBuffer a(W, H), b(W, H);
    long differing = 0, overEight = 0;
    int worst = 0;
    for (float t : {1.0f, 1.3f, 1.6f, 1.9f}) {
        Orvanti::Rendering::UseSimdKernels = false;
        exact.Render(At(t, show), a);
        Orvanti::Rendering::UseSimdKernels = true;
        refined.Render(At(t, show), b);
        EXPECT_LT(refined.TracedLastFrame(), int64_t{W} * H / 2) << t;  // most pixels are blended
        for (size_t i = 0; i < a.Pixels.size(); ++i) {
            int channel = 0;
            for (int shift = 0; shift < 32; shift += 8)
                channel = std::max(channel, std::abs(int((a.Pixels[i] >> shift) & 255u) - int((b.Pixels[i] >> shift) & 255u)));
            differing += channel > 0;
            overEight += channel > 8;
            worst = std::max(worst, channel);
        }
    }
    // Measured here: worst 14, 37.4 % of the pixels differing, 3 by more than 8 levels.
    EXPECT_LE(worst, 52);
    EXPECT_LE(differing, long{W} * H * 9 / 5);  // 45 % of the pixels of the four frames
    EXPECT_LE(overEight, 20);
}

// Which surface each traced ray shows: the tag agrees with the one-ray march of the same
// ray (blob, terrain, sky, or out of steps below the ceiling and short of the farthest
// distance).
TEST(AlienLifeformEffectTest, TraceTagsNameTheSurfaceTheOneRayMarchStopsOn) {
    AlienLifeformParams p;
    p.ClusterCount = 2;
    p.BlobCount = 6;
    AlienLifeformEffect e;
    constexpr int W = 64, H = 36;
    FrameBuffer frame(W, H);
    const float t = 1.5f;
    e.Render(At(t, p), frame);  // places the creatures and readies the lane field
    // A low eye looking level at the creatures: sky above the horizon, ground and creatures below.
    const SdfVec3 eye{e.MeanClusterX, AlienLifeformEffect::SampleTerrainHeight(e.MeanClusterX, -7.0f, p) + 1.2f, -7.0f};
    const SdfVec3 toTarget = SdfVec3{e.MeanClusterX, eye.y - 0.3f, 0.0f} - eye;
    const SdfVec3 F = toTarget * (1.0f / toTarget.Length());
    const float flat = std::sqrt(F.z * F.z + F.x * F.x);
    const SdfVec3 R{F.z / flat, 0.0f, -F.x / flat};
    const SdfVec3 U{F.y * R.z, F.z * R.x - F.x * R.z, -F.y * R.x};
    const AlienLifeformEffect::RowJob job{&p, frame.Pixels.data(), W, H, float(W) / H, eye, F, R, U, 64, 0.0f, true,
                                          AlienLifeformEffect::TerrainTopNear(p, eye), false};
    const float tanHalf = 0.46630767f;
    int counts[4] = {};
    std::set<int> slots;
    for (int y = 0; y < H; ++y)
        for (int x0 = 0; x0 < W; x0 += TraceBatch::kCapacity) {
            TraceBatch batch;
            batch.Count = std::min(TraceBatch::kCapacity, W - x0);
            for (int i = 0; i < batch.Count; ++i) batch.Xs[i] = x0 + i, batch.Ys[i] = y;
            e.TraceBatchOf(job, batch);
            for (int i = 0; i < batch.Count; ++i) {
                const float u = ((x0 + i + 0.5f) / W - 0.5f) * job.Aspect * tanHalf, v = (0.5f - (y + 0.5f) / H) * tanHalf;
                const SdfVec3 ray{u * R.x + v * U.x + F.x, v * U.y + F.y, u * R.z + v * U.z + F.z};
                const SdfVec3 d = ray * (1.0f / ray.Length());  // as the rows form it
                const auto m = e.MarchRay(eye, d, p, 64);
                const SdfVec3 end = eye + d * m.Distance;
                const bool stalled = m.Hit == AlienLifeformEffect::Miss && m.Steps == 64 && m.Distance <= 34.0f &&
                                     end.y <= 8.0f;
                const int want = m.Hit == AlienLifeformEffect::Blob      ? AlienLifeformEffect::TagBlob
                                 : m.Hit == AlienLifeformEffect::Terrain ? AlienLifeformEffect::TagTerrain
                                 : stalled                               ? AlienLifeformEffect::TagStepLimit
                                                                         : AlienLifeformEffect::TagSky;
                const int tag = batch.Tags[i] & ~kTagNearMiss;
                if (want == AlienLifeformEffect::TagBlob) {
                    EXPECT_EQ(tag & ~0x3F, want) << x0 + i << "," << y;
                    slots.insert(tag & 0x3F);
                } else {
                    EXPECT_EQ(tag, want) << x0 + i << "," << y;
                }
                ++counts[want == AlienLifeformEffect::TagBlob ? 0 : want];
            }
        }
    for (int kind : {0, 1, 2, 3}) EXPECT_GT(counts[kind], 0) << kind;  // the frame shows every kind
    EXPECT_GT(slots.size(), 2u);  // and blobs apart
}

// The grazing march: a ray that passes a sphere within the closeness (× t) and goes on is
// marked; one that hits it, or passes farther away, is not; t and hit are the plain march's.
TEST(AlienLifeformEffectTest, GrazingMarchMarksRaysThatPassCloseBy) {
    using Orvanti::Core::Float4;
    const auto sphere = [](Float4& x, Float4& y, Float4& z, const Float4&) {
        return Float4::Sqrt(x * x + y * y + z * z) - Float4(1.0f);
    };
    const struct { float Height; float Closeness; bool Hit, Grazed; } cases[] = {
        {0.5f, 0.01f, true, false},    // straight into it
        {0.99f, 0.01f, true, false},   // a glancing hit
        {1.02f, 0.01f, false, true},   // passes 0.02 above it at t ≈ 5
        {1.02f, 0.002f, false, false}, // the same, with a closeness that does not cover it
        {1.5f, 0.01f, false, false},   // far above
    };
    alignas(16) float heights[4];
    for (const auto& c : cases) {
        for (float& h : heights) h = c.Height;
        const Float4 dx(1.0f), dy(0.0f), dz(0.0f);
        const LaneMarchLimits limits{0.0f, 0.001f, 12.0f, 0.9f, 200};
        const auto raised = [&](Float4& x, Float4& y, Float4& z, const Float4& live) {
            y = y - Float4::Load(heights);
            return sphere(x, y, z, live);
        };
        Float4 t, hit, grazed, steps, plainT, plainHit;
        const int taken = MarchLiveLanesGrazing(raised, SdfVec3{-5.0f, 0.0f, 0.0f}, dx, dy, dz, limits, c.Closeness, t,
                                                hit, grazed, steps);
        MarchLiveLanes(raised, SdfVec3{-5.0f, 0.0f, 0.0f}, dx, dy, dz, limits, plainT, plainHit);
        EXPECT_EQ(hit.MoveMask() != 0, c.Hit) << c.Height;
        EXPECT_EQ(grazed.MoveMask() != 0, c.Grazed) << c.Height << " " << c.Closeness;
        EXPECT_EQ(hit.MoveMask(), plainHit.MoveMask());
        alignas(16) float a[4], b[4];
        t.Store(a);
        plainT.Store(b);
        EXPECT_EQ(a[0], b[0]) << c.Height;
        steps.Store(a);
        EXPECT_EQ(a[0], static_cast<float>(taken)) << c.Height;  // every lane alike, so each took them all
    }
}

TEST(AlienLifeformEffectTest, RecordReadsNamesNumbersAndWalkModes) {
    const json::object written = WriteRecord(AlienLifeformParams{});
    EXPECT_EQ(written.size(), 31u);
    EXPECT_EQ(written.begin()->key(), "blobCount");
    EXPECT_EQ((written.end() - 1)->key(), "clusterXStagger");

    AlienLifeformParams three;
    three.BlobCount = 3;
    EXPECT_TRUE(*ReadRecordText<AlienLifeformParams>(R"({"BlobCount": 3})", "test") == three);
    EXPECT_TRUE(*ReadRecordText<AlienLifeformParams>(R"({"blobCount": "3"})", "test") == three);
    EXPECT_TRUE(*ReadRecordText<AlienLifeformParams>("{}", "test") == AlienLifeformParams{});
    const struct { const char* Text; AlienWalkMode Mode; } modes[] = {
        {R"({"walkMode": "tumble"})", AlienWalkMode::Tumble},
        {R"({"walkMode": "HYBRID"})", AlienWalkMode::Hybrid},
        {R"({"walkMode": 1})", AlienWalkMode::Tumble},
        {R"({"walkMode": "Bounce"})", AlienWalkMode::Bounce},
    };
    for (const auto& m : modes) {
        const auto read = ReadRecordText<AlienLifeformParams>(m.Text, "test");
        ASSERT_TRUE(read.has_value()) << m.Text;
        EXPECT_EQ(read->WalkMode, m.Mode) << m.Text;
    }
    AlienLifeformParams changed;
    changed.WalkMode = AlienWalkMode::Hybrid;
    changed.ShadowSoftness = 0.7f;
    EXPECT_TRUE(*ReadRecord<AlienLifeformParams>(json::value(WriteRecord(changed))) == changed);
    EXPECT_NE(TimelineJsonContext::Default().GetTypeInfo(std::string("AlienLifeformParams")), nullptr);
}

TEST(AlienLifeformEffectTest, ManualBuilderKeepsSixMembersAtTheirDefaults) {
    Orvanti::Sequencing::ManualSequencer manual;
    EXPECT_TRUE(manual.BuildAlienLifeformParams() == AlienLifeformParams{});
    manual.AlienLifeformBlock.BlobCount = 12;
    manual.AlienLifeformBlock.WalkMode = AlienWalkMode::Hybrid;
    manual.AlienLifeformBlock.ClusterXStagger = 0.2f;
    manual.AlienLifeformBlock.ShadowSoftness = 3.0f;    // not a manual setting
    manual.AlienLifeformBlock.StretchAmount = 0.9f;     // nor this
    const AlienLifeformParams built = manual.BuildAlienLifeformParams();
    EXPECT_EQ(built.BlobCount, 12);
    EXPECT_EQ(built.WalkMode, AlienWalkMode::Hybrid);
    EXPECT_FLOAT_EQ(built.ClusterXStagger, 0.2f);
    EXPECT_FLOAT_EQ(built.ShadowSoftness, AlienLifeformParams{}.ShadowSoftness);
    EXPECT_FLOAT_EQ(built.StretchAmount, AlienLifeformParams{}.StretchAmount);
}

// Numbers that leave the view direction NaN (here: every float 1e30) are drawn without a
// march; each pixel must still be what marching and shading its ray gives.
TEST(AlienLifeformEffectTest, NaNViewGivesThePixelsOfTheMarch) {
    const float F = 1e30f;
    const AlienLifeformParams p{1000000, F, F, F, F, F, F, F, F, AlienWalkMode::Bounce, F, F, F, F, F, F,
                                F,       F, F, F, F, F, F, F, F, F, F, F, 1000000, F, F};
    constexpr int W = 24, H = 16;
    for (bool lanes : {true, false}) {
        Orvanti::Rendering::UseSimdKernels = lanes;
        AlienLifeformEffect e;
        FrameBuffer frame(W, H);
        e.Render(At(0.25f, p, 1.0f, 1.0f, 0.4f), frame);
        Orvanti::Rendering::UseSimdKernels = true;
        const auto pose = e.ComputeCamera(0.25f, p);
        const SdfVec3 toTarget = pose.Target - pose.Eye;
        const SdfVec3 forward = toTarget * (1.0f / toTarget.Length());
        ASSERT_TRUE(std::isnan(forward.y));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Every component of the ray is NaN whatever the pixel.
                const SdfVec3 dir{kNaN, kNaN, kNaN};
                const auto m = e.MarchRay(pose.Eye, dir, p, 64);
                ASSERT_EQ(m.Hit, AlienLifeformEffect::Miss);
                EXPECT_EQ(frame.Pixels[y * W + x], e.ShadePixel(pose.Eye, dir, m.Distance, m.Hit, p, 0.4f))
                    << x << "," << y << (lanes ? " lanes" : " one by one");
            }
    }
}

} // namespace AlienLifeformEffectTestFile
