// Operations of the distance-field library: blends of two distances and transforms of the
// point before a shape is evaluated (repetition, folding, warp, twist, bend). Pure and
// inline; angles go through the 256-entry tables like the shapes.
#pragma once

#include <algorithm>
#include <cmath>

#include "effects/sources/TrigLut.h"
#include "effects/sources/sdf/SdfVec3.h"
#include "effects/sources/sdf/StructureBlendMode.h"
#include "effects/sources/sdf/StructureRepeatMode.h"

namespace Orvanti::Effects::Sources {

class SdfOps {
public:
    using BlendMode = Core::Effects::Params::StructureBlendMode;
    using RepeatMode = Core::Effects::Params::StructureRepeatMode;

    // Below this smoothness the blends fall back to the hard min/max: k divides.
    static constexpr float kMinSmoothness = 0.0001f;

    static float SmoothUnion(float a, float b, float k) {
        if (k < kMinSmoothness) return std::min(a, b);
        const float h = std::max(k - std::fabs(a - b), 0.0f) / k;
        return std::min(a, b) - k * h * h * 0.25f;
    }

    // SmoothUnion with one k for many calls, its division done once; equal to SmoothUnion
    // but for the last bit of rounding.
    struct SmoothUnionWith {
        float K = 0.0f;
        float QuarterInvK = 0.0f;
        explicit SmoothUnionWith(float k) : K(k), QuarterInvK(k < kMinSmoothness ? 0.0f : 0.25f / k) {}
        float operator()(float a, float b) const {
            if (K < kMinSmoothness) return std::min(a, b);
            const float m = std::max(K - std::fabs(a - b), 0.0f);
            return std::min(a, b) - m * m * QuarterInvK;
        }
    };

    // a with b cut away.
    static float SmoothSubtraction(float a, float b, float k) {
        if (k < kMinSmoothness) return std::max(a, -b);
        const float h = std::max(k - std::fabs(-b - a), 0.0f) / k;
        return std::max(a, -b) + k * h * h * 0.25f;
    }

    static float SmoothIntersection(float a, float b, float k) {
        if (k < kMinSmoothness) return std::max(a, b);
        const float h = std::max(k - std::fabs(a - b), 0.0f) / k;
        return std::max(a, b) + k * h * h * 0.25f;
    }

    static float Compose(float a, float b, BlendMode mode, float k) {
        switch (mode) {
        case BlendMode::SmoothUnion: return SmoothUnion(a, b, k);
        case BlendMode::Subtraction: return std::max(a, -b);
        case BlendMode::SmoothSubtraction: return SmoothSubtraction(a, b, k);
        case BlendMode::Intersection: return std::max(a, b);
        case BlendMode::SmoothIntersection: return SmoothIntersection(a, b, k);
        case BlendMode::Union:
        default: return std::min(a, b);
        }
    }

    // Triangle wave of period 2c: c at even multiples of c, 0 at odd ones.
    static float MirrorFold(float v, float c) {
        const float period = 2.0f * c;
        return std::fabs(v - period * std::floor(v / period) - c);
    }

    static float TileFold(float v, float c) { return v - c * std::floor(v / c + 0.5f); }

    static SdfVec3 Repeat(SdfVec3 p, SdfVec3 cell, RepeatMode mode) {
        if (mode == RepeatMode::None) return p;
        if (mode == RepeatMode::Tile) return {TileFold(p.x, cell.x), TileFold(p.y, cell.y), TileFold(p.z, cell.z)};
        return {MirrorFold(p.x, cell.x), MirrorFold(p.y, cell.y), MirrorFold(p.z, cell.z)};
    }

    static SdfVec3 DomainWarp(SdfVec3 p, float strength, float frequency, float t) {
        const float f = frequency;
        const float wx = TrigLut::Sin(f * p.y + t) * TrigLut::Sin(0.7f * f * p.z + 1.1f * t);
        const float wy = TrigLut::Sin(f * p.z + 0.9f * t) * TrigLut::Sin(0.8f * f * p.x + t);
        const float wz = TrigLut::Sin(f * p.x + 1.2f * t) * TrigLut::Sin(0.6f * f * p.y + 0.8f * t);
        return {p.x + strength * wx, p.y + strength * wy, p.z + strength * wz};
    }

    // Rotation about y by rate × y.
    static SdfVec3 Twist(SdfVec3 p, float rate) {
        const float a = rate * p.y;
        const float c = TrigLut::Cos(a), s = TrigLut::Sin(a);
        return {c * p.x - s * p.z, p.y, s * p.x + c * p.z};
    }

    // Rotation in the xy plane by rate × x.
    static SdfVec3 Bend(SdfVec3 p, float rate) {
        const float a = rate * p.x;
        const float c = TrigLut::Cos(a), s = TrigLut::Sin(a);
        return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
    }
};

} // namespace Orvanti::Effects::Sources
