// The alien lifeform's world and its look: the terrain, the blob field, the march through
// both, the normals, the contact shadow, sky and environment, and the shading of a pixel.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "rendering/SimdMath.h"
#include "effects/sources/raymarch/AlienLifeformEffect.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

namespace {
constexpr float kStart = 0.05f;
constexpr float kFarthest = 34.0f;
constexpr float kCeiling = 8.0f;
constexpr float kSurface = 0.007f;
constexpr float kStep = 0.72f;

SdfVec3 Normalised(SdfVec3 v) {
    const float length = v.Length();
    return v * (1.0f / length);
}
} // namespace

SdfVec3 AlienLifeformEffect::LightDir() {
    static const SdfVec3 light = Normalised({0.4f, 1.1f, -0.35f});
    return light;
}

AlienLifeformEffect::TerrainField::TerrainField(const Params& p)
    : A1(0.62f * p.TerrainAmplitude), A2(0.38f * p.TerrainAmplitude), Fx1(0.52f * p.TerrainFrequency),
      Fx2(1.43f * p.TerrainFrequency) {}

// The polynomial sine of SimdMath (the 4-lane march uses its lane form, so both agree):
// the march reads the terrain at every step and the exact sine was a third of a frame.
// Measured against the exact sine (three looks × three times at 320×180, 57,600 pixels a
// frame): 28 to 110 pixels differ, nearly all by 1 level; at most 1 pixel a frame by more
// than 8 (worst 37), single pixels on silhouettes.
float AlienLifeformEffect::TerrainField::Height(float x, float z) const {
    return A1 * Rendering::SimdMath::SinPoly(Fx1 * x + 0.31f * z) +
           A2 * Rendering::SimdMath::SinPoly(Fx2 * x - 0.47f * z + 1.07f);
}

float AlienLifeformEffect::TerrainTopNear(const Params& p, SdfVec3 eye) {
    const TerrainField t(p);
    // Marched points lie within kFarthest of the eye. Below 1e4 the sine's argument
    // reduction keeps |sin| within 1 + 1e-5; the margins cover that and the subtraction.
    const float reach = kFarthest + 1.0f;
    const float ax = std::fabs(eye.x) + reach, az = std::fabs(eye.z) + reach;
    const float arg1 = std::fabs(t.Fx1) * ax + 0.31f * az;
    const float arg2 = std::fabs(t.Fx2) * ax + 0.47f * az + 1.07f;
    if (!(arg1 < 1.0e4f && arg2 < 1.0e4f)) return std::numeric_limits<float>::infinity();
    return (std::fabs(t.A1) + std::fabs(t.A2)) * 1.001f + 1.0e-3f;
}

float AlienLifeformEffect::SampleTerrainHeight(float x, float z, const Params& p) { return TerrainField(p).Height(x, z); }

int AlienLifeformEffect::StepsForQuality(float quality) {
    return std::clamp(Num::RoundEvenToInt(64.0f * quality), 24, 64);
}

float AlienLifeformEffect::EvalBlobs(float x, float y, float z) const {
    const float k = Smoothness;
    float d = std::numeric_limits<float>::max();
    for (int i = 0; i < ActiveClusterCount; ++i) {
        const float cx = x - ClusterCenterX[i], cy = y - ClusterCenterY[i], cz = z - ClusterCenterZ[i];
        const float dc = std::sqrt(cx * cx + cy * cy + cz * cz) - ClusterBound[i];
        if (dc > k) {
            // Far from the creature: its bounding sphere, shrunk by its largest squash.
            d = blend_(d, dc * clusterInvMaxSquash_[i]);
            continue;
        }
        const int first = kMaxBlobs * i;
        for (int idx = first; idx < first + ActiveBlobCount; ++idx) {
            const float qx = (x - BlobX[idx]) * BlobSqrtSquash[idx];
            const float qy = (y - BlobY[idx]) * BlobInvSquash[idx];
            const float qz = (z - BlobZ[idx]) * BlobSqrtSquash[idx];
            d = blend_(d, std::sqrt(qx * qx + qy * qy + qz * qz) - BlobRadius[idx]);
        }
    }
    return d;
}

AlienLifeformEffect::MarchResult AlienLifeformEffect::MarchRay(SdfVec3 o, SdfVec3 dir, const Params& p,
                                                               int maxSteps) const {
    const TerrainField terrain(p);
    MarchResult m;
    m.Distance = kStart;
    while (m.Steps < maxSteps) {
        if (m.Distance > kFarthest) return m;
        const float px = o.x + dir.x * m.Distance, py = o.y + dir.y * m.Distance, pz = o.z + dir.z * m.Distance;
        if (py > kCeiling) return m;
        const float above = py - terrain.Height(px, pz);
        const float blob = EvalBlobs(px, py, pz);
        ++m.Steps;
        if (blob < above) {
            if (blob < kSurface) {
                m.Hit = Blob;
                return m;
            }
            m.Distance += kStep * blob;
        } else {
            if (above < kSurface) {
                m.Hit = Terrain;
                return m;
            }
            m.Distance += kStep * above;
        }
    }
    return m;
}

SdfVec3 AlienLifeformEffect::CalcBlobNormal(float x, float y, float z) const {
    constexpr float e = 0.004f;
    const float f1 = EvalBlobs(x + e, y - e, z - e);
    const float f2 = EvalBlobs(x - e, y - e, z + e);
    const float f3 = EvalBlobs(x - e, y + e, z - e);
    const float f4 = EvalBlobs(x + e, y + e, z + e);
    const SdfVec3 n{f1 - f2 - f3 + f4, -f1 - f2 + f3 + f4, -f1 + f2 - f3 + f4};
    const float length = n.Length();
    if (!(length >= 1e-6f)) return {0.0f, 1.0f, 0.0f};
    return n * (1.0f / length);
}

SdfVec3 AlienLifeformEffect::CalcTerrainNormal(float x, float z, const Params& p) {
    const TerrainField t(p);
    return Normalised({t.Height(x - 0.08f, z) - t.Height(x + 0.08f, z), 0.16f,
                       t.Height(x, z - 0.08f) - t.Height(x, z + 0.08f)});
}

float AlienLifeformEffect::ContactShadow(float x, float y, float z, const Params& p) const {
    const float W = p.ShadowSoftness;
    float nearest = std::numeric_limits<float>::max();
    for (int i = 0; i < ActiveClusterCount; ++i)
        for (int k = kMaxBlobs * i; k < kMaxBlobs * i + ActiveBlobCount; ++k) {
            const float dx = x - BlobX[k], dz = z - BlobZ[k];
            const float across = std::sqrt(dx * dx + dz * dz);
            if (across > 5.0f) continue;
            const float above = std::max(BlobY[k] - y, 0.0f);
            nearest = std::min(nearest, std::max(across - (0.4f * above * W + BlobRadius[k]), 0.0f));
        }
    // Mended: with a softness of 0 the reach divides 0 by 0 where a blob touches; the limit
    // of a vanishing softness is taken instead (shadow only where the gap is 0).
    const float reach = nearest > 0.0f ? nearest / (1.8f * W) : 0.0f;
    return 1.0f - p.ShadowStrength * Num::Clamp(1.0f - reach, 0.0f, 1.0f);
}

SdfVec3 AlienLifeformEffect::SampleEnvMap(float rx, float ry) {
    const float c = Num::Clamp((ry + 1.0f) * 0.5f, 0.0f, 1.0f);
    const float tint = 0.12f * (0.5f * rx + 0.5f);
    return {0.55f - 0.47f * c + tint, 0.30f - 0.26f * c, 0.08f + 0.20f * c - 0.5f * tint};
}

SdfVec3 AlienLifeformEffect::SkyColor(SdfVec3 d) {
    const float v = Num::Clamp(1.5f * d.y + 0.05f, 0.0f, 1.0f);
    const float s = std::max(0.0f, 0.3f * d.x + 0.9f * d.y + 0.2f * d.z);
    const float g = 0.5f * s * s * s;
    return {0.5f - 0.44f * v + 0.4f * g, 0.28f - 0.24f * v + 0.15f * g, 0.10f + 0.12f * v};
}

uint32_t AlienLifeformEffect::ToArgb(SdfVec3 c) {
    auto channel = [](float v) {
        const float lit = std::sqrt(std::max(0.0f, v)) * 255.0f;  // NaN → 0
        return static_cast<uint32_t>(Core::ColorKit::ByteTruncated(lit));
    };
    return 0xFF000000u | channel(c.x) << 16 | channel(c.y) << 8 | channel(c.z);
}

uint32_t AlienLifeformEffect::ShadePixel(SdfVec3 o, SdfVec3 D, float distance, int material, const Params& p,
                                         float flash) const {
    SdfVec3 colour;
    if (material == Miss) {
        colour = SkyColor(D);  // the sky is never fogged
    } else {
        const SdfVec3 P = o + D * distance;
        const SdfVec3 light = LightDir();
        if (material == Blob) {
            const SdfVec3 n = CalcBlobNormal(P.x, P.y, P.z);
            const float diffuse = std::max(0.0f, SdfVec3::Dot(light, n));
            const SdfVec3 half = light - D;
            const float halfDot = std::max(0.0f, SdfVec3::Dot(half, n) / half.Length());  // NaN → 0
            const float specular = std::pow(halfDot, p.Shininess) * p.SpecularStrength;
            const SdfVec3 reflection = D - n * (2.0f * SdfVec3::Dot(D, n));
            const SdfVec3 environment = SampleEnvMap(reflection.x, reflection.y);
            const float fresnel = Num::Clamp(SdfVec3::Dot(D, n) + 1.0f, 0.0f, 1.0f);
            const float weight = (0.5f * fresnel * fresnel + 0.5f) * p.EnvMapStrength;
            const float a = p.AmbientStrength, delta = diffuse * p.DiffuseStrength;
            colour = environment * weight + SdfVec3{0.12f * a + 0.2f * delta + 0.95f * specular,
                                                    0.42f * a + 0.52f * delta + 0.95f * specular,
                                                    0.5f * a + 0.6f * delta + specular};
        } else {
            const SdfVec3 n = CalcTerrainNormal(P.x, P.z, p);
            const float lambert = std::max(0.05f, SdfVec3::Dot(light, n));
            const float lit = lambert * ContactShadow(P.x, P.y, P.z, p);
            colour = {0.62f * lit + 0.093f, 0.46f * lit + 0.0552f, 0.22f * lit + 0.022f};
        }
        if (p.AtmosphereStrength > 0.001f) {
            const float w = 1.0f - std::exp(-0.055f * p.AtmosphereStrength * distance);
            colour = colour + (SdfVec3{0.48f, 0.28f, 0.10f} - colour) * w;
        }
    }
    if (flash > 0.001f) {
        const float k = 0.75f * flash;
        colour = {colour.x + k * (1.0f - colour.x), colour.y + k * (1.0f - colour.y), colour.z + k * (1.0f - colour.z)};
    }
    return ToArgb(colour);
}

} // namespace Orvanti::Effects::Sources
