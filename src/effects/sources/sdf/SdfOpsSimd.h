// The 4-wide twins of SdfOps over a lane type V (see LaneMath.h). The smooth blends always
// use the polynomial; Compose makes the small-smoothness test on its scalar k, exactly as
// the scalar blends do. Tiling multiplies by reciprocal cell sizes computed once per call.
// There is no 4-wide twist or bend: the scene evaluation rotates with the 4-lane sine.
#pragma once

#include "effects/sources/sdf/LaneMath.h"
#include "effects/sources/sdf/SdfOps.h"
#include "effects/sources/sdf/StructureBlendMode.h"
#include "effects/sources/sdf/StructureRepeatMode.h"

namespace Orvanti::Effects::Sources {

class SdfOpsSimd {
public:
    using BlendMode = Core::Effects::Params::StructureBlendMode;
    using RepeatMode = Core::Effects::Params::StructureRepeatMode;

    template <class V>
    ORVANTI_LANE_INLINE static V SmoothUnion(const V& a, const V& b, const V& k) {
        const V h = Lanes::Max(k - Lanes::Abs(a - b), V(0.0f)) / k;
        return Lanes::Min(a, b) - k * h * h * V(0.25f);
    }

    // SdfOps::SmoothUnionWith lane for lane, bit for bit: the same operations in the same
    // order, and NaN passed on as std::min and std::max pass it.
    template <class V>
    ORVANTI_LANE_INLINE static V SmoothUnionWith(const SdfOps::SmoothUnionWith& k, const V& a, const V& b) {
        const V smaller = Lanes::Min(b, a);  // std::min(a, b)
        if (k.K < SdfOps::kMinSmoothness) return smaller;
        const V m = Lanes::Max(V(0.0f), V(k.K) - Lanes::Abs(a - b));  // std::max(x, 0)
        return smaller - m * m * V(k.QuarterInvK);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V SmoothSubtraction(const V& a, const V& b, const V& k) {
        const V h = Lanes::Max(k - Lanes::Abs(-b - a), V(0.0f)) / k;
        return Lanes::Max(a, -b) + k * h * h * V(0.25f);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V SmoothIntersection(const V& a, const V& b, const V& k) {
        const V h = Lanes::Max(k - Lanes::Abs(a - b), V(0.0f)) / k;
        return Lanes::Max(a, b) + k * h * h * V(0.25f);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Compose(const V& a, const V& b, BlendMode mode, const V& k4, float k) {
        const bool hard = k < 0.0001f;
        switch (mode) {
        case BlendMode::SmoothUnion: return hard ? Lanes::Min(a, b) : SmoothUnion(a, b, k4);
        case BlendMode::Subtraction: return Lanes::Max(a, -b);
        case BlendMode::SmoothSubtraction: return hard ? Lanes::Max(a, -b) : SmoothSubtraction(a, b, k4);
        case BlendMode::Intersection: return Lanes::Max(a, b);
        case BlendMode::SmoothIntersection: return hard ? Lanes::Max(a, b) : SmoothIntersection(a, b, k4);
        case BlendMode::Union:
        default: return Lanes::Min(a, b);
        }
    }

    template <class V>
    ORVANTI_LANE_INLINE static V MirrorFold(const V& v, float c) {
        const V period(2.0f * c);
        const V inv(1.0f / (2.0f * c));
        return Lanes::Abs(v - period * Lanes::Floor(v * inv) - V(c));
    }

    template <class V>
    ORVANTI_LANE_INLINE static V TileFold(const V& v, float c) {
        return v - V(c) * Lanes::Floor(v * V(1.0f / c) + V(0.5f));
    }

    // Rewrites x, y and z in place with their cell-local coordinates.
    template <class V>
    ORVANTI_LANE_INLINE static void Repeat(V& x, V& y, V& z, float cx, float cy, float cz, RepeatMode mode) {
        if (mode == RepeatMode::None) return;
        if (mode == RepeatMode::Tile) {
            x = TileFold(x, cx);
            y = TileFold(y, cy);
            z = TileFold(z, cz);
            return;
        }
        x = MirrorFold(x, cx);
        y = MirrorFold(y, cy);
        z = MirrorFold(z, cz);
    }

    // Rewrites x, y and z in place with the displaced point.
    template <class V>
    ORVANTI_LANE_INLINE static void DomainWarp(V& x, V& y, V& z, float strength, float frequency, float t) {
        const V f(frequency);
        const V wx = Lanes::Sin(f * y + V(t)) * Lanes::Sin(V(0.7f * frequency) * z + V(1.1f * t));
        const V wy = Lanes::Sin(f * z + V(0.9f * t)) * Lanes::Sin(V(0.8f * frequency) * x + V(t));
        const V wz = Lanes::Sin(f * x + V(1.2f * t)) * Lanes::Sin(V(0.6f * frequency) * y + V(0.8f * t));
        const V a(strength);
        x = x + a * wx;
        y = y + a * wy;
        z = z + a * wz;
    }
};

} // namespace Orvanti::Effects::Sources
