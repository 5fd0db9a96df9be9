#include "effects/sources/landscape/MountainLandscapeSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/sources/PixelMath.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::MountainLandscapeParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {

float ClampF(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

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
    Rendering::ParallelRender::RowRanges(k.Hr, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float t = H > 1 ? static_cast<float>(y) / static_cast<float>(k.Hr) : 0.0f;
            std::fill(target.Row(y), target.Row(y) + W, LerpColor(top, k.HorizonColor, t));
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

    Rendering::ParallelRender::RowRanges(W, [&](int x0, int x1) { MarchColumns(k, target, x0, x1); });
}

void MountainLandscapeSourceEffect::MarchColumns(const FrameConstants& k, FrameBuffer& target, int x0, int x1) {
    const MountainLandscapeParams& p = *k.P;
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
                const Vec3 N = NormalizedIfLong({(hxm - hxp) / 4.0f, 1.0f, (hzm - hzp) / 4.0f});
                const float diffuse = ClampF(Dot(N, k.Light), 0.0f, 1.0f);
                const float specular = std::pow(ClampF(Dot(N, k.Half), 0.0f, 1.0f), p.SpecularPower);
                const float brightness = ClampF(p.AmbientLight + diffuse * p.DiffuseStrength +
                                                    specular * p.SpecularStrength + k.FlashTerm, 0.0f, 2.0f);
                const float heightFraction = ClampF(hw / (E + 0.001f), 0.0f, 1.0f);
                const float haze = ClampF(A / p.ViewDistance * p.HazeDensity, 0.0f, 1.0f);
                const uint32_t colour = LerpColor(GetTerrainColor(heightFraction, p.ColorPalette, p.TerrainColorShift, brightness),
                                                  k.HorizonColor, haze);
                for (int y = r; y < top; ++y) pixels[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)] = colour;
                top = r;
            }
            A += std::max(1.0f, 0.008f * A);
        }
        // Ground beyond the view distance has faded into the horizon haze.
        for (int y = hr; y < top; ++y) pixels[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)] = k.HorizonColor;
    }
}

} // namespace Orvanti::Effects::Sources
