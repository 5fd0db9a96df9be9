#include "effects/sources/particles/ParticleShapes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/PixelMath.h"

namespace Orvanti::Effects::Sources::Particles {

using Core::Effects::Params::ParticleShape;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kTwoPi;

// Integer part of x + 0.5; NaN gives 0 and huge values saturate, so the callers' lower
// bounds (1 or 2 pixels) take over and the clipping below keeps the loops short.
int64_t Whole(float x) { return Core::Num::ToInt(x + 0.5f); }

// Offset along one axis: m × c truncated toward zero, NaN and far-out values off the frame.
int64_t Step(int64_t m, float c) { return TruncOrMin(static_cast<float>(m) * c); }

struct Range {
    int64_t Lo, Hi;
    bool Empty() const { return Lo > Hi; }
};

// The offsets of a square footprint −n..n around `centre` that land inside 0..size−1.
Range Clip(int64_t centre, int64_t n, int size) {
    return Range{std::max(-n, -centre), std::min(n, static_cast<int64_t>(size) - 1 - centre)};
}

// The part of lo..hi whose ray pixel (px + trunc(m c), py + trunc(m s)) can be inside the
// frame, widened by two steps for the truncation; a NaN direction gives an empty range.
Range ClipRay(int64_t px, int64_t py, float c, float s, int64_t lo, int64_t hi, int w, int h) {
    if (std::isnan(c) || std::isnan(s)) return Range{1, 0};
    double mLo = static_cast<double>(lo), mHi = static_cast<double>(hi);
    const auto slab = [&](double p, double dir, double size) {
        const double minOff = -1.0 - p, maxOff = size - p; // the offset must land in −1 − p .. size − p
        if (std::fabs(dir) < 1e-12) {
            if (minOff > 1.0 || maxOff < -1.0) mHi = mLo - 1.0; // the axis never moves: all in or all out
            return;
        }
        double a = minOff / dir, b = maxOff / dir;
        if (a > b) std::swap(a, b);
        mLo = std::max(mLo, std::floor(a) - 2.0);
        mHi = std::min(mHi, std::ceil(b) + 2.0);
    };
    slab(static_cast<double>(px), c, w);
    slab(static_cast<double>(py), s, h);
    if (mLo > mHi) return Range{1, 0};
    return Range{static_cast<int64_t>(mLo), static_cast<int64_t>(mHi)};
}

void DrawCross(FrameBuffer& t, const ShapeInput& in) {
    const float gf = in.GlowFalloff;
    PlotSoft(t, in.Px, in.Py, in.Color, 1.0f);
    PlotSoft(t, in.Px + 1, in.Py, in.Color, gf);
    PlotSoft(t, in.Px - 1, in.Py, in.Color, gf);
    PlotSoft(t, in.Px, in.Py + 1, in.Color, gf);
    PlotSoft(t, in.Px, in.Py - 1, in.Color, gf);
    PlotSoft(t, in.Px + 1, in.Py + 1, in.Color, 0.45f * gf);
    PlotSoft(t, in.Px - 1, in.Py - 1, in.Color, 0.45f * gf);
}

// Runs `weight(dx, dy)` over the clipped square −n..n; pixels it leaves empty are not listed.
template <class Weight>
void DrawSquareArea(FrameBuffer& t, const ShapeInput& in, int64_t n, Weight weight) {
    const Range rows = Clip(in.Py, n, t.Height), cols = Clip(in.Px, n, t.Width);
    if (rows.Empty() || cols.Empty()) return;
    for (int64_t dy = rows.Lo; dy <= rows.Hi; ++dy)
        for (int64_t dx = cols.Lo; dx <= cols.Hi; ++dx) {
            const std::optional<float> w = weight(static_cast<float>(dx), static_cast<float>(dy));
            if (w) PlotSoft(t, in.Px + dx, in.Py + dy, in.Color, *w);
        }
}

void DrawStar(FrameBuffer& t, const ShapeInput& in) {
    const int64_t n = std::max<int64_t>(1, Whole(in.Radius));
    const float denom = static_cast<float>(n + 1);
    for (int j = 0; j < 5; ++j) {
        const float arm = in.Angle + kTwoPi * static_cast<float>(j) / 5.0f;
        const float c = std::cos(arm), s = std::sin(arm);
        const Range m = ClipRay(in.Px, in.Py, c, s, 0, n, t.Width, t.Height);
        for (int64_t k = m.Lo; k <= m.Hi; ++k)
            PlotSoft(t, in.Px + Step(k, c), in.Py + Step(k, s), in.Color,
                     1.0f - in.GlowFalloff * static_cast<float>(k) / denom);
    }
}

void DrawStreak(FrameBuffer& t, const ShapeInput& in) {
    const int64_t n = std::max<int64_t>(1, Whole(in.StreakLength));
    const int64_t half = n / 2;
    const float denom = static_cast<float>(half + 1);
    const float c = std::cos(in.Angle), s = std::sin(in.Angle);
    const Range m = ClipRay(in.Px, in.Py, c, s, -half, half, t.Width, t.Height);
    for (int64_t k = m.Lo; k <= m.Hi; ++k)
        PlotSoft(t, in.Px + Step(k, c), in.Py + Step(k, s), in.Color,
                 1.0f - in.GlowFalloff * static_cast<float>(k < 0 ? -k : k) / denom);
}

} // namespace

void PlotSoft(FrameBuffer& target, int64_t x, int64_t y, uint32_t color, float weight) {
    if (x < 0 || x >= target.Width || y < 0 || y >= target.Height) return;
    // Clamped to 0..1 (NaN as 0): a zero weight adds no colour but still makes the pixel opaque.
    weight = weight > 0.0f ? (weight < 1.0f ? weight : 1.0f) : 0.0f;
    uint32_t& px = target.Pixels[static_cast<size_t>(y) * static_cast<size_t>(target.Width) + static_cast<size_t>(x)];
    const auto add = [&](int shift) {
        const uint32_t scaled = static_cast<uint32_t>(static_cast<float>((color >> shift) & 0xFFu) * weight);
        return std::min(255u, ((px >> shift) & 0xFFu) + scaled) << shift;
    };
    px = 0xFF000000u | add(16) | add(8) | add(0);
}

void DrawShape(FrameBuffer& target, ParticleShape shape, const ShapeInput& in) {
    const float gf = in.GlowFalloff;
    switch (shape) {
    case ParticleShape::Point: PlotSoft(target, in.Px, in.Py, in.Color, 1.0f); return;
    case ParticleShape::Circle: {
        const int64_t n = std::max<int64_t>(1, Whole(in.Radius));
        const float e = static_cast<float>(n) + 0.5f;
        DrawSquareArea(target, in, n, [&](float dx, float dy) {
            const float d = std::sqrt(dx * dx + dy * dy);
            return d <= e ? std::optional<float>(1.0f - gf * d / e) : std::optional<float>();
        });
        return;
    }
    case ParticleShape::Ring: {
        const int64_t n = std::max<int64_t>(2, Whole(in.Radius));
        const float outer = static_cast<float>(n) + 0.5f, inner = 0.6f * outer;
        const float mid = (inner + outer) / 2.0f, half = (outer - inner) / 2.0f;
        DrawSquareArea(target, in, n, [&](float dx, float dy) {
            const float d = std::sqrt(dx * dx + dy * dy);
            return d >= inner && d <= outer ? std::optional<float>(1.0f - gf * std::fabs(d - mid) / half) : std::optional<float>();
        });
        return;
    }
    case ParticleShape::Star: DrawStar(target, in); return;
    case ParticleShape::Streak: DrawStreak(target, in); return;
    case ParticleShape::Square: {
        const int64_t n = std::max<int64_t>(0, Whole(in.Radius / 2.0f));
        const float denom = static_cast<float>(n + 1);
        DrawSquareArea(target, in, n, [&](float dx, float dy) {
            return std::optional<float>(1.0f - gf * std::max(std::fabs(dx), std::fabs(dy)) / denom);
        });
        return;
    }
    case ParticleShape::Diamond: {
        const int64_t n = std::max<int64_t>(1, Whole(in.Radius));
        const float limit = static_cast<float>(n) + 0.5f, denom = static_cast<float>(n + 1);
        DrawSquareArea(target, in, n, [&](float dx, float dy) {
            const float m = std::fabs(dx) + std::fabs(dy);
            return m <= limit ? std::optional<float>(1.0f - gf * m / denom) : std::optional<float>();
        });
        return;
    }
    default: DrawCross(target, in); return; // Cross and every number outside the list
    }
}

} // namespace Orvanti::Effects::Sources::Particles
