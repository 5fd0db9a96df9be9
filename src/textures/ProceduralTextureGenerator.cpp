/*
 * Renders seamless animated textures: pixel column i and row j become angles θ and φ, and the 4-D
 * point (cos θ, sin θ, cos φ, sin φ) on a torus is sampled, so opposite edges join without a seam.
 * SamplerFor picks one of five static samplers by style, and each maps that point, the parameters,
 * the time and the seed to one scalar v. Generate uses v both as a time-cycled hue and as the HSV
 * value of an opaque ARGB pixel. GenerateNew only allocates the buffer and calls Generate.
 */
#include "textures/ProceduralTextureGenerator.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/Numeric.h"
#include "textures/ColorSpace.h"
#include "textures/Noise4D.h"
#include "core/MathConstants.h"

namespace Orvanti::Core::Textures {

namespace {
using Num::WrapAdd;
using Num::WrapMul;

using ::Orvanti::Core::Num::kTwoPi;
using ::Orvanti::Core::Num::kPi;

// Every noise layer shares the record's seed; a wrapping add of a per-call offset gives each layer
// its own field without signed overflow near the int32 limit.
float Fbm(float x, float y, float z, float w, int octaves, int32_t seed, int32_t offset) {
    return Noise4D::Fbm(x, y, z, w, octaves, WrapAdd(seed, offset));
}

using Sampler = float (*)(float, float, float, float, const ProceduralTextureParams&, float, int32_t);

// Style values that name no enumerator fall to the default branch and render as liquid plasma.
// FromJson accepts such values as plain integers.
Sampler SamplerFor(TextureStyleVariant style) {
    switch (style) {
    case TextureStyleVariant::PsychedelicInterference: return &ProceduralTextureGenerator::SampleInterference;
    case TextureStyleVariant::SwirlVortex: return &ProceduralTextureGenerator::SampleSwirlVortex;
    case TextureStyleVariant::FractalDream: return &ProceduralTextureGenerator::SampleFractalDream;
    case TextureStyleVariant::NeonCellular: return &ProceduralTextureGenerator::SampleNeonCellular;
    default: return &ProceduralTextureGenerator::SampleLiquidPlasma;
    }
}
} // namespace

void ProceduralTextureGenerator::Generate(const ProceduralTextureParams& record, float time,
                                          std::span<uint32_t> pixels, int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        throw std::out_of_range("ProceduralTextureGenerator: pixel array shorter than width x height");

    std::vector<float> cosX(static_cast<size_t>(width)), sinX(static_cast<size_t>(width));
    std::vector<float> cosY(static_cast<size_t>(height)), sinY(static_cast<size_t>(height));
    for (int i = 0; i < width; ++i) {
        // The +0.5 samples pixel centres. Width 4 gives θ = π/4, 3π/4, 5π/4 and 7π/4, so column 3
        // sits one step before column 0 on the circle, exactly as adjacent columns do.
        const float theta = (static_cast<float>(i) + 0.5f) / static_cast<float>(width) * kTwoPi;
        cosX[static_cast<size_t>(i)] = std::cos(theta);
        sinX[static_cast<size_t>(i)] = std::sin(theta);
    }
    for (int j = 0; j < height; ++j) {
        const float phi = (static_cast<float>(j) + 0.5f) / static_cast<float>(height) * kTwoPi;
        cosY[static_cast<size_t>(j)] = std::cos(phi);
        sinY[static_cast<size_t>(j)] = std::sin(phi);
    }

    const Sampler sample = SamplerFor(record.Style);
    const float saturation = Num::Clamp(record.Saturation, 0.0f, 1.0f);
    for (int j = 0; j < height; ++j) {
        const float c = cosY[static_cast<size_t>(j)], d = sinY[static_cast<size_t>(j)];
        uint32_t* row = pixels.data() + static_cast<size_t>(j) * static_cast<size_t>(width);
        for (int i = 0; i < width; ++i) {
            // Time comes from the argument; record.Time is never read here.
            const float v = sample(cosX[static_cast<size_t>(i)], sinX[static_cast<size_t>(i)], c, d, record, time,
                                   record.Seed);
            // Hue wraps into [0, 1): time 2, ColorSpeed 0.3 and v 0.7 give 1.3, then 0.3. The
            // floor also maps a negative −0.25 to 0.75.
            float hue = time * record.ColorSpeed + v;
            hue -= std::floor(hue);
            // Contrast and Brightness act as one multiplier on v, and a product above 1 clips the
            // value at 1.
            const float value = Num::Clamp(v * record.Contrast * record.Brightness, 0.0f, 1.0f);
            const Rgb8 rgb = HsvToRgb(hue, saturation, value);
            row[i] = 0xFF000000u | (static_cast<uint32_t>(rgb.R) << 16) | (static_cast<uint32_t>(rgb.G) << 8) |
                     static_cast<uint32_t>(rgb.B);
        }
    }
}

std::vector<uint32_t> ProceduralTextureGenerator::GenerateNew(const ProceduralTextureParams& record, float time,
                                                              int width, int height) {
    if (width <= 0 || height <= 0) return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    Generate(record, time, pixels, width, height);
    return pixels;
}

// Uses domain warping: four fBm fields m1–m4, at 0.7 and 0.6 times Frequency and each with its own
// coordinate shift and seed offset, displace the point before a final fBm at full Frequency.
float ProceduralTextureGenerator::SampleLiquidPlasma(float a, float b, float c, float d,
                                                     const ProceduralTextureParams& record, float t, int32_t s) {
    const float f = record.Frequency, g = record.WarpStrength;
    const int o = record.Octaves;
    const float qf = 0.7f * f;
    const float qa = qf * a, qb = qf * b, qc = qf * c, qd = qf * d;
    // Time moves only the fourth coordinate, by the same amount for every pixel, so the image
    // stays periodic while it animates.
    const float wq = qd + 0.3f * t;
    const float m1 = Fbm(qa, qb, qc, wq, o, s, 0);
    const float m2 = Fbm(qa + 3.7f, qb + 1.3f, qc + 2.1f, wq, o, s, 5);
    const float rf = 0.6f * f;
    const float ra = rf * a, rb = rf * b, rc = rf * c, rd = rf * d;
    const float wr = rd + 0.25f * t;
    const float m3 = Fbm(ra + 7.1f, rb + 4.5f, rc + 0.9f, wr, o, s, 11);
    const float m4 = Fbm(ra + 1.5f, rb + 8.3f, rc + 5.7f, wr, o, s, 19);
    // Each field is centred on 0.5 and scaled by 2 × WarpStrength. With m1 = 0.75 and WarpStrength
    // 0.5, a moves by 0.25; WarpStrength 0 leaves a plain fBm of the torus point.
    return Fbm(((m1 - 0.5f) * g * 2.0f + a) * f, ((m2 - 0.5f) * g * 2.0f + b) * f, ((m3 - 0.5f) * g * 2.0f + c) * f,
               ((m4 - 0.5f) * g * 2.0f + d) * f + 0.15f * t, o, s, 31);
}

// Sums eight sinusoids, a sine and a cosine for each of four waves, with each wave's direction
// angle taken from a hash of the seed.
float ProceduralTextureGenerator::SampleInterference(float a, float b, float c, float d,
                                                     const ProceduralTextureParams& record, float t, int32_t s) {
    struct Wave {
        int32_t SeedOffset;
        float Phase, Speed;
    };
    static constexpr Wave kWaves[4] = {{0, 0.0f, 1.0f}, {31, 2.09f, 0.73f}, {71, 4.19f, 1.31f}, {113, 1.05f, 0.57f}};
    const float l = kPi * record.Frequency;
    float sum = 0.0f;
    for (const Wave& wave : kWaves) {
        const float h = Noise4D::Hash01(WrapAdd(WrapAdd(wave.SeedOffset, s), 3)) * 1.618f;
        const float angle = (h - std::floor(h)) * kPi + wave.Phase;
        const float cs = std::cos(angle), sn = std::sin(angle);
        const float tt = wave.Speed * t;
        sum += std::sin((a * cs + b * sn + c * 0.5f + d * 0.3f) * l + tt);
        sum += std::cos((cs * c + sn * d + a * 0.4f + b * 0.2f) * l + tt * 0.7f + angle);
    }
    // Eight terms, each in [−1, 1], sum to [−8, 8]. Multiplying by 0.0625 and adding 0.5 maps that
    // onto [0, 1]; for example −8 becomes 0 and 8 becomes 1.
    return sum * 0.125f * 0.5f + 0.5f;
}

// A low-frequency fBm (0.3 × Frequency) sets a rotation angle of up to WarpStrength × π. The (a,
// b) and (c, d) pairs are rotated by differently scaled angles plus time, and the rotated point
// feeds a final fBm with seed offset 37.
float ProceduralTextureGenerator::SampleSwirlVortex(float a, float b, float c, float d,
                                                    const ProceduralTextureParams& record, float t, int32_t s) {
    const float f = record.Frequency, g = record.WarpStrength;
    const int o = record.Octaves;
    const float k = 0.3f * f;
    const float n = Fbm(k * a, k * b, k * c, k * d, o, s, 0);
    const float angle = g * (n * kPi);
    const float tt = 0.4f * t;
    const float alpha = angle + tt;
    const float c1 = std::cos(alpha), s1 = std::sin(alpha);
    const float beta = angle * 0.7f + tt * 0.6f;
    const float c2 = std::cos(beta), s2 = std::sin(beta);
    return Fbm((c1 * a - s1 * b) * f, (c1 * b + s1 * a) * f, (c2 * c - s2 * d) * f, (s2 * c + c2 * d) * f, o, s, 37);
}

float ProceduralTextureGenerator::SampleFractalDream(float a, float b, float c, float d,
                                                     const ProceduralTextureParams& record, float t, int32_t s) {
    const float f = record.Frequency, g = record.WarpStrength;
    const int o = record.Octaves > 5 ? record.Octaves : 5;
    const float qf = 0.5f * f;
    const float qa = qf * a, qb = qf * b, qc = qf * c, qd = qf * d;
    const float w1 = qd + 0.2f * t, w2 = qd + 0.18f * t;
    const float q1 = Fbm(qa, qb, qc, w1, o, s, 0) * g;
    const float q2 = Fbm(qa + 5.2f, qb + 1.8f, qc + 3.4f, w1, o, s, 7) * g;
    const float q3 = Fbm(qa + 2.3f, qb + 6.1f, qc + 0.7f, w2, o, s, 13) * g;
    const float q4 = Fbm(qa + 8.9f, qb + 3.3f, qc + 5.6f, w2, o, s, 23) * g;
    // WarpStrength multiplies q before the 0.5 is subtracted, so WarpStrength 0 gives a constant
    // shift of −1 on every axis rather than no shift. The r fields behave the same way with half
    // the strength.
    const float pa = (q1 - 0.5f) * 2.0f + a, pb = (q2 - 0.5f) * 2.0f + b;
    const float pc = (q3 - 0.5f) * 2.0f + c, pd = (q4 - 0.5f) * 2.0f + d;
    const float fa = f * pa, fb = f * pb, fc = f * pc, fd = f * pd;
    const float w3 = fd + 0.1f * t, w4 = fd + 0.08f * t;
    const float r1 = Fbm(fa, fb, fc, w3, o, s, 41) * g * 0.5f;
    const float r2 = Fbm(fa + 1.7f, fb + 4.9f, fc + 2.2f, w3, o, s, 53) * g * 0.5f;
    const float r3 = Fbm(fa + 6.3f, fb + 0.8f, fc + 7.1f, w4, o, s, 67) * g * 0.5f;
    const float r4 = Fbm(fa + 4.0f, fb + 7.5f, fc + 1.4f, w4, o, s, 79) * g * 0.5f;
    const float n = Noise4D::Fbm(((r1 - 0.5f) * 2.0f + pa) * f, ((r2 - 0.5f) * 2.0f + pb) * f,
                                 ((r3 - 0.5f) * 2.0f + pc) * f, ((r4 - 0.5f) * 2.0f + pd) * f, o, WrapAdd(s, 97),
                                 2.1f, 0.45f);
    // Shapes |n| with exponent 1 / Contrast, where Contrast is floored at 0.1. Contrast 2 takes a
    // square root, and 0.1 or less gives exponent 10; Generate then multiplies by Contrast again.
    return std::pow(std::fabs(n), 1.0f / Num::Max(0.1f, record.Contrast));
}

// Builds a cellular distance field: the point is scaled by 1.5 × Frequency, and each of the 16
// cells from its floor cell to +1 on every axis holds one hashed, time-wobbled feature point. The
// nearest distance becomes a bright core.
float ProceduralTextureGenerator::SampleNeonCellular(float a, float b, float c, float d,
                                                     const ProceduralTextureParams& record, float t, int32_t s) {
    const float k = 1.5f * record.Frequency;
    const float pa = k * a, pb = k * b, pc = k * c, pd = k * d;
    const int32_t cx0 = Num::FloorToInt(pa), cy0 = Num::FloorToInt(pb);
    const int32_t cz0 = Num::FloorToInt(pc), cw0 = Num::FloorToInt(pd);
    float best = std::numeric_limits<float>::max();
    for (int ow = 0; ow <= 1; ++ow)
        for (int oz = 0; oz <= 1; ++oz)
            for (int oy = 0; oy <= 1; ++oy)
                for (int ox = 0; ox <= 1; ++ox) {
                    const int32_t cx = WrapAdd(cx0, ox), cy = WrapAdd(cy0, oy);
                    const int32_t cz = WrapAdd(cz0, oz), cw = WrapAdd(cw0, ow);
                    // Combines the cell coordinates and the seed with wrapping multiply-adds. Each
                    // of the four calls permutes the multipliers and adds its own extra, so every
                    // axis gets a separate hash.
                    auto mix = [&](int32_t kx, int32_t ky, int32_t kz, int32_t kw, int32_t extra) {
                        int32_t h = WrapAdd(WrapMul(cx, kx), s);
                        h = WrapAdd(h, WrapMul(cy, ky));
                        h = WrapAdd(h, WrapMul(cz, kz));
                        h = WrapAdd(h, WrapMul(cw, kw));
                        return Noise4D::Hash01(WrapAdd(h, extra));
                    };
                    const float h1 = mix(127, 311, 74161, 104729, 0);
                    const float h2 = mix(311, 74161, 104729, 127, 7);
                    const float h3 = mix(74161, 104729, 127, 311, 13);
                    const float h4 = mix(104729, 127, 311, 74161, 19);
                    const float fx = static_cast<float>(cx) + h1 + std::sin(h1 * 6.28f + 0.5f * t) * 0.15f;
                    const float fy = static_cast<float>(cy) + h2 + std::cos(6.28f * h2 + 0.4f * t) * 0.15f;
                    const float fz = static_cast<float>(cz) + h3 + std::sin(h3 * 6.28f + 0.3f * t) * 0.12f;
                    const float fw = static_cast<float>(cw) + h4 + std::cos(6.28f * h4 + 0.35f * t) * 0.12f;
                    const float dx = pa - fx, dy = pb - fy, dz = pc - fz, dw = pd - fw;
                    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
                    if (dist < best) best = dist;
                }
    // A distance of 0 gives 1, 0.3 gives 0.5, and 0.6 or more gives 0.
    return 1.0f - Smoothstep(0.0f, 0.6f, best);
}

// Clamps x's position between the edges to u in [0, 1] and returns 3u² − 2u³; for example
// Smoothstep(0, 0.6, 0.3) gives u = 0.5 and returns 0.5.
float ProceduralTextureGenerator::Smoothstep(float edge0, float edge1, float x) {
    const float u = Num::Clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

} // namespace Orvanti::Core::Textures
