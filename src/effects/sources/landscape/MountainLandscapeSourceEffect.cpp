#include "effects/sources/landscape/MountainLandscapeSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "core/Float4.h"
#include "effects/sources/PixelMath.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::MountainLandscapeParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {

struct Vec3 {
    float X, Y, Z;
};
Vec3 NormalizedIfLong(Vec3 v) {
    const float len = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    if (len > 1e-4f) return {v.X / len, v.Y / len, v.Z / len};
    return v;
}
float Dot(Vec3 a, Vec3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

} // namespace

struct MountainLandscapeSourceEffect::FrameConstants {
    const MountainLandscapeParams* P;
    int W, H, Hr, Octaves;
    float CamX, CamY, Projection, HeightFactor, FlashTerm, EndDistance;
    Vec3 Light, Half;
    uint32_t HorizonColor;
    uint32_t* Tiles; // the 4-lane march's scratch, 4 columns × (H − Hr) rows per group
};

float MountainLandscapeSourceEffect::SampleHeight(float x, float z, int octaves) {
    float a = 1.0f, f = 0.012f, sum = 0.0f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        const float fi = static_cast<float>(i);
        sum += a * std::sin(0.73f * (z * f) + x * f + 1.3f * fi) + a * std::sin(1.1f * (z * f) - 0.6f * (x * f) + 0.7f * fi);
        norm += 2.0f * a;
        a *= 0.55f;
        f *= 2.1f;
    }
    return sum / norm + 0.5f;
}

uint32_t MountainLandscapeSourceEffect::PackRgb(float r, float g, float b) {
    return PackOpaque(ChannelByte(r), ChannelByte(g), ChannelByte(b));
}

uint32_t MountainLandscapeSourceEffect::LerpColor(uint32_t a, uint32_t b, float t) {
    // Callers pass 0..1; the weight is held to 0..256 so a NaN fraction cannot overflow.
    const uint32_t w = static_cast<uint32_t>(TruncClamp(t * 256.0f, 0, 256));
    auto mix = [&](int shift) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        return ((ca * (256 - w) + cb * w) >> 8) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

uint32_t MountainLandscapeSourceEffect::GetTerrainColor(float k, int palette, float shift, float brightness) {
    float r, g, b;
    switch (palette) {
    case 1: r = 0.5f + 0.5f * k; g = 0.6f + 0.35f * k; b = 0.8f + 0.2f * k; break;
    case 2: r = 0.75f + 0.25f * k; g = 0.5f + 0.15f * k; b = 0.2f + 0.1f * k; break;
    case 3: HsvToRgb(0.75f + 0.25f * k + shift, 0.8f, 0.5f + 0.5f * k, r, g, b); break;
    default:
        if (k > 0.8f) { r = 0.9f; g = 0.9f; b = 0.9f; }
        else if (k > 0.55f) { r = 0.5f; g = 0.45f; b = 0.4f; }
        else if (k > 0.25f) { r = 0.2f; g = 0.45f; b = 0.15f; }
        else { r = 0.2f; g = 0.3f; b = 0.5f; }
        break;
    }
    const float br = ClampF(brightness, 0.0f, 2.0f);
    return PackOpaque(TruncClamp((br * r) * 255.0f, 0, 255), TruncClamp((br * g) * 255.0f, 0, 255),
                      TruncClamp((br * b) * 255.0f, 0, 255));
}

void MountainLandscapeSourceEffect::GetSkyColors(int mode, uint32_t& top, uint32_t& horizon) {
    switch (mode) {
    case 1: top = PackRgb(0.01f, 0.01f, 0.08f); horizon = PackRgb(0.05f, 0.05f, 0.18f); break;
    case 2: top = PackRgb(0.05f, 0.1f, 0.05f); horizon = PackRgb(0.25f, 0.55f, 0.1f); break;
    case 3: top = PackRgb(0.25f, 0.45f, 0.85f); horizon = PackRgb(0.7f, 0.82f, 0.98f); break;
    default: top = PackRgb(0.05f, 0.03f, 0.15f); horizon = PackRgb(0.8f, 0.25f, 0.05f); break;
    }
}

void MountainLandscapeSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const MountainLandscapeParams& p = context.ParamsOrDefault<MountainLandscapeParams>();
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;

    FrameConstants k{};
    k.P = &p;
    k.W = W;
    k.H = H;
    uint32_t top = 0;
    GetSkyColors(p.SkyMode, top, k.HorizonColor);
    // A horizon outside 0..1 is held to the frame's edge (NaN to the top) so no write leaves it.
    const float horizon = p.Horizon > 1.0f ? 1.0f : (p.Horizon >= 0.0f ? p.Horizon : 0.0f);
    k.Hr = TruncClamp(static_cast<float>(H) * horizon, 0, H);
    struct Sky {
        FrameBuffer& target;
        uint32_t top, horizon;
        int hr;
    } sky{target, top, k.HorizonColor, k.Hr};
    Rendering::ParallelRender::RowRanges(k.Hr, [&sky](int y0, int y1) {
        const int H = sky.target.Height, W = sky.target.Width;
        for (int y = y0; y < y1; ++y) {
            const float t = H > 1 ? static_cast<float>(y) / static_cast<float>(sky.hr) : 0.0f;
            std::fill(sky.target.Row(y), sky.target.Row(y) + W, LerpColor(sky.top, sky.horizon, t));
        }
    });

    k.CamX = context.Time * p.FlySpeed;
    k.CamY = p.FlyHeight;
    k.Projection = static_cast<float>(H) * 0.7f;
    k.HeightFactor = p.HeightScale * p.TerrainScale;
    k.Octaves = std::clamp(p.Octaves, 1, 5);
    k.FlashTerm = context.State.FlashIntensity * p.FlashBrightness;
    k.EndDistance = std::min(p.ViewDistance, kMaxMarchDistance);
    const float ce = std::cos(p.LightElevation);
    k.Light = NormalizedIfLong({ce * std::cos(p.LightAngle), std::sin(p.LightElevation), ce * std::sin(p.LightAngle)});
    k.Half = NormalizedIfLong({k.Light.X, k.Light.Y + 1.0f, k.Light.Z});

    if (k.Hr >= H) return; // no ground row on screen
    if (UseSimd.load(std::memory_order_relaxed)) {
        // The pool spreads groups of four columns; each band marches them in tiles of up to
        // four groups (a cache line of pixels per row), each group with its own scratch.
        const int groups = W / 4;
        const size_t needed = static_cast<size_t>(groups) * 4 * static_cast<size_t>(H - k.Hr);
        if (tiles_.size() < needed) tiles_.resize(needed);
        k.Tiles = tiles_.data();
        struct Job {
            const FrameConstants& k;
            FrameBuffer& target;
        } job{k, target};
        Rendering::ParallelRender::RowRanges(groups, [&job](int g0, int g1) {
            for (int g = g0; g < g1; g += 4) MarchColumnGroups(job.k, job.target, g, std::min(g1, g + 4));
        });
        MarchColumns(k, target, 4 * groups, W);
    } else {
        Rendering::ParallelRender::RowRanges(W, [&](int x0, int x1) { MarchColumns(k, target, x0, x1); });
    }
}

uint32_t MountainLandscapeSourceEffect::ShadeSample(const FrameConstants& k, float A, float hw, float slopeX,
                                                    float slopeZ) {
    const MountainLandscapeParams& p = *k.P;
    const Vec3 N = NormalizedIfLong({slopeX, 1.0f, slopeZ});
    const float diffuse = ClampF(Dot(N, k.Light), 0.0f, 1.0f);
    const float specular = std::pow(ClampF(Dot(N, k.Half), 0.0f, 1.0f), p.SpecularPower);
    const float brightness =
        ClampF(p.AmbientLight + diffuse * p.DiffuseStrength + specular * p.SpecularStrength + k.FlashTerm, 0.0f, 2.0f);
    return Colour(k, A, hw, brightness);
}

uint32_t MountainLandscapeSourceEffect::Colour(const FrameConstants& k, float A, float hw, float brightness) {
    const MountainLandscapeParams& p = *k.P;
    const float heightFraction = ClampF(hw / (k.HeightFactor + 0.001f), 0.0f, 1.0f);
    const float haze = ClampF(A / p.ViewDistance * p.HazeDensity, 0.0f, 1.0f);
    return LerpColor(GetTerrainColor(heightFraction, p.ColorPalette, p.TerrainColorShift, brightness), k.HorizonColor,
                     haze);
}

namespace {
// Sine and cosine of |x| ≤ 0.75 by their series to x⁷ and x⁸ (error below 3e-7 there).
void SeriesSinCos(Core::Float4 x, Core::Float4& sine, Core::Float4& cosine) {
    using Core::Float4;
    const Float4 x2 = x * x;
    sine = x + x * x2 * (Float4(-1.0f / 6.0f) + x2 * (Float4(1.0f / 120.0f) + x2 * Float4(-1.0f / 5040.0f)));
    cosine = Float4(1.0f) +
             x2 * (Float4(-0.5f) + x2 * (Float4(1.0f / 24.0f) + x2 * (Float4(-1.0f / 720.0f) + x2 * Float4(1.0f / 40320.0f))));
}

// ClampF on four lanes: NaN passes through.
Core::Float4 ClampPassingNaN(Core::Float4 v, float lo, float hi) {
    using Core::Float4;
    return Float4::Select(v < Float4(lo), Float4(lo), Float4::Select(v > Float4(hi), Float4(hi), v));
}
} // namespace

Core::Int4 MountainLandscapeSourceEffect::ColourLanes(const FrameConstants& k, Core::Float4 hw,
                                                     Core::Float4 brightness, uint32_t hazeWeight) {
    // Colour's float operations per lane, for the palettes without a hue (not 3).
    using Core::Float4;
    using Core::Int4;
    const MountainLandscapeParams& p = *k.P;
    const Float4 h = ClampPassingNaN(hw / Float4(k.HeightFactor + 0.001f), 0.0f, 1.0f);
    Float4 r, g, b;
    switch (p.ColorPalette) {
    case 1: r = Float4(0.5f) + Float4(0.5f) * h; g = Float4(0.6f) + Float4(0.35f) * h; b = Float4(0.8f) + Float4(0.2f) * h; break;
    case 2: r = Float4(0.75f) + Float4(0.25f) * h; g = Float4(0.5f) + Float4(0.15f) * h; b = Float4(0.2f) + Float4(0.1f) * h; break;
    default: {
        const Float4 snow = h > Float4(0.8f), rock = h > Float4(0.55f), grass = h > Float4(0.25f);
        auto band = [&](float s, float ro, float gr, float water) {
            return Float4::Select(snow, Float4(s), Float4::Select(rock, Float4(ro), Float4::Select(grass, Float4(gr), Float4(water))));
        };
        r = band(0.9f, 0.5f, 0.2f, 0.2f);
        g = band(0.9f, 0.45f, 0.45f, 0.3f);
        b = band(0.9f, 0.4f, 0.15f, 0.5f);
        break;
    }
    }
    const Float4 br = ClampPassingNaN(brightness, 0.0f, 2.0f);
    auto channel = [&](Float4 c) {
        return Int4::Min(Int4::Max(Core::TruncateToInt((br * c) * Float4(255.0f)), Int4(0)), Int4(255));
    };
    // LerpColor toward the horizon colour with the step's weight.
    const Int4 w(static_cast<int32_t>(hazeWeight)), keep(256 - static_cast<int32_t>(hazeWeight));
    auto mix = [&](Int4 c, int shift) {
        const Int4 horizon(static_cast<int32_t>((k.HorizonColor >> shift) & 0xFFu));
        return (c * keep + horizon * w).ShiftRightLogical(8).ShiftLeft(shift);
    };
    return Int4(static_cast<int32_t>(0xFF000000u)) | mix(channel(r), 16) | mix(channel(g), 8) | mix(channel(b), 0);
}

void MountainLandscapeSourceEffect::MarchColumns(const FrameConstants& k, FrameBuffer& target, int x0, int x1) {
    const int W = k.W, H = k.H, hr = k.Hr, n = k.Octaves;
    const float E = k.HeightFactor;
    uint32_t* const pixels = target.Data();
    for (int x = x0; x < x1; ++x) {
        const float theta = (static_cast<float>(x) / static_cast<float>(W) - 0.5f) * 1.4f;
        const float s = std::sin(theta), c = std::cos(theta);
        // Near to far: a sample shows only where it reaches above every nearer sample of its
        // column, so near ground occludes the far ground behind it.
        int top = H;
        float A = 1.0f;
        while (A <= k.EndDistance && top > hr) {
            const float px = A * s + k.CamX, pz = A * c;
            const float hw = SampleHeight(px, pz, n) * E;
            const float row = ((k.CamY - hw) / A) * k.Projection + static_cast<float>(hr);
            // Ground still below the frame's bottom edge hides nothing yet.
            const int r = row < static_cast<float>(H) ? TruncClamp(row, hr, H - 1) : H;
            if (r < top) {
                const float hxp = SampleHeight(px + 2.0f, pz, n) * E, hxm = SampleHeight(px - 2.0f, pz, n) * E;
                const float hzp = SampleHeight(px, pz + 2.0f, n) * E, hzm = SampleHeight(px, pz - 2.0f, n) * E;
                const uint32_t colour = ShadeSample(k, A, hw, (hxm - hxp) / 4.0f, (hzm - hzp) / 4.0f);
                for (int y = r; y < top; ++y) pixels[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)] = colour;
                top = r;
            }
            A += std::max(1.0f, 0.008f * A);
        }
        // Ground beyond the view distance has faded into the horizon haze.
        for (int y = hr; y < top; ++y) pixels[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)] = k.HorizonColor;
    }
}

// Between polynomial seeds (every 8 samples) the waves' sines and cosines are turned on by
// angle addition: by one unit's turn where the march steps by exactly 1, by short series of the
// angle step where it steps farther (while every angle step stays within 0.75 rad). Against
// the exact path (bench/KernelAgreementBench, 60 default frames at 1280×720): worst channel
// difference 4 levels, 2,115 of 55.3 M pixels differ (slopes rounded differently, now and then
// a run's edge one row off). The show's two records (assets/scenes/mountain-landscape.json):
// 4,424 and 8,058 pixels (polynomial alone: 4,339 and 7,692), worst 157 and 86 levels (alone:
// 22 and 18), both a lit slope reaching one row higher over darker ground in one pixel of one
// frame.
void MountainLandscapeSourceEffect::MarchColumnGroups(const FrameConstants& k, FrameBuffer& target, int g0, int g1) {
    using Core::Float4;
    using Core::Int4;
    using Rendering::SimdMath;
    constexpr int kMaxOctaves = 5;
    constexpr int kTurnsPerSeed = 7;
    constexpr float kSeriesReach = 0.75f;
    const int W = k.W, H = k.H, hr = k.Hr, n = k.Octaves;
    const float E = k.HeightFactor;
    // Runs go to this tile's scratch, up to 16 columns wide, rows hr..H − 1, copied to the frame at
    // the end: writing the frame a column at a time would touch a cache line per pixel.
    // The groups' own scratch (4 columns × rows each), rows of `stride` pixels.
    const size_t stride = static_cast<size_t>(4 * (g1 - g0));
    uint32_t* const tile = k.Tiles + static_cast<size_t>(g0) * 4 * static_cast<size_t>(H - hr);
    auto at = [&](int y, int column) -> uint32_t& {
        return tile[static_cast<size_t>(y - hr) * stride + static_cast<size_t>(column)];
    };
    // Per octave: amplitude, frequency, phases, and the sines of the half steps between the
    // slope samples (±2 world units in x and z) in both waves' angles.
    float amp[kMaxOctaves], freq[kMaxOctaves], phase1[kMaxOctaves], phase2[kMaxOctaves];
    float dx1[kMaxOctaves], dx2[kMaxOctaves], dz1[kMaxOctaves], dz2[kMaxOctaves];
    float norm = 0.0f;
    {
        float a = 1.0f, f = 0.012f;
        for (int i = 0; i < n; ++i) {
            const float fi = static_cast<float>(i);
            amp[i] = a;
            freq[i] = f;
            phase1[i] = 1.3f * fi;
            phase2[i] = 0.7f * fi;
            // sin(θ − δ) − sin(θ + δ) = −2 cos θ sin δ
            dx1[i] = -2.0f * a * std::sin(2.0f * f);
            dx2[i] = 2.0f * a * std::sin(1.2f * f);
            dz1[i] = -2.0f * a * std::sin(1.46f * f);
            dz2[i] = -2.0f * a * std::sin(2.2f * f);
            norm += 2.0f * a;
            a *= 0.55f;
            f *= 2.1f;
        }
    }
    const float slopeScale = E / norm / 4.0f;
    const Float4 camX(k.CamX), camY(k.CamY), projection(k.Projection), hrF(static_cast<float>(hr)),
        heightF(static_cast<float>(H)), half(0.5f), e4(E), normF(norm);
    const Int4 hrI(hr), lastRow(H - 1), heightI(H);
    const MountainLandscapeParams& p = *k.P;
    const Float4 light[3] = {Float4(k.Light.X), Float4(k.Light.Y), Float4(k.Light.Z)};
    const Float4 halfway[3] = {Float4(k.Half.X), Float4(k.Half.Y), Float4(k.Half.Z)};
    const bool lanesColour = p.ColorPalette != 3; // the hue palette stays per lane
    const Float4 ambient(p.AmbientLight), diffuseStrength(p.DiffuseStrength), specularStrength(p.SpecularStrength),
        flashTerm(k.FlashTerm);
    for (int g = g0; g < g1; ++g) {
        const int x0 = 4 * g, c0 = 4 * (g - g0);
        alignas(16) float sines[4], cosines[4];
        for (int lane = 0; lane < 4; ++lane) {
            const float theta = (static_cast<float>(x0 + lane) / static_cast<float>(W) - 0.5f) * 1.4f;
            sines[lane] = std::sin(theta);
            cosines[lane] = std::cos(theta);
        }
        const Float4 s = Float4::Load(sines), c = Float4::Load(cosines);
        // Both wave angles grow by these per world unit of distance; their sines and cosines
        // turn the waves on by one unit where the march steps by exactly 1.
        Float4 turnSin1[kMaxOctaves], turnCos1[kMaxOctaves], turnSin2[kMaxOctaves], turnCos2[kMaxOctaves];
        Float4 rate1[kMaxOctaves], rate2[kMaxOctaves], fastest(0.0f);
        for (int i = 0; i < n; ++i) {
            const Float4 f(freq[i]);
            rate1[i] = f * (Float4(0.73f) * c + s);
            rate2[i] = f * (Float4(1.1f) * c - Float4(0.6f) * s);
            SimdMath::SinCosFine(rate1[i], turnSin1[i], turnCos1[i]);
            SimdMath::SinCosFine(rate2[i], turnSin2[i], turnCos2[i]);
            fastest = Float4::Max(fastest, Float4::Max(Float4::Abs(rate1[i]), Float4::Abs(rate2[i])));
        }
        alignas(16) float fastestLanes[4];
        fastest.Store(fastestLanes);
        // Longer steps turn by short series while every angle step stays within kSeriesReach.
        const float fastestRate = std::max(std::max(fastestLanes[0], fastestLanes[1]), std::max(fastestLanes[2], fastestLanes[3]));
        float lastStep = 1.0f;
        Float4 sin1[kMaxOctaves], cos1[kMaxOctaves], sin2[kMaxOctaves], cos2[kMaxOctaves];
        Int4 top(H);
        float A = 1.0f;
        int turnsLeft = 0; // turns before the next polynomial seed; 0 after a longer step
        while (A <= k.EndDistance && _mm_movemask_epi8(_mm_cmpgt_epi32(top.v, hrI.v)) != 0) {
            const Float4 a4(A);
            const Float4 px = a4 * s + camX, pz = a4 * c;
            Float4 sum(0.0f);
            if (turnsLeft > 0) {
                --turnsLeft;
                // Angle addition: (sin, cos) of θ + δ from those of θ and δ.
                auto turn = [](Float4& sine, Float4& cosine, Float4 turnSine, Float4 turnCosine) {
                    const Float4 next = sine * turnCosine + cosine * turnSine;
                    cosine = cosine * turnCosine - sine * turnSine;
                    sine = next;
                };
                if (lastStep == 1.0f) {
                    for (int i = 0; i < n; ++i) {
                        turn(sin1[i], cos1[i], turnSin1[i], turnCos1[i]);
                        turn(sin2[i], cos2[i], turnSin2[i], turnCos2[i]);
                    }
                } else {
                    const Float4 step(lastStep);
                    for (int i = 0; i < n; ++i) {
                        Float4 ts1, tc1, ts2, tc2;
                        SeriesSinCos(rate1[i] * step, ts1, tc1);
                        SeriesSinCos(rate2[i] * step, ts2, tc2);
                        turn(sin1[i], cos1[i], ts1, tc1);
                        turn(sin2[i], cos2[i], ts2, tc2);
                    }
                }
                for (int i = 0; i < n; ++i) sum = sum + (Float4(amp[i]) * sin1[i] + Float4(amp[i]) * sin2[i]);
            } else {
                turnsLeft = kTurnsPerSeed;
                for (int i = 0; i < n; ++i) {
                    const Float4 f(freq[i]);
                    const Float4 zf = pz * f, xf = px * f;
                    SimdMath::SinCosFine(Float4(0.73f) * zf + xf + Float4(phase1[i]), sin1[i], cos1[i]);
                    SimdMath::SinCosFine(Float4(1.1f) * zf - Float4(0.6f) * xf + Float4(phase2[i]), sin2[i], cos2[i]);
                    sum = sum + (Float4(amp[i]) * sin1[i] + Float4(amp[i]) * sin2[i]);
                }
            }
            const Float4 hw = (sum / normF + half) * e4;
            const Float4 row = ((camY - hw) / a4) * projection + hrF;
            const Int4 below = Core::FloatToBits(row < heightF);
            // Truncated and held to hr..H − 1 as the scalar TruncClamp does; lanes still below
            // the frame (or NaN) count as H.
            const Int4 clamped = Int4::Min(Int4::Max(Core::TruncateToInt(row), hrI), lastRow);
            const Int4 r = (clamped & below) | (heightI & Int4(_mm_andnot_si128(below.v, _mm_set1_epi32(-1))));
            if (_mm_movemask_epi8(_mm_cmplt_epi32(r.v, top.v)) != 0) {
                Float4 slopeX(0.0f), slopeZ(0.0f);
                for (int i = 0; i < n; ++i) {
                    slopeX = slopeX + (Float4(dx1[i]) * cos1[i] + Float4(dx2[i]) * cos2[i]);
                    slopeZ = slopeZ + (Float4(dz1[i]) * cos1[i] + Float4(dz2[i]) * cos2[i]);
                }
                slopeX = slopeX * Float4(slopeScale);
                slopeZ = slopeZ * Float4(slopeScale);
                // The scalar shading's float operations per lane up to the brightness.
                const Float4 one(1.0f), zero(0.0f);
                const Float4 len = Float4::Sqrt(slopeX * slopeX + one * one + slopeZ * slopeZ);
                const Float4 nx = slopeX / len, ny = one / len, nz = slopeZ / len;
                const Float4 diffuse = Float4::Min(Float4::Max(nx * light[0] + ny * light[1] + nz * light[2], zero), one);
                const Float4 facing = Float4::Min(Float4::Max(nx * halfway[0] + ny * halfway[1] + nz * halfway[2], zero), one);
                const Float4 specular = SimdMath::PowUniform(facing, p.SpecularPower);
                const Float4 brightness = Float4::Min(
                    Float4::Max(ambient + diffuse * diffuseStrength + specular * specularStrength + flashTerm, zero),
                    Float4(2.0f));
                alignas(16) float hws[4], sx[4], sz[4], lights[4];
                alignas(16) int32_t rows[4], tops[4];
                hw.Store(hws);
                slopeX.Store(sx);
                slopeZ.Store(sz);
                brightness.Store(lights);
                _mm_store_si128(reinterpret_cast<__m128i*>(rows), r.v);
                _mm_store_si128(reinterpret_cast<__m128i*>(tops), top.v);
                // NaN anywhere (hostile records) takes the scalar shading, whose clamps pass NaN on.
                const int exact = Float4::IsNumber(brightness + slopeX + slopeZ).MoveMask() ^ 15;
                alignas(16) uint32_t colours[4];
                if (lanesColour) {
                    const float haze = ClampF(A / p.ViewDistance * p.HazeDensity, 0.0f, 1.0f);
                    const uint32_t weight = static_cast<uint32_t>(TruncClamp(haze * 256.0f, 0, 256));
                    _mm_store_si128(reinterpret_cast<__m128i*>(colours), ColourLanes(k, hw, brightness, weight).v);
                }
                for (int lane = 0; lane < 4; ++lane) {
                    if (rows[lane] >= tops[lane]) continue;
                    const uint32_t colour = (exact >> lane) & 1 ? ShadeSample(k, A, hws[lane], sx[lane], sz[lane])
                                            : lanesColour       ? colours[lane]
                                                                : Colour(k, A, hws[lane], lights[lane]);
                    const size_t x = static_cast<size_t>(c0 + lane);
                    for (int y = rows[lane]; y < tops[lane]; ++y) at(y, static_cast<int>(x)) = colour;
                }
                top = Int4::Min(top, r);
            }
            const float next = A + std::max(1.0f, 0.008f * A);
            lastStep = next - A; // exact: the angles move by the rate times the distance actually stepped
            if (!(lastStep * fastestRate <= kSeriesReach)) turnsLeft = 0;
            A = next;
        }
        alignas(16) int32_t tops[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(tops), top.v);
        for (int lane = 0; lane < 4; ++lane)
            for (int y = hr; y < tops[lane]; ++y)
                at(y, c0 + lane) = k.HorizonColor;
    }
    const size_t columns = static_cast<size_t>(4 * (g1 - g0));
    for (int y = hr; y < H; ++y)
        std::copy_n(&at(y, 0), columns, target.Row(y) + 4 * g0);
}

} // namespace Orvanti::Effects::Sources
