// The infinite structure's scene distance, once per point (table sines) and over lanes
// (4-lane polynomial sines, reciprocal tiling), as inline code so that the march and the
// normal estimates inline it. The steps run in a fixed order; each is skipped unless its
// member asks for it. The lane form has no per-cell shape variation (the effect never
// marches lanes with it).
#pragma once

#include <algorithm>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/raymarch/InfiniteStructureEffect.h"
#include "effects/sources/sdf/LaneMath.h"
#include "effects/sources/sdf/Sdf.h"
#include "effects/sources/sdf/SdfOps.h"
#include "effects/sources/sdf/SdfOpsSimd.h"
#include "effects/sources/sdf/SdfSimd.h"

namespace Orvanti::Effects::Sources::InfiniteStructureScene {

using Params = InfiniteStructureEffect::Params;
using FrameConstants = InfiniteStructureEffect::FrameConstants;

using ::Orvanti::Core::Num::kPi;
constexpr float kOn = 0.001f;             // threshold above which an amount switches its step on
constexpr float kShapeOn = 0.01f;         // scale above which the secondary / tertiary shape counts

inline int HashCellToVariant(int32_t ix, int32_t iy, int32_t iz) {
    const uint32_t h = (static_cast<uint32_t>(ix) * 73856093u) ^ (static_cast<uint32_t>(iy) * 19349663u) ^
                       (static_cast<uint32_t>(iz) * 83492791u);
    return static_cast<int>((h & 0x7FFFFFFFu) % 3u);
}

inline float Eval(SdfVec3 p, float t, const Params& r, const FrameConstants& fc) {
    using Core::Effects::Params::StructureShapeType;
    if (std::fabs(r.FieldDrift) > kOn) p.z += t * r.FieldDrift * 0.08f;
    if (r.WarpStrength > kOn) p = SdfOps::DomainWarp(p, r.WarpStrength, r.WarpFrequency, fc.WarpTime);
    if (std::fabs(r.RotationRate) > kOn) {
        const float c = fc.RotationCos, s = fc.RotationSin;
        p = {c * p.x - s * p.z, p.y, s * p.x + c * p.z};
    }
    if (std::fabs(r.TwistAmount) > kOn) p = SdfOps::Twist(p, 0.3f * r.TwistAmount);
    if (std::fabs(r.BendAmount) > kOn) p = SdfOps::Bend(p, 0.2f * r.BendAmount);
    const SdfVec3 q = SdfOps::Repeat(p, {r.CellSizeX, r.CellSizeY, r.CellSizeZ}, r.RepeatMode);

    float d;
    if (r.PerCellShapeVariation) {
        const int v = HashCellToVariant(Core::Num::FloorToInt(p.x / r.CellSizeX + 0.5f),
                                        Core::Num::FloorToInt(p.y / r.CellSizeY + 0.5f),
                                        Core::Num::FloorToInt(p.z / r.CellSizeZ + 0.5f));
        const StructureShapeType shape = v == 0 ? r.PrimaryShape : v == 1 ? r.SecondaryShape : r.TertiaryShape;
        const float scale = v == 0 ? r.PrimaryScale : v == 1 ? r.SecondaryScale : r.TertiaryScale;
        d = Sdf::EvalShape(q, shape, scale, r.Roundness, r.Thickness);
    } else {
        d = Sdf::EvalShape(q, r.PrimaryShape, r.PrimaryScale, r.Roundness, r.Thickness);
        if (r.SecondaryScale > kShapeOn)
            d = SdfOps::Compose(d, Sdf::EvalShape(q, r.SecondaryShape, r.SecondaryScale, r.Roundness, r.Thickness),
                                r.BlendMode, r.Smoothness);
        if (r.TertiaryScale > kShapeOn)
            d = SdfOps::SmoothUnion(
                d, Sdf::EvalShape(q, r.TertiaryShape, r.TertiaryScale, 0.5f * r.Roundness, 0.5f * r.Thickness),
                0.4f * r.Smoothness);
    }
    if (r.HollowAmount > kOn) d = std::fabs(d) - r.ShellThickness * (r.HollowAmount + 1.0f);
    if (r.LayerAmount > kOn) d = std::max(d, (TrigLut::Sin(q.y * r.RibFrequency * kPi) - 0.3f) * 0.08f * r.LayerAmount);
    if (r.NoiseLikeOffsetAmount > kOn)
        d += TrigLut::Sin(3.7f * q.x + fc.NoiseTime) * TrigLut::Sin(2.9f * q.y) * TrigLut::Sin(4.1f * q.z) *
             r.NoiseLikeOffsetAmount * 0.09f;
    if (r.FlowAmount > kOn) d += TrigLut::Sin(1.5f * q.z + fc.FlowTime) * r.FlowAmount * 0.06f;
    d -= r.OpenSpaceBias * r.PrimaryScale * 0.4f;
    // The corridor ball and centre channel follow the scene evaluation's definition (ball of
    // 0.38 × the smallest cell size, channel of 0.28 × the smaller of x and y).
    if (r.CorridorBias > kOn) {
        const float m = std::min(r.CellSizeX, std::min(r.CellSizeY, r.CellSizeZ));
        d = std::max(d, m * r.CorridorBias * 0.38f - q.Length());
    }
    if (r.CenterVoidRadius > kOn) {
        const float m = std::min(r.CellSizeX, r.CellSizeY);
        d = std::max(d, m * r.CenterVoidRadius * 0.28f - std::sqrt(q.x * q.x + q.y * q.y));
    }
    return d + fc.DistanceOffset;
}

template <class V>
ORVANTI_LANE_INLINE V EvalLanes(V& x, V& y, V& z, float t, const Params& r, const FrameConstants& fc) {
    if (std::fabs(r.FieldDrift) > kOn) z = z + V(t * r.FieldDrift * 0.08f);
    if (r.WarpStrength > kOn) SdfOpsSimd::DomainWarp(x, y, z, r.WarpStrength, r.WarpFrequency, fc.WarpTime);
    if (std::fabs(r.RotationRate) > kOn) {
        const V c(fc.RotationCos), s(fc.RotationSin);
        const V nx = c * x - s * z;
        z = s * x + c * z;
        x = nx;
    }
    if (std::fabs(r.TwistAmount) > kOn) {
        const V a = V(0.3f * r.TwistAmount) * y;
        const V c = Lanes::Cos(a), s = Lanes::Sin(a);
        const V nx = c * x - s * z;
        z = s * x + c * z;
        x = nx;
    }
    if (std::fabs(r.BendAmount) > kOn) {
        const V a = V(0.2f * r.BendAmount) * x;
        const V c = Lanes::Cos(a), s = Lanes::Sin(a);
        const V nx = c * x - s * y;
        y = s * x + c * y;
        x = nx;
    }
    SdfOpsSimd::Repeat(x, y, z, r.CellSizeX, r.CellSizeY, r.CellSizeZ, r.RepeatMode);

    V d = SdfSimd::EvalShape(x, y, z, r.PrimaryShape, r.PrimaryScale, r.Roundness, r.Thickness);
    if (r.SecondaryScale > kShapeOn)
        d = SdfOpsSimd::Compose(d,
                                SdfSimd::EvalShape(x, y, z, r.SecondaryShape, r.SecondaryScale, r.Roundness,
                                                   r.Thickness),
                                r.BlendMode, V(r.Smoothness), r.Smoothness);
    if (r.TertiaryScale > kShapeOn) {
        const float k = 0.4f * r.Smoothness;
        const V tertiary =
            SdfSimd::EvalShape(x, y, z, r.TertiaryShape, r.TertiaryScale, 0.5f * r.Roundness, 0.5f * r.Thickness);
        d = k < SdfOps::kMinSmoothness ? Lanes::Min(d, tertiary) : SdfOpsSimd::SmoothUnion(d, tertiary, V(k));
    }
    if (r.HollowAmount > kOn) d = Lanes::Abs(d) - V(r.ShellThickness * (r.HollowAmount + 1.0f));
    if (r.LayerAmount > kOn)
        d = Lanes::Max(d, (Lanes::Sin(y * V(r.RibFrequency) * V(kPi)) - V(0.3f)) * V(0.08f) * V(r.LayerAmount));
    if (r.NoiseLikeOffsetAmount > kOn)
        d = d + Lanes::Sin(V(3.7f) * x + V(fc.NoiseTime)) * Lanes::Sin(V(2.9f) * y) * Lanes::Sin(V(4.1f) * z) *
                    V(r.NoiseLikeOffsetAmount) * V(0.09f);
    if (r.FlowAmount > kOn) d = d + Lanes::Sin(V(1.5f) * z + V(fc.FlowTime)) * V(r.FlowAmount) * V(0.06f);
    d = d - V(r.OpenSpaceBias * r.PrimaryScale * 0.4f);
    if (r.CorridorBias > kOn) {
        const float m = std::min(r.CellSizeX, std::min(r.CellSizeY, r.CellSizeZ));
        d = Lanes::Max(d, V(m * r.CorridorBias * 0.38f) - SdfSimd::Length(x, y, z));
    }
    if (r.CenterVoidRadius > kOn) {
        const float m = std::min(r.CellSizeX, r.CellSizeY);
        d = Lanes::Max(d, V(m * r.CenterVoidRadius * 0.28f) - Lanes::Sqrt(x * x + y * y));
    }
    return d + V(fc.DistanceOffset);
}

} // namespace Orvanti::Effects::Sources::InfiniteStructureScene
