// The alien lifeform's rows: groups of four pixels marched together through the shared
// 4-lane march (LaneMarch.h), the rest one by one. The lane field repeats the scalar one
// operation for operation (the same polynomial sine, the same order of sums, NaN picked as
// the scalar min/max pick it), so a pixel is the same whichever way it was marched.
#include <cmath>

#include "effects/sources/raymarch/AlienLifeformEffect.h"
#include "effects/sources/raymarch/LaneMarch.h"
#include "effects/sources/sdf/SdfOpsSimd.h"

namespace Orvanti::Effects::Sources {

namespace {
constexpr float kTanHalfFov = 0.46630767f;  // tan(0.43633232), 25°
constexpr float kAboveCeiling = 1.0e30f;    // one step past the farthest march: a miss
// Rays marched together per group (see LaneMarch.h).
constexpr int kInterleavedGroups = 2;

} // namespace

template <class V>
V AlienLifeformEffect::EvalBlobsLanes(const V& x, const V& y, const V& z) const {
    const V k(Smoothness);
    const V all = V(0.0f) < V(1.0f);
    V d(std::numeric_limits<float>::max());
    for (int i = 0; i < ActiveClusterCount; ++i) {
        const V cx = x - V(ClusterCenterX[i]), cy = y - V(ClusterCenterY[i]), cz = z - V(ClusterCenterZ[i]);
        const V dc = Lanes::Sqrt(cx * cx + cy * cy + cz * cz) - V(ClusterBound[i]);
        const V far = dc > k;
        const V dFar = SdfOpsSimd::SmoothUnionWith(blend_, d, dc * V(clusterInvMaxSquash_[i]));
        if (!Lanes::Any(Lanes::AndNot(far, all))) {
            d = dFar;
            continue;
        }
        V dNear = d;
        const int first = kMaxBlobs * i;
        for (int idx = first; idx < first + ActiveBlobCount; ++idx) {
            const V sq(BlobSqrtSquash[idx]);
            const V qx = (x - V(BlobX[idx])) * sq;
            const V qy = (y - V(BlobY[idx])) * V(BlobInvSquash[idx]);
            const V qz = (z - V(BlobZ[idx])) * sq;
            dNear = SdfOpsSimd::SmoothUnionWith(blend_, dNear, Lanes::Sqrt(qx * qx + qy * qy + qz * qz) - V(BlobRadius[idx]));
        }
        d = Lanes::Select(far, dFar, dNear);
    }
    return d;
}

template <class V>
V AlienLifeformEffect::EvalMarchLanes(const V& x, const V& y, const V& z, const TerrainField& terrain,
                                      float terrainTop, V& blobNearer) const {
    const V blob = EvalBlobsLanes(x, y, z);
    const V all = V(0.0f) < V(1.0f);
    const V ceiling = y > V(8.0f);
    // Blobs well above the highest terrain are nearer whatever the terrain's height there.
    if (!Lanes::Any(Lanes::AndNot(blob < y - V(terrainTop), all))) {
        blobNearer = all;
        return Lanes::Select(ceiling, V(kAboveCeiling), blob);
    }
    const V height = V(terrain.A1) * Lanes::Sin(V(terrain.Fx1) * x + V(0.31f) * z) +
                     V(terrain.A2) * Lanes::Sin(V(terrain.Fx2) * x - V(0.47f) * z + V(1.07f));
    const V above = y - height;
    // The scalar march takes the blob where it is below the terrain height, else the terrain
    // (NaN on either side: the terrain, as the min below picks it).
    blobNearer = blob < above;
    const V nearest = Lanes::Min(blob, above);
    return Lanes::Select(ceiling, V(kAboveCeiling), nearest);
}

namespace {
template <int N>
void MarchGroup(const AlienLifeformEffect& e, const AlienLifeformEffect::RowJob& j, int x0, float v, uint32_t* row) {
    using V = LaneBlock<N>;
    const AlienLifeformEffect::TerrainField terrain(*j.Record);
    V dx, dy, dz;
    const Float4 offsets(0.0f, 1.0f, 2.0f, 3.0f);
    const Float4 vv(v);
    for (int g = 0; g < N; ++g) {
        const Float4 column = Float4(static_cast<float>(x0 + 4 * g)) + offsets;
        const Float4 u = ((column + Float4(0.5f)) / Float4(static_cast<float>(j.Width)) - Float4(0.5f)) *
                         Float4(j.Aspect) * Float4(kTanHalfFov);
        const Float4 x = u * Float4(j.Right.x) + vv * Float4(j.Up.x) + Float4(j.Forward.x);
        const Float4 y = vv * Float4(j.Up.y) + Float4(j.Forward.y);
        const Float4 z = u * Float4(j.Right.z) + vv * Float4(j.Up.z) + Float4(j.Forward.z);
        const Float4 inv = Float4(1.0f) / Float4::Sqrt(x * x + y * y + z * z);
        dx.g[g] = x * inv;
        dy.g[g] = y * inv;
        dz.g[g] = z * inv;
    }
    const LaneMarchLimits limits{0.05f, 0.007f, 34.0f, 0.72f, j.MaxSteps};
    // A stopped lane is evaluated again at the same point, so after the march `blobNearer`
    // holds, for every hit, the surface the scalar march stopped on.
    V blobNearer;
    const auto field = [&](V& px, V& py, V& pz) {
        return e.EvalMarchLanes(px, py, pz, terrain, j.TerrainTop, blobNearer);
    };
    V t, hit;
    MarchLanes(field, j.Eye, dx, dy, dz, limits, t, hit);
    const V onBlob = hit & blobNearer;

    ForEachMarchedRay(t, dx, dy, dz, hit, [&](int i, float distance, SdfVec3 dir, bool hitSurface) {
        int material = AlienLifeformEffect::Miss;
        if (hitSurface)
            material = (onBlob.g[i / 4].MoveMask() >> (i % 4)) & 1 ? AlienLifeformEffect::Blob
                                                                   : AlienLifeformEffect::Terrain;
        row[x0 + i] = e.ShadePixel(j.Eye, dir, distance, material, *j.Record, j.Flash);
    });
}
} // namespace

void AlienLifeformEffect::RenderRow(const RowJob& j, int y) const {
    const float v = (0.5f - (static_cast<float>(y) + 0.5f) / static_cast<float>(j.Height)) * kTanHalfFov;
    uint32_t* row = j.Pixels + static_cast<size_t>(y) * static_cast<size_t>(j.Width);
    int i = 0;
    if (j.Lanes) {
        for (; i + 4 * kInterleavedGroups <= j.Width; i += 4 * kInterleavedGroups)
            MarchGroup<kInterleavedGroups>(*this, j, i, v, row);
        for (; i + 4 <= j.Width; i += 4) MarchGroup<1>(*this, j, i, v, row);
    }
    for (; i < j.Width; ++i) {
        const float u = ((static_cast<float>(i) + 0.5f) / static_cast<float>(j.Width) - 0.5f) * j.Aspect * kTanHalfFov;
        const SdfVec3 d{u * j.Right.x + v * j.Up.x + j.Forward.x, v * j.Up.y + j.Forward.y,
                        u * j.Right.z + v * j.Up.z + j.Forward.z};
        const SdfVec3 dir = d * (1.0f / d.Length());
        const auto m = MarchRay(j.Eye, dir, *j.Record, j.MaxSteps);
        row[i] = ShadePixel(j.Eye, dir, m.Distance, m.Hit, *j.Record, j.Flash);
    }
}

} // namespace Orvanti::Effects::Sources
