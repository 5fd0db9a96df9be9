// The infinite structure's scene distance, once per point (table sines) and over lanes
// (a quintic sine in turns, reciprocal tiling), as inline code so that the march and the
// normal estimates inline it. The steps run in a fixed order; each is skipped unless its
// member asks for it. The lane form has no per-cell shape variation (the effect never
// marches lanes with it).
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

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

// Sine and cosine of the lane scene, in turns: the cosine of 2π × turns is sin 2πu with
// u = 1/4 − |s|, s the turns less their nearest whole number, and an odd quintic fitted to
// sin 2πu on [−1/4, 1/4] is within 6.8e-5 of it (the scalar scene's 256-entry table is within
// 7.5e-5). The scene's sines take affine arguments a v + b, so each is handed a v / 2π +
// b / 2π (− 1/4 for a sine) with the constants folded per record and frame. Half the
// operations of the shared 4-lane polynomial, whose quadrant reduction and seventh-degree
// series the scene's fifteen sines a step were spending most of a march on. NaN and ±∞ give NaN.
inline constexpr float kTurnSin1 = 6.28128143f, kTurnSin3 = -41.0953488f, kTurnSin5 = 73.5870958f;
inline constexpr float kPerTurn = Core::Num::kInvTwoPi;
inline constexpr float kQuarterTurn = 0.25f;

ORVANTI_LANE_INLINE Float4 CosOfTurns(Float4 turns) {
    const Float4 s = turns - Float4(_mm_round_ps(turns.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    const Float4 u = Float4(0.25f) - Float4::Abs(s);
    const Float4 u2 = u * u;
    return u * (Float4(kTurnSin1) + u2 * (Float4(kTurnSin3) + u2 * Float4(kTurnSin5)));
}
template <int N>
ORVANTI_LANE_INLINE LaneBlock<N> CosOfTurns(const LaneBlock<N>& turns) {
    LaneBlock<N> r;
    for (int i = 0; i < N; ++i) r.g[i] = CosOfTurns(turns.g[i]);
    return r;
}
// sin(a v + b) and cos(a v + b).
template <class V>
ORVANTI_LANE_INLINE V SinAffine(const V& v, float a, float b) {
    return CosOfTurns(V(a * kPerTurn) * v + V(b * kPerTurn - kQuarterTurn));
}
template <class V>
ORVANTI_LANE_INLINE V CosAffine(const V& v, float a, float b) {
    return CosOfTurns(V(a * kPerTurn) * v + V(b * kPerTurn));
}

// Steps 1 to 5 of the scene (drift, warp, rotation, twist, bend) on lanes, in place: the
// point that the repetition folds into its cell.
template <class V>
ORVANTI_LANE_INLINE void DeformLanes(V& x, V& y, V& z, float t, const Params& r, const FrameConstants& fc) {
    if (std::fabs(r.FieldDrift) > kOn) z = z + V(t * r.FieldDrift * 0.08f);
    if (r.WarpStrength > kOn) {
        // SdfOps::DomainWarp's terms.
        const float f = r.WarpFrequency, w = fc.WarpTime;
        const V wx = SinAffine(y, f, w) * SinAffine(z, 0.7f * f, 1.1f * w);
        const V wy = SinAffine(z, f, 0.9f * w) * SinAffine(x, 0.8f * f, w);
        const V wz = SinAffine(x, f, 1.2f * w) * SinAffine(y, 0.6f * f, 0.8f * w);
        const V a(r.WarpStrength);
        x = x + a * wx;
        y = y + a * wy;
        z = z + a * wz;
    }
    if (std::fabs(r.RotationRate) > kOn) {
        const V c(fc.RotationCos), s(fc.RotationSin);
        const V nx = c * x - s * z;
        z = s * x + c * z;
        x = nx;
    }
    if (std::fabs(r.TwistAmount) > kOn) {
        const V c = CosAffine(y, 0.3f * r.TwistAmount, 0.0f), s = SinAffine(y, 0.3f * r.TwistAmount, 0.0f);
        const V nx = c * x - s * z;
        z = s * x + c * z;
        x = nx;
    }
    if (std::fabs(r.BendAmount) > kOn) {
        const V c = CosAffine(x, 0.2f * r.BendAmount, 0.0f), s = SinAffine(x, 0.2f * r.BendAmount, 0.0f);
        const V nx = c * x - s * y;
        y = s * x + c * y;
        x = nx;
    }
}

// SdfSimd::EvalShape with the sines above for the three shapes that take any.
template <class V>
ORVANTI_LANE_INLINE V ShapeLanes(const V& x, const V& y, const V& z, Core::Effects::Params::StructureShapeType shape,
                                 float size, float roundness, float thickness) {
    using Core::Effects::Params::StructureShapeType;
    switch (shape) {
    case StructureShapeType::Gyroid: {
        // Each coordinate's turns serve its sine and its cosine.
        const V f(1.5f * size * kPerTurn), quarter(kQuarterTurn);
        const V tx = x * f, ty = y * f, tz = z * f;
        const V g = CosOfTurns(tx - quarter) * CosOfTurns(ty) + CosOfTurns(ty - quarter) * CosOfTurns(tz) +
                    CosOfTurns(tz - quarter) * CosOfTurns(tx);
        const float wall = 1.5f * thickness;
        return Lanes::Abs(g) - V(wall > 0.1f ? wall : 0.1f);
    }
    case StructureShapeType::Periodic: {
        const float f = 1.8f * size;
        return SinAffine(x, f, 0.0f) * SinAffine(y, f, 0.0f) * SinAffine(z, f, 0.0f) - V(0.25f);
    }
    case StructureShapeType::Ribbed:
        return SdfSimd::Length(x, y, z) - V(size) + V(0.08f) * SinAffine(y, kPi * thickness, 0.0f);
    case StructureShapeType::Octahedron: {
        // SdfSimd::Octahedron bit for bit with one corner distance: the case it would select
        // last is chosen first, and only its distance taken.
        const V ax = Lanes::Abs(x), ay = Lanes::Abs(y), az = Lanes::Abs(z);
        const V sv(size), three(3.0f);
        const V m = ax + ay + az - sv;
        const V byX = three * ax < m, byY = three * ay < m, byZ = three * az < m;
        const V qx = Lanes::Select(byX, ax, Lanes::Select(byY, ay, az));
        const V qy = Lanes::Select(byX, ay, Lanes::Select(byY, az, ax));
        const V qz = Lanes::Select(byX, az, Lanes::Select(byY, ax, ay));
        const V k = Lanes::Min(Lanes::Max(V(0.5f) * (qz - qy + sv), V(0.0f)), sv);
        return Lanes::Select(byX | byY | byZ, SdfSimd::Length(qx, qy - sv + k, qz - k), m * V(0.57735f));
    }
    case StructureShapeType::StrutLattice: {
        // SdfSimd::StrutLattice bit for bit with one root: the root and the radius keep the
        // order of the squared distances, NaN included.
        const V r(size > 0.02f ? size : 0.02f);
        const V alongY = x * x + z * z, alongZ = x * x + y * y, alongX = y * y + z * z;
        return Lanes::Sqrt(Lanes::Min(alongY, Lanes::Min(alongZ, alongX))) - r;
    }
    default: return SdfSimd::EvalShape(x, y, z, shape, size, roundness, thickness);
    }
}

template <class V>
ORVANTI_LANE_INLINE V EvalLanes(V& x, V& y, V& z, float t, const Params& r, const FrameConstants& fc) {
    DeformLanes(x, y, z, t, r, fc);
    SdfOpsSimd::Repeat(x, y, z, r.CellSizeX, r.CellSizeY, r.CellSizeZ, r.RepeatMode);

    V d = ShapeLanes(x, y, z, r.PrimaryShape, r.PrimaryScale, r.Roundness, r.Thickness);
    if (r.SecondaryScale > kShapeOn)
        d = SdfOpsSimd::Compose(d, ShapeLanes(x, y, z, r.SecondaryShape, r.SecondaryScale, r.Roundness, r.Thickness),
                                r.BlendMode, V(r.Smoothness), r.Smoothness);
    if (r.TertiaryScale > kShapeOn) {
        const float k = 0.4f * r.Smoothness;
        const V tertiary =
            ShapeLanes(x, y, z, r.TertiaryShape, r.TertiaryScale, 0.5f * r.Roundness, 0.5f * r.Thickness);
        d = k < SdfOps::kMinSmoothness ? Lanes::Min(d, tertiary) : SdfOpsSimd::SmoothUnion(d, tertiary, V(k));
    }
    if (r.HollowAmount > kOn) d = Lanes::Abs(d) - V(r.ShellThickness * (r.HollowAmount + 1.0f));
    if (r.LayerAmount > kOn)
        d = Lanes::Max(d, (SinAffine(y, r.RibFrequency * kPi, 0.0f) - V(0.3f)) * V(0.08f) * V(r.LayerAmount));
    if (r.NoiseLikeOffsetAmount > kOn)
        d = d + SinAffine(x, 3.7f, fc.NoiseTime) * SinAffine(y, 2.9f, 0.0f) * SinAffine(z, 4.1f, 0.0f) *
                    V(r.NoiseLikeOffsetAmount) * V(0.09f);
    if (r.FlowAmount > kOn) d = d + SinAffine(z, 1.5f, fc.FlowTime) * V(r.FlowAmount) * V(0.06f);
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

// The scalars of EvalLanes for one record, time and frame, worked out and broadcast once: in
// the march they were recomputed at every step (three divisions for the mirrored cells, the
// folded sine constants, a broadcast per constant). EvalLanesWith gives EvalLanes's bits.
struct LaneConstants {
    Float4 Drift, WarpStrength, RotationCos, RotationSin;
    Float4 WarpScale[6], WarpPhase[6];
    Float4 TwistScale, TwistCosPhase, TwistSinPhase, BendScale, BendCosPhase, BendSinPhase;
    Float4 Cell[3], CellFactor[3], Period[3];  // tiled: c, 1 / c; mirrored: c, 1 / 2c, 2c
    Float4 Smoothness, TertiarySmoothness, Shell;
    Float4 LayerScale, LayerPhase, LayerAmount;
    Float4 NoiseScale[3], NoisePhase[3], NoiseAmount, FlowScale, FlowPhase, FlowAmount;
    Float4 OpenSpace, Corridor, CenterVoid, Offset;

    LaneConstants(float t, const Params& r, const FrameConstants& fc) {
        using Core::Effects::Params::StructureRepeatMode;
        const auto scale = [](float a) { return Float4(a * kPerTurn); };
        const auto sinPhase = [](float b) { return Float4(b * kPerTurn - kQuarterTurn); };
        const auto cosPhase = [](float b) { return Float4(b * kPerTurn); };
        Drift = Float4(t * r.FieldDrift * 0.08f);
        const float f = r.WarpFrequency, w = fc.WarpTime;
        const float warp[6][2] = {{f, w},        {0.7f * f, 1.1f * w}, {f, 0.9f * w},
                                  {0.8f * f, w}, {f, 1.2f * w},        {0.6f * f, 0.8f * w}};
        for (int i = 0; i < 6; ++i) WarpScale[i] = scale(warp[i][0]), WarpPhase[i] = sinPhase(warp[i][1]);
        WarpStrength = Float4(r.WarpStrength);
        RotationCos = Float4(fc.RotationCos), RotationSin = Float4(fc.RotationSin);
        TwistScale = scale(0.3f * r.TwistAmount), TwistCosPhase = cosPhase(0.0f), TwistSinPhase = sinPhase(0.0f);
        BendScale = scale(0.2f * r.BendAmount), BendCosPhase = cosPhase(0.0f), BendSinPhase = sinPhase(0.0f);
        const float sizes[3] = {r.CellSizeX, r.CellSizeY, r.CellSizeZ};
        for (int a = 0; a < 3; ++a) {
            const float c = sizes[a];
            Cell[a] = Float4(c);
            CellFactor[a] = Float4(r.RepeatMode == StructureRepeatMode::Tile ? 1.0f / c : 1.0f / (2.0f * c));
            Period[a] = Float4(2.0f * c);
        }
        Smoothness = Float4(r.Smoothness), TertiarySmoothness = Float4(0.4f * r.Smoothness);
        Shell = Float4(r.ShellThickness * (r.HollowAmount + 1.0f));
        LayerScale = scale(r.RibFrequency * kPi), LayerPhase = sinPhase(0.0f), LayerAmount = Float4(r.LayerAmount);
        const float noise[3][2] = {{3.7f, fc.NoiseTime}, {2.9f, 0.0f}, {4.1f, 0.0f}};
        for (int i = 0; i < 3; ++i) NoiseScale[i] = scale(noise[i][0]), NoisePhase[i] = sinPhase(noise[i][1]);
        NoiseAmount = Float4(r.NoiseLikeOffsetAmount);
        FlowScale = scale(1.5f), FlowPhase = sinPhase(fc.FlowTime), FlowAmount = Float4(r.FlowAmount);
        OpenSpace = Float4(r.OpenSpaceBias * r.PrimaryScale * 0.4f);
        Corridor = Float4(std::min(r.CellSizeX, std::min(r.CellSizeY, r.CellSizeZ)) * r.CorridorBias * 0.38f);
        CenterVoid = Float4(std::min(r.CellSizeX, r.CellSizeY) * r.CenterVoidRadius * 0.28f);
        Offset = Float4(fc.DistanceOffset);
    }
};

template <class V>
ORVANTI_LANE_INLINE V Splat(const Float4& f) {
    if constexpr (std::is_same_v<V, Float4>) {
        return f;
    } else {
        V r;
        for (int i = 0; i < V::kGroups; ++i) r.g[i] = f;
        return r;
    }
}

// CosOfTurns(scale × v + phase): SinAffine and CosAffine with their constants folded.
template <class V>
ORVANTI_LANE_INLINE V CosOfTurnsAt(const V& v, const Float4& scale, const Float4& phase) {
    return CosOfTurns(Splat<V>(scale) * v + Splat<V>(phase));
}

template <class V>
ORVANTI_LANE_INLINE V EvalLanesWith(V& x, V& y, V& z, const LaneConstants& k, const Params& r) {
    using Core::Effects::Params::StructureRepeatMode;
    if (std::fabs(r.FieldDrift) > kOn) z = z + Splat<V>(k.Drift);
    if (r.WarpStrength > kOn) {
        const V wx = CosOfTurnsAt(y, k.WarpScale[0], k.WarpPhase[0]) * CosOfTurnsAt(z, k.WarpScale[1], k.WarpPhase[1]);
        const V wy = CosOfTurnsAt(z, k.WarpScale[2], k.WarpPhase[2]) * CosOfTurnsAt(x, k.WarpScale[3], k.WarpPhase[3]);
        const V wz = CosOfTurnsAt(x, k.WarpScale[4], k.WarpPhase[4]) * CosOfTurnsAt(y, k.WarpScale[5], k.WarpPhase[5]);
        const V a = Splat<V>(k.WarpStrength);
        x = x + a * wx;
        y = y + a * wy;
        z = z + a * wz;
    }
    if (std::fabs(r.RotationRate) > kOn) {
        const V c = Splat<V>(k.RotationCos), s = Splat<V>(k.RotationSin);
        const V nx = c * x - s * z;
        z = s * x + c * z;
        x = nx;
    }
    if (std::fabs(r.TwistAmount) > kOn) {
        const V c = CosOfTurnsAt(y, k.TwistScale, k.TwistCosPhase), s = CosOfTurnsAt(y, k.TwistScale, k.TwistSinPhase);
        const V nx = c * x - s * z;
        z = s * x + c * z;
        x = nx;
    }
    if (std::fabs(r.BendAmount) > kOn) {
        const V c = CosOfTurnsAt(x, k.BendScale, k.BendCosPhase), s = CosOfTurnsAt(x, k.BendScale, k.BendSinPhase);
        const V nx = c * x - s * y;
        y = s * x + c * y;
        x = nx;
    }
    // SdfOpsSimd::Repeat's folds.
    V* const axes[3] = {&x, &y, &z};
    if (r.RepeatMode == StructureRepeatMode::Tile) {
        for (int a = 0; a < 3; ++a)
            *axes[a] = *axes[a] - Splat<V>(k.Cell[a]) * Lanes::Floor(*axes[a] * Splat<V>(k.CellFactor[a]) + V(0.5f));
    } else if (r.RepeatMode != StructureRepeatMode::None) {
        for (int a = 0; a < 3; ++a)
            *axes[a] = Lanes::Abs(*axes[a] - Splat<V>(k.Period[a]) * Lanes::Floor(*axes[a] * Splat<V>(k.CellFactor[a])) -
                                  Splat<V>(k.Cell[a]));
    }

    V d = ShapeLanes(x, y, z, r.PrimaryShape, r.PrimaryScale, r.Roundness, r.Thickness);
    if (r.SecondaryScale > kShapeOn)
        d = SdfOpsSimd::Compose(d, ShapeLanes(x, y, z, r.SecondaryShape, r.SecondaryScale, r.Roundness, r.Thickness),
                                r.BlendMode, Splat<V>(k.Smoothness), r.Smoothness);
    if (r.TertiaryScale > kShapeOn) {
        const V tertiary =
            ShapeLanes(x, y, z, r.TertiaryShape, r.TertiaryScale, 0.5f * r.Roundness, 0.5f * r.Thickness);
        d = 0.4f * r.Smoothness < SdfOps::kMinSmoothness ? Lanes::Min(d, tertiary)
                                                         : SdfOpsSimd::SmoothUnion(d, tertiary, Splat<V>(k.TertiarySmoothness));
    }
    if (r.HollowAmount > kOn) d = Lanes::Abs(d) - Splat<V>(k.Shell);
    if (r.LayerAmount > kOn)
        d = Lanes::Max(d, (CosOfTurnsAt(y, k.LayerScale, k.LayerPhase) - V(0.3f)) * V(0.08f) * Splat<V>(k.LayerAmount));
    if (r.NoiseLikeOffsetAmount > kOn)
        d = d + CosOfTurnsAt(x, k.NoiseScale[0], k.NoisePhase[0]) * CosOfTurnsAt(y, k.NoiseScale[1], k.NoisePhase[1]) *
                    CosOfTurnsAt(z, k.NoiseScale[2], k.NoisePhase[2]) * Splat<V>(k.NoiseAmount) * V(0.09f);
    if (r.FlowAmount > kOn) d = d + CosOfTurnsAt(z, k.FlowScale, k.FlowPhase) * Splat<V>(k.FlowAmount) * V(0.06f);
    d = d - Splat<V>(k.OpenSpace);
    if (r.CorridorBias > kOn) d = Lanes::Max(d, Splat<V>(k.Corridor) - SdfSimd::Length(x, y, z));
    if (r.CenterVoidRadius > kOn) d = Lanes::Max(d, Splat<V>(k.CenterVoid) - Lanes::Sqrt(x * x + y * y));
    return d + Splat<V>(k.Offset);
}

} // namespace Orvanti::Effects::Sources::InfiniteStructureScene
