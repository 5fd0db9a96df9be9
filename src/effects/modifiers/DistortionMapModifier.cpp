#include "effects/modifiers/DistortionMapModifier.h"

#include <cmath>
#include <stdexcept>

#include "core/Numeric.h"
#include "effects/modifiers/BilinearSample.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::DistortionMapParams;
using Rendering::FrameBuffer;

namespace {

constexpr float kTwoPiAsWritten = 6.28f; // the field's own constant, not 2π
constexpr float kShockwaveEnd = 1.5f;
constexpr float kFlashStartsShockwave = 0.5f;
constexpr float kChromaThreshold = 0.001f;
constexpr float kIdleStrength = 0.0001f;

struct FrameConstants {
    int Mode;
    float Cx, Cy;
    float InvW, InvH;
    float Time, Frequency, Speed, K, CosTheta, SinTheta, Phase;
    bool Chroma;
    float ChromaShift;
};

void DistortRows(const FrameConstants& c, const FrameBuffer& source, FrameBuffer& destination, int rowStart,
                 int rowEnd) {
    const int w = source.Width, h = source.Height;
    const uint32_t* pixels = source.Data();
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* dst = destination.Row(y);
        const float fy = static_cast<float>(y);
        const float v = fy * c.InvH;
        const float dy = fy - c.Cy;
        for (int x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x);
            const DistortionMapModifier::Displacement d = DistortionMapModifier::ComputeDisplacement(
                c.Mode, fx * c.InvW, v, fx - c.Cx, dy, c.Time, c.Frequency, c.Speed, c.K, c.CosTheta, c.SinTheta,
                c.Cx, c.Cy, w, h, c.Phase);
            if (!c.Chroma) {
                dst[x] = DistortionMapModifier::SampleWrapped(pixels, w, h, fx + d.Dx, fy + d.Dy);
                continue;
            }
            const float red = 1.0f + c.ChromaShift, blue = 1.0f - c.ChromaShift;
            const uint32_t r = DistortionMapModifier::SampleWrapped(pixels, w, h, fx + red * d.Dx, fy + red * d.Dy);
            const uint32_t ag = DistortionMapModifier::SampleWrapped(pixels, w, h, fx + d.Dx, fy + d.Dy);
            const uint32_t b = DistortionMapModifier::SampleWrapped(pixels, w, h, fx + blue * d.Dx, fy + blue * d.Dy);
            dst[x] = (ag & 0xFF00FF00u) | (r & 0x00FF0000u) | (b & 0x000000FFu);
        }
    }
}

} // namespace

float DistortionMapModifier::Hash(float a, float b) {
    const float x = std::sin(127.1f * a + 311.7f * b) * 43758.547f;
    return x - std::floor(x);
}

uint32_t DistortionMapModifier::SampleWrapped(const uint32_t* pixels, int width, int height, float x, float y) {
    const int column = Bilinear::WrapIndex(Core::Num::ToInt(x), width);
    const int row = Bilinear::WrapIndex(Core::Num::ToInt(y), height);
    return pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
}

DistortionMapModifier::Displacement DistortionMapModifier::ComputeDisplacement(
    int mode, float u, float v, float dx, float dy, float time, float frequency, float speed, float k,
    float cosTheta, float sinTheta, float cx, float cy, int width, int height, float phase) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float e = time * speed;
    switch (mode) {
    case 0: {
        const float s = std::sin((u * cosTheta + v * sinTheta) * frequency * kTwoPiAsWritten - e) * k;
        return {w * sinTheta * s, h * cosTheta * s};
    }
    case 1: {
        const float a = u * frequency, b = v * frequency;
        return {(Hash(a + e, b) - 0.5f) * 2.0f * k * w, (Hash(a + 1.3f, 0.8f * e + b) - 0.5f) * 2.0f * k * h};
    }
    case 2: {
        const float d = std::sqrt(dx * dx + dy * dy);
        const float r = std::sqrt(cx * cx + cy * cy);
        // A centre on the top-left corner makes R zero: the ring then has no radius to divide by.
        const float rel = r > 0.0f ? d / r : 0.0f;
        const float phi = std::atan2(dy, dx);
        const float s = std::sin(rel * frequency * kTwoPiAsWritten - e) * k;
        return {w * s * (std::cos(phi) + 0.3f * std::sin(phi)), h * s * (std::sin(phi) - 0.3f * std::cos(phi))};
    }
    case 3: {
        const float r = std::sqrt(dx * dx + dy * dy) / (std::sqrt(cx * cx + cy * cy) + 0.001f);
        const float q = r * r * 4.0f * k;
        return {dx * q, dy * q};
    }
    case 4: {
        if (!(phase >= 0.0f)) return {0.0f, 0.0f};
        const float d = std::sqrt(dx * dx + dy * dy);
        const float r = d / (std::sqrt(cx * cx + cy * cy) + 0.001f);
        if (!(r > 0.001f)) return {0.0f, 0.0f};
        const float g = std::exp(-40.0f * (r - phase) * (r - phase)) * k * 8.0f;
        return {dx / r * g * w, dy / r * g * h};
    }
    default:
        return {0.0f, 0.0f};
    }
}

void DistortionMapModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                                  FrameBuffer& destination) {
    if (source.Width != destination.Width || source.Height != destination.Height)
        throw std::invalid_argument("DistortionMapModifier: source and destination sizes must match.");
    const DistortionMapParams& p = context.ParamsOrDefault<DistortionMapParams>();
    const float flash = context.State.FlashIntensity;
    const int w = source.Width, h = source.Height;

    // The shockwave advances on every call, whatever the mode, before any pixel.
    if (flash > kFlashStartsShockwave && ShockwavePhase < 0.0f) ShockwavePhase = 0.0f;
    if (ShockwavePhase >= 0.0f) {
        ShockwavePhase += context.DeltaTime * p.ShockwaveSpeed;
        if (ShockwavePhase > kShockwaveEnd) ShockwavePhase = -1.0f;
        // A NaN step or speed would leave the phase running for ever with no ring to show.
        if (std::isnan(ShockwavePhase)) ShockwavePhase = -1.0f;
    }
    if (w == 0 || h == 0) return;

    FrameConstants c{};
    c.Mode = p.Mode;
    c.Cx = static_cast<float>(w) * p.CenterX;
    c.Cy = static_cast<float>(h) * p.CenterY;
    c.InvW = 1.0f / static_cast<float>(w);
    c.InvH = 1.0f / static_cast<float>(h);
    c.Time = context.Time;
    c.Frequency = p.Frequency;
    c.Speed = p.Speed;
    c.K = flash * p.FlashStrength + p.Strength;
    const float theta = p.DirectionAngle * 3.14159265f / 180.0f;
    c.CosTheta = std::cos(theta);
    c.SinTheta = std::sin(theta);
    c.Phase = ShockwavePhase;
    c.Chroma = p.ChromaShift > kChromaThreshold;
    c.ChromaShift = p.ChromaShift;

    if (std::fabs(c.K) < kIdleStrength && c.Phase < 0.0f && !c.Chroma) {
        destination.CopyFrom(source);
        return;
    }
    Rendering::ParallelRender::RowRanges(h, [&](int start, int end) { DistortRows(c, source, destination, start, end); });
}

} // namespace Orvanti::Effects::Modifiers
