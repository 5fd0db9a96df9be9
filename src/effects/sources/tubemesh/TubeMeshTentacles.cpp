// Tentacles of the tube mesh: per ring up to TentaclesPerRing tapered, sagging open tubes
// from the core to the wall. Which slots are filled and each tentacle's size, depth and
// turn come from a hash of ring and slot, so a ring keeps its tentacles as it flies past.
#include <algorithm>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/tubemesh/TubeMeshEffect.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

namespace {
using ::Orvanti::Core::Num::kTwoPi;
} // namespace

// Mixes the two keys with two multiplies, an XOR and an xorshift-multiply-xorshift, then scales
// the low 24 bits by 1/(2^24−1), so the result lies in [0, 1] and a given (a, b) gives the same
// value every frame.
float TubeMeshEffect::SegHash(uint32_t a, uint32_t b) {
    uint32_t x = (a * 73856093u) ^ (b * 19349663u);
    x ^= x >> 13;
    x *= 0x9E3779B1u;
    x ^= x >> 16;
    return static_cast<float>(x & 0xFFFFFFu) / 16777215.0f;
}

void TubeMeshEffect::BuildTentacles(const Params& p, const Frame& f) {
    const float density = Num::Clamp01(p.TentacleDensity);
    const int slots = std::clamp(p.TentaclesPerRing, 1, MaxTentacleSlots);
    const float slotStep = kTwoPi / static_cast<float>(slots);
    const float jitter = Num::Clamp01(p.TentacleJitterZ) * f.Spacing;
    // A tube needs at least two steps along its length and three sides around it.
    const int steps = std::max(p.TentacleUSteps, 2);
    const int sides = std::max(p.TentacleSides, 3);
    // An inner radius past the outer one (or an outer radius of 0) has no spread angle:
    // such tentacles are skipped rather than built from NaN.
    const float ratio = p.InnerRadius / p.OuterRadius;
    // The negated test also rejects a NaN ratio, such as 0/0; in that case the whole frame builds
    // no tentacles.
    if (!(ratio >= -1.0f && ratio <= 1.0f)) return;
    // For example, a ratio of 0.5 gives acos = π/3 ≈ 1.047, so spread ≈ 0.89 rad.
    const float spread = 0.85f * std::acos(ratio);
    const float turn = std::clamp(f.Twist, -0.55f * spread, 0.55f * spread);
    const float ro = f.OuterRadius, d = f.CameraOffset, s = f.Spacing;

    // OuterFull() is checked in both loops, so building stops as soon as it reports true.
    for (int64_t k = f.Rings.First; k <= f.Rings.Last && !OuterFull(); ++k) {
        const float zmid = (static_cast<float>(k) + 0.5f) * s;
        const float sway = std::sin(zmid * p.InnerTwistRate) * (0.4f * spread);
        // A negative ring index wraps to a large unsigned value, which still hashes the same way
        // each frame.
        const uint32_t ring = static_cast<uint32_t>(k);
        for (int i = 0; i < slots && !OuterFull(); ++i) {
            const float h = SegHash(ring, static_cast<uint32_t>(i));
            // A slot is filled when h ≥ 1 − density. At density 0.3, only hashes in [0.7, 1] pass,
            // which is about 30 % of the slots.
            if (h < 1.0f - density) continue;
            const float theta = (static_cast<float>(i) + 0.5f) * slotStep;
            // A second hash keyed off the ring sets the z jitter, so zt lies within ±jitter/2 of
            // zmid.
            const float h2 = SegHash(31u * ring + 7u, static_cast<uint32_t>(i));
            const float zt = zmid + (h2 - 0.5f) * jitter;
            // Only the inner end takes the sway, turn and noise; the wall end stays at the slot
            // centre theta, so the tentacle leans.
            const float phi = theta + sway + turn + (h - 0.5f) * 2.0f * p.TentacleNoiseAmount;
            const float px = p.InnerRadius * std::cos(phi) - d, py = p.InnerRadius * std::sin(phi);
            const float qx = ro * std::cos(theta) - d, qy = ro * std::sin(theta);
            // The radius reuses the presence hash h, which always lies in [1 − density, 1]. At
            // density 0.25, radii therefore fall in the top quarter of [min, max].
            const float radius = p.TentacleRadiusMin + (p.TentacleRadiusMax - p.TentacleRadiusMin) * h;
            const float dx = qx - px, dy = qy - py;
            const float len2 = dx * dx + dy * dy;
            if (!(len2 >= 1e-8f)) continue;
            const float len = std::sqrt(len2);
            // The unit direction is scaled by the embed depth, and both ends are pushed outward
            // along it so the tube sinks into the core and the wall.
            const float ux = dx / len * p.TentacleEmbedDepth, uy = dy / len * p.TentacleEmbedDepth;
            BuildCapsuleTube(px - ux, py - uy, zt, qx + ux, qy + uy, zt, radius * p.TentacleTaperInner,
                             radius * p.TentacleTaperOuter, p.TentacleSag, p.TentacleAttachFlare, steps, sides);
        }
    }
}

// Builds an open tube with no end caps: each step and side gives one quad, emitted as two
// triangles of three AddVertex calls each.
void TubeMeshEffect::BuildCapsuleTube(float ax, float ay, float az, float bx, float by, float bz, float r0, float r1,
                                      float sag, float flare, int steps, int sides) {
    const float dx = bx - ax, dy = by - ay, dz = bz - az;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(length >= 0.0001f)) return;
    const float ux = dx / length, uy = dy / length, uz = dz / length;
    float e1x, e1y, e1z;
    // The helper axis is chosen away from û so the cross product cannot collapse toward zero.
    if (std::fabs(ux) < 0.9f)
        e1x = 0.0f, e1y = uz, e1z = -uy; // û × (1, 0, 0)
    else
        e1x = -uz, e1y = 0.0f, e1z = ux; // û × (0, 1, 0)
    const float e1len = std::sqrt(e1x * e1x + e1y * e1y + e1z * e1z);
    if (!(e1len >= 0.0001f)) return;
    e1x /= e1len, e1y /= e1len, e1z /= e1len;
    // e2 = e1 × û, so e1, e2 and û form an orthonormal frame for the ring circles.
    const float e2x = e1y * uz - e1z * uy, e2y = e1z * ux - e1x * uz, e2z = e1x * uy - e1y * ux;

    const float sideStep = kTwoPi / static_cast<float>(sides);
    auto ring = [&](float t, float& cx, float& cy, float& cz, float& rho) {
        cx = ax + t * dx;
        // The parabola 4·sag·t(1−t) is 0 at both ends and lowers y by the full sag at t = 0.5.
        cy = ay + t * dy - 4.0f * sag * t * (1.0f - t);
        cz = az + t * dz;
        rho = r0 + (r1 - r0) * t;
        // The flare factor is 1 + flare at both ends and 1 at the middle. For example, a flare of
        // 0.5 makes the ends ×1.5.
        if (flare >= 0.0001f) rho *= 1.0f + flare * (1.0f - 4.0f * t * (1.0f - t));
    };
    for (int k = 0; k < steps && !OuterFull(); ++k) {
        const float t0 = static_cast<float>(k) / static_cast<float>(steps);
        const float t1 = static_cast<float>(k + 1) / static_cast<float>(steps);
        float c0x, c0y, c0z, rho0, c1x, c1y, c1z, rho1;
        ring(t0, c0x, c0y, c0z, rho0);
        ring(t1, c1x, c1y, c1z, rho1);
        for (int j = 0; j < sides && !OuterFull(); ++j) {
            const float a0 = static_cast<float>(j) * sideStep, a1 = static_cast<float>(j + 1) * sideStep;
            const float ca0 = std::cos(a0), sa0 = std::sin(a0), ca1 = std::cos(a1), sa1 = std::sin(a1);
            // Normals are purely radial in the e1/e2 plane; they ignore the slope from taper and
            // sag.
            const float n0x = ca0 * e1x + sa0 * e2x, n0y = ca0 * e1y + sa0 * e2y, n0z = ca0 * e1z + sa0 * e2z;
            const float n1x = ca1 * e1x + sa1 * e2x, n1y = ca1 * e1y + sa1 * e2y, n1z = ca1 * e1z + sa1 * e2z;
            auto corner = [&](float cx, float cy, float cz, float rho, float nx, float ny, float nz) {
                AddVertex(cx + nx * rho, cy + ny * rho, cz + nz * rho, nx, ny, nz);
            };
            // The first triangle is (c0,n0), (c0,n1), (c1,n0); the next three calls close the quad
            // with (c0,n1), (c1,n1), (c1,n0).
            corner(c0x, c0y, c0z, rho0, n0x, n0y, n0z);
            corner(c0x, c0y, c0z, rho0, n1x, n1y, n1z);
            corner(c1x, c1y, c1z, rho1, n0x, n0y, n0z);
            corner(c0x, c0y, c0z, rho0, n1x, n1y, n1z);
            corner(c1x, c1y, c1z, rho1, n1x, n1y, n1z);
            corner(c1x, c1y, c1z, rho1, n0x, n0y, n0z);
        }
    }
}

} // namespace Orvanti::Effects::Sources
