// The woven tube's distance field: the frame's constants, the two walls, the tentacles of
// the rings around a point (with the per-frame table of tentacle ends) and the bent
// capsule each tentacle is.
#include <algorithm>
#include <bit>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/TrigLut.h"
#include "effects/sources/raymarch/TubeWeaveEffect.h"
#include "effects/sources/sdf/SdfOps.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using Core::Float4;

namespace {
using Core::Num::kTwoPi;
// Returned by EvalTentacles when no present tentacle is found in the searched rings and sectors,
// so the wall distance wins the blend.
constexpr float kNoTentacle = 1000.0f;

// The bent capsule: h is the position along the axis (0 inner end, 1 outer end).
inline float TentacleDistance(const TubeWeaveEffect::Tentacle& c, float px, float py, float pz, float sag) {
    // The axis runs in the plane z = Z, so the full Δz enters the distance while only x and y are
    // projected onto the axis.
    const float ax = px - c.Ax, ay = py - c.Ay, az = pz - c.Z;
    // Projection of the point onto the axis in xy, scaled to 0..1; with InvBaLengthSq zero, h
    // stays 0 and the capsule becomes a sphere around the inner end.
    const float h = std::clamp((ax * c.BaX + ay * c.BaY) * c.InvBaLengthSq, 0.0f, 1.0f);
    const float qx = ax - h * c.BaX;
    // The bend is a parabola in y: zero at both ends and equal to sag at h = 0.5 (4 · sag · 0.5 ·
    // 0.5 = sag).
    const float qy = ay - h * c.BaY + 4.0f * sag * h * (1.0f - h);
    // The radius tapers linearly from RadiusA at the inner end to RadiusB at the outer end.
    return std::sqrt(qx * qx + qy * qy + az * az) - (c.RadiusA + (c.RadiusB - c.RadiusA) * h);
}

// Always yields 0..count − 1 for positive count, even for negative s: Wrap(−1, 5) gives (−1 + 5) %
// 5 = 4.
inline int64_t Wrap(int64_t s, int64_t count) { return ((s % count) + count) % count; }
} // namespace

// Everything here depends only on time and the parameters, so it is worked out once per frame and
// shared by every sample.
TubeWeaveEffect::FrameConstants::FrameConstants(float t, const Params& p) {
    PulseOffset = std::sin(t * p.OuterPulseFrequency) * p.OuterPulseAmount;
    TwistPhase = t * p.InnerTwistSpeed;
    // Spacing and sector count are floored so that the divisions below and in the lookups stay
    // finite.
    InvRingSpacing = 1.0f / Num::Max(0.1f, p.RingSpacingZ);
    SectorCount = std::max(1, p.TentaclesPerRing);
    SectorAngle = kTwoPi / static_cast<float>(SectorCount);
    OuterPulsed = p.OuterRadius + PulseOffset;
    MidRadius = (OuterPulsed + p.InnerRadius) * 0.5f;
    // Half the gap between the walls, widened by the thickest tentacle end, the blend radius, the
    // normal step, any positive sag and a margin, so that every tentacle and its blend lie inside
    // the band.
    BandHalfWidth = (OuterPulsed - p.InnerRadius) * 0.5f +
                    (p.TentacleRadiusMax * Num::Max(p.TentacleTaperInner, p.TentacleTaperOuter) +
                     p.SmoothUnionRadius + p.NormalEpsilon + Num::Max(p.TentacleSag, 0.0f) + 0.1f);
    // Density 0.3 gives threshold 0.7, so a slot keeps a tentacle only when its hash is at least
    // 0.7, about 30% of slots.
    DensityThreshold = 1.0f - Num::Clamp(p.TentacleDensity, 0.0f, 1.0f);
    JitterZ = Num::Max(0.1f, p.RingSpacingZ) * Num::Clamp(p.TentacleJitterZ, 0.0f, 1.0f);
    // The distance at which exp(−FogDensity · d) falls to the early-exit alpha: alpha 0.01 and
    // density 0.1 give 4.605 / 0.1 ≈ 46, capped by MaxDistance.
    MarchLimit = Num::Min(p.MaxDistance, -std::log(Num::Clamp(p.FogEarlyExitAlpha, 0.001f, 0.5f)) /
                                             Num::Max(0.0005f, p.FogDensity));
    InvGap = 1.0f / Num::Max(0.01f, OuterPulsed - p.InnerRadius);
    EnvPhase = t * p.EnvMapScrollSpeed;
    EmissivePhase = t * p.EmissivePulseSpeed;
    Time = t;
}

// Mixes the two integers in unsigned arithmetic, so overflow wraps, and maps the low 24 bits to
// 0..1 inclusive.
float TubeWeaveEffect::SegHash(int32_t a, int32_t b) {
    uint32_t x = (static_cast<uint32_t>(a) * 73856093u) ^ (static_cast<uint32_t>(b) * 19349663u);
    x ^= x >> 13;
    x *= 0x9E3779B1u;
    x ^= x >> 16;
    return static_cast<float>(x & 0xFFFFFFu) / 16777215.0f;
}

// A slot whose hash misses the density threshold comes back as a default Tentacle, with none of
// the fields below set.
TubeWeaveEffect::Tentacle TubeWeaveEffect::MakeTentacle(int32_t ring, int32_t sector, const Params& p,
                                                        const FrameConstants& f) {
    Tentacle c;
    const float h = SegHash(ring, sector);
    if (h < f.DensityThreshold) return c;
    c.Present = true;
    // All bits set, for use as a SIMD lane mask.
    c.PresentMask = std::bit_cast<float>(~uint32_t(0));
    const float ringCentre = (static_cast<float>(ring) + 0.5f) * p.RingSpacingZ;
    // The inner end is turned by a twist that grows with z and time and lags ring by ring, while
    // the outer end stays at the sector centre; this difference makes the weave.
    const float twist = ringCentre * p.InnerTwistRate + f.TwistPhase - static_cast<float>(ring) * p.TentacleLagPerSegment;
    const float alpha = (static_cast<float>(sector) + 0.5f) * f.SectorAngle;
    // A second hash, seeded with 31 · ring + 7 through wrapping arithmetic, gives a z jitter that
    // is independent of the presence hash h.
    const float h2 = SegHash(Num::WrapAdd(Num::WrapMul(31, ring), 7), sector);
    c.Z = ringCentre + (h2 - 0.5f) * f.JitterZ;
    const float beta = alpha + twist + 2.0f * (h - 0.5f) * p.TentacleNoiseAmount;
    c.Ax = p.InnerRadius * TrigLut::Cos(beta);
    c.Ay = p.InnerRadius * TrigLut::Sin(beta);
    const float bx = f.OuterPulsed * TrigLut::Cos(alpha);
    const float by = f.OuterPulsed * TrigLut::Sin(alpha);
    c.BaX = bx - c.Ax;
    c.BaY = by - c.Ay;
    const float lengthSq = c.BaX * c.BaX + c.BaY * c.BaY;
    // Ends closer than 0.01 are treated as met, which turns TentacleDistance into a sphere test.
    c.InvBaLengthSq = lengthSq > 0.0001f ? 1.0f / lengthSq : 0.0f;
    const float rho = p.TentacleRadiusMin + (p.TentacleRadiusMax - p.TentacleRadiusMin) * h;
    c.RadiusA = rho * p.TentacleTaperInner;
    c.RadiusB = rho * p.TentacleTaperOuter;
    c.MaxRadius = std::max(c.RadiusA, c.RadiusB);
    // The cull radius adds a relative margin scaled by both end radii to the larger radius.
    c.CullRadius = c.MaxRadius + kCullRelative * (std::fabs(c.RadiusA) + std::fabs(c.RadiusB));
    return c;
}

float TubeWeaveEffect::TentacleSdf(const Tentacle& c, SdfVec3 point, float sag) {
    return TentacleDistance(c, point.x, point.y, point.z, sag);
}

// A margin that grows with the magnitude of every size in the scene; BuildTable adds it to each
// tentacle's z and line reaches.
float TubeWeaveEffect::BoundSlack(const Params& p, const FrameConstants& f) {
    const float reach = std::fabs(f.MidRadius) + std::fabs(f.BandHalfWidth) + std::fabs(p.InnerRadius) +
                        std::fabs(f.OuterPulsed) + std::fabs(p.TentacleSag) + std::fabs(p.TentacleRadiusMax) +
                        std::fabs(p.TentacleRadiusMin) + std::fabs(p.TentacleTaperInner) +
                        std::fabs(p.TentacleTaperOuter) + 2.0f * std::fabs(p.RingSpacingZ) + f.JitterZ + 1.0f;
    return kCullAbsolute + kCullRelative * reach;
}

TubeWeaveEffect::SlotTable TubeWeaveEffect::BuildTable(const Params& p, const FrameConstants& f, float eyeZ) {
    // Rays run toward +z from the eye, at most MarchLimit; normal and occlusion samples
    // reach a little further either way, and each sample also reads the next ring.
    const float lo = std::floor((eyeZ - 1.0f) * f.InvRingSpacing);
    // Worked example: eyeZ 0, MarchLimit 20 and spacing 2 give lo = floor(−0.5) = −1 and hi =
    // floor(10.5) + 1 = 11, so 13 rings.
    const float hi = std::floor((eyeZ + f.MarchLimit + 1.0f) * f.InvRingSpacing) + 1.0f;
    const float rings = hi - lo + 1.0f;
    // The negated comparisons also reject NaN; too many slots or ring indices outside int range
    // give back a default table.
    if (!(rings >= 1.0f) || rings * static_cast<float>(f.SectorCount) > static_cast<float>(kMaxTableSlots) ||
        !(lo > -2.0e9f) || !(hi < 2.0e9f))
        return {};
    SlotTable table;
    table.FirstRing = static_cast<int32_t>(lo);
    table.RingCount = static_cast<int32_t>(rings);
    const int count = f.SectorCount;
    const float slack = BoundSlack(p, f);
    const float sag = std::fabs(p.TentacleSag);
    for (int32_t r = 0; r < table.RingCount; ++r)
        for (int32_t s = 0; s < count; ++s) {
            // Slots are stored row by row: ring row r, then sector s.
            const size_t i = static_cast<size_t>(r) * count + s;
            const Tentacle& c = slots_[i] = MakeTentacle(table.FirstRing + r, s, p, f);
            // The lane copy repeats each scalar in all four lanes, for four-wide evaluation.
            TentacleLanes& w = laneSlots_[i];
            w.Ax = Float4(c.Ax);
            w.Ay = Float4(c.Ay);
            w.Z = Float4(c.Z);
            w.BaX = Float4(c.BaX);
            w.BaY = Float4(c.BaY);
            w.InvBaLengthSq = Float4(c.InvBaLengthSq);
            w.RadiusA = Float4(c.RadiusA);
            w.RadiusSpan = Float4(c.RadiusB - c.RadiusA);
            w.MaxRadius = Float4(c.MaxRadius);
            w.CullRadius = Float4(c.CullRadius);
            // The unit normal of the axis in xy and the line's offset; with the ends (nearly)
            // met the capsule is a sphere round the inner end and only |Δz| bounds it here.
            float lineX = 0.0f, lineY = 0.0f, lineC = 0.0f;
            // The normal (BaY, −BaX) / |Ba| with LineC chosen so that the inner end gives 0, so
            // lineX · x + lineY · y + lineC is the signed xy distance from the axis line.
            if (c.InvBaLengthSq > 0.0f) {
                const float inverse = std::sqrt(c.InvBaLengthSq);
                lineX = c.BaY * inverse;
                lineY = -c.BaX * inverse;
                lineC = -(c.Ax * lineX + c.Ay * lineY);
            }
            w.LineX = Float4(lineX);
            w.LineY = Float4(lineY);
            w.LineC = Float4(lineC);
            w.ZReach = Float4(c.MaxRadius + slack);
            // The bend can carry the capsule up to |sag| off its straight line, so the line reach
            // includes it and the z reach does not.
            w.LineReach = Float4(c.MaxRadius + sag + slack);
            w.Present = c.Present;
        }
    // The last row is skipped because each entry also reads the next ring; entries list the
    // present tentacles among the three sectors of this ring and the next, up to six.
    for (int32_t r = 0; r + 1 < table.RingCount; ++r)
        for (int32_t s = 0; s < count; ++s) {
            Neighbours& n = around_[static_cast<size_t>(r) * count + s];
            n.Count = 0;
            // With count 1 all three sectors are 0, and with count 2 the outer two coincide, so an
            // index can appear more than once.
            const int32_t sectors[3] = {s == 0 ? count - 1 : s - 1, s, s + 1 == count ? 0 : s + 1};
            for (int32_t k = 0; k < 6; ++k) {
                // k / 3 picks this ring or the next, and k % 3 picks the sector.
                const int32_t i = (r + k / 3) * count + sectors[k % 3];
                if (slots_[static_cast<size_t>(i)].Present) n.Index[n.Count++] = i;
            }
        }
    if (count >= kMinEdgeSectors) {
        // The edges where floor(θ / SectorAngle) steps, in double so that only the margin
        // separates them from the float boundaries.
        for (int32_t s = 0; s < count; ++s)
            for (int32_t k = 0; k < 2; ++k) {
                const double angle = static_cast<double>(s + k) * static_cast<double>(f.SectorAngle);
                edges_[static_cast<size_t>(s)][2 * k] = static_cast<float>(std::cos(angle));
                edges_[static_cast<size_t>(s)][2 * k + 1] = static_cast<float>(std::sin(angle));
            }
        table.Edges = edges_.data();
    }
    table.Slots = slots_.data();
    table.Lanes = laneSlots_.data();
    table.Around = around_.data();
    // Ring indices convert to float exactly only while their magnitude stays below 2^24.
    constexpr int64_t kExactFloatInts = int64_t(1) << 24;
    table.FloatIndices = std::abs(int64_t(table.FirstRing)) + table.RingCount < kExactFloatInts;
    table.FirstRingLanes = Float4(static_cast<float>(table.FirstRing));
    table.LastRowLanes = Float4(static_cast<float>(table.RingCount - 1));
    return table;
}

int32_t TubeWeaveEffect::SectorOf(float theta, const FrameConstants& f) {
    int64_t sector = Num::FloorToInt(theta / f.SectorAngle);
    // θ in 0..2π gives 0..count − 1 (count when θ rounds up to 2π); only rounding with huge
    // counts or a NaN angle reaches the general wrap.
    if (sector >= f.SectorCount) sector -= f.SectorCount;
    if (sector < 0 || sector >= f.SectorCount) sector = Wrap(sector, f.SectorCount);
    return static_cast<int32_t>(sector);
}

float TubeWeaveEffect::EvalTentacles(SdfVec3 point, const Scene& scene) {
    const FrameConstants& f = scene.Frame;
    float theta = Rendering::SimdMath::Atan2Fast(point.y, point.x);
    if (theta < 0.0f) theta += kTwoPi;
    // The tentacles of ring n sit near (n + 0.5) · spacing, so this ring and the next are
    // searched.
    const int32_t ring = Num::FloorToInt(point.z * f.InvRingSpacing);
    const int32_t count = f.SectorCount;
    const int32_t sector = SectorOf(theta, f);
    // The three sectors around the point, wrapped once (count 1 gives sector 0 thrice).
    int32_t sectors[3] = {sector - 1, sector, sector + 1 - count};
    if (sectors[0] < 0) sectors[0] += count;
    if (sectors[2] < 0) sectors[2] += count;
    const float sag = scene.Record->TentacleSag;
    float best = kNoTentacle;
    for (int k = 0; k < 2; ++k) {
        const int32_t n = Num::WrapAdd(ring, k);
        // The unsigned cast turns a ring below FirstRing into a huge row, so one comparison checks
        // both bounds.
        const uint32_t row = static_cast<uint32_t>(int64_t(n) - scene.Table.FirstRing);
        const bool inTable = scene.Table.Slots != nullptr && row < static_cast<uint32_t>(scene.Table.RingCount);
        for (const int32_t slot : sectors) {
            Tentacle computed;
            const Tentacle* c;
            if (inTable) {
                c = &scene.Table.Slots[size_t(row) * size_t(count) + size_t(slot)];
            } else {
                // Rings outside the table are built on the spot, which gives the same tentacle as
                // the table would.
                computed = MakeTentacle(n, slot, *scene.Record, f);
                c = &computed;
            }
            // The capsule lies in its plane z = Z, so |Δz| − its larger radius bounds its
            // distance from below: a tentacle that cannot beat the best is not worked out.
            if (!c->Present || std::fabs(point.z - c->Z) - c->MaxRadius >= best) continue;
            best = std::min(best, TentacleDistance(*c, point.x, point.y, point.z, sag));
        }
    }
    return best;
}

// The two walls are shells of given thickness at the inner radius and at the pulsed outer radius,
// blended by the scene.
float TubeWeaveEffect::EvalScene(SdfVec3 point, const Scene& scene) {
    const Params& p = *scene.Record;
    const FrameConstants& f = scene.Frame;
    const float r = std::sqrt(point.x * point.x + point.y * point.y);
    const float inner = std::fabs(r - p.InnerRadius) - p.InnerThickness;
    const float outer = std::fabs(r - f.OuterPulsed) - p.OuterThickness;
    const float walls = scene.Blend(inner, outer);
    // Outside the band no tentacle can reach the point, so the tentacle search is skipped.
    if (std::fabs(r - f.MidRadius) > f.BandHalfWidth) return walls;
    return scene.Blend(walls, EvalTentacles(point, scene));
}

} // namespace Orvanti::Effects::Sources
