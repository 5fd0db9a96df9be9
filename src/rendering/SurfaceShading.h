// The per-pixel formulas of the triangle rasteriser's surfaces: normal, colour before
// lighting (texture mode, environment mix), Blinn-Phong light, fog and packing. Written
// once for float and Float4: the scalar forms copy what the SSE instructions do (max/min
// return the second operand for NaN, divisions and square roots are correctly rounded in
// both). kFast picks reciprocals instead of divisions and a polynomial highlight power;
// the exact forms (kFast false) divide and call the library power. Internal to the
// rasteriser.
#pragma once

#include <smmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/ColorKit.h"
#include "core/Float4.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "rendering/SimdMath.h"
#include "rendering/SurfaceEnvBlendMode.h"
#include "rendering/SurfaceTextureMode.h"

namespace Orvanti::Rendering::SurfaceShading {

using Core::Float4;
using Core::Int4;
using Core::Effects::Params::SurfaceEnvBlendMode;
using Core::Effects::Params::SurfaceTextureMode;

constexpr float kMinLength = 0.0001f; // below this a vector stays unnormalised
constexpr float kCheckerDark = 0.35f;
constexpr float kStripeDark = 0.3f;

inline float Max0(float v) { return v > 0.0f ? v : 0.0f; }
inline Float4 Max0(Float4 v) { return Float4::Max(v, Float4(0.0f)); }
inline float MinOf(float v, float hi) { return v < hi ? v : hi; }
inline Float4 MinOf(Float4 v, Float4 hi) { return Float4::Min(v, hi); }
inline float Clamp01T(float v) { return MinOf(Max0(v), 1.0f); }
inline Float4 Clamp01T(Float4 v) { return MinOf(Max0(v), Float4(1.0f)); }
inline float SqrtT(float v) { return std::sqrt(v); }
inline Float4 SqrtT(Float4 v) { return Float4::Sqrt(v); }
inline float AbsT(float v) { return std::fabs(v); }
inline Float4 AbsT(Float4 v) { return Float4::Abs(v); }
inline float SelectT(bool m, float a, float b) { return m ? a : b; }
inline Float4 SelectT(Float4 m, Float4 a, Float4 b) { return Float4::Select(m, a, b); }

inline int ByteOf(float v) { return Core::ColorKit::ByteTruncated(v); }
inline uint32_t Pack(float r, float g, float b) {
    return 0xFF000000u | static_cast<uint32_t>(ByteOf(r * 255.0f)) << 16 |
           static_cast<uint32_t>(ByteOf(g * 255.0f)) << 8 | static_cast<uint32_t>(ByteOf(b * 255.0f));
}
inline Int4 ByteOf(Float4 v) { return Core::ColorKit::ByteTruncated(v); }
inline Int4 Pack(Float4 r, Float4 g, Float4 b) {
    const Float4 k255(255.0f);
    return Int4(static_cast<int32_t>(0xFF000000u)) | ByteOf(r * k255).ShiftLeft(16) | ByteOf(g * k255).ShiftLeft(8) |
           ByteOf(b * k255);
}

// How the fast forms raise the highlight: skipped when its weight is 0 (the term is 0
// anyway), the base itself for power 1, repeated squaring for whole powers 2 … 256 (the
// materials' usual 8 … 40), the polynomial for other finite powers, the library power
// lane by lane otherwise.
enum class HighlightForm { Skip, Base, Whole, Polynomial, Library };

inline HighlightForm HighlightFormOf(float specular, float power) {
    if (!std::isfinite(power)) return HighlightForm::Library;
    if (specular == 0.0f && power >= 0.0f) return HighlightForm::Skip;
    if (power == 1.0f) return HighlightForm::Base;
    if (power >= 2.0f && power <= 256.0f && power == std::floor(power)) return HighlightForm::Whole;
    return HighlightForm::Polynomial;
}

inline float HighlightFloorOf(float power) {
    return power > 0.0f ? static_cast<float>(std::exp2(-20.0 / static_cast<double>(power))) : -1.0f;
}

// Per-call constants of the formulas, read by every band.
struct ShadeConstants {
    float Lx, Ly, Lz;
    float Hx, Hy, Hz;
    float Ambient, Diffuse, Specular, SpecularPower, PowerOfZero, FlashTerm;
    float ColorR, ColorG, ColorB;
    bool FogOn;
    float FogNear, FogRange, FogScale, FogR, FogG, FogB; // FogScale = 1 / FogRange
    HighlightForm Highlight;
    float HighlightFloor; // base below which base^power < 2^-20 (−1 for powers ≤ 0: none)
    bool TurnBackFacing; // fixed path always, material path with TwoSided
    float EnvBlend;
    float TextureFreqU, TextureFreqV;
    const uint32_t* Texels; // null when there is no usable texture
    int TexelsWide, TexelsHigh;
};

// How the environment term enters the colour: Off when EnvBlend is at or below the threshold.
enum class EnvMix { Off, Linear, Additive, Screen, Multiply, Overlay };

inline EnvMix EnvMixOf(bool on, SurfaceEnvBlendMode mode) {
    if (!on) return EnvMix::Off;
    switch (mode) {
    case SurfaceEnvBlendMode::Additive: return EnvMix::Additive;
    case SurfaceEnvBlendMode::Screen: return EnvMix::Screen;
    case SurfaceEnvBlendMode::Multiply: return EnvMix::Multiply;
    case SurfaceEnvBlendMode::Overlay: return EnvMix::Overlay;
    default: return EnvMix::Linear;
    }
}

// Values outside the members shade as Solid.
inline SurfaceTextureMode TextureModeOf(SurfaceTextureMode mode) {
    switch (mode) {
    case SurfaceTextureMode::Checker:
    case SurfaceTextureMode::Stripes:
    case SurfaceTextureMode::UVGradient:
    case SurfaceTextureMode::Baked: return mode;
    default: return SurfaceTextureMode::Solid;
    }
}

constexpr bool NeedsUv(SurfaceTextureMode mode) { return mode != SurfaceTextureMode::Solid; }

inline float HighlightPower(float base, const ShadeConstants& k, int /*lanes*/) {
    return base == 0.0f ? k.PowerOfZero : std::pow(base, k.SpecularPower);
}
// The power stays scalar, one call per lane, and only for lanes that will be written.
inline Float4 HighlightPower(Float4 base, const ShadeConstants& k, int lanes) {
    alignas(16) float l[4];
    _mm_store_ps(l, base.v);
    for (int i = 0; i < 4; ++i) l[i] = (lanes >> i & 1) ? HighlightPower(l[i], k, 1) : 0.0f;
    return _mm_load_ps(l);
}

// Powers above the floor only: bases below it are raised as the floor and then set to 0,
// so that no lane produces a subnormal (each costs a microcode assist).
[[gnu::noinline]] inline Float4 HighlightAboveFloor(Float4 base, const ShadeConstants& k) {
    const Float4 floor(k.HighlightFloor);
    const Float4 x = Float4::Max(base, floor);
    Float4 raised;
    if (k.Highlight == HighlightForm::Whole) {
        Float4 square = x;
        raised = Float4(1.0f);
        for (int e = static_cast<int>(k.SpecularPower);; square = square * square) {
            if (e & 1) raised = raised * square;
            if ((e >>= 1) == 0) break;
        }
    } else {
        raised = SimdMath::PowFast(x, Float4(k.SpecularPower));
    }
    return Float4::Select(base == Float4(0.0f), Float4(k.PowerOfZero), Float4::Select(base > floor, raised, Float4(0.0f)));
}

[[gnu::always_inline]] inline Float4 HighlightFast(Float4 base, const ShadeConstants& k, int lanes) {
    switch (k.Highlight) {
    case HighlightForm::Skip: return Float4(0.0f);
    case HighlightForm::Base: return base;
    case HighlightForm::Library: return HighlightPower(base, k, lanes);
    default:
        // Most of a lit surface lies where base^power is below 2^-20: no byte can show it,
        // so a group entirely there skips the power.
        if (((base > Float4(k.HighlightFloor)).MoveMask() & lanes) == 0) return Float4(0.0f);
        return HighlightAboveFloor(base, k);
    }
}

template <bool kFast, class T>
[[gnu::always_inline]] inline void NormaliseAndFace(T& nx, T& ny, T& nz, bool turnBackFacing) {
    const T len = SqrtT(nx * nx + ny * ny + nz * nz);
    const auto longEnough = len > T(kMinLength);
    if constexpr (kFast) {
        const T inverse = T(1.0f) / len;
        nx = SelectT(longEnough, nx * inverse, nx);
        ny = SelectT(longEnough, ny * inverse, ny);
        nz = SelectT(longEnough, nz * inverse, nz);
    } else {
        nx = SelectT(longEnough, nx / len, nx);
        ny = SelectT(longEnough, ny / len, ny);
        nz = SelectT(longEnough, nz / len, nz);
    }
    if (turnBackFacing) {
        const auto away = nz > T(0.0f);
        nx = SelectT(away, T(0.0f) - nx, nx);
        ny = SelectT(away, T(0.0f) - ny, ny);
        nz = SelectT(away, T(0.0f) - nz, nz);
    }
}

// Grey environment term: 1 facing the viewer, 0 where |n.x| or |n.y| reaches 1.
template <class T>
[[gnu::always_inline]] inline T EnvironmentTerm(T nx, T ny) {
    const T half(0.5f), two(2.0f), one(1.0f);
    const T eu = half * nx + half;
    const T ev = half * ny + half;
    return SqrtT(Max0((one - two * AbsT(eu - half)) * (one - two * AbsT(ev - half))));
}

template <EnvMix kMix, class T>
[[gnu::always_inline]] inline T MixEnvironment(T c, T g, float amount) {
    const T one(1.0f), a(amount);
    if constexpr (kMix == EnvMix::Additive) {
        return MinOf(c + a * g, one);
    } else if constexpr (kMix == EnvMix::Screen) {
        return one - (one - c) * (one - g * a);
    } else if constexpr (kMix == EnvMix::Multiply) {
        return c * (one - (one - g) * a);
    } else if constexpr (kMix == EnvMix::Overlay) {
        const T two(2.0f);
        const T o = SelectT(g < T(0.5f), two * c * g, one - two * (one - c) * (one - g));
        return c + (o - c) * a;
    } else {
        return c * (one - a) + g * a;
    }
}

// Colour before lighting from perspective-correct u, v (one pixel).
template <SurfaceTextureMode kTex>
inline void TextureColour(float u, float v, const ShadeConstants& k, float& r, float& g, float& b) {
    if constexpr (kTex == SurfaceTextureMode::Checker) {
        // Cells either side of 0 merge, as truncation maps (-1, 1) to 0.
        const int64_t cell = int64_t{Core::Num::ToInt(u * k.TextureFreqU)} + int64_t{Core::Num::ToInt(v * k.TextureFreqV)};
        if (cell % 2 == 1) r *= kCheckerDark, g *= kCheckerDark, b *= kCheckerDark;
    } else if constexpr (kTex == SurfaceTextureMode::Stripes) {
        if (std::sin(u * Core::Num::kPi * k.TextureFreqU * 2.0f) < 0.0f) r *= kStripeDark, g *= kStripeDark, b *= kStripeDark;
    } else if constexpr (kTex == SurfaceTextureMode::UVGradient) {
        r = u, g = v, b = 1.0f - u;
    } else if constexpr (kTex == SurfaceTextureMode::Baked) {
        if (!k.Texels) return;
        const float fu = u - std::floor(u);
        const float fv = v - std::floor(v);
        const int tx = std::clamp(Core::Num::ToInt(static_cast<float>(k.TexelsWide) * fu), 0, k.TexelsWide - 1);
        const int ty = std::clamp(Core::Num::ToInt(static_cast<float>(k.TexelsHigh) * fv), 0, k.TexelsHigh - 1);
        const uint32_t p = k.Texels[static_cast<size_t>(ty) * k.TexelsWide + tx];
        r = static_cast<float>((p >> 16) & 255u) / 255.0f;
        g = static_cast<float>((p >> 8) & 255u) / 255.0f;
        b = static_cast<float>(p & 255u) / 255.0f;
    }
}

// Light, fog and packing of a coloured pixel whose normal is ready.
template <bool kFast, class T>
[[gnu::always_inline]] inline auto LightFogPack(T nx, T ny, T nz, T d, T r, T g, T b, const ShadeConstants& k,
                                                int lanes) {
    const T diffuse = Max0(nx * T(k.Lx) + ny * T(k.Ly) + nz * T(k.Lz));
    const T base = Max0(nx * T(k.Hx) + ny * T(k.Hy) + nz * T(k.Hz));
    T highlight;
    if constexpr (kFast) highlight = HighlightFast(base, k, lanes);
    else highlight = HighlightPower(base, k, lanes);
    T intensity = T(k.Diffuse) * diffuse + T(k.Ambient);
    intensity = intensity + T(k.Specular) * highlight;
    intensity = intensity + T(k.FlashTerm);
    r = r * intensity;
    g = g * intensity;
    b = b * intensity;
    if (k.FogOn) {
        T f;
        if constexpr (kFast) f = Clamp01T((d - T(k.FogNear)) * T(k.FogScale));
        else f = Clamp01T((d - T(k.FogNear)) / T(k.FogRange));
        r = r + (T(k.FogR) - r) * f;
        g = g + (T(k.FogG) - g) * f;
        b = b + (T(k.FogB) - b) * f;
    }
    return Pack(r, g, b);
}

// A whole pixel (or four): normal, colour (r, g, b hold the colour before the
// environment), environment mix, light, fog, packing.
template <EnvMix kMix, bool kFast, class T>
[[gnu::always_inline]] inline auto ShadeSurface(T nx, T ny, T nz, T d, T r, T g, T b, const ShadeConstants& k,
                                                int lanes) {
    NormaliseAndFace<kFast>(nx, ny, nz, k.TurnBackFacing);
    if constexpr (kMix != EnvMix::Off) {
        const T env = EnvironmentTerm(nx, ny);
        r = MixEnvironment<kMix>(r, env, k.EnvBlend);
        g = MixEnvironment<kMix>(g, env, k.EnvBlend);
        b = MixEnvironment<kMix>(b, env, k.EnvBlend);
    }
    return LightFogPack<kFast>(nx, ny, nz, d, r, g, b, k, lanes);
}

// The texture step of four pixels: the patterns and the texel look-up stay per lane, for
// the lanes that will be written.
template <SurfaceTextureMode kTex>
[[gnu::always_inline]] inline void TextureColour(Float4 u, Float4 v, const ShadeConstants& k, int lanes, Float4& r,
                                                 Float4& g, Float4& b) {
    if constexpr (kTex == SurfaceTextureMode::UVGradient) {
        r = u, g = v, b = Float4(1.0f) - u;
    } else {
        alignas(16) float lu[4], lv[4], lr[4], lg[4], lb[4];
        u.Store(lu), v.Store(lv), r.Store(lr), g.Store(lg), b.Store(lb);
        for (int i = 0; i < 4; ++i)
            if (lanes >> i & 1) TextureColour<kTex>(lu[i], lv[i], k, lr[i], lg[i], lb[i]);
        r = Float4::Load(lr), g = Float4::Load(lg), b = Float4::Load(lb);
    }
}

} // namespace Orvanti::Rendering::SurfaceShading
