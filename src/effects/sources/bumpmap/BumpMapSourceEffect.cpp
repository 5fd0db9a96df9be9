#include "effects/sources/bumpmap/BumpMapSourceEffect.h"

#include <cmath>

#include "effects/sources/PixelMath.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

using Core::Float4;
using Core::Effects::Params::BumpMapParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;
using Rendering::SimdMath;

namespace {
constexpr float kNormalZ = 0.06f;       // flatness of the relief: small = steep bumps
constexpr float kNormalZSquared = 0.0036f;
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
} // namespace

float BumpMapSourceEffect::Height(float x, float y, float frequency, float amplitude, float time, int pattern) {
    const float X = x * frequency, Y = y * frequency;
    const float r2 = X * X + Y * Y;
    float m;
    switch (pattern) {
    case 1:
        m = (std::sin(X + 0.3f * time) + std::sin(0.8f * Y - 0.25f * time) + std::sin(0.5f * (X + Y) + 0.4f * time) +
             std::cos(std::sqrt(r2 + 1.0f) + 0.5f * time)) * 0.25f;
        break;
    case 2:
        m = (std::sin(std::sin(0.6f * Y) + 1.7f * X + 0.2f * time) + 0.5f * std::sin(2.1f * Y + 0.15f * time)) * 0.5f;
        break;
    case 3:
        m = std::fabs(std::sin(1.3f * X + 0.3f * time)) * std::fabs(std::sin(1.3f * Y + 0.25f * time)) - 0.3f;
        break;
    default:
        m = std::sin(X + 0.4f * time) * std::sin(Y + 0.31f * time) + 0.4f * std::sin(0.7f * (X + Y) + 0.55f * time) +
            0.3f * std::sin(0.6f * std::sqrt(r2) - 0.7f * time);
        break;
    }
    return Clamp01(m * amplitude * 0.5f + 0.5f);
}

Float4 BumpMapSourceEffect::Height(Float4 x, Float4 y, const FrameConstants& k) {
    const Float4 t(k.Time);
    const Float4 X = x * Float4(k.Frequency), Y = y * Float4(k.Frequency);
    const Float4 r2 = X * X + Y * Y;
    Float4 m;
    switch (k.Pattern) {
    case 1:
        m = (SimdMath::SinPoly(X + Float4(0.3f) * t) + SimdMath::SinPoly(Float4(0.8f) * Y - Float4(0.25f) * t) +
             SimdMath::SinPoly(Float4(0.5f) * (X + Y) + Float4(0.4f) * t) +
             SimdMath::CosPoly(Float4::Sqrt(r2 + Float4(1.0f)) + Float4(0.5f) * t)) * Float4(0.25f);
        break;
    case 2:
        m = (SimdMath::SinPoly(SimdMath::SinPoly(Float4(0.6f) * Y) + Float4(1.7f) * X + Float4(0.2f) * t) +
             Float4(0.5f) * SimdMath::SinPoly(Float4(2.1f) * Y + Float4(0.15f) * t)) * Float4(0.5f);
        break;
    case 3:
        m = Float4::Abs(SimdMath::SinPoly(Float4(1.3f) * X + Float4(0.3f) * t)) *
                Float4::Abs(SimdMath::SinPoly(Float4(1.3f) * Y + Float4(0.25f) * t)) - Float4(0.3f);
        break;
    default:
        m = SimdMath::SinPoly(X + Float4(0.4f) * t) * SimdMath::SinPoly(Y + Float4(0.31f) * t) +
            Float4(0.4f) * SimdMath::SinPoly(Float4(0.7f) * (X + Y) + Float4(0.55f) * t) +
            Float4(0.3f) * SimdMath::SinPoly(Float4(0.6f) * Float4::Sqrt(r2) - Float4(0.7f) * t);
        break;
    }
    return Float4::Clamp(m * Float4(k.Amplitude) * Float4(0.5f) + Float4(0.5f), Float4(0.0f), Float4(1.0f));
}

BumpMapSourceEffect::FrameConstants BumpMapSourceEffect::MakeConstants(const BumpMapParams& p, float time, float flash,
                                                                      int width, int height) {
    FrameConstants k;
    k.W = width;
    k.H = height;
    k.Pattern = (p.HeightPattern >= 1 && p.HeightPattern <= 3) ? p.HeightPattern : 0;
    k.Time = time;
    float lx = p.LightX, ly = p.LightY, lz = p.LightZ;
    if (p.AnimatedLight) {
        const float a = time * p.LightOrbitSpeed;
        lx = p.LightX * std::cos(a);
        ly = p.LightY * std::sin(0.73f * a);
    }
    const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    if (ll > 0.0001f) { lx /= ll; ly /= ll; lz /= ll; }
    float vx = lx, vy = ly, vz = lz + 1.0f;
    const float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (vl > 0.0001f) { vx /= vl; vy /= vl; vz /= vl; }
    k.Lx = lx; k.Ly = ly; k.Lz = lz;
    k.Vx = vx; k.Vy = vy; k.Vz = vz;
    k.SpecWeight = flash * p.FlashSpecBoost + p.SpecularStrength;
    k.Sx = time * p.ScrollX;
    k.Sy = time * p.ScrollY;
    k.InvW = 1.0f / static_cast<float>(width);
    k.InvH = 1.0f / static_cast<float>(height);
    k.E = 1.5f * k.InvW;
    k.Frequency = p.BumpFrequency;
    k.Amplitude = p.BumpAmplitude;
    k.SpecPower = p.SpecularPower;
    k.Diffuse = p.DiffuseStrength;
    k.Ambient = p.AmbientLight;
    k.Colorize = p.HeightColorize;
    k.ObjectR = p.ObjectR;
    k.ObjectG = p.ObjectG;
    k.ObjectB = p.ObjectB;
    return k;
}

void BumpMapSourceEffect::ShadeRowScalar(const FrameConstants& k, uint32_t* row, int y, int x0, int x1) {
    const float v = static_cast<float>(y) * k.InvH;
    const float e = k.E, twoE = 2.0f * k.E;
    for (int x = x0; x < x1; ++x) {
        const float u = static_cast<float>(x) * k.InvW;
        auto height = [&](float hx, float hy) { return Height(hx, hy, k.Frequency, k.Amplitude, k.Time, k.Pattern); };
        const float h0 = height(u + k.Sx, v + k.Sy);
        const float hR = height(u + e + k.Sx, v + k.Sy);
        const float hL = height(u - e + k.Sx, v + k.Sy);
        const float hD = height(u + k.Sx, v + e + k.Sy);
        const float hU = height(u + k.Sx, v - e + k.Sy);
        float nx = (hL - hR) / twoE, ny = (hU - hD) / twoE, nz = kNormalZ;
        const float n = std::sqrt(nx * nx + ny * ny + kNormalZSquared);
        if (n > 0.0001f) { nx /= n; ny /= n; nz = kNormalZ / n; }
        const float diffuse = Clamp01(nx * k.Lx + ny * k.Ly + nz * k.Lz);
        const float spec = Clamp01(nx * k.Vx + ny * k.Vy + nz * k.Vz);
        const float light = std::pow(spec, k.SpecPower) * k.SpecWeight + (diffuse * k.Diffuse + k.Ambient);
        const float c = h0 * k.Colorize;
        const float red = (c * (1.0f - k.ObjectR) + k.ObjectR) * light * 255.0f;
        const float green = (c * (0.5f - k.ObjectG) * 0.5f + k.ObjectG) * light * 255.0f;
        const float blue = light * (k.ObjectB - 0.3f * c) * 255.0f;
        row[x] = PackOpaque(TruncClamp(red, 0, 255), TruncClamp(green, 0, 255), TruncClamp(blue, 0, 255));
    }
}

void BumpMapSourceEffect::ShadeRowSimd(const FrameConstants& k, uint32_t* row, int y) {
    const Float4 v(static_cast<float>(y) * k.InvH);
    const Float4 e(k.E), twoE(2.0f * k.E), sx(k.Sx), sy(k.Sy), invW(k.InvW);
    const Float4 zero(0.0f), one(1.0f), normalZ(kNormalZ);
    const Float4 vs = v + sy, vD = v + e + sy, vU = v - e + sy;
    const int full = k.W & ~3;
    alignas(16) float spec[4];
    for (int x = 0; x < full; x += 4) {
        const float fx = static_cast<float>(x);
        const Float4 u = Float4(fx, fx + 1.0f, fx + 2.0f, fx + 3.0f) * invW;
        const Float4 us = u + sx;
        const Float4 h0 = Height(us, vs, k);
        const Float4 hR = Height(u + e + sx, vs, k);
        const Float4 hL = Height(u - e + sx, vs, k);
        const Float4 hD = Height(us, vD, k);
        const Float4 hU = Height(us, vU, k);
        Float4 nx = (hL - hR) / twoE, ny = (hU - hD) / twoE, nz = normalZ;
        const Float4 n = Float4::Sqrt(nx * nx + ny * ny + Float4(kNormalZSquared));
        const Float4 longEnough = n > Float4(0.0001f);
        nx = Float4::Select(longEnough, nx / n, nx);
        ny = Float4::Select(longEnough, ny / n, ny);
        nz = Float4::Select(longEnough, normalZ / n, nz);
        const Float4 diffuse = Float4::Clamp(nx * Float4(k.Lx) + ny * Float4(k.Ly) + nz * Float4(k.Lz), zero, one);
        Float4::Clamp(nx * Float4(k.Vx) + ny * Float4(k.Vy) + nz * Float4(k.Vz), zero, one).Store(spec);
        for (float& s : spec) s = std::pow(s, k.SpecPower); // one per pixel; no 4-lane pow in the kit
        const Float4 light = Float4::Load(spec) * Float4(k.SpecWeight) + (diffuse * Float4(k.Diffuse) + Float4(k.Ambient));
        const Float4 c = h0 * Float4(k.Colorize);
        const Float4 red = (c * Float4(1.0f - k.ObjectR) + Float4(k.ObjectR)) * light * Float4(255.0f);
        const Float4 green = (c * Float4(0.5f - k.ObjectG) * Float4(0.5f) + Float4(k.ObjectG)) * light * Float4(255.0f);
        const Float4 blue = light * (Float4(k.ObjectB) - Float4(0.3f) * c) * Float4(255.0f);
        // cvttps gives INT_MIN for NaN and far-out lanes, exactly like the scalar truncation.
        const Core::Int4 lo(0), hi(255);
        const Core::Int4 r = Core::Int4::Min(Core::Int4::Max(Core::TruncateToInt(red), lo), hi);
        const Core::Int4 g = Core::Int4::Min(Core::Int4::Max(Core::TruncateToInt(green), lo), hi);
        const Core::Int4 b = Core::Int4::Min(Core::Int4::Max(Core::TruncateToInt(blue), lo), hi);
        const __m128i packed = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(static_cast<int>(0xFF000000u)), _mm_slli_epi32(r.v, 16)),
                                            _mm_or_si128(_mm_slli_epi32(g.v, 8), b.v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), packed);
    }
    ShadeRowScalar(k, row, y, full, k.W);
}

void BumpMapSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const BumpMapParams& p = context.ParamsOrDefault<BumpMapParams>();
    if (target.Width <= 0 || target.Height <= 0) return;
    const FrameConstants k = MakeConstants(p, context.Time, context.State.FlashIntensity, target.Width, target.Height);
    const bool simd = UseSimd.load(std::memory_order_relaxed);
    Rendering::ParallelRender::RowRanges(k.H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            if (simd) ShadeRowSimd(k, target.Row(y), y);
            else ShadeRowScalar(k, target.Row(y), y, 0, k.W);
        }
    });
}

} // namespace Orvanti::Effects::Sources
