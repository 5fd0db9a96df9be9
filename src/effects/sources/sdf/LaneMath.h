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
    inline LaneBlock<N> operator OP(const LaneBlock<N>& a, const LaneBlock<N>& b) { \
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
inline LaneBlock<N> operator-(const LaneBlock<N>& a) {
    LaneBlock<N> r;
    for (int i = 0; i < N; ++i) r.g[i] = -a.g[i];
    return r;
}

namespace Lanes {

inline Float4 Min(Float4 a, Float4 b) { return Float4::Min(a, b); }
inline Float4 Max(Float4 a, Float4 b) { return Float4::Max(a, b); }
inline Float4 Abs(Float4 a) { return Float4::Abs(a); }
inline Float4 Floor(Float4 a) { return Float4::Floor(a); }
inline Float4 Sqrt(Float4 a) { return Float4::Sqrt(a); }
inline Float4 Select(Float4 mask, Float4 a, Float4 b) { return Float4::Select(mask, a, b); }
// x where the mask is clear, 0 where it is set.
inline Float4 AndNot(Float4 mask, Float4 x) { return _mm_andnot_ps(mask.v, x.v); }
inline Float4 Sin(Float4 a) { return Rendering::SimdMath::SinPoly(a); }
inline Float4 Cos(Float4 a) { return Rendering::SimdMath::CosPoly(a); }
inline bool Any(Float4 mask) { return mask.MoveMask() != 0; }

#define ORVANTI_LANEBLOCK_UNARY(NAME)                           \
    template <int N>                                           \
    inline LaneBlock<N> NAME(const LaneBlock<N>& a) {          \
        LaneBlock<N> r;                                        \
        for (int i = 0; i < N; ++i) r.g[i] = NAME(a.g[i]);     \
        return r;                                              \
    }
#define ORVANTI_LANEBLOCK_PAIR(NAME)                                         \
    template <int N>                                                        \
    inline LaneBlock<N> NAME(const LaneBlock<N>& a, const LaneBlock<N>& b) { \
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
inline LaneBlock<N> Select(const LaneBlock<N>& mask, const LaneBlock<N>& a, const LaneBlock<N>& b) {
    LaneBlock<N> r;
    for (int i = 0; i < N; ++i) r.g[i] = Select(mask.g[i], a.g[i], b.g[i]);
    return r;
}

template <int N>
inline bool Any(const LaneBlock<N>& mask) {
    Float4 m = mask.g[0];
    for (int i = 1; i < N; ++i) m = m | mask.g[i];
    return Any(m);
}

} // namespace Lanes
} // namespace Orvanti::Effects::Sources
