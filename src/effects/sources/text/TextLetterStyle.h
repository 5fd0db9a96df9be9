// Per-letter maths of the text layer: the motion a letter gets from its animation mode and
// letter effect, its Jelly scale, its colour scheme and the brushes of its drawing passes
// (shadow, glow halo, shock outline, face). Pure functions of the record and frame inputs,
// all in 32-bit floats; they draw nothing.
#pragma once

#include <array>
#include <cstdint>

#include "effects/sources/text/TextParams.h"

namespace Orvanti::Effects::Sources::TextStyle {

using Core::Effects::Params::TextParams;

struct Rgb {
    float R = 0.0f, G = 0.0f, B = 0.0f;
};

struct LetterScale {
    float X = 1.0f, Y = 1.0f;
};

// Frame inputs every letter shares.
struct LetterClock {
    float Time = 0.0f;       // frame time t
    float LocalTime = 0.0f;  // clip-local time, or t when unset
    float Height = 0.0f;     // target height H
};

// 0 below 0, 255 above 255, else truncated; NaN gives 0.
int ClampByte(float v);
uint32_t Argb(int a, int r, int g, int b);

// The letter's y after its animation-mode offset (SineScroll, WaveIn) and its letter effect.
float ApplyLetterEffect(const TextParams& p, int index, const LetterClock& clock, float y);
// Jelly's per-axis scale; 1 × 1 for every other letter effect.
LetterScale ComputeLetterScale(const TextParams& p, int index, float time);
// The letter's colour before the byte conversion: scheme, then the pulse/shock boost capped at 1.
Rgb ComputeCharColor(const TextParams& p, int index, int count, float time, float pulse, float shock);
Rgb HsvToRgb(float h, float s, float v);

// Visibility of a scroller row at y in a frame of height H with fade zones of f × H.
float ComputeEdgeFade(float y, float height, float fadeFraction);
// Left 0, Right the whole gap, anything else half of it.
float LineXOffset(Core::Effects::Params::TextAlignment alignment, float lineWidth, float blockWidth);

// The glow halo: brush and the whole-pixel offsets of its copies.
struct GlowHalo {
    static constexpr int kMaxCopies = 121; // 11 × 11 grid, the densest (radius 5, step 1)
    uint32_t Brush = 0;
    int Radius = 0;
    int Count = 0;
    std::array<std::array<int, 2>, kMaxCopies> Offsets{};
};
// Beyond this radius every copy but the centre row and column lies off any surface.
inline constexpr int kMaxGlowRadius = 1 << 20;

uint32_t ShadowBrush(const TextParams& p, float fade);           // fade 1 in the text block
GlowHalo ComputeGlowHalo(const TextParams& p, float pulse, float shock, float fade);
uint32_t FaceBrush(Rgb colour, float flash, float flashResponse, int alpha);
// The shock outline's distance in pixels and its white brush (alpha from the shock).
int ShockOutlineDistance(float shock, float height);
uint32_t ShockOutlineBrush(float shock);
// Face alpha of a faded scroller row.
int FadeAlpha(float fade);

} // namespace Orvanti::Effects::Sources::TextStyle
