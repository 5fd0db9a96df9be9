// The lane vocabulary of the 4-wide distance-field code. The 4-wide functions are written
// once over a lane type V: either one Float4 (four points), or LaneBlock<N>, N Float4s
// side by side (4 × N points). A LaneBlock computes exactly what N separate Float4 calls
// would, lane for lane; it exists because one march step is a long chain of dependent
// operations, and N independent chains in one instruction stream hide that latency.
#pragma once

#include "core/Float4.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

using Core::Float4;

// Lane code is many small calls per march step; left to the compiler's judgement at -O2
// they stay calls (measured: a third of a frame in call overhead), so they are forced inline.
#define ORVANTI_LANE_INLINE [[gnu::always_inline]] inline

template <int N>
struct LaneBlock {
    static_assert(N >= 1);
    static constexpr int kGroups = N;
    Float4 g[N];

    LaneBlock() = default;
    explicit LaneBlock(float s) {
        for (int i = 0; i < N; ++i) g[i] = Float4(s);
    }
};

#define ORVANTI_LANEBLOCK_BINARY(OP)                                              \
    template <int N>                                                             \
    ORVANTI_LANE_INLINE LaneBlock<N> operator OP(const LaneBlock<N>& a, const LaneBlock<N>& b) { \
        LaneBlock<N> r;                                                          \
        for (int i = 0; i < N; ++i) r.g[i] = a.g[i] OP b.g[i];                   \
        return r;                                                                \
    }
ORVANTI_LANEBLOCK_BINARY(+)
ORVANTI_LANEBLOCK_BINARY(-)
ORVANTI_LANEBLOCK_BINARY(*)
ORVANTI_LANEBLOCK_BINARY(/)
ORVANTI_LANEBLOCK_BINARY(<)
ORVANTI_LANEBLOCK_BINARY(>)
ORVANTI_LANEBLOCK_BINARY(&)
ORVANTI_LANEBLOCK_BINARY(|)
#undef ORVANTI_LANEBLOCK_BINARY

template <int N>
ORVANTI_LANE_INLINE LaneBlock<N> operator-(const LaneBlock<N>& a) {
    LaneBlock<N> r;
    for (int i = 0; i < N; ++i) r.g[i] = -a.g[i];
    return r;
}

namespace Lanes {

ORVANTI_LANE_INLINE Float4 Min(Float4 a, Float4 b) { return Float4::Min(a, b); }
ORVANTI_LANE_INLINE Float4 Max(Float4 a, Float4 b) { return Float4::Max(a, b); }
ORVANTI_LANE_INLINE Float4 Abs(Float4 a) { return Float4::Abs(a); }
ORVANTI_LANE_INLINE Float4 Floor(Float4 a) { return Float4::Floor(a); }
ORVANTI_LANE_INLINE Float4 Sqrt(Float4 a) { return Float4::Sqrt(a); }
ORVANTI_LANE_INLINE Float4 Select(Float4 mask, Float4 a, Float4 b) { return Float4::Select(mask, a, b); }
// x where the mask is clear, 0 where it is set.
ORVANTI_LANE_INLINE Float4 AndNot(Float4 mask, Float4 x) { return _mm_andnot_ps(mask.v, x.v); }
ORVANTI_LANE_INLINE Float4 Sin(Float4 a) { return Rendering::SimdMath::SinPoly(a); }
ORVANTI_LANE_INLINE Float4 Cos(Float4 a) { return Rendering::SimdMath::CosPoly(a); }
ORVANTI_LANE_INLINE bool Any(Float4 mask) { return mask.MoveMask() != 0; }

#define ORVANTI_LANEBLOCK_UNARY(NAME)                           \
    template <int N>                                           \
    ORVANTI_LANE_INLINE LaneBlock<N> NAME(const LaneBlock<N>& a) {          \
        LaneBlock<N> r;                                        \
        for (int i = 0; i < N; ++i) r.g[i] = NAME(a.g[i]);     \
        return r;                                              \
    }
#define ORVANTI_LANEBLOCK_PAIR(NAME)                                         \
    template <int N>                                                        \
    ORVANTI_LANE_INLINE LaneBlock<N> NAME(const LaneBlock<N>& a, const LaneBlock<N>& b) { \
        LaneBlock<N> r;                                                     \
        for (int i = 0; i < N; ++i) r.g[i] = NAME(a.g[i], b.g[i]);          \
        return r;                                                           \
    }
ORVANTI_LANEBLOCK_UNARY(Abs)
ORVANTI_LANEBLOCK_UNARY(Floor)
ORVANTI_LANEBLOCK_UNARY(Sqrt)
ORVANTI_LANEBLOCK_UNARY(Sin)
ORVANTI_LANEBLOCK_UNARY(Cos)
ORVANTI_LANEBLOCK_PAIR(Min)
ORVANTI_LANEBLOCK_PAIR(Max)
ORVANTI_LANEBLOCK_PAIR(AndNot)
#undef ORVANTI_LANEBLOCK_UNARY
#undef ORVANTI_LANEBLOCK_PAIR

template <int N>
ORVANTI_LANE_INLINE LaneBlock<N> Select(const LaneBlock<N>& mask, const LaneBlock<N>& a, const LaneBlock<N>& b) {
    LaneBlock<N> r;
    for (int i = 0; i < N; ++i) r.g[i] = Select(mask.g[i], a.g[i], b.g[i]);
    return r;
}

template <int N>
ORVANTI_LANE_INLINE bool Any(const LaneBlock<N>& mask) {
    Float4 m = mask.g[0];
    for (int i = 1; i < N; ++i) m = m | mask.g[i];
    return Any(m);
}

} // namespace Lanes
} // namespace Orvanti::Effects::Sources
