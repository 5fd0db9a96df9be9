// The one 4-lane float type behind every …Simd kernel (SSE4.1). Comparisons give lane
// masks; Select picks by mask, so kernels stay branch-free. Lane i of a Float4 built from
// four scalars is the i-th argument.
#pragma once

#include <smmintrin.h>

#include <cstdint>

namespace Orvanti::Core {

// Declared early so Float4 and the conversion functions below can refer to it.
struct Int4;

struct Float4 {
    // The raw SSE register; the implicit constructor from __m128 lets each intrinsic result be
    // returned directly.
    __m128 v;

    Float4() : v(_mm_setzero_ps()) {}
    Float4(__m128 x) : v(x) {}
    // Explicit, so a scalar is never silently broadcast into all four lanes.
    explicit Float4(float x) : v(_mm_set1_ps(x)) {}
    // _mm_setr_ps puts a in lane 0, which matches Lane(0).
    Float4(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}

    static Float4 Load(const float* p) { return _mm_loadu_ps(p); }
    void Store(float* p) const { _mm_storeu_ps(p, v); }
    // This goes through an aligned stack copy; i must be 0..3.
    float Lane(int i) const {
        alignas(16) float t[4];
        _mm_store_ps(t, v);
        return t[i];
    }

    friend Float4 operator+(Float4 a, Float4 b) { return _mm_add_ps(a.v, b.v); }
    friend Float4 operator-(Float4 a, Float4 b) { return _mm_sub_ps(a.v, b.v); }
    friend Float4 operator*(Float4 a, Float4 b) { return _mm_mul_ps(a.v, b.v); }
    friend Float4 operator/(Float4 a, Float4 b) { return _mm_div_ps(a.v, b.v); }
    // Flipping the sign bit turns +0 into −0, unlike 0 − a, and leaves a NaN's payload untouched.
    friend Float4 operator-(Float4 a) { return _mm_xor_ps(a.v, _mm_set1_ps(-0.0f)); }
    Float4& operator+=(Float4 b) { v = _mm_add_ps(v, b.v); return *this; }
    Float4& operator-=(Float4 b) { v = _mm_sub_ps(v, b.v); return *this; }
    Float4& operator*=(Float4 b) { v = _mm_mul_ps(v, b.v); return *this; }

    // Masks (all bits set where true).
    friend Float4 operator==(Float4 a, Float4 b) { return _mm_cmpeq_ps(a.v, b.v); }
    // These ordered comparisons are false in any lane holding NaN.
    friend Float4 operator<(Float4 a, Float4 b) { return _mm_cmplt_ps(a.v, b.v); }
    friend Float4 operator<=(Float4 a, Float4 b) { return _mm_cmple_ps(a.v, b.v); }
    friend Float4 operator>(Float4 a, Float4 b) { return _mm_cmpgt_ps(a.v, b.v); }
    friend Float4 operator>=(Float4 a, Float4 b) { return _mm_cmpge_ps(a.v, b.v); }
    // The bitwise operators combine masks such as s2 | s3 in the HSV sector pick.
    friend Float4 operator&(Float4 a, Float4 b) { return _mm_and_ps(a.v, b.v); }
    friend Float4 operator|(Float4 a, Float4 b) { return _mm_or_ps(a.v, b.v); }
    friend Float4 operator^(Float4 a, Float4 b) { return _mm_xor_ps(a.v, b.v); }

    // Lane-wise `mask ? a : b`.
    static Float4 Select(Float4 mask, Float4 a, Float4 b) { return _mm_blendv_ps(b.v, a.v, mask.v); }
    // Same as operator==; the name reads better in mask expressions.
    static Float4 Equal(Float4 a, Float4 b) { return _mm_cmpeq_ps(a.v, b.v); }
    // Mask of the lanes that are not NaN.
    static Float4 IsNumber(Float4 a) { return _mm_cmpord_ps(a.v, a.v); }
    // SSE min/max: when a lane holds NaN the second operand is returned.
    static Float4 Min(Float4 a, Float4 b) { return _mm_min_ps(a.v, b.v); }
    static Float4 Max(Float4 a, Float4 b) { return _mm_max_ps(a.v, b.v); }
    // Clearing the sign bit also makes −0 into +0 and leaves NaN as NaN.
    static Float4 Abs(Float4 a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v); }
    static Float4 Floor(Float4 a) { return _mm_floor_ps(a.v); }
    // Rounds toward zero without raising a floating-point exception, but still returns a float.
    static Float4 Truncate(Float4 a) { return _mm_round_ps(a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static Float4 Sqrt(Float4 a) { return _mm_sqrt_ps(a.v); }
    // Max(x, lo) returns lo for a NaN x, so NaN clamps to lo here, unlike ColorKit's Clamp01,
    // which orders the operands to let NaN through.
    static Float4 Clamp(Float4 x, Float4 lo, Float4 hi) { return Min(Max(x, lo), hi); }
    // Bit i is the sign bit of lane i, so a mask with no lanes set gives 0.
    int MoveMask() const { return _mm_movemask_ps(v); }
};

struct Int4 {
    __m128i v;

    Int4() : v(_mm_setzero_si128()) {}
    Int4(__m128i x) : v(x) {}
    explicit Int4(int32_t x) : v(_mm_set1_epi32(x)) {}
    Int4(int32_t a, int32_t b, int32_t c, int32_t d) : v(_mm_setr_epi32(a, b, c, d)) {}

    int32_t Lane(int i) const {
        alignas(16) int32_t t[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(t), v);
        return t[i];
    }
    friend Int4 operator+(Int4 a, Int4 b) { return _mm_add_epi32(a.v, b.v); }
    friend Int4 operator-(Int4 a, Int4 b) { return _mm_sub_epi32(a.v, b.v); }
    // Keeps the low 32 bits of each product (an SSE4.1 instruction).
    friend Int4 operator*(Int4 a, Int4 b) { return _mm_mullo_epi32(a.v, b.v); }
    friend Int4 operator&(Int4 a, Int4 b) { return _mm_and_si128(a.v, b.v); }
    friend Int4 operator|(Int4 a, Int4 b) { return _mm_or_si128(a.v, b.v); }
    friend Int4 operator^(Int4 a, Int4 b) { return _mm_xor_si128(a.v, b.v); }
    // The logical shift fills with zeros; the arithmetic shift copies the sign bit.
    Int4 ShiftRightLogical(int n) const { return _mm_srli_epi32(v, n); }
    Int4 ShiftRightArithmetic(int n) const { return _mm_srai_epi32(v, n); }
    Int4 ShiftLeft(int n) const { return _mm_slli_epi32(v, n); }
    // Signed 32-bit minimum and maximum (SSE4.1).
    static Int4 Min(Int4 a, Int4 b) { return _mm_min_epi32(a.v, b.v); }
    static Int4 Max(Int4 a, Int4 b) { return _mm_max_epi32(a.v, b.v); }
};

// Truncation toward zero (lanes out of range give INT_MIN, as the instruction does).
inline Int4 TruncateToInt(Float4 a) { return _mm_cvttps_epi32(a.v); }
// Converts each int to float using the current rounding mode, round-to-nearest by default.
inline Float4 ToFloat(Int4 a) { return _mm_cvtepi32_ps(a.v); }
// These reinterpret the bits with no numeric conversion.
inline Float4 BitsToFloat(Int4 a) { return _mm_castsi128_ps(a.v); }
inline Int4 FloatToBits(Float4 a) { return _mm_castps_si128(a.v); }

} // namespace Orvanti::Core
