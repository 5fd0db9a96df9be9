// The woven tube's rows: groups of four pixels marched together through the shared 4-lane
// march (LaneMarch.h), the rest one by one. The lane scene repeats the scalar one operation
// for operation (walls, smooth unions, the fast arctangent, each lane's six tentacles read
// from the same table, the same skips, NaN passed on as the scalar min/max pass it), so a
// pixel is the same whichever way it was marched. What makes it cheaper than four scalar
// samples: ring and sector worked out in lanes; neighbouring rays nearly always share them,
// so one per-frame list of the cell's present tentacles serves all four lanes, read lane-wide
// without a transpose; a march carries its cell from step to step and keeps it, without the
// arctangent, while its points stay well inside that cell's wedge (in its ring or the one
// they cross into); tentacles a blend radius beyond the walls are left out (the union is
// then the walls to the bit); the pulses' tentacle test rides along with the march; and the
// normal and occlusion samples of the shading are taken four at a time, as is the lighting.
// The frame goes through the refined trace (TraceLanes): the same groups for any pixels, with
// each ray's surface as a tag and a near-miss mark from the march (see kRefineTolerance).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/TrigLut.h"
#include "effects/sources/raymarch/LaneMarch.h"
#include "effects/sources/raymarch/LinearArgb.h"
#include "effects/sources/raymarch/TubeWeaveEffect.h"
#include "effects/sources/sdf/SdfOpsSimd.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

namespace {
constexpr float kTanHalfFov = 0.7002076f;  // tan(0.6108653), 35°
// Points nearer the axis than this never take a hinted cell (see Tentacles).
constexpr float kMinHintRadius = 1.0e-3f;
// Glossiness up to this goes through the polynomial power (2^(g × log2 h), the log good to a
// few 1e-7, so the power to g × 1e-7 relative).
constexpr float kMaxPolyGlossiness = 1024.0f;
using Rendering::SimdMath;
using Core::Num::kTwoPi;

// Four lanes' tentacles of one of the six slots, field by field.
struct GatheredTentacles {
    Float4 Ax, Ay, Z, BaX, BaY, InvBaLengthSq, RadiusA, RadiusB, MaxRadius, Present, CullRadius;
};

GatheredTentacles Gather(const TubeWeaveEffect::Tentacle* const c[4]) {
    static_assert(sizeof(TubeWeaveEffect::Tentacle) == 48 && offsetof(TubeWeaveEffect::Tentacle, BaY) == 16 &&
                  offsetof(TubeWeaveEffect::Tentacle, MaxRadius) == 32 &&
                  offsetof(TubeWeaveEffect::Tentacle, CullRadius) == 40);
    GatheredTentacles t;
    auto block = [&c](int offset, Float4& a, Float4& b, Float4& d, Float4& e) {
        __m128 r0 = _mm_load_ps(reinterpret_cast<const float*>(c[0]) + offset);
        __m128 r1 = _mm_load_ps(reinterpret_cast<const float*>(c[1]) + offset);
        __m128 r2 = _mm_load_ps(reinterpret_cast<const float*>(c[2]) + offset);
        __m128 r3 = _mm_load_ps(reinterpret_cast<const float*>(c[3]) + offset);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        a = r0;
        b = r1;
        d = r2;
        e = r3;
    };
    block(0, t.Ax, t.Ay, t.Z, t.BaX);
    block(4, t.BaY, t.InvBaLengthSq, t.RadiusA, t.RadiusB);
    Float4 unused;
    block(8, t.MaxRadius, t.Present, t.CullRadius, unused);
    return t;
}

// One capsule at four points (az = z − its Z), operation for operation as the scalar
// TentacleDistance.
template <class T>
ORVANTI_LANE_INLINE Float4 CapsuleLanes(Float4 x, Float4 y, Float4 az, Float4 sag4, const T& c, Float4 span) {
    const Float4 ax = x - c.Ax, ay = y - c.Ay;
    const Float4 along = (ax * c.BaX + ay * c.BaY) * c.InvBaLengthSq;
    const Float4 h = Float4::Min(Float4(1.0f), Float4::Max(Float4(0.0f), along));  // std::clamp(v, 0, 1)
    const Float4 qx = ax - h * c.BaX;
    const Float4 qy = (ay - h * c.BaY) + sag4 * h * (Float4(1.0f) - h);
    return Float4::Sqrt(qx * qx + qy * qy + az * az) - (c.RadiusA + span * h);
}

// Whether a tentacle can change the field at the four points: the scalar field skips one
// whose lower bound |Δz| − MaxRadius cannot beat the best so far (skipping the same ones
// keeps the lanes bit for bit equal to it); the lanes also skip one that lies at least the
// blend radius beyond the walls (`cull`), where the union is the walls whatever it is.
ORVANTI_LANE_INLINE Float4 SkipLanes(Float4 absAz, Float4 maxRadius, Float4 cullRadius, Float4 best, Float4 cull) {
    return ((absAz - maxRadius) >= best) |
           ((absAz * Float4(1.0f - TubeWeaveEffect::kCullRelative) - cullRadius) >= cull);
}

// Each lane's tentacles looked up one by one (lanes in different rings or sectors, or
// rings outside the table).
Float4 TentaclesPerLane(Float4 x, Float4 y, Float4 z, Float4 theta, const TubeWeaveEffect::Scene& scene, Float4 cull) {
    const TubeWeaveEffect::FrameConstants& f = scene.Frame;
    alignas(16) float thetas[4], zs[4];
    theta.Store(thetas);
    z.Store(zs);

    // Each lane's six tentacles: rings i and i + 1, the three sectors around the point.
    const int32_t count = f.SectorCount;
    // Computed tentacles (rings outside the table) are rare: their storage is left
    // unconstructed until one is needed.
    union Computed {
        Computed() {}
        TubeWeaveEffect::Tentacle Slots[4][6];
    } computed;
    const TubeWeaveEffect::Tentacle* slots[6][4];
    for (int l = 0; l < 4; ++l) {
        const int32_t ring = Num::FloorToInt(zs[l] * f.InvRingSpacing);
        const int32_t sector = TubeWeaveEffect::SectorOf(thetas[l], f);
        int32_t sectors[3] = {sector - 1, sector, sector + 1 - count};
        if (sectors[0] < 0) sectors[0] += count;
        if (sectors[2] < 0) sectors[2] += count;
        for (int k = 0; k < 2; ++k) {
            const int32_t n = Num::WrapAdd(ring, k);
            const uint32_t row = static_cast<uint32_t>(int64_t(n) - scene.Table.FirstRing);
            const bool inTable = scene.Table.Slots != nullptr && row < static_cast<uint32_t>(scene.Table.RingCount);
            for (int s = 0; s < 3; ++s) {
                if (inTable) {
                    slots[3 * k + s][l] = &scene.Table.Slots[size_t(row) * size_t(count) + size_t(sectors[s])];
                } else {
                    computed.Slots[l][3 * k + s] = TubeWeaveEffect::MakeTentacle(n, sectors[s], *scene.Record, f);
                    slots[3 * k + s][l] = &computed.Slots[l][3 * k + s];
                }
            }
        }
    }

    const Float4 sag4 = Float4(4.0f * scene.Record->TentacleSag);
    Float4 best(1000.0f);
    for (int k = 0; k < 6; ++k) {
        const GatheredTentacles c = Gather(slots[k]);
        const Float4 az = z - c.Z;
        const Float4 skip = SkipLanes(Float4::Abs(az), c.MaxRadius, c.CullRadius, best, cull);
        const Float4 use = Lanes::AndNot(skip, c.Present);
        if (use.MoveMask() == 0) continue;
        const Float4 d = CapsuleLanes(x, y, az, sag4, c, c.RadiusB - c.RadiusA);
        best = Float4::Select(use, Float4::Min(d, best), best);  // std::min(best, d)
    }
    return best;
}

// The tentacles of one table cell (a ring row and a sector) at four points, as the scalar
// search finds them for a point of that cell where it matters: the nearest one in every lane
// below `cull`. A tentacle whose cheap lower bound (TentacleLanes: |Δz| or the distance
// across its axis's line) reaches `cull` in all four lanes is not worked out; the others'
// capsules come first, each on its own (their square roots overlap), then the running
// minimum over the lanes below `cull`. A capsule's distance never falls below its bound,
// so what is left out leaves each lane's minimum, or the union with the walls beyond
// `cull`, as it was (the same bytes on the bench's records; 31 % and 52 % fewer capsules
// worked out on the scene's dense weave and the defaults). The scalar search's skip of a
// tentacle whose |Δz| bound reaches the best so far changes no minimum, so the lanes need
// not repeat it.
Float4 CellTentacles(Float4 x, Float4 y, Float4 z, const TubeWeaveEffect::Scene& scene, Float4 cull, int32_t cell) {
    const TubeWeaveEffect::SlotTable& table = scene.Table;
    const TubeWeaveEffect::Neighbours& around = table.Around[cell];
    const Float4 sag4 = scene.Lanes.Sag4;
    __m128 distance[6], beyond[6];  // raw: only the first `kept` are written and read
    int kept = 0;
    for (int i = 0; i < around.Count; ++i) {
        const TubeWeaveEffect::TentacleLanes& c = table.Lanes[around.Index[i]];
        const Float4 az = z - c.Z;
        const Float4 across = Float4::Abs(x * c.LineX + y * c.LineY + c.LineC) - c.LineReach;
        const Float4 out = Float4::Max(Float4::Abs(az) - c.ZReach, across) >= cull;
        if (out.MoveMask() == 0xF) continue;
        beyond[kept] = out.v;
        distance[kept] = CapsuleLanes(x, y, az, sag4, c, c.RadiusSpan).v;
        ++kept;
    }
    Float4 best(1000.0f);
    for (int i = 0; i < kept; ++i)
        best = Float4::Select(Float4(beyond[i]), best, Float4::Min(Float4(distance[i]), best));  // std::min(best, d)
    return best;
}

// The nearest tentacle at four points (r = their distance from the axis), or a value at or
// beyond `cull` where none comes nearer than that (lanes with cull +∞ get the exact nearest
// distance). Rays of a group lie side by side, so their points nearly always share ring and
// sector: then the six tentacles are the same for all four lanes and come from the
// lane-wide table. Successive points of a march mostly stay in one cell: while all four
// lie in the hinted ring and well inside its sector's wedge (two cross products against
// the wedge's edges), the cell is that one without the arctangent and the quotient.
Float4 Tentacles(Float4 x, Float4 y, Float4 z, Float4 r, const TubeWeaveEffect::Scene& scene, Float4 cull,
                 TubeWeaveEffect::CellHint& hint) {
    const TubeWeaveEffect::SlotTable& table = scene.Table;
    const auto& k = scene.Lanes;
    if (hint.Cell >= 0) {
        // Near the axis the arctangent's guard term moves its angle: no shortcut there.
        const Float4 margin = r * Float4(TubeWeaveEffect::kEdgeMargin);
        const Float4 wedge = ((hint.FromX * y - hint.FromY * x) > margin) & ((x * hint.ToY - y * hint.ToX) > margin) &
                             (r > Float4(kMinHintRadius));
        if (wedge.MoveMask() == 0xF) {
            const Float4 ring = Float4::Floor(z * k.InvRingSpacing);
            if ((ring == hint.Ring).MoveMask() == 0xF) return CellTentacles(x, y, z, scene, cull, hint.Cell);
            // Rays run along z: most often the four have crossed into the next ring of the
            // same wedge. Its cell is that ring's row with the hinted sector, where all four
            // share the ring and both of its rows lie in the table (as the lookup below finds it).
            const Float4 first = _mm_shuffle_ps(ring.v, ring.v, 0);
            const Float4 row = first - table.FirstRingLanes;
            if ((ring == first).MoveMask() == 0xF &&
                ((row >= Float4(0.0f)) & (row < table.LastRowLanes)).MoveMask() == 0xF) {
                hint.Ring = first;
                hint.Cell = _mm_cvtss_si32(row.v) * scene.Frame.SectorCount + hint.Sector;
                return CellTentacles(x, y, z, scene, cull, hint.Cell);
            }
        }
    }
    hint.Cell = -1;
    Float4 theta = Rendering::SimdMath::Atan2Fast(y, x);
    theta = Float4::Select(theta < Float4(0.0f), theta + Float4(kTwoPi), theta);
    if (!table.FloatIndices) return TentaclesPerLane(x, y, z, theta, scene, cull);

    // Ring and sector as the scalar field finds them (floor of the same product and quotient,
    // one wrap at the top), as exact whole floats.
    const Float4 ring = Float4::Floor(z * k.InvRingSpacing);
    Float4 sector = Float4::Floor(theta / k.SectorAngle);
    sector = Float4::Select(sector >= k.SectorCount, sector - k.SectorCount, sector);
    const Float4 row = ring - table.FirstRingLanes;
    // Both rings in the table, the sector in range (NaN fails every test).
    const Float4 zero(0.0f);
    const Float4 valid = (row >= zero) & (row < table.LastRowLanes) & (sector >= zero) & (sector < k.SectorCount);
    const Float4 index = row * k.SectorCount + sector;
    const Float4 first = _mm_shuffle_ps(index.v, index.v, 0);
    if ((valid & (index == first)).MoveMask() == 0xF) {
        const int32_t cell = _mm_cvtss_si32(index.v);
        if (table.Edges) {
            const std::array<float, 4>& edges = table.Edges[_mm_cvtss_si32(sector.v)];
            hint = {cell, Float4(_mm_shuffle_ps(ring.v, ring.v, 0)), Float4(edges[0]), Float4(edges[1]),
                    Float4(edges[2]), Float4(edges[3]), _mm_cvtss_si32(sector.v)};
        }
        return CellTentacles(x, y, z, scene, cull, cell);
    }
    if (valid.MoveMask() != 0xF) return TentaclesPerLane(x, y, z, theta, scene, cull);
    // Lanes in two or more cells: each cell's tentacles for all four lanes, kept in the
    // lanes of that cell.
    alignas(16) float indices[4];
    index.Store(indices);
    Float4 result;
    int remaining = 0xF;
    while (remaining) {
        const int lane = std::countr_zero(static_cast<unsigned>(remaining));
        const Float4 mine = index == Float4(indices[lane]);
        result = Float4::Select(mine, CellTentacles(x, y, z, scene, cull, static_cast<int32_t>(indices[lane])), result);
        remaining &= ~mine.MoveMask();
    }
    return result;
}
} // namespace

Float4 TubeWeaveEffect::EvalSceneLanes(Float4 x, Float4 y, Float4 z, const Scene& scene) {
    Float4 unused;
    return EvalSceneLanes(x, y, z, scene, unused);
}

Float4 TubeWeaveEffect::EvalSceneLanes(Float4 x, Float4 y, Float4 z, const Scene& scene, Float4& stepScale) {
    CellHint none;
    return EvalSceneLanes(x, y, z, scene, stepScale, none);
}

namespace {
// The scene at four points, and in `onTentacle` the lanes whose point lies in the tentacle
// band nearer a tentacle than the walls' hard minimum: the pulses' test of the shading, the
// same answer from the culled tentacles (a tentacle left out lies at least the blend radius
// beyond the smooth walls, so beyond the hard minimum too, at most a quarter of it above).
Float4 SceneLanes(Float4 x, Float4 y, Float4 z, const TubeWeaveEffect::Scene& scene, Float4& stepScale,
                  TubeWeaveEffect::CellHint& hint, Float4& onTentacle) {
    const auto& k = scene.Lanes;
    const Float4 r = Float4::Sqrt(x * x + y * y);
    const Float4 inner = Float4::Abs(r - k.InnerRadius) - k.InnerThickness;
    const Float4 outer = Float4::Abs(r - k.OuterPulsed) - k.OuterThickness;
    const Float4 walls = SdfOpsSimd::SmoothUnionWith(scene.Blend, inner, outer);
    const Float4 offset = Float4::Abs(r - k.MidRadius);
    const Float4 outside = offset > k.BandHalfWidth;
    stepScale = Float4::Select(outside, k.StepScaleOuter, k.StepScale);
    onTentacle = Float4(0.0f);
    if (outside.MoveMask() == 0xF) return walls;
    const Float4 cull = walls + k.CullOffset +
                        (Float4(TubeWeaveEffect::kCullAbsolute) +
                         (Float4::Abs(walls) + k.CullOffset) * Float4(TubeWeaveEffect::kCullRelative));
    const Float4 nearest = Tentacles(x, y, z, r, scene, cull, hint);
    onTentacle = (offset <= k.BandHalfWidth) & (Float4::Min(outer, inner) > nearest);  // std::min(inner, outer)
    const Float4 joined = SdfOpsSimd::SmoothUnionWith(scene.Blend, walls, nearest);
    return Float4::Select(outside, walls, joined);
}
} // namespace

Float4 TubeWeaveEffect::EvalSceneLanes(Float4 x, Float4 y, Float4 z, const Scene& scene, Float4& stepScale,
                                       CellHint& hint) {
    Float4 unused;
    return SceneLanes(x, y, z, scene, stepScale, hint, unused);
}

namespace {
// ShadeLit at four points, lane for lane the same operations in the same order, except that
// the specular power and the exponentials go through the polynomials (SimdMath). Against
// the exact path over the agreement bench's 60 frames of drop 2's record they move 86 of
// 55 million pixels by one level.
void ShadeLitLanes(const TubeWeaveEffect::Scene& scene, Float4 px, Float4 py, Float4 pz, Float4 dx, Float4 dy,
                   Float4 dz, Float4 nx, Float4 ny, Float4 nz, Float4 distance, Float4 occlusion, int onTentacle,
                   float* outR, float* outG, float* outB) {
    const auto& p = *scene.Record;
    const auto& f = scene.Frame;
    const Float4 zero(0.0f), one(1.0f);
    const auto dot = [](Float4 ax, Float4 ay, Float4 az, Float4 bx, Float4 by, Float4 bz) {
        return ax * bx + ay * by + az * bz;
    };
    const auto perLane = [](Float4 x, auto fn) {
        alignas(16) float v[4];
        x.Store(v);
        for (float& e : v) e = fn(e);
        return Float4::Load(v);
    };

    // surface = Mix(colour B, colour A, n.y / 2 + 1/2)
    const Float4 up = Float4(0.5f) * ny + Float4(0.5f);
    const Float4 sR = Float4(p.BaseColorBR) + (Float4(p.BaseColorAR) - Float4(p.BaseColorBR)) * up;
    const Float4 sG = Float4(p.BaseColorBG) + (Float4(p.BaseColorAG) - Float4(p.BaseColorBG)) * up;
    const Float4 sB = Float4(p.BaseColorBB) + (Float4(p.BaseColorAB) - Float4(p.BaseColorBB)) * up;
    const SdfVec3& light = scene.Light;
    const Float4 lx(light.x), ly(light.y), lz(light.z);
    const Float4 diffuse = Float4::Max(dot(nx, ny, nz, lx, ly, lz), zero);  // std::max(0, x)
    const Float4 hx = lx - dx, hy = ly - dy, hz = lz - dz;
    const Float4 halfDot =
        Float4::Max(dot(hx, hy, hz, nx, ny, nz) / Float4::Sqrt(hx * hx + hy * hy + hz * hz), zero);  // NaN → 0
    // The power through the polynomials where every base in 0..1 is safe for them (a zero
    // base gives 0 from a power of 1 up), otherwise lane by lane.
    const float glossiness = p.Glossiness;
    const Float4 power = glossiness >= 1.0f && glossiness <= kMaxPolyGlossiness
                             ? SimdMath::PowFast(halfDot, Float4(glossiness))
                             : perLane(halfDot, [glossiness](float h) { return std::pow(h, glossiness); });
    const Float4 specular = power * Float4(p.SpecularStrength);
    const Float4 dn = dot(dx, dy, dz, nx, ny, nz);
    const Float4 facing = one - Float4::Max(-dn, zero);
    const Float4 rim = facing * facing * Float4(p.FresnelStrength);

    // SampleEnv(D − n × 2 (D·n), EnvPhase)
    const Float4 twice = Float4(2.0f) * dn;
    const Float4 rx = dx - nx * twice, ry = dy - ny * twice, rz = dz - nz * twice;
    const float scroll = f.EnvPhase;
    const Float4 a = TrigLut::Sin(Float4(3.2f) * rx + Float4(1.3f * scroll));
    const Float4 b = TrigLut::Sin(Float4(2.8f) * rz - Float4(0.9f * scroll));
    const Float4 c = TrigLut::Sin(Float4(0.6f * scroll) + Float4(4.5f) * ry);
    const Float4 m = Float4(0.5f) * c + Float4(0.5f) * a * b;
    const Float4 band = SimdMath::ExpFine(Float4(-14.0f) * ry * ry);
    const Float4 lit = Float4::Max(zero, a) * Float4::Max(zero, b);  // std::max(a, 0)
    const Float4 v = Float4(0.8f) * band + (Float4(0.55f) * m + Float4(0.45f)) + Float4(0.6f) * lit * lit;

    const Float4 environmentWeight = (Float4(0.75f) * rim + Float4(0.25f)) * Float4(p.EnvMapStrength);
    const Float4 lightSum = (diffuse + Float4(p.AmbientStrength)) * occlusion + specular + rim;
    const Float4 glow = Float4(p.GlowAmount) * SimdMath::ExpFine(Float4(-0.18f) * distance);
    const Float4 accent = Float4(0.5f) * specular;
    Float4 cR = sR * lightSum + Float4(p.GlowColorR) * glow + Float4(p.AccentColorR) * accent +
                Float4(0.5f) * v * environmentWeight;
    Float4 cG = sG * lightSum + Float4(p.GlowColorG) * glow + Float4(p.AccentColorG) * accent +
                Float4(0.82f) * v * environmentWeight;
    Float4 cB = sB * lightSum + Float4(p.GlowColorB) * glow + Float4(p.AccentColorB) * accent +
                Float4(1.05f) * v * environmentWeight;

    if (onTentacle) {
        // PulseGlow in lanes; the ring, the sector and the hash lane by lane.
        const Float4 radius = Float4::Sqrt(px * px + py * py);
        const Float4 gap = (radius - Float4(p.InnerRadius)) * Float4(f.InvGap);
        const Float4 along = Float4::Select(gap == gap, Float4::Min(Float4::Max(gap, zero), one), gap);  // Num::Clamp
        Float4 theta = SimdMath::Atan2Fast(py, px);
        theta = Float4::Select(theta < zero, theta + Float4(kTwoPi), theta);
        alignas(16) float zs[4], thetas[4], hashes[4] = {};
        pz.Store(zs);
        theta.Store(thetas);
        for (int l = 0; l < 4; ++l) {
            if (!(onTentacle & (1 << l))) continue;
            const int32_t ring = Num::FloorToInt(zs[l] * f.InvRingSpacing);
            hashes[l] = TubeWeaveEffect::SegHash(Num::WrapAdd(Num::WrapMul(17, ring), 3),
                                                 TubeWeaveEffect::SectorOf(thetas[l], f));
        }
        const Float4 wave = TrigLut::Sin(Float4(kTwoPi) * Float4::Load(hashes) +
                                         along * Float4(p.EmissivePulseDensity) - Float4(f.EmissivePhase));
        const Float4 pulse = Float4::Max(wave, zero);  // std::max(0, x)
        const Float4 amount = pulse * pulse * pulse * Float4(p.EmissivePulseStrength);
        const Core::Int4 bits(1, 2, 4, 8);
        const Float4 on = Core::BitsToFloat(_mm_cmpeq_epi32((Core::Int4(onTentacle) & bits).v, bits.v));
        cR = Float4::Select(on, cR + Float4(p.GlowColorR) * amount, cR);
        cG = Float4::Select(on, cG + Float4(p.GlowColorG) * amount, cG);
        cB = Float4::Select(on, cB + Float4(p.GlowColorB) * amount, cB);
    }

    // Mix(colour, fog, 1 − e^(−distance × FogDensity))
    // Exponents up to 0 (a density from 0 up) through the polynomial; others, whose e^x may
    // overflow, lane by lane.
    const Float4 fogExponent = -distance * Float4(p.FogDensity);
    const Float4 fogged = one - (p.FogDensity >= 0.0f ? SimdMath::ExpFine(fogExponent)
                                                      : perLane(fogExponent, [](float x) { return std::exp(x); }));
    (cR + (Float4(p.FogColorR) - cR) * fogged).Store(outR);
    (cG + (Float4(p.FogColorG) - cG) * fogged).Store(outG);
    (cB + (Float4(p.FogColorB) - cB) * fogged).Store(outB);
}

// The shading of four marched rays (the pulses' tentacle test comes from the march's last
// step): the scene samples of the normals and the occlusion taken four at a time (each lane the same numbers as the scalar
// samples), the unit normals and the lighting in lanes too (ShadeLitLanes), misses per pixel.
void ShadeGroup(const TubeWeaveEffect::Scene& scene, SdfVec3 eye, Float4 dx, Float4 dy, Float4 dz, Float4 t,
                Float4 hit, Float4 onTentacleAtHit, TubeWeaveEffect::CellHint hint, uint32_t* out) {
    const auto& p = *scene.Record;
    const auto& f = scene.Frame;
    alignas(16) float dxs[4], dys[4], dzs[4];
    dx.Store(dxs);
    dy.Store(dys);
    dz.Store(dzs);
    const int hits = hit.MoveMask();
    if (hits == 0) {
        for (int l = 0; l < 4; ++l) out[l] = TubeWeaveEffect::MissPixel({dxs[l], dys[l], dzs[l]}, scene);
        return;
    }
    // The samples lie around the march's last points: its cell is the hint.
    auto eval = [&scene, &hint](Float4 x, Float4 y, Float4 z) {
        Float4 unused;
        return TubeWeaveEffect::EvalSceneLanes(x, y, z, scene, unused, hint);
    };
    // point = origin + direction × distance
    const Float4 px = Float4(eye.x) + dx * t, py = Float4(eye.y) + dy * t, pz = Float4(eye.z) + dz * t;
    const Float4 cheap = t > Float4(0.6f * f.MarchLimit);
    const int full = hits & ~cheap.MoveMask(), few = hits & cheap.MoveMask();
    const Float4 e(p.NormalEpsilon), zero(0.0f);
    Float4 nx, ny, nz;
    if (full) {
        // Central differences (point + (e, 0, 0) adds 0 to the other two, as the scalar sum does).
        nx = eval(px + e, py + zero, pz + zero) - eval(px - e, py - zero, pz - zero);
        ny = eval(px + zero, py + e, pz + zero) - eval(px - zero, py - e, pz - zero);
        nz = eval(px + zero, py + zero, pz + e) - eval(px - zero, py - zero, pz - e);
    }
    if (few) {
        const Float4 ne = -e;
        const Float4 f1 = eval(px + e, py + ne, pz + ne), f2 = eval(px + ne, py + ne, pz + e);
        const Float4 f3 = eval(px + ne, py + e, pz + ne), f4 = eval(px + e, py + e, pz + e);
        const Float4 cheapMask = cheap;
        nx = Float4::Select(cheapMask, f1 - f2 - f3 + f4, nx);
        ny = Float4::Select(cheapMask, -f1 - f2 + f3 + f4, ny);
        nz = Float4::Select(cheapMask, -f1 + f2 - f3 + f4, nz);
    }
    // UnitNormal in lanes.
    {
        const Float4 length = Float4::Sqrt(nx * nx + ny * ny + nz * nz);
        const Float4 tiny = Lanes::AndNot(length >= Float4(0.0001f), Float4(0.0f) < Float4(1.0f));  // NaN too
        const Float4 inverse = Float4(1.0f) / length;
        nx = Float4::Select(tiny, zero, nx * inverse);
        ny = Float4::Select(tiny, Float4(1.0f), ny * inverse);
        nz = Float4::Select(tiny, zero, nz * inverse);
    }

    alignas(16) float occlusion[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (full && p.AoStrength > 0.001f) {
        const Float4 ux = nx, uy = ny, uz = nz;
        auto along = [&](float k) { return eval(px + ux * Float4(k), py + uy * Float4(k), pz + uz * Float4(k)); };
        alignas(16) float d1[4], d2[4], d3[4];
        along(0.12f).Store(d1);
        along(0.24f).Store(d2);
        along(0.36f).Store(d3);
        for (int l = 0; l < 4; ++l)
            if (full & (1 << l)) occlusion[l] = TubeWeaveEffect::Occlusion(d1[l], d2[l], d3[l], p);
    }

    const int onTentacle = p.EmissivePulseStrength > 0.001f ? hits & onTentacleAtHit.MoveMask() : 0;

    alignas(16) float r[4], g[4], b[4];
    ShadeLitLanes(scene, px, py, pz, dx, dy, dz, nx, ny, nz, t, Float4::Load(occlusion), onTentacle, r, g, b);
    for (int l = 0; l < 4; ++l)
        out[l] = hits & (1 << l) ? LinearToArgb(r[l], g[l], b[l])
                                 : TubeWeaveEffect::MissPixel({dxs[l], dys[l], dzs[l]}, scene);
}

// Four hit rays' tags (misses are kTagMiss): the wall nearer the point, or for points on
// a tentacle its ring and sector, three bits each; kTagNearMiss on rays that grazed.
void TagGroup(const TubeWeaveEffect::Scene& scene, SdfVec3 eye, Float4 dx, Float4 dy, Float4 dz, Float4 t,
              Float4 hit, Float4 onTentacle, Float4 grazed, uint8_t* tags) {
    const int hits = hit.MoveMask(), near = grazed.MoveMask();
    alignas(16) int32_t rings[4] = {}, sectors[4] = {};
    int outer = 0, tentacle = 0;
    if (hits) {
        const auto& f = scene.Frame;
        const Float4 px = Float4(eye.x) + dx * t, py = Float4(eye.y) + dy * t, pz = Float4(eye.z) + dz * t;
        const Float4 r = Float4::Sqrt(px * px + py * py);
        outer = (r > Float4(f.MidRadius)).MoveMask();
        tentacle = hits & onTentacle.MoveMask();
        if (tentacle) {
            Float4 theta = SimdMath::Atan2Fast(py, px);
            theta = Float4::Select(theta < Float4(0.0f), theta + Float4(kTwoPi), theta);
            // Truncation of a NaN or huge value gives some bits: only a tag.
            _mm_store_si128(reinterpret_cast<__m128i*>(rings),
                            _mm_cvttps_epi32(Float4::Floor(pz * Float4(f.InvRingSpacing)).v));
            _mm_store_si128(reinterpret_cast<__m128i*>(sectors),
                            _mm_cvttps_epi32(Float4::Floor(theta / Float4(f.SectorAngle)).v));
        }
    }
    for (int l = 0; l < 4; ++l) {
        const int bit = 1 << l;
        uint8_t tag = TubeWeaveEffect::kTagMiss;
        if (tentacle & bit)
            tag = static_cast<uint8_t>(TubeWeaveEffect::kTagTentacle | (rings[l] & 7) << 3 | (sectors[l] & 7));
        else if (hits & bit)
            tag = outer & bit ? TubeWeaveEffect::kTagOuterWall : TubeWeaveEffect::kTagInnerWall;
        tags[l] = static_cast<uint8_t>(tag | (near & bit ? kTagNearMiss : 0));
    }
}

// Tried on drop 2's record and left out (figures in the commit history): a start shared by
// each run of eight pixels from one cone march (faster, but silhouettes in visible
// eight-pixel stairs); steps over-relaxed by 1.4, both groups of a block taking their
// tentacles in one pass over a shared cell, one or four interleaved groups instead of two,
// and the field's hinted path inlined into the march (none faster); every hit's normal from
// four tetrahedral samples (smooth creases shaded 10 or more levels differently over whole
// patches); the capsules worked out one by one from the lowest bound up, each only where its
// bound is below the best so far (a third as many capsules, but no faster: the skips branch
// unpredictably and the square roots no longer overlap); for lanes in two cells, the cells'
// lists merged and each tentacle worked out once for the lanes listing it (8 % more
// instructions on the dense weave).
// N groups of four rays marched together and shaded into out[0 … 4N − 1]; with `tags`, each
// ray's tag too (see TagGroup), grazing judged against grazeSlope × t.
template <int N>
void MarchBlock(const TubeWeaveEffect::Scene& scene, SdfVec3 eye, const LaneBlock<N>& dx, const LaneBlock<N>& dy,
                const LaneBlock<N>& dz, uint32_t* out, uint8_t* tags = nullptr, float grazeSlope = 0.0f) {
    using V = LaneBlock<N>;
    const auto& p = *scene.Record;
    const LaneMarchLimits limits{0.01f, p.HitEpsilon, scene.Frame.MarchLimit, 0.0f, scene.Steps, true};
    // The march asks for the step factor first, then the distance, at the same point: both
    // come from one pass over the scene, the distance kept for the second call.
    // The pulses' test rides along: a lane keeps the answer of its last step, where it hit.
    // A group whose four lanes had all stopped by the last step is not evaluated again: the
    // march reads nothing of stopped lanes (the same bytes; 2 % fewer instructions).
    V distance(0.0f), onTentacle(0.0f), onTentacleNow(0.0f);
    TubeWeaveEffect::CellHint hints[N];
    bool marching[N];
    std::fill_n(marching, N, true);
    const auto stepScale = [&scene, &distance, &hints, &onTentacleNow, &marching](const V& px, const V& py,
                                                                                 const V& pz) {
        V s(0.0f);
        for (int g = 0; g < N; ++g)
            if (marching[g])
                distance.g[g] = SceneLanes(px.g[g], py.g[g], pz.g[g], scene, s.g[g], hints[g], onTentacleNow.g[g]);
        return s;
    };
    const auto field = [&distance, &onTentacle, &onTentacleNow, &marching](V&, V&, V&, const V& active) {
        onTentacle = Lanes::Select(active, onTentacleNow, onTentacle);
        for (int g = 0; g < N; ++g) marching[g] = active.g[g].MoveMask() != 0;
        return distance;
    };
    V t, hit;
    V grazed(0.0f);
    if (tags) {
        // A lane grazed when a step's distance came below grazeSlope × t and the next one
        // grew again: a minimum passed, not the approach to the surface it stopped on.
        const V slope(grazeSlope);
        V previous(0.0f), wasClose(0.0f);
        const auto observe = [&](const V& d, const V& at, const V& active) {
            grazed = grazed | (active & wasClose & (previous < d));
            wasClose = d < slope * at;
            previous = d;
        };
        MarchLiveLanesObserved(field, stepScale, observe, eye, dx, dy, dz, limits, t, hit);
    } else {
        MarchLiveLanesScaled(field, stepScale, eye, dx, dy, dz, limits, t, hit);
    }

    for (int g = 0; g < N; ++g) {
        ShadeGroup(scene, eye, dx.g[g], dy.g[g], dz.g[g], t.g[g], hit.g[g], onTentacle.g[g], hints[g], out + 4 * g);
        if (tags)
            TagGroup(scene, eye, dx.g[g], dy.g[g], dz.g[g], t.g[g], hit.g[g], onTentacle.g[g], grazed.g[g],
                     tags + 4 * g);
    }
}

// The unit ray through pixel (x, y) of the target, four lanes: the operations of RenderRow.
struct ViewRays {
    float InvHeight, HalfWidth, HalfHeight;
    ViewRays(int width, int height)
        : InvHeight(1.0f / static_cast<float>(height)), HalfWidth(static_cast<float>(width) * 0.5f),
          HalfHeight(static_cast<float>(height) * 0.5f) {}
    // v for row y, as RenderRow works it out.
    float V(float y) const { return kTanHalfFov * -((y - HalfHeight) * InvHeight); }
    ORVANTI_LANE_INLINE void Directions(Float4 column, Float4 v, Float4& dx, Float4& dy, Float4& dz) const {
        const Float4 u = ((column - Float4(HalfWidth)) * Float4(InvHeight)) * Float4(kTanHalfFov);
        const Float4 invLength = Float4(1.0f) / Float4::Sqrt(u * u + v * v + Float4(1.0f));
        dx = u * invLength;
        dy = v * invLength;
        dz = invLength;
    }
};

template <int N>
void MarchGroup(const TubeWeaveEffect::Scene& scene, SdfVec3 eye, const ViewRays& view, float v, int x0,
                uint32_t* row) {
    LaneBlock<N> dx, dy, dz;
    const Float4 offsets(0.0f, 1.0f, 2.0f, 3.0f);
    for (int g = 0; g < N; ++g)
        view.Directions(Float4(static_cast<float>(x0 + 4 * g)) + offsets, Float4(v), dx.g[g], dy.g[g], dz.g[g]);
    MarchBlock<N>(scene, eye, dx, dy, dz, row + x0);
}
} // namespace

void TubeWeaveEffect::RenderRow(const Scene& scene, SdfVec3 eye, uint32_t* pixels, int width, int height, int y,
                                bool lanes) {
    const ViewRays view(width, height);
    const float v = view.V(static_cast<float>(y));
    uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    int i = 0;
    if (lanes) {
        for (; i + 4 * kInterleavedGroups <= width; i += 4 * kInterleavedGroups)
            MarchGroup<kInterleavedGroups>(scene, eye, view, v, i, row);
        for (; i + 4 <= width; i += 4) MarchGroup<1>(scene, eye, view, v, i, row);
    }
    for (; i < width; ++i) {
        const float u = ((static_cast<float>(i) - view.HalfWidth) * view.InvHeight) * kTanHalfFov;
        const float invLength = 1.0f / std::sqrt(u * u + v * v + 1.0f);
        row[i] = TraceAndShade(eye, {u * invLength, v * invLength, invLength}, scene);
    }
}

void TubeWeaveEffect::TraceLanes(const Scene& scene, SdfVec3 eye, int width, int height, float grazeSlope,
                                 TraceBatch& batch) {
    const ViewRays view(width, height);
    constexpr int kBlock = 4 * kInterleavedGroups;
    for (int i = 0; i < batch.Count; i += kBlock) {
        // A short tail marches copies of its last pixel.
        alignas(16) float xs[kBlock], vs[kBlock];
        for (int k = 0; k < kBlock; ++k) {
            const int j = std::min(i + k, batch.Count - 1);
            xs[k] = static_cast<float>(batch.Xs[j]);
            vs[k] = view.V(static_cast<float>(batch.Ys[j]));
        }
        LaneBlock<kInterleavedGroups> dx, dy, dz;
        for (int g = 0; g < kInterleavedGroups; ++g)
            view.Directions(Float4::Load(xs + 4 * g), Float4::Load(vs + 4 * g), dx.g[g], dy.g[g], dz.g[g]);
        alignas(16) uint32_t colours[kBlock];
        uint8_t tags[kBlock];
        MarchBlock<kInterleavedGroups>(scene, eye, dx, dy, dz, colours, tags, grazeSlope);
        const int n = std::min(kBlock, batch.Count - i);
        std::copy_n(colours, n, batch.Colours + i);
        std::copy_n(tags, n, batch.Tags + i);
    }
}

float TubeWeaveEffect::GrazeSlope(int height) {
    return kGrazeSlopeInPixelPairs * 2.0f * kTanHalfFov / static_cast<float>(std::max(1, height));
}

// The refined trace: most of drop 2's frame is smooth shading, so 17.8 % of its pixels
// are traced and the rest blended, within 2 levels from every fourth pixel of every fourth
// row, then within 16 from every other pixel; the near-miss tags keep thin tentacles from
// falling between traced rays (see the tests). Against the exact path over the agreement
// bench's 60 frames at 1280×720: worst channel 218 / 234 / 216 / 245 (drop 2 / the bench's
// defaults / thin tentacles / the scene's dense weave), 4 577 / 19 056 / 2 489 / 22 678
// pixels over 8 levels, 779 / 1 734 / 1 064 / 5 105 over 24, single pixels at silhouettes
// and at the ends of far tentacles; side by side no difference to the eye, every thin line
// kept.
const int TubeWeaveEffect::kRefineTolerance = 16;
const int TubeWeaveEffect::kRefineCoarseTolerance = 2;
const float TubeWeaveEffect::kGrazeSlopeInPixelPairs = 1.0f;

} // namespace Orvanti::Effects::Sources
