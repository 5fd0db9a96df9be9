// The alien creatures' gaits: where each blob of each creature stands at time t, how it is
// squashed, and each creature's centre, bound and largest squash. A pure function of the
// time and the record.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/raymarch/AlienLifeformEffect.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using Core::Effects::Params::AlienWalkMode;

namespace {
using Core::Num::kPi;
using Core::Num::kTwoPi;
// Mended: a squash factor of 0 or less (or NaN) would make a blob infinitely flat or NaN;
// it is held at this small positive value instead.
constexpr float kMinSquash = 0.01f;

// The values every gait shares for blob j of creature i.
struct BlobBase {
    float Phi = 0.0f;     // j / B
    float M = 0.0f;       // the creature's phase time
    // The creature's lane depth plus a sideways sway of up to 0.38 × spacing that differs from
    // blob to blob, so the chain is not a straight line.
    float Z = 0.0f;
    float Radius = 0.0f;
    float Wobble = 0.0f;
    float Bounce = 0.0f;  // the bounce wave, 0..1
};

// The active counts and chain length: B blobs per creature, N creatures, spacing S and L = (B − 1)
// × S. Lane(i) centres the creatures about zero; with N = 4 the lanes are −1.5, −0.5, 0.5 and 1.5.
struct Chain {
    int B = 1, N = 1;
    float S = 0.0f, L = 0.0f;
    float Lane(int i) const { return static_cast<float>(i) - static_cast<float>(N - 1) * 0.5f; }
};

// Reads the active counts, so UpdateAllClusters must clamp them before any gait runs.
Chain ChainOf(const AlienLifeformEffect& e, const Core::Effects::Params::AlienLifeformParams& p) {
    Chain c;
    c.B = e.ActiveBlobCount;
    c.N = e.ActiveClusterCount;
    c.S = p.BlobSpacing;
    c.L = static_cast<float>(c.B - 1) * c.S;
    return c;
}

BlobBase Base(int i, int j, float t, const Core::Effects::Params::AlienLifeformParams& p, const Chain& c) {
    BlobBase b;
    const float fi = static_cast<float>(i);
    b.Phi = static_cast<float>(j) / static_cast<float>(c.B);
    // Each creature's phase runs 0.37 s ahead of the previous one, so creatures move out of step.
    // This is the same value for every blob of a creature.
    b.M = t + 0.37f * fi;
    const float scale = AlienLifeformEffect::kClusterScales[static_cast<size_t>(i % AlienLifeformEffect::kMaxClusters)];
    b.Z = c.Lane(i) * p.ClusterZSpacing + 0.38f * c.S * std::sin(1.73f * kPi * b.Phi + 0.4f + 0.91f * fi);
    b.Radius = scale * p.BlobBaseRadius * (1.0f + p.BlobRadiusVariation * std::sin(13.71f * b.Phi + 0.43f + 2.17f * fi));
    b.Wobble = p.IndependentMotionAmount * std::sin(7.29f * b.Phi + 3.71f * b.M + 2.14f + fi) +
               p.PerBlobNoiseAmount * std::sin(11.37f * b.Phi + 5.13f * b.M - 1.03f + 1.41f * fi);
    // The negative half of the sine is cut to 0, so each blob rests on the ground for half of each
    // bounce period.
    b.Bounce = std::max(0.0f, std::sin(kTwoPi * p.BounceFrequency * b.M + kTwoPi * p.PhaseOffsetStep * b.Phi));
    return b;
}

// The flip of a tumbling creature at phase time m.
struct Flip {
    float N = 0.0f;      // flip number (a whole float)
    bool Even = true;
    float G = 0.0f;      // progress within the flip
    float Rest = 0.0f;
    float Pivot = 0.0f;  // pivot x
    float Ground = 0.0f; // terrain height under the pivot
};

Flip FlipAt(float m, float x0, float z0, const Core::Effects::Params::AlienLifeformParams& p, const Chain& c,
            const AlienLifeformEffect::TerrainField& terrain) {
    Flip f;
    // The flip rate is floored at 0.01 per second. With phase time 2.3 and rate 1, q = 2.3 gives
    // flip 2 (even) at progress 0.3.
    const float q = m * Num::Max(0.01f, p.TumbleFlipsPerSecond);
    f.N = std::floor(q);
    f.Even = std::fmod(f.N, 2.0f) == 0.0f;
    f.G = q - f.N;
    // The rest fraction is capped at 0.95 so that 1 − Rest never reaches zero in PlaceTumbling's
    // division.
    f.Rest = Num::Clamp(p.TumbleRestFraction, 0.0f, 0.95f);
    // Each flip moves the pivot forward one chain length, to where the previous flip's far end
    // landed.
    f.Pivot = f.N * c.L + x0;
    f.Ground = terrain.Height(f.Pivot, z0);
    return f;
}
} // namespace

void AlienLifeformEffect::StoreSquash(int index, float lift, const Params& p) {
    // The lift blends compression (lift 0) into stretch (lift 1). With CompressionAmount −0.2 at
    // rest, s = 0.8, so the inverse is 1.25 and the square root is about 0.894.
    float s = 1.0f + (1.0f - lift) * p.CompressionAmount + lift * p.StretchAmount;
    // The negated test also catches NaN.
    if (!(s > kMinSquash)) s = kMinSquash;
    BlobInvSquash[index] = 1.0f / s;
    BlobSqrtSquash[index] = std::sqrt(s);
}

void AlienLifeformEffect::UpdateAllClusters(float time, const Params& p) {
    ActiveBlobCount = std::clamp(p.BlobCount, 1, kMaxBlobs);
    ActiveClusterCount = std::clamp(p.ClusterCount, 1, kMaxClusters);
    switch (p.WalkMode) {
    case AlienWalkMode::Tumble: UpdateAllClustersTumble(time, p); break;
    case AlienWalkMode::Hybrid: UpdateAllClustersHybrid(time, p); break;
    // Any walk mode other than Tumble or Hybrid falls back to the bounce gait.
    default: UpdateAllClustersBounce(time, p); break;
    }
    Smoothness = p.BlobSmoothness;
    // The blend is rebuilt after the gait, so the smooth union matches this frame's smoothness.
    blend_ = SdfOps::SmoothUnionWith(Smoothness);
}

void AlienLifeformEffect::UpdateAllClustersBounce(float time, const Params& p) {
    const Chain c = ChainOf(*this, p);
    const TerrainField terrain(p);
    for (int i = 0; i < c.N; ++i) {
        const float x0 = c.Lane(i) * p.ClusterXStagger;
        for (int j = 0; j < c.B; ++j) {
            const BlobBase b = Base(i, j, time, p, c);
            const int k = kMaxBlobs * i + j;
            // The whole chain drifts at MoveSpeed, and each blob sits S further along than the one
            // before it.
            const float x = x0 + time * p.MoveSpeed + (static_cast<float>(j) - static_cast<float>(c.B) * 0.5f) * c.S;
            BlobX[k] = x;
            // The blob rests on the terrain under it (height plus radius) before the bounce and
            // wobble are added.
            BlobY[k] = terrain.Height(x, b.Z) + b.Radius + b.Bounce * p.BounceAmplitude + b.Wobble;
            BlobZ[k] = b.Z;
            BlobRadius[k] = b.Radius;
            StoreSquash(k, b.Bounce, p);
        }
    }
    FinishClusters(p);
}

namespace {
// Tumble placement of blob j: the chain swings about its front end and lands reversed
// in front of it; the blob order alternates with every flip.
void PlaceTumbling(AlienLifeformEffect& e, int k, int j, const BlobBase& b, const Flip& f, const Chain& c,
                   const Core::Effects::Params::AlienLifeformParams& p, const AlienLifeformEffect::TerrainField& terrain,
                   float& lift) {
    float sigma = 0.0f;
    // During the rest part of a flip sigma stays 0 and the chain lies flat. After that, smoothstep
    // eases it over. With Rest 0.5 and G 0.75, v = 0.5 gives sigma 0.5 and an angle of π/2, so the
    // arm stands upright.
    if (!(f.G < f.Rest)) {
        const float v = (f.G - f.Rest) / (1.0f - f.Rest);
        sigma = v * v * (3.0f - 2.0f * v);
    }
    const float angle = (1.0f - sigma) * kPi;
    const float sinA = std::sin(angle), cosA = std::cos(angle);
    // The blob at the pivot alternates with the flip's parity, because each flip lands the chain
    // reversed.
    const float arm = static_cast<float>(f.Even ? c.B - 1 - j : j);
    // Gravity compression shortens the arm most when it is upright, where sin² is 1.
    const float a = arm * c.S * (1.0f - p.TumbleGravityCompression * sinA * sinA);
    // At angle π the blob lies behind the pivot. At 0 it lies a ahead, and the far end lands at
    // Pivot + L, the next flip's pivot.
    const float x = f.Pivot + a * cosA;
    const float y0 = terrain.Height(x, b.Z) + b.Radius;
    e.BlobX[k] = x;
    // Lying flat (sinA 0) the blob sits on the terrain under it. Upright (sinA 1) it follows the
    // arc above the pivot's ground.
    e.BlobY[k] = y0 + sinA * (f.Ground + b.Radius + a * sinA - y0) + b.Wobble;
    e.BlobZ[k] = b.Z;
    e.BlobRadius[k] = b.Radius;
    lift = sinA;
}
} // namespace

void AlienLifeformEffect::UpdateAllClustersTumble(float time, const Params& p) {
    const Chain c = ChainOf(*this, p);
    const TerrainField terrain(p);
    for (int i = 0; i < c.N; ++i) {
        const float x0 = c.Lane(i) * p.ClusterXStagger;
        const float z0 = c.Lane(i) * p.ClusterZSpacing;
        for (int j = 0; j < c.B; ++j) {
            const BlobBase b = Base(i, j, time, p, c);
            // The flip depends only on b.M, which is the same for every blob of a creature, so the
            // whole chain flips together.
            const Flip f = FlipAt(b.M, x0, z0, p, c, terrain);
            const int k = kMaxBlobs * i + j;
            float lift = 0.0f;
            PlaceTumbling(*this, k, j, b, f, c, p, terrain, lift);
            StoreSquash(k, lift, p);
        }
    }
    FinishClusters(p);
}

void AlienLifeformEffect::UpdateAllClustersHybrid(float time, const Params& p) {
    const Chain c = ChainOf(*this, p);
    const TerrainField terrain(p);
    for (int i = 0; i < c.N; ++i) {
        const float x0 = c.Lane(i) * p.ClusterXStagger;
        const float z0 = c.Lane(i) * p.ClusterZSpacing;
        const float m = time + 0.37f * static_cast<float>(i);
        const Flip f = FlipAt(m, x0, z0, p, c, terrain);
        const float ahead = terrain.Height(f.Pivot + c.L, z0);
        // The slope is measured over one chain length ahead. The floor of 0.001 avoids division by
        // zero when a single blob makes L zero. For example, L = 3 with a rise of 0.5 gives a
        // slope of 0.167, above 0.12, so the creature hops.
        const bool uphill = (ahead - f.Ground) / Num::Max(0.001f, c.L) > 0.12f;
        for (int j = 0; j < c.B; ++j) {
            const BlobBase b = Base(i, j, time, p, c);
            const int k = kMaxBlobs * i + j;
            if (!uphill) {
                float lift = 0.0f;
                PlaceTumbling(*this, k, j, b, f, c, p, terrain, lift);
                StoreSquash(k, lift, p);
                continue;
            }
            // Hopping uphill: the whole chain slides forward one length per flip.
            const float hop = std::sin(kPi * f.G);
            // The chain's centre slides steadily by L per flip, matching the tumbling pivot's
            // average advance.
            const float base = (f.N + f.G - 0.5f) * c.L + x0;
            const float half = static_cast<float>(c.B - 1) * 0.5f;
            // The blob order reverses with each flip's parity, as in the tumble, so switching
            // between hopping and tumbling keeps the blob order.
            const float offset = f.Even ? static_cast<float>(j) - half : half - static_cast<float>(j);
            const float x = base + offset * c.S;
            const float lift = b.Bounce * hop;
            BlobX[k] = x;
            BlobY[k] = terrain.Height(x, b.Z) + b.Radius + lift * p.BounceAmplitude + b.Wobble;
            BlobZ[k] = b.Z;
            BlobRadius[k] = b.Radius;
            StoreSquash(k, lift, p);
        }
    }
    FinishClusters(p);
}

void AlienLifeformEffect::FinishClusters(const Params& p) {
    const int N = ActiveClusterCount, B = ActiveBlobCount;
    float sumX = 0.0f, sumY = 0.0f;
    for (int i = 0; i < N; ++i) {
        float cx = 0.0f, cy = 0.0f, cz = 0.0f;
        for (int j = 0; j < B; ++j) {
            const int k = kMaxBlobs * i + j;
            cx += BlobX[k];
            cy += BlobY[k];
            cz += BlobZ[k];
        }
        const float invB = 1.0f / static_cast<float>(B);
        cx *= invB;
        cy *= invB;
        cz *= invB;
        // Starting at the lowest float lets the first blob set the bound. Starting squash at 1
        // keeps the stored inverse at most 1.
        float bound = std::numeric_limits<float>::lowest(), squash = 1.0f;
        for (int j = 0; j < B; ++j) {
            const int k = kMaxBlobs * i + j;
            const float dx = BlobX[k] - cx, dy = BlobY[k] - cy, dz = BlobZ[k] - cz;
            bound = std::max(bound, std::sqrt(dx * dx + dy * dy + dz * dz) + BlobRadius[k]);
            squash = std::max(squash, std::max(BlobSqrtSquash[k], BlobInvSquash[k]));
        }
        ClusterCenterX[i] = cx;
        ClusterCenterY[i] = cy;
        ClusterCenterZ[i] = cz;
        // Adding the smoothness widens the bound to hold the bulge of the smooth union.
        ClusterBound[i] = bound + p.BlobSmoothness;
        ClusterMaxSquash[i] = squash;
        clusterInvMaxSquash_[i] = 1.0f / squash;
        sumX += cx;
        sumY += cy;
    }
    // N is at least 1 after UpdateAllClusters clamps it, so this mean never divides by zero.
    MeanClusterX = sumX / static_cast<float>(N);
    MeanClusterY = sumY / static_cast<float>(N);
}

} // namespace Orvanti::Effects::Sources
