// The alien lifeform's rows: groups of four pixels marched and shaded together (the march
// through the shared 4-lane march, LaneMarch.h), the rest one by one; and the refined
// trace's batches, marched the same way with each lane's ray from its own pixel. The lane field and
// shading repeat the scalar ones operation for operation (the same polynomial sine, the
// same order of sums, NaN picked as the scalar min/max pick it, libm's power and e^x lane
// by lane), so a pixel is the same whichever way it was drawn. What the lanes leave out is
// only what cannot change a result: the terrain where every blob is certainly nearer, the
// blobs of a creature no marching ray is near, runs of blobs whose terms all lie the blend
// radius above the running field, and the lanes that have stopped.
//
// Tried on the show's frame and left out, as no faster (figures in the commit history): a
// blob skipped on its own bound when it cannot change the running smooth minimum (a run of
// four on one bound pays: see LaneBlobs), runs of three or six, the terrain worked out first
// with the blobs skipped above it, one or three groups marched at once instead of two, a
// capsule round a creature's chain as its bound (the steps shrink), the blob loop unrolled.
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "effects/sources/raymarch/AlienLifeformEffect.h"
#include "effects/sources/raymarch/LaneMarch.h"
#include "effects/sources/sdf/SdfOpsSimd.h"

namespace Orvanti::Effects::Sources {

namespace {
constexpr float kTanHalfFov = 0.46630767f;  // tan(0.43633232), 25°
constexpr float kAboveCeiling = 1.0e30f;    // one step past the farthest march: a miss


// A lane value holding the four lanes of `f` in every group.
template <class V>
ORVANTI_LANE_INLINE V Spread(const Float4& f) {
    if constexpr (std::is_same_v<V, Float4>) {
        return f;
    } else {
        V r;
        for (int g = 0; g < V::kGroups; ++g) r.g[g] = f;
        return r;
    }
}

} // namespace

// The field is inlined into the march so that the lane values stay in registers across a
// step (the same bytes).
template <class V>
ORVANTI_LANE_INLINE V AlienLifeformEffect::EvalBlobsLanes(const V& xIn, const V& yIn, const V& zIn, const V& live) const {
    // Local copies and a local running value, so that the loops keep them in registers
    // (the inputs and the result could otherwise alias the blob tables).
    const V x = xIn, y = yIn, z = zIn;
    const SdfOps::SmoothUnionWith blend = blend_;
    const V k(Smoothness);
    // The least gap above the running field at which a term leaves it as it is: the blend
    // radius, 0 for a hard minimum; NaN (no run left out) where the blend gives NaN.
    const V gap(blend.K < SdfOps::kMinSmoothness ? 0.0f : blend.K);
    const LaneBlobs& b = laneBlobs_;
    V d(std::numeric_limits<float>::max());
    for (int i = 0; i < ActiveClusterCount; ++i) {
        const V cx = x - Spread<V>(b.ClusterX[i]), cy = y - Spread<V>(b.ClusterY[i]),
                cz = z - Spread<V>(b.ClusterZ[i]);
        const V dc = Lanes::Sqrt(cx * cx + cy * cy + cz * cz) - Spread<V>(b.ClusterBound[i]);
        const V far = dc > k;
        const V dFar = SdfOpsSimd::SmoothUnionWith(blend, d, dc * Spread<V>(b.ClusterInvMaxSquash[i]));
        if (!Lanes::Any(Lanes::AndNot(far, live))) {
            d = dFar;
            continue;
        }
        V dNear = d;
        const int first = kMaxBlobs * i;
        for (int run = 0; run * kRunBlobs < ActiveBlobCount; ++run) {
            // A run whose terms all lie the blend radius or more above the running field
            // leaves it unchanged (the blend adds nothing there and the minimum keeps it).
            const int r = i * kRunsPerCreature + run;
            const V rx = x - Spread<V>(b.RunX[r]), ry = y - Spread<V>(b.RunY[r]), rz = z - Spread<V>(b.RunZ[r]);
            const V lowest = Lanes::Sqrt(rx * rx + ry * ry + rz * rz) * Spread<V>(b.RunScale[r]) - Spread<V>(b.RunReach[r]);
            if (!Lanes::Any(Lanes::AndNot(gap < lowest - dNear, live))) continue;
            const int begin = first + run * kRunBlobs, end = first + std::min((run + 1) * kRunBlobs, ActiveBlobCount);
            for (int idx = begin; idx < end; ++idx) {
                const V sq = Spread<V>(b.SqrtSquash[idx]);
                const V qx = (x - Spread<V>(b.X[idx])) * sq;
                const V qy = (y - Spread<V>(b.Y[idx])) * Spread<V>(b.InvSquash[idx]);
                const V qz = (z - Spread<V>(b.Z[idx])) * sq;
                dNear = SdfOpsSimd::SmoothUnionWith(
                    blend, dNear, Lanes::Sqrt(qx * qx + qy * qy + qz * qz) - Spread<V>(b.Radius[idx]));
            }
        }
        d = Lanes::Select(far, dFar, dNear);
    }
    V result;
    result = d;
    return result;
}

template <class V>
ORVANTI_LANE_INLINE V AlienLifeformEffect::EvalMarchLanes(const V& x, const V& y, const V& z, const V& live, const TerrainField& terrain,
                                      float terrainTop, V& blobNearer) const {
    const V blob = EvalBlobsLanes(x, y, z, live);
    const V ceiling = y > V(8.0f);
    // Blobs well above the highest terrain are nearer whatever the terrain's height there.
    if (!Lanes::Any(Lanes::AndNot(blob < y - V(terrainTop), live))) {
        blobNearer = blobNearer | live;
        return Lanes::Select(ceiling, V(kAboveCeiling), blob);
    }
    const V height = V(terrain.A1) * Lanes::Sin(V(terrain.Fx1) * x + V(0.31f) * z) +
                     V(terrain.A2) * Lanes::Sin(V(terrain.Fx2) * x - V(0.47f) * z + V(1.07f));
    const V above = y - height;
    // The scalar march takes the blob where it is below the terrain height, else the terrain
    // (NaN on either side: the terrain, as the min below picks it).
    blobNearer = Lanes::Select(live, blob < above, blobNearer);
    const V nearest = Lanes::Min(blob, above);
    return Lanes::Select(ceiling, V(kAboveCeiling), nearest);
}

Float4 AlienLifeformEffect::NearestBlobSlot(Float4 x, Float4 y, Float4 z, Float4 live, Float4 reach,
                                            Float4& nearSwitch) const {
    const LaneBlobs& b = laneBlobs_;
    const Float4 k(Smoothness);
    Float4 nearest(std::numeric_limits<float>::infinity()), slot(0.0f), near(0.0f);
    nearSwitch = Float4(0.0f);
    for (int i = 0; i < ActiveClusterCount; ++i) {
        const Float4 cx = x - b.ClusterX[i], cy = y - b.ClusterY[i], cz = z - b.ClusterZ[i];
        const Float4 dc = Float4::Sqrt(cx * cx + cy * cy + cz * cz) - b.ClusterBound[i];
        const Float4 far = dc > k;
        nearSwitch = nearSwitch | (Float4::Abs(dc - k) < reach);
        const int first = kMaxBlobs * i;
        near = near + Lanes::AndNot(far, Float4(static_cast<float>(kBlobSlots << i)));
        const Float4 bound = dc * b.ClusterInvMaxSquash[i];
        const Float4 boundNearer = far & (bound < nearest);
        nearest = Float4::Select(boundNearer, bound, nearest);
        slot = Float4::Select(boundNearer, Float4(static_cast<float>(first)), slot);
        if (!Lanes::Any(Lanes::AndNot(far, live))) continue;
        for (int idx = first; idx < first + ActiveBlobCount; ++idx) {
            const Float4 qx = (x - b.X[idx]) * b.SqrtSquash[idx];
            const Float4 qy = (y - b.Y[idx]) * b.InvSquash[idx];
            const Float4 qz = (z - b.Z[idx]) * b.SqrtSquash[idx];
            const Float4 term = Float4::Sqrt(qx * qx + qy * qy + qz * qz) - b.Radius[idx];
            const Float4 nearer = Lanes::AndNot(far, term < nearest);
            nearest = Float4::Select(nearer, term, nearest);
            slot = Float4::Select(nearer, Float4(static_cast<float>(idx)), slot);
        }
    }
    return slot + near;
}

namespace {
using Core::Int4;

// Num::Clamp lane for lane (NaN stays NaN).
Float4 ClampKeepingNaN(Float4 v, float lo, float hi) { return Float4::Min(Float4(hi), Float4::Max(Float4(lo), v)); }
// std::max(0.0f, v): 0 for NaN.
Float4 AtLeastZero(Float4 v) { return Float4::Max(v, Float4(0.0f)); }

struct Colour4 {
    Float4 r, g, b;
};

Colour4 Pick(Float4 mask, const Colour4& a, const Colour4& b) {
    return {Float4::Select(mask, a.r, b.r), Float4::Select(mask, a.g, b.g), Float4::Select(mask, a.b, b.b)};
}

// The shading of four marched rays, lane for lane what ShadePixel gives: the same operations
// in the same order, NaN picked as the scalar min/max/clamp pick it; the power and the fog's
// e^x through the same libm calls, lane by lane.
class LaneShading {
public:
    LaneShading(const AlienLifeformEffect& e, const AlienLifeformEffect::RowJob& j,
                const AlienLifeformEffect::TerrainField& terrain)
        : e_(e), j_(j), p_(*j.Record), terrain_(terrain), light_(AlienLifeformEffect::LightDir()) {}

    void Shade(Float4 t, Float4 dx, Float4 dy, Float4 dz, Float4 hit, Float4 onBlob, uint32_t* out) const {
        Colour4 c = Sky(dx, dy, dz);
        if (hit.MoveMask() != 0) {
            const Float4 px = Float4(j_.Eye.x) + dx * t, py = Float4(j_.Eye.y) + dy * t,
                         pz = Float4(j_.Eye.z) + dz * t;
            const Float4 onTerrain = Lanes::AndNot(onBlob, hit);
            Colour4 surface{};
            if (onTerrain.MoveMask() != 0) surface = Terrain(px, py, pz);
            if (onBlob.MoveMask() != 0) surface = Pick(onBlob, Blob(px, py, pz, dx, dy, dz, onBlob), surface);
            if (p_.AtmosphereStrength > 0.001f) surface = Fog(surface, t, hit);
            c = Pick(hit, surface, c);
        }
        if (j_.Flash > 0.001f) {
            const Float4 k(0.75f * j_.Flash), one(1.0f);
            c = {c.r + k * (one - c.r), c.g + k * (one - c.g), c.b + k * (one - c.b)};
        }
        const Int4 argb = Int4(static_cast<int32_t>(0xFF000000u)) | Channel(c.r).ShiftLeft(16) |
                          Channel(c.g).ShiftLeft(8) | Channel(c.b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), argb.v);
    }

private:
    static Int4 Channel(Float4 v) {
        const Float4 lit = Float4::Sqrt(AtLeastZero(v)) * Float4(255.0f);
        return Core::TruncateToInt(Float4::Min(lit, Float4(255.0f)));
    }

    static Colour4 Sky(Float4 dx, Float4 dy, Float4 dz) {
        const Float4 v = ClampKeepingNaN(Float4(1.5f) * dy + Float4(0.05f), 0.0f, 1.0f);
        const Float4 s = AtLeastZero(Float4(0.3f) * dx + Float4(0.9f) * dy + Float4(0.2f) * dz);
        const Float4 g = Float4(0.5f) * s * s * s;
        return {Float4(0.5f) - Float4(0.44f) * v + Float4(0.4f) * g,
                Float4(0.28f) - Float4(0.24f) * v + Float4(0.15f) * g, Float4(0.10f) + Float4(0.12f) * v};
    }

    Float4 Height(Float4 x, Float4 z) const {
        return Float4(terrain_.A1) * Lanes::Sin(Float4(terrain_.Fx1) * x + Float4(0.31f) * z) +
               Float4(terrain_.A2) * Lanes::Sin(Float4(terrain_.Fx2) * x - Float4(0.47f) * z + Float4(1.07f));
    }

    Colour4 Terrain(Float4 x, Float4 y, Float4 z) const {
        const Float4 step(0.08f);
        const Float4 nx0 = Height(x - step, z) - Height(x + step, z), ny0(0.16f),
                     nz0 = Height(x, z - step) - Height(x, z + step);
        const Float4 inv = Float4(1.0f) / Float4::Sqrt(nx0 * nx0 + ny0 * ny0 + nz0 * nz0);
        const Float4 nx = nx0 * inv, ny = ny0 * inv, nz = nz0 * inv;
        const Float4 lambert =
            Float4::Max(Float4(light_.x) * nx + Float4(light_.y) * ny + Float4(light_.z) * nz, Float4(0.05f));
        const Float4 lit = lambert * ContactShadow(x, y, z);
        return {Float4(0.62f) * lit + Float4(0.093f), Float4(0.46f) * lit + Float4(0.0552f),
                Float4(0.22f) * lit + Float4(0.022f)};
    }

    Float4 ContactShadow(Float4 x, Float4 y, Float4 z) const {
        const float W = p_.ShadowSoftness;
        const Float4 spread(0.4f), zero(0.0f), reachLimit(5.0f), softness(W);
        Float4 nearest(std::numeric_limits<float>::max());
        for (int i = 0; i < e_.ActiveClusterCount; ++i)
            for (int k = AlienLifeformEffect::kMaxBlobs * i; k < AlienLifeformEffect::kMaxBlobs * i + e_.ActiveBlobCount;
                 ++k) {
                const Float4 dx = x - Float4(e_.BlobX[k]), dz = z - Float4(e_.BlobZ[k]);
                const Float4 across = Float4::Sqrt(dx * dx + dz * dz);
                const Float4 above = Float4::Max(zero, Float4(e_.BlobY[k]) - y);  // std::max(v, 0)
                const Float4 gap = Float4::Max(zero, across - (spread * above * softness + Float4(e_.BlobRadius[k])));
                nearest = Float4::Select(across > reachLimit, nearest, Float4::Min(gap, nearest));
            }
        const Float4 reach = Float4::Select(nearest > zero, nearest / Float4(1.8f * W), zero);
        return Float4(1.0f) - Float4(p_.ShadowStrength) * ClampKeepingNaN(Float4(1.0f) - reach, 0.0f, 1.0f);
    }

    Colour4 Blob(Float4 x, Float4 y, Float4 z, Float4 dx, Float4 dy, Float4 dz, Float4 onBlob) const {
        const Float4 e(0.004f);
        const Float4 f1 = e_.EvalBlobsLanes(x + e, y - e, z - e, onBlob);
        const Float4 f2 = e_.EvalBlobsLanes(x - e, y - e, z + e, onBlob);
        const Float4 f3 = e_.EvalBlobsLanes(x - e, y + e, z - e, onBlob);
        const Float4 f4 = e_.EvalBlobsLanes(x + e, y + e, z + e, onBlob);
        const Float4 gx = f1 - f2 - f3 + f4, gy = -f1 - f2 + f3 + f4, gz = -f1 + f2 - f3 + f4;
        const Float4 length = Float4::Sqrt(gx * gx + gy * gy + gz * gz);
        const Float4 usable = length >= Float4(1e-6f);
        const Float4 inv = Float4(1.0f) / length;
        const Float4 nx = Float4::Select(usable, gx * inv, Float4(0.0f));
        const Float4 ny = Float4::Select(usable, gy * inv, Float4(1.0f));
        const Float4 nz = Float4::Select(usable, gz * inv, Float4(0.0f));

        const Float4 diffuse = AtLeastZero(Float4(light_.x) * nx + Float4(light_.y) * ny + Float4(light_.z) * nz);
        const Float4 hx = Float4(light_.x) - dx, hy = Float4(light_.y) - dy, hz = Float4(light_.z) - dz;
        const Float4 halfLength = Float4::Sqrt(hx * hx + hy * hy + hz * hz);
        const Float4 halfDot = AtLeastZero((hx * nx + hy * ny + hz * nz) / halfLength);
        alignas(16) float hd[4], highlight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        halfDot.Store(hd);
        const int blobs = onBlob.MoveMask();
        for (int l = 0; l < 4; ++l)
            if (blobs & (1 << l)) highlight[l] = std::pow(hd[l], p_.Shininess) * p_.SpecularStrength;
        const Float4 specular = Float4::Load(highlight);

        const Float4 dn = dx * nx + dy * ny + dz * nz;
        const Float4 twice = Float4(2.0f) * dn;
        const Float4 rx = dx - nx * twice, ry = dy - ny * twice;
        const Float4 c = ClampKeepingNaN((ry + Float4(1.0f)) * Float4(0.5f), 0.0f, 1.0f);
        const Float4 tint = Float4(0.12f) * (Float4(0.5f) * rx + Float4(0.5f));
        const Float4 envR = Float4(0.55f) - Float4(0.47f) * c + tint, envG = Float4(0.30f) - Float4(0.26f) * c,
                     envB = Float4(0.08f) + Float4(0.20f) * c - Float4(0.5f) * tint;
        const Float4 fresnel = ClampKeepingNaN(dn + Float4(1.0f), 0.0f, 1.0f);
        const Float4 weight = (Float4(0.5f) * fresnel * fresnel + Float4(0.5f)) * Float4(p_.EnvMapStrength);
        const float a = p_.AmbientStrength;
        const Float4 delta = diffuse * Float4(p_.DiffuseStrength);
        const Float4 shine = Float4(0.95f) * specular;
        return {envR * weight + (Float4(0.12f * a) + Float4(0.2f) * delta + shine),
                envG * weight + (Float4(0.42f * a) + Float4(0.52f) * delta + shine),
                envB * weight + (Float4(0.5f * a) + Float4(0.6f) * delta + specular)};
    }

    Colour4 Fog(const Colour4& c, Float4 t, Float4 hit) const {
        alignas(16) float ts[4], w[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        t.Store(ts);
        const int hits = hit.MoveMask();
        for (int l = 0; l < 4; ++l)
            if (hits & (1 << l)) w[l] = 1.0f - std::exp(-0.055f * p_.AtmosphereStrength * ts[l]);
        const Float4 weight = Float4::Load(w);
        return {c.r + (Float4(0.48f) - c.r) * weight, c.g + (Float4(0.28f) - c.g) * weight,
                c.b + (Float4(0.10f) - c.b) * weight};
    }

    const AlienLifeformEffect& e_;
    const AlienLifeformEffect::RowJob& j_;
    const AlienLifeformEffect::Params& p_;
    const AlienLifeformEffect::TerrainField& terrain_;
    SdfVec3 light_;
};

// The unit ray directions through four pixels of the trace (columns and the rows' v), by
// the float operations of the scalar row, so that a lane's ray is the pixel's own.
inline void LaneDirections(const AlienLifeformEffect::RowJob& j, const Float4& column, const Float4& vv, Float4& dx,
                           Float4& dy, Float4& dz) {
    const Float4 u = ((column + Float4(0.5f)) / Float4(static_cast<float>(j.Width)) - Float4(0.5f)) *
                     Float4(j.Aspect) * Float4(kTanHalfFov);
    const Float4 x = u * Float4(j.Right.x) + vv * Float4(j.Up.x) + Float4(j.Forward.x);
    const Float4 y = vv * Float4(j.Up.y) + Float4(j.Forward.y);
    const Float4 z = u * Float4(j.Right.z) + vv * Float4(j.Up.z) + Float4(j.Forward.z);
    const Float4 inv = Float4(1.0f) / Float4::Sqrt(x * x + y * y + z * z);
    dx = x * inv;
    dy = y * inv;
    dz = z * inv;
}

template <int N>
void MarchGroup(const AlienLifeformEffect& e, const AlienLifeformEffect::RowJob& j, int x0, float v, uint32_t* row) {
    using V = LaneBlock<N>;
    const AlienLifeformEffect::TerrainField terrain(*j.Record);
    V dx, dy, dz;
    const Float4 offsets(0.0f, 1.0f, 2.0f, 3.0f);
    const Float4 vv(v);
    for (int g = 0; g < N; ++g) {
        const Float4 column = Float4(static_cast<float>(x0 + 4 * g)) + offsets;
        LaneDirections(j, column, vv, dx.g[g], dy.g[g], dz.g[g]);
    }
    const LaneMarchLimits limits{0.05f, 0.007f, 34.0f, 0.72f, j.MaxSteps};
    // `blobNearer` changes only in marching lanes, so after the march it holds, for every
    // hit, the surface the scalar march stopped on.
    V blobNearer(0.0f);
    const auto field = [&](V& px, V& py, V& pz, const V& live) {
        return e.EvalMarchLanes(px, py, pz, live, terrain, j.TerrainTop, blobNearer);
    };
    V t, hit;
    MarchLiveLanes(field, j.Eye, dx, dy, dz, limits, t, hit);
    const V onBlob = hit & blobNearer;

    const LaneShading shading(e, j, terrain);
    for (int g = 0; g < N; ++g) shading.Shade(t.g[g], dx.g[g], dy.g[g], dz.g[g], hit.g[g], onBlob.g[g], row + x0 + 4 * g);
}

// How near (× t) a ray must pass something for it to count as grazed, in pixels of the
// trace (the angle a pixel spans): the reach of the neighbours a blend takes. Measured on the
// agreement bench's frames: four pixels trace 28.1 and 40.6 % of the show's and the heavy
// record's pixels, with 13 and 44 over 8 levels from the exact path; two 27.7 and 40.1 %,
// 13 and 45; none 27.5 % and 342 on the show's.
constexpr float kGrazePixels = 2.0f;
// The share of the step limit after which a ray counts as skimming: past 62 of 64 steps.
// Measured against 7/8 (56 steps): the scene's hybrid walkers 8.3 s into their clip trace
// 21.4 % of the pixels instead of 24.4 (the long marches left out are the dearest rays);
// over the agreement bench's frames their pixels over 8 levels from the exact path go from
// 31 to 34 (none over 24 either way), the eight tumbling creatures' from 103 to 313 (7 to 150
// over 24), single pixels where a silhouette meets a thin strip of terrain.
constexpr float kLongMarch = 0.97f;

// Pixels first … first + 4N − 1 of the batch (the last one repeated past its count), each
// lane's ray from its own pixel by the float operations of MarchGroup, so that each is the
// pixel the rows draw; the colours and tags go to the batch.
template <int N>
void TraceGroup(const AlienLifeformEffect& e, const AlienLifeformEffect::RowJob& j, TraceBatch& b, int first) {
    using V = LaneBlock<N>;
    const AlienLifeformEffect::TerrainField terrain(*j.Record);
    V dx, dy, dz;
    const float height = static_cast<float>(j.Height);
    for (int g = 0; g < N; ++g) {
        alignas(16) float columns[4], vs[4];
        for (int l = 0; l < 4; ++l) {
            const int i = std::min(first + 4 * g + l, b.Count - 1);
            columns[l] = static_cast<float>(b.Xs[i]);
            vs[l] = (0.5f - (static_cast<float>(b.Ys[i]) + 0.5f) / height) * kTanHalfFov;
        }
        const Float4 column = Float4::Load(columns), vv = Float4::Load(vs);
        LaneDirections(j, column, vv, dx.g[g], dy.g[g], dz.g[g]);
    }
    const LaneMarchLimits limits{0.05f, 0.007f, 34.0f, 0.72f, j.MaxSteps};
    V blobNearer(0.0f);
    const auto field = [&](V& px, V& py, V& pz, const V& live) {
        return e.EvalMarchLanes(px, py, pz, live, terrain, j.TerrainTop, blobNearer);
    };
    V t, hit, grazed, steps;
    const float closeness = kGrazePixels * kTanHalfFov / height;
    MarchLiveLanesGrazing(field, j.Eye, dx, dy, dz, limits, closeness, t, hit, grazed, steps);
    // A ray that needed most of its steps skims a surface; its neighbours may run out of
    // steps (drawn as sky) where it hits, or hit where it runs out.
    grazed = grazed | (V(kLongMarch * static_cast<float>(j.MaxSteps)) < steps);
    const V onBlob = hit & blobNearer;
    // Neither a hit nor past the farthest distance (the ceiling sends t there): out of steps.
    const V stepLimit = Lanes::AndNot(hit | (V(limits.MaxDistance) < t), V(0.0f) < V(1.0f));

    const LaneShading shading(e, j, terrain);
    for (int g = 0; g < N; ++g) {
        shading.Shade(t.g[g], dx.g[g], dy.g[g], dz.g[g], hit.g[g], onBlob.g[g], b.Colours + first + 4 * g);
        const int hits = hit.g[g].MoveMask(), blobs = onBlob.g[g].MoveMask(), stalled = stepLimit.g[g].MoveMask(),
                  near = grazed.g[g].MoveMask();
        alignas(16) float slots[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int switching = 0;
        if (blobs != 0) {
            // The normal's samples lie within 0.007 of the hit; a blend's neighbour two pixels on.
            const Float4 tt = t.g[g];
            Float4 nearSwitch;
            e.NearestBlobSlot(Float4(j.Eye.x) + dx.g[g] * tt, Float4(j.Eye.y) + dy.g[g] * tt,
                              Float4(j.Eye.z) + dz.g[g] * tt, onBlob.g[g],
                              Float4(0.007f) + Float4(closeness) * tt, nearSwitch)
                .Store(slots);
            switching = nearSwitch.MoveMask();
        }
        for (int l = 0; l < 4; ++l) {
            const int bit = 1 << l;
            const uint32_t key = static_cast<uint32_t>(slots[l]);
            uint8_t tag = (blobs & bit) ? static_cast<uint8_t>(AlienLifeformEffect::TagBlob |
                                                               ((key ^ (key >> 7) * 37u) & 0x3Fu))
                          : (hits & bit)    ? uint8_t{AlienLifeformEffect::TagTerrain}
                          : (stalled & bit) ? uint8_t{AlienLifeformEffect::TagStepLimit}
                                            : uint8_t{AlienLifeformEffect::TagSky};
            if ((near | (blobs & switching)) & bit) tag |= kTagNearMiss;
            b.Tags[first + 4 * g + l] = tag;
        }
    }
}
} // namespace

void AlienLifeformEffect::TraceBatchOf(const RowJob& j, TraceBatch& b) const {
    int i = 0;
    // Interleaved groups while more than one group's pixels are left, then one group (a
    // batch's capacity, 64, is a whole number of either).
    for (; i + 4 * (kInterleavedGroups - 1) < b.Count; i += 4 * kInterleavedGroups)
        TraceGroup<kInterleavedGroups>(*this, j, b, i);
    if (i < b.Count) TraceGroup<1>(*this, j, b, i);
}

void AlienLifeformEffect::RenderRow(const RowJob& j, int y) const {
    const float v = (0.5f - (static_cast<float>(y) + 0.5f) / static_cast<float>(j.Height)) * kTanHalfFov;
    uint32_t* row = j.Pixels + static_cast<size_t>(y) * static_cast<size_t>(j.Width);
    int i = 0;
    if (j.Lanes && !j.Blind) {
        for (; i + 4 * kInterleavedGroups <= j.Width; i += 4 * kInterleavedGroups)
            MarchGroup<kInterleavedGroups>(*this, j, i, v, row);
        for (; i + 4 <= j.Width; i += 4) MarchGroup<1>(*this, j, i, v, row);
    }
    for (; i < j.Width; ++i) {
        const float u = ((static_cast<float>(i) + 0.5f) / static_cast<float>(j.Width) - 0.5f) * j.Aspect * kTanHalfFov;
        const SdfVec3 d{u * j.Right.x + v * j.Up.x + j.Forward.x, v * j.Up.y + j.Forward.y,
                        u * j.Right.z + v * j.Up.z + j.Forward.z};
        const SdfVec3 dir = d * (1.0f / d.Length());
        const auto m = j.Blind ? MarchResult{} : MarchRay(j.Eye, dir, *j.Record, j.MaxSteps);
        row[i] = ShadePixel(j.Eye, dir, m.Distance, m.Hit, *j.Record, j.Flash);
    }
}

} // namespace Orvanti::Effects::Sources
