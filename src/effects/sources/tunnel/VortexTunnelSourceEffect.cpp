#include "effects/sources/tunnel/VortexTunnelSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"
#include "textures/ProceduralTextureGenerator.h"
#include "textures/TextureProgramRunner.h"
#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources {

using Core::Float4;
using Core::Int4;
using Core::Effects::Params::VortexTunnelParams;
using Rendering::SimdMath;
namespace Num = Core::Num;

namespace {
using ::Orvanti::Core::Num::kTwoPi;
using ::Orvanti::Core::Num::kInvTwoPi;
constexpr float kByteScale = 0.003921569f;  // 1/255
constexpr float kEpsilon = 0.000001f;
constexpr float kSimpleTolerance = 0.0001f;
constexpr float kMixThreshold = 0.001f;
constexpr int kTexMask = VortexTunnelSourceEffect::TextureSize - 1;

using Core::ColorKit::Rem1;

// fmod(q, 6): |q| ≤ 1 whenever max is red, so the remainder is q itself.
float Rem6(float q) { return std::fabs(q) < 6.0f ? q : std::fmod(q, 6.0f); }

float ByteToUnit(uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFFu) * kByteScale; }

// The vortex field at one pixel: direction sum (Dx, Dy) and texture coordinates (U, V).
struct Field {
    float Dx, Dy, U, V;
};

Field FieldScalar(const VortexTunnelSourceEffect::FrameConstants& k, float x, float y) {
    float Dx = 0.0f, Dy = 0.0f, S = 0.0f, wj = 1.0f, sj = 1.0f;
    for (int j = 0; j < k.Octaves; ++j) {
        for (int v = 0; v < k.Count; ++v) {
            const float dx = (x - k.CenterX[v]) * k.S * sj;
            const float dy = (y - k.CenterY[v]) * k.S * sj;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float u = wj * k.Weight[v];
            float c, sn;
            if (k.Simple) {
                const float q = 1.0f / (r + kEpsilon);
                c = dx * q;
                sn = dy * q;
            } else {
                const float a = VortexTunnelSourceEffect::Atan2Fast(dy, dx) * k.Warp[v] + k.Spin[v] * k.T;
                c = std::cos(a);
                sn = std::sin(a);
            }
            Dx += c * u;
            Dy += sn * (u * k.Sign[v]);
            S += u * (std::log(r + 1.0f) + k.Scroll[v] * k.T);
        }
        wj *= k.WeightStep;
        sj *= k.ScaleStep;
    }
    return {Dx, Dy, VortexTunnelSourceEffect::Atan2Fast(Dy, Dx) * k.UK + 0.5f + k.SpinPhase, S * k.VK + k.ScrollPhase};
}

VortexTunnelSourceEffect::Rgb TextureColor(const VortexTunnelSourceEffect::FrameConstants& k, float U, float V) {
    const uint32_t c = VortexTunnelSourceEffect::SampleTextureBilinearWrap(k.Texture, U - std::floor(U), V - std::floor(V));
    return {ByteToUnit(c, 16), ByteToUnit(c, 8), ByteToUnit(c, 0)};
}

// Feedback and motion blur: the per-pixel steps both kernels share.
VortexTunnelSourceEffect::Rgb MixPrevious(const VortexTunnelSourceEffect::FrameConstants& k, int x, int y,
                                          VortexTunnelSourceEffect::Rgb c, float Dx, float Dy) {
    if (k.Previous != nullptr) {
        if (k.Feedback > kMixThreshold) {
            const float sx = static_cast<float>(x) + k.FeedbackWarp * Dx * static_cast<float>(k.Width);
            const float sy = static_cast<float>(y) + k.FeedbackWarp * Dy * static_cast<float>(k.Height);
            const uint32_t f = VortexTunnelSourceEffect::SamplePixelBilinearClamp(k.Previous, k.Width, k.Height, sx, sy);
            const float keep = 1.0f - k.Feedback;
            c.R = ByteToUnit(f, 16) * k.Feedback + keep * c.R;
            c.G = ByteToUnit(f, 8) * k.Feedback + keep * c.G;
            c.B = ByteToUnit(f, 0) * k.Feedback + keep * c.B;
        }
        if (k.Blur > kMixThreshold) {
            const uint32_t m = k.Previous[static_cast<size_t>(y) * static_cast<size_t>(k.Width) + static_cast<size_t>(x)];
            const float keep = 1.0f - k.Blur;
            c.R = ByteToUnit(m, 16) * k.Blur + keep * c.R;
            c.G = ByteToUnit(m, 8) * k.Blur + keep * c.G;
            c.B = ByteToUnit(m, 0) * k.Blur + keep * c.B;
        }
    }
    return c;
}

// A finished row into the isolated feedback's next frame, while it is still in cache.
// Pixels [from, width) of it; the kept rows store their groups there themselves.
void KeepRow(const VortexTunnelSourceEffect::FrameConstants& k, const uint32_t* row, int y, int from = 0) {
    if (k.Next != nullptr && from < k.Width)
        std::memcpy(k.Next + static_cast<size_t>(y) * static_cast<size_t>(k.Width) + from, row + from,
                    static_cast<size_t>(k.Width - from) * sizeof(uint32_t));
}

uint32_t ShadeScalar(const VortexTunnelSourceEffect::FrameConstants& k, int x, int y) {
    const Field f = FieldScalar(k, static_cast<float>(x), static_cast<float>(y));
    VortexTunnelSourceEffect::Rgb c;
    if (k.Texture == nullptr) {
        const float p = f.V * k.VMod + f.U * k.Freq;
        c.R = std::cos((p + k.ShiftR) * kTwoPi) * k.Amp + k.Base;
        c.G = std::cos((p + k.ShiftG) * kTwoPi) * k.Amp + k.Base;
        c.B = std::cos((p + k.ShiftB) * kTwoPi) * k.Amp + k.Base;
    } else {
        c = TextureColor(k, f.U, f.V);
    }
    c = MixPrevious(k, x, y, c, f.Dx, f.Dy);
    if (k.HueOn) c = VortexTunnelSourceEffect::HueRotate(c, k.Hue);
    if (std::fabs(k.Contrast - 1.0f) > kMixThreshold) {
        c.R = (c.R - 0.5f) * k.Contrast + 0.5f;
        c.G = (c.G - 0.5f) * k.Contrast + 0.5f;
        c.B = (c.B - 0.5f) * k.Contrast + 0.5f;
    }
    c.R *= k.Brightness;
    c.G *= k.Brightness;
    c.B *= k.Brightness;
    const uint32_t r = static_cast<uint32_t>(VortexTunnelSourceEffect::ClampToByte(c.R * 255.0f));
    const uint32_t g = static_cast<uint32_t>(VortexTunnelSourceEffect::ClampToByte(c.G * 255.0f));
    const uint32_t b = static_cast<uint32_t>(VortexTunnelSourceEffect::ClampToByte(c.B * 255.0f));
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// HueRotate on four lanes without a division. In sixths of a turn each output channel is
// v − s·v·f(k), f(k) = clamp(min(k, 4 − k), 0, 1) of period 6, k = (6h + shift + n) mod 6 with
// n = 5, 3, 1 for red, green, blue, and 6h = q / d + o, where d = max − min, q the difference
// of the other two channels and o = 0, 2, 4 as red, green or blue is the largest. Multiplied
// through by d (s·v = d): d·k = q + d·c with c = (o + shift + n) mod 6, one of three
// constants made once per frame (below), and with c taken in [−3, 3) d·k − 2d lies in [−4d, 4d), where
// d·f = clamp(2d − |d·k − 2d|, 0, d) needs no wrap; so a channel is
// clamp(min − d + |q + d·c|, min, max). The scalar path's special cases (grey where
// d < 0.0001, no saturation where max ≤ 0.0001) move a channel by less than d ≤ 0.0001 here.
// Against the exact path (bench/KernelAgreementBench, 60 frames at 1280×720, with every other
// approximation of the 4-lane kernel): defaults 1.6397 M pixels differ (2.965 %), worst
// channel difference 2; the show's drop record 3.6310 M (6.566 %), worst 3; its crash record
// 0.7398 M (1.338 %), worst 2.
// Lanes that are not finite give NaN or a clamp's bound; the pack turns NaN black.
// The step c depends only on (m − channel) mod 3 (o = 2m, n = 5 − 2·channel, and 2·3 ≡ 0
// mod 6): three values K0, K1, K2, which red takes at K[m], green at K[m − 1] and blue at
// K[m + 1]. So each lane's byte offset of K[m] picks all three channels' steps by one byte
// shuffle each from the three orders of K, rather than two selects each.
[[gnu::always_inline]] inline void HueRotate4(Float4& R, Float4& G, Float4& B, const Int4* orders) {
    const Float4 mx = Float4::Max(R, Float4::Max(G, B)), mn = Float4::Min(R, Float4::Min(G, B));
    const Float4 d = mx - mn, low = mn - d;
    const Float4 redMax = Float4::Equal(mx, R), greenMax = Float4::Equal(mx, G);
    const Float4 q = Float4::Select(redMax, G - B, Float4::Select(greenMax, B - R, R - G));
    // Bytes 4m .. 4m + 3 in each lane: m = 0 where red is largest, else 1 where green is, else 2.
    const __m128 m4 = _mm_andnot_ps(redMax.v, _mm_blendv_ps(_mm_castsi128_ps(_mm_set1_epi32(0x08080808)),
                                                            _mm_castsi128_ps(_mm_set1_epi32(0x04040404)), greenMax.v));
    const __m128i pick = _mm_add_epi32(_mm_castps_si128(m4), _mm_set1_epi32(0x03020100));
    const auto channel = [&](int n) {
        const Float4 c(_mm_castsi128_ps(_mm_shuffle_epi8(orders[n].v, pick)));
        return Float4::Min(Float4::Max(low + Float4::Abs(q + d * c), mn), mx);
    };
    R = channel(0);
    G = channel(1);
    B = channel(2);
}

// HueRotate4's steps for a turn of `hue`: Kj = (2j + 6·hue + 3) mod 6 in [−3, 3), in the
// three orders red (K0 K1 K2), green (K2 K0 K1) and blue (K1 K2 K0) read them in, as floats
// in the first three lanes.
std::array<Int4, 3> HueSteps(float hue) {
    const double shift = 6.0 * static_cast<double>(hue);
    float steps[3];
    for (int j = 0; j < 3; ++j) {
        double c = 2.0 * j + shift + 3.0;
        c -= 6.0 * std::floor((c + 3.0) / 6.0);
        steps[j] = static_cast<float>(c);
    }
    return {Int4(_mm_castps_si128(_mm_setr_ps(steps[0], steps[1], steps[2], 0.0f))),
            Int4(_mm_castps_si128(_mm_setr_ps(steps[2], steps[0], steps[1], 0.0f))),
            Int4(_mm_castps_si128(_mm_setr_ps(steps[1], steps[2], steps[0], 0.0f)))};
}

// HueRotate4 on eight lanes of 16-bit fixed point, channels in units of 1/16 of a byte step
// (kNarrowScale per unit), for frames where every channel stays within [−1, 2] and apart by
// at most 2 (see NarrowFits): then max, min, their difference and every sum below fit a
// 16-bit lane, so eight pixels share each step where HueRotate4 takes four. The step d·c is
// one rounding multiply, (4d)·(c/4) with c/4 in units of 2^-15, so a lane's turned channel is
// at most about a unit (1/16 of a byte step) from the float one; the largest and smallest
// channels pass through as they came. Against the exact path (bench/KernelAgreementBench, 60
// frames at 1280×720, with every other approximation of the 4-lane kernel): defaults 3.3854 M
// pixels differ (6.122 %), worst channel difference 2; side by side (the frame where most
// differ, whole and a close-up of a worst pixel) no difference shows.
constexpr float kNarrowScale = 255.0f * 16.0f;
constexpr float kMixScale = kNarrowScale * 4.0f;  // MixNarrow's units, 1/64 of a byte step
struct Narrow8 {
    __m128i R, G, B;
};
[[gnu::always_inline]] inline void HueRotate8(Narrow8& n, const __m128i* orders) {
    const __m128i mx = _mm_max_epi16(n.R, _mm_max_epi16(n.G, n.B)), mn = _mm_min_epi16(n.R, _mm_min_epi16(n.G, n.B));
    const __m128i d = _mm_sub_epi16(mx, mn), low = _mm_sub_epi16(mn, d), d4 = _mm_slli_epi16(d, 2);
    const __m128i redMax = _mm_cmpeq_epi16(mx, n.R), greenMax = _mm_cmpeq_epi16(mx, n.G);
    const __m128i q = _mm_blendv_epi8(_mm_blendv_epi8(_mm_sub_epi16(n.R, n.G), _mm_sub_epi16(n.B, n.R), greenMax),
                                      _mm_sub_epi16(n.G, n.B), redMax);
    // Bytes 2m, 2m + 1 in each lane: m = 0 where red is largest, else 1 where green is, else 2.
    const __m128i m2 = _mm_andnot_si128(redMax, _mm_blendv_epi8(_mm_set1_epi16(0x0404), _mm_set1_epi16(0x0202), greenMax));
    const __m128i pick = _mm_add_epi16(m2, _mm_set1_epi16(0x0100));
    const auto channel = [&](int c) {
        const __m128i x = _mm_adds_epi16(q, _mm_mulhrs_epi16(d4, _mm_shuffle_epi8(orders[c], pick)));
        return _mm_min_epi16(_mm_max_epi16(_mm_adds_epi16(low, _mm_abs_epi16(x)), mn), mx);
    };
    n.R = channel(0);
    n.G = channel(1);
    n.B = channel(2);
}

// HueSteps' three orders as 16-bit c/4 in units of 2^-15 in the first three lanes.
std::array<Int4, 3> NarrowHueSteps(const std::array<Int4, 3>& steps) {
    std::array<Int4, 3> out;
    for (int n = 0; n < 3; ++n) {
        alignas(16) float k[4];
        _mm_store_ps(k, _mm_castsi128_ps(steps[n].v));
        int16_t w[8] = {};
        for (int j = 0; j < 3; ++j) w[j] = static_cast<int16_t>(std::clamp(std::lround(k[j] * 8192.0f), -32768l, 32767l));
        out[n] = Int4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
    }
    return out;
}

// Eight fixed-point pixels to opaque ones: the byte step is the floor of a 16th, below
// zero held at 0 and above 255 at 255, as PackSimd does.
[[gnu::always_inline]] inline void PackNarrow(const Narrow8& n, __m128i& first, __m128i& second) {
    const __m128i blueRed = _mm_packus_epi16(_mm_srai_epi16(n.B, 4), _mm_srai_epi16(n.R, 4));
    const __m128i greenAlpha = _mm_packus_epi16(_mm_srai_epi16(n.G, 4), _mm_set1_epi16(255));
    const __m128i bg = _mm_unpacklo_epi8(blueRed, greenAlpha), ra = _mm_unpackhi_epi8(blueRed, greenAlpha);
    first = _mm_unpacklo_epi16(bg, ra);
    second = _mm_unpackhi_epi16(bg, ra);
}

// The three colour channels of four pixels, as floats 0..255.
struct Channels4 {
    Float4 R, G, B;
};
Channels4 Unpack(Int4 px) {
    const Int4 mask(0xFF);
    return {Core::ToFloat(px.ShiftRightLogical(16) & mask), Core::ToFloat(px.ShiftRightLogical(8) & mask),
            Core::ToFloat(px & mask)};
}
Channels4 Unpack(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return Unpack(Int4(static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c), static_cast<int32_t>(d)));
}

// Where four lanes sample the previous frame: the clamped position's top-left pixel and the
// fractions past it.
struct Tap4 {
    Int4 Index;
    Float4 Fx, Fy;
};

// x0 ≤ width − 2 and y0 ≤ height − 2 there, so the right and lower neighbours are the next
// pixel and row. (From 32768 on, size − 1.001 rounds to size − 1 in float.)
bool TapsFit(int width, int height) { return width >= 2 && width <= 16384 && height >= 2 && height <= 16384; }

// SamplePixelBilinearClamp's clamps on four lanes, for sizes where TapsFit.
[[gnu::always_inline]] inline Tap4 TapOf(const VortexTunnelSourceEffect::FrameConstants& k, Float4 x, Float4 y) {
    const Float4 zero(0.0f);
    const Float4 maxX(static_cast<float>(k.Width) - 1.001f), maxY(static_cast<float>(k.Height) - 1.001f);
    x = Float4::Max(Float4::Min(Float4::Select(x >= zero, x, zero), maxX), zero);
    y = Float4::Max(Float4::Min(Float4::Select(y >= zero, y, zero), maxY), zero);
    const Int4 x0 = Core::TruncateToInt(x), y0 = Core::TruncateToInt(y);
    return {y0 * Int4(k.Width) + x0, x - Core::ToFloat(x0), y - Core::ToFloat(y0)};
}

// The four neighbours blended with the scalar helper's weights and sums in the same order, so
// each lane equals SamplePixelBilinearClamp; the result stays as truncated channel values.
[[gnu::always_inline]] inline Channels4 BlendPrevious4(Channels4 c00, Channels4 c10, Channels4 c01, Channels4 c11,
                                                       Float4 fx, Float4 fy) {
    const Float4 zero(0.0f), one(1.0f);
    const Float4 w00 = (one - fx) * (one - fy), w10 = fx * (one - fy), w01 = (one - fx) * fy, w11 = fx * fy;
    auto blend = [&](Float4 a, Float4 b, Float4 c, Float4 d) {
        const Float4 v = a * w00 + b * w10 + c * w01 + d * w11;
        return Core::ToFloat(Core::TruncateToInt(Float4::Min(Float4(255.0f), Float4::Max(v, zero))));
    };
    return {blend(c00.R, c10.R, c01.R, c11.R), blend(c00.G, c10.G, c01.G, c11.G), blend(c00.B, c10.B, c01.B, c11.B)};
}

// The feedback's bilinear taps in fixed point: per lane four 16-bit weights in units of
// 2^-14 (upper-left, lower-left, upper-right, lower-right), summing to 2^14 but where
// rounding leaves the upper-left one a unit short; each pixel pair is one 32-bit
// multiply-add, so a lane's blend is a handful of integer steps instead of twelve float
// unpacks. The float weights' sums can fall a hair under a whole channel step where the
// four pixels agree, so a sample may be one above the scalar path's. Against the exact path
// (bench/KernelAgreementBench, 60 frames at 1280×720, with every other approximation of the
// 4-lane kernel): defaults 1.6238 M pixels differ (2.936 %), worst channel difference 2;
// the show's drop record 3.5531 M (6.426 %), worst 3; its crash record 0.7132 M (1.290 %),
// worst 2. The kept field stays at 16 bytes a pixel: 12 (the weights as bytes, or the two
// fractions as words with the weights made in the lanes) was slower on one thread and on
// eight.
constexpr int kTapWeightBits = 14;
[[gnu::always_inline]] inline void TapWeights(Float4 fx, Float4 fy, int16_t* out) {
    const Float4 one(static_cast<float>(1 << kTapWeightBits));
    // Rounded to nearest (the instruction's mode); each weight from rounded terms, so none
    // is negative but the upper-left one, which is held at zero.
    const Int4 rx(_mm_cvtps_epi32((fx * one).v)), ry(_mm_cvtps_epi32((fy * one).v));
    const Int4 rxy(_mm_cvtps_epi32((fx * fy * one).v));
    const Int4 w11 = rxy, w10 = rx - rxy, w01 = ry - rxy;
    const Int4 w00 = Int4::Max(Int4(1 << kTapWeightBits) - rx - ry + rxy, Int4(0));
    const __m128i a = _mm_packs_epi32(w00.v, w10.v), b = _mm_packs_epi32(w01.v, w11.v);
    const __m128i lo = _mm_unpacklo_epi16(a, b), hi = _mm_unpackhi_epi16(a, b);  // (w00 w01) per lane, (w10 w11) per lane
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(lo, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi32(lo, hi));
}

// One lane's 2×2 pixels at p (left, right) and p + width: bytes 0..3 upper-left, 4..7
// upper-right, 8..11 lower-left, 12..15 lower-right.
[[gnu::always_inline]] inline __m128i TapQuad(const uint32_t* p, size_t width) {
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(top), reinterpret_cast<const double*>(p + width)));
}

// Four lanes' taps from their top-left indices and weights, as truncated channel values: the
// fixed-point form of BlendPrevious4. Each channel's four values as 16-bit words in the
// weights' order, weighted in 32-bit pair sums. Blue and green come per lane from one shuffle
// and one multiply-add (the lane's weights twice); red for two lanes at once (one lane's
// words in each half, against both lanes' weights as stored), so the pair sums of red
// already fall in lane order and three horizontal adds serve instead of one a lane and a
// transpose. Integer sums, so the same bytes in any order.
struct Sums4 {
    Int4 R, G, B;
};
[[gnu::always_inline]] inline Sums4 SampleSums(const uint32_t* previous, size_t w, Int4 index, const int16_t* weights) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index.v);
    const __m128i q0 = TapQuad(previous + i[0], w), q1 = TapQuad(previous + i[1], w);
    const __m128i q2 = TapQuad(previous + i[2], w), q3 = TapQuad(previous + i[3], w);
    const __m128i blueGreen = _mm_setr_epi8(0, -1, 8, -1, 4, -1, 12, -1, 1, -1, 9, -1, 5, -1, 13, -1);
    const __m128i redLow = _mm_setr_epi8(2, -1, 10, -1, 6, -1, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i redHigh = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 2, -1, 10, -1, 6, -1, 14, -1);
    // Per lane: blue's two pair sums, then green's.
    const auto bg = [&](__m128i q, int lane) {
        const __m128i wl = _mm_castpd_si128(_mm_loaddup_pd(reinterpret_cast<const double*>(weights + 4 * lane)));
        return _mm_madd_epi16(_mm_shuffle_epi8(q, blueGreen), wl);
    };
    const __m128 bg01 = _mm_castsi128_ps(_mm_hadd_epi32(bg(q0, 0), bg(q1, 1)));  // b0 g0 b1 g1
    const __m128 bg23 = _mm_castsi128_ps(_mm_hadd_epi32(bg(q2, 2), bg(q3, 3)));  // b2 g2 b3 g3
    const __m128i red01 = _mm_madd_epi16(_mm_or_si128(_mm_shuffle_epi8(q0, redLow), _mm_shuffle_epi8(q1, redHigh)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)));
    const __m128i red23 = _mm_madd_epi16(_mm_or_si128(_mm_shuffle_epi8(q2, redLow), _mm_shuffle_epi8(q3, redHigh)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8)));
    const __m128i red = _mm_hadd_epi32(red01, red23);
    const __m128i blue = _mm_castps_si128(_mm_shuffle_ps(bg01, bg23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i green = _mm_castps_si128(_mm_shuffle_ps(bg01, bg23, _MM_SHUFFLE(3, 1, 3, 1)));
    return {Int4(_mm_srli_epi32(red, kTapWeightBits)), Int4(_mm_srli_epi32(green, kTapWeightBits)),
            Int4(_mm_srli_epi32(blue, kTapWeightBits))};
}
[[gnu::always_inline]] inline Channels4 SampleWeighted(const uint32_t* previous, size_t w, Int4 index,
                                                       const int16_t* weights) {
    const Sums4 s = SampleSums(previous, w, index, weights);
    return {Core::ToFloat(s.R), Core::ToFloat(s.G), Core::ToFloat(s.B)};
}

// A tap's two rows of two pixels.
[[gnu::always_inline]] inline Channels4 SampleTap(const VortexTunnelSourceEffect::FrameConstants& k, const Tap4& t) {
    alignas(16) int16_t weights[16];
    TapWeights(t.Fx, t.Fy, weights);
    return SampleWeighted(k.Previous, static_cast<size_t>(k.Width), t.Index, weights);
}

// SamplePixelBilinearClamp on four lanes.
[[gnu::always_inline]] inline Channels4 SamplePrevious4(const VortexTunnelSourceEffect::FrameConstants& k, Float4 x, Float4 y) {
    if (TapsFit(k.Width, k.Height)) return SampleTap(k, TapOf(k, x, y));
    const Float4 zero(0.0f);
    const Float4 maxX(static_cast<float>(k.Width) - 1.001f), maxY(static_cast<float>(k.Height) - 1.001f);
    x = Float4::Max(Float4::Min(Float4::Select(x >= zero, x, zero), maxX), zero);
    y = Float4::Max(Float4::Min(Float4::Select(y >= zero, y, zero), maxY), zero);
    const Int4 x0 = Core::TruncateToInt(x), y0 = Core::TruncateToInt(y);
    const Float4 fx = x - Core::ToFloat(x0), fy = y - Core::ToFloat(y0);
    const Int4 x1 = Int4::Min(x0 + Int4(1), Int4(k.Width - 1)), y1 = Int4::Min(y0 + Int4(1), Int4(k.Height - 1));
    const Int4 w(k.Width);
    const Int4 r0 = y0 * w, r1 = y1 * w;
    alignas(16) int32_t i00[4], i10[4], i01[4], i11[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i00), (r0 + x0).v);
    _mm_store_si128(reinterpret_cast<__m128i*>(i10), (r0 + x1).v);
    _mm_store_si128(reinterpret_cast<__m128i*>(i01), (r1 + x0).v);
    _mm_store_si128(reinterpret_cast<__m128i*>(i11), (r1 + x1).v);
    const uint32_t* p = k.Previous;
    return BlendPrevious4(Unpack(p[i00[0]], p[i00[1]], p[i00[2]], p[i00[3]]), Unpack(p[i10[0]], p[i10[1]], p[i10[2]], p[i10[3]]),
                          Unpack(p[i01[0]], p[i01[1]], p[i01[2]], p[i01[3]]), Unpack(p[i11[0]], p[i11[1]], p[i11[2]], p[i11[3]]),
                          fx, fy);
}

// Cosine and sine at each of a turn's kTurnSteps steps with their steps to the next one,
// interleaved (16 KB; the steps are the same float differences the lanes took, so the same
// bytes): the palette's phase reads the two steps around it in one 16-byte load per lane and
// steps linearly between them, rather than running the sine and cosine polynomials
// (TrigLut's 256 steps would take four loads per lane). Off by at most (2π / 1024)² / 8,
// 5e-6, from the exact values.
constexpr int kTurnSteps = 1024;
const float* TurnCosSin() {
    static const std::vector<float> table = [] {
        std::vector<float> cs(2 * (kTurnSteps + 1));
        for (int e = 0; e <= kTurnSteps; ++e) {
            const double a = 2.0 * 3.14159265358979323846 * e / kTurnSteps;
            cs[2 * e] = static_cast<float>(std::cos(a));
            cs[2 * e + 1] = static_cast<float>(std::sin(a));
        }
        std::vector<float> t(4 * kTurnSteps);
        for (int e = 0; e < kTurnSteps; ++e) {
            t[4 * e] = cs[2 * e];
            t[4 * e + 1] = cs[2 * e + 1];
            t[4 * e + 2] = cs[2 * e + 2] - cs[2 * e];
            t[4 * e + 3] = cs[2 * e + 3] - cs[2 * e + 1];
        }
        return t;
    }();
    return table.data();
}

// Per-vortex values as 4-lane copies, made once per row range. Every octave of a vortex
// points the same way (its offsets scale by a positive factor), so its direction enters the
// sums once, weighted by the octave weights' total.
struct VortexLanes {
    Float4 CenterX, CenterY, Warp, Spin, Weight, DirWeight, SignedDirWeight;
};

// A 16-bit multiplier in both words of every lane. Held to the words' range, so that a factor
// the 16-bit path does not use (a brightness of 1, a contrast far from 1) still makes no
// overflow.
inline Int4 WordPair(long v) {
    const long held = std::clamp(v, -32768L, 32767L);
    return Int4(static_cast<int32_t>((static_cast<uint32_t>(held) & 0xFFFFu) * 0x10001u));
}

// The frame constants as 4-lane copies, made once per row range, so the stages below
// touch nothing else.
struct Frame4 {
    std::array<VortexLanes, VortexTunnelSourceEffect::MaxVortices> Vortices;
    std::array<Float4, 4> OctaveScale{}, OctaveWeight{};  // sj and wj of each octave
    Float4 S, T, UK, VK, SpinPhase, ScrollPhase, ScrollSum;
    Float4 Base, Amp, Freq, VMod;
    Float4 CosShiftR, SinShiftR, CosShiftG, SinShiftG, CosShiftB, SinShiftB;
    Float4 Width, Height, FeedbackWarp;
    std::array<Int4, 3> Hue;  // HueRotate4's steps
    Float4 Contrast, Brightness;
    // Feedback then blur as one weighted sum: what the colour keeps of itself, and the
    // factors of the feedback's and the blur's channel bytes.
    Float4 MixKeep, FeedbackScale, BlurScale;
    // The palette's phase V·VMod + U·Freq regrouped: angle · PhaseAngle + log sum · PhaseLogs
    // (the still part, keepable) plus the frame's PhaseFrame.
    Float4 PhaseAngle, PhaseLogs, PhaseFrame;
    bool ContrastOn, BrightnessOn;  // brightness 1 multiplies by one: skipped, same bytes
    const float* Turn = TurnCosSin();
    // The per-group switches and the previous frame, here rather than read through the frame
    // constants, which every pixel store may alias and so makes the compiler reload.
    const uint32_t* Previous;
    size_t RowPixels;
    bool PaletteOn, FeedbackOn, BlurOn, HueOn;
    // The mixes, hue turn, grade and pack in 16-bit fixed point (MixNarrow, HueRotate8,
    // GradeNarrow), where they fit.
    bool Narrow = false, NarrowFits = false;  // NarrowFits: but for a missing palette table
    const uint64_t* NarrowSteps = nullptr;
    Int4 NarrowPhaseFrame;  // PhaseFrame's fraction of a turn in 16-bit words
    std::array<Int4, 3> HueNarrow{};
    // There the mixes too: the palette's amplitude and base, or the texture's factor, carry
    // what the colour keeps of itself in units of kMixScale; the feedback's and the blur's
    // factors as 16-bit multipliers (NarrowMix).
    Float4 NarrowAmp, NarrowBase, NarrowTexture;
    Int4 NarrowFeedback, NarrowBlur;
    Int4 NarrowContrast, NarrowBrightness;  // a quarter of the contrast, the brightness; units of 2^-15

    explicit Frame4(const VortexTunnelSourceEffect::FrameConstants& k)
        : S(k.S), T(k.T), UK(k.UK), VK(k.VK), SpinPhase(k.SpinPhase), ScrollPhase(k.ScrollPhase), Base(k.Base),
          Amp(k.Amp), Freq(k.Freq), VMod(k.VMod), CosShiftR(std::cos(k.ShiftR * kTwoPi)),
          SinShiftR(std::sin(k.ShiftR * kTwoPi)), CosShiftG(std::cos(k.ShiftG * kTwoPi)),
          SinShiftG(std::sin(k.ShiftG * kTwoPi)), CosShiftB(std::cos(k.ShiftB * kTwoPi)),
          SinShiftB(std::sin(k.ShiftB * kTwoPi)), Width(static_cast<float>(k.Width)),
          Height(static_cast<float>(k.Height)), FeedbackWarp(k.FeedbackWarp), Hue(HueSteps(k.Hue)), Contrast(k.Contrast),
          Brightness(k.Brightness), ContrastOn(std::fabs(k.Contrast - 1.0f) > kMixThreshold), BrightnessOn(k.Brightness != 1.0f),
          Previous(k.Previous),
          RowPixels(static_cast<size_t>(k.Width)), PaletteOn(k.Texture == nullptr),
          FeedbackOn(k.Previous != nullptr && k.Feedback > kMixThreshold),
          BlurOn(k.Previous != nullptr && k.Blur > kMixThreshold), HueOn(k.HueOn) {
        const float feedback = FeedbackOn ? k.Feedback : 0.0f, blur = BlurOn ? k.Blur : 0.0f;
        MixKeep = Float4((1.0f - feedback) * (1.0f - blur));
        FeedbackScale = Float4(kByteScale * feedback * (1.0f - blur));
        BlurScale = Float4(kByteScale * blur);
        float wj = 1.0f, sj = 1.0f, weights = 0.0f;
        for (int j = 0; j < k.Octaves; ++j) {
            OctaveScale[j] = Float4(sj);
            OctaveWeight[j] = Float4(wj);
            weights += wj;
            wj *= k.WeightStep;
            sj *= k.ScaleStep;
        }
        float scroll = 0.0f;
        for (int i = 0; i < k.Count; ++i) {
            Vortices[i] = {Float4(k.CenterX[i]), Float4(k.CenterY[i]), Float4(k.Warp[i]), Float4(k.Spin[i]),
                           Float4(k.Weight[i]), Float4(k.Weight[i] * weights),
                           Float4(k.Weight[i] * k.Sign[i] * weights)};
            scroll += k.Weight[i] * k.Scroll[i];
        }
        const float scrollSum = scroll * k.T * weights;
        ScrollSum = Float4(scrollSum);
        PhaseAngle = Float4(k.UK * k.Freq);
        PhaseLogs = Float4(k.VK * k.VMod);
        PhaseFrame = Float4((0.5f + k.SpinPhase) * k.Freq + (scrollSum * k.VK + k.ScrollPhase) * k.VMod);
        // The mixes are weighted means of the palette's or texture's channels and the previous
        // frame's (0..1), so the channels into the turn stay within the two's bounds (the
        // palette's cosine from the turn's steps a hair past one); a contrast below four and a
        // brightness below one keep the grade's channels within 16 bits too. Only for the still
        // field: where vortices spin or warp, the field's own work dwarfs what this saves.
        const float reach = std::fabs(k.Amp) * 1.001f;
        const float lo = PaletteOn ? std::min(0.0f, k.Base - reach) : 0.0f;
        const float hi = PaletteOn ? std::max(1.0f, k.Base + reach) : 1.0f;
        NarrowFits = k.Simple && (!ContrastOn || k.Contrast < 3.99f) && (!BrightnessOn || k.Brightness < 0.9999f) &&
                 hi - lo <= 2.0f &&  // NaN fails too
                 std::isfinite(k.ShiftR + k.ShiftG + k.ShiftB);
        NarrowSteps = k.NarrowPalette;
        const double frame = static_cast<double>(PhaseFrame.v[0]);
        const double frameTurn = std::isfinite(frame) ? frame - std::floor(frame) : 0.0;
        NarrowPhaseFrame = Int4(static_cast<int32_t>((std::llround(frameTurn * 65536.0) & 0xFFFF) * 0x10001));
        Narrow = NarrowFits && (!PaletteOn || NarrowSteps != nullptr);
        if (NarrowFits) {
            HueNarrow = NarrowHueSteps(Hue);
            const float keep = (1.0f - feedback) * (1.0f - blur);
            NarrowAmp = Float4(k.Amp * keep * kMixScale);
            NarrowBase = Float4(k.Base * keep * kMixScale);
            NarrowTexture = Float4(keep * kMixScale);
            NarrowFeedback = WordPair(std::lround(feedback * (1.0f - blur) * 16384.0f));
            NarrowBlur = WordPair(std::lround(blur * 16384.0f));
            NarrowContrast = WordPair(std::lround(k.Contrast * 8192.0f));
            NarrowBrightness = WordPair(std::lround(k.Brightness * 32768.0f));
        }
    }
};

// ---- the 4-lane stages, one per step of ShadeScalar, each the scalar step lane for lane ----

struct Field4 {
    Float4 Dx, Dy, U, V;
};

// FieldScalar regrouped: per vortex one offset, radius and direction (through the angle when
// spun or warped), then per octave only the log-radius term; the scroll terms are one frame
// constant. Sums in another order than the scalar kernel's, so a few float ulps apart; the
// octaves' logarithms come from the frame's table (linear between entries 1/256 apart: off by
// at most h² / 8 · Σ wj sj²: 6e-6 with the default octaves, 3e-5 with four doubling octaves
// of halving weight; steeper settings get no table), the angle's sine and cosine from
// SinCosFine. Against
// the exact path (bench/KernelAgreementBench, 60 frames at 1280×720, feedback carried from
// frame to frame): defaults 3.2 % of pixels differ, worst channel difference 2; the show's
// spun drop record 3.1 %, worst 3; its crash record 1.4 %, worst 2.
// Σ wj · log(1 + sj · r) over the octaves: from the frame's table (linear between entries)
// while every lane lies inside it, else from the logarithms themselves.
Float4 OctaveLogs(const VortexTunnelSourceEffect::FrameConstants& k, const Frame4& c, Float4 r) {
    using Table = VortexTunnelSourceEffect::OctaveLogTable;
    if (k.OctaveLogs != nullptr) {
        const Float4 at = r * Float4(Table::StepsPerUnit);
        if ((at < Float4(static_cast<float>(Table::Entries - 1))).MoveMask() == 0xF) {  // NaN fails too
            const Int4 i = Core::TruncateToInt(at);
            const Float4 f = at - Core::ToFloat(i);
            alignas(16) int32_t idx[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(idx), i.v);
            const float* t = k.OctaveLogs;
            const Float4 a(t[idx[0]], t[idx[1]], t[idx[2]], t[idx[3]]);
            const Float4 b(t[idx[0] + 1], t[idx[1] + 1], t[idx[2] + 1], t[idx[3] + 1]);
            return a + (b - a) * f;
        }
    }
    Float4 logs(0.0f);
    for (int j = 0; j < k.Octaves; ++j) logs += c.OctaveWeight[j] * SimdMath::Log1p(c.OctaveScale[j] * r);
    return logs;
}

// The field before the frame's time enters: direction sums, their angle and the octaves'
// log-radius sum without the scroll.
struct StillField4 {
    Float4 Dx, Dy, Angle, Logs;
};

StillField4 StillFieldSimd(const VortexTunnelSourceEffect::FrameConstants& k, const Frame4& c, Float4 xf, Float4 yf) {
    const Float4 one(1.0f), eps(kEpsilon);
    Float4 Dx(0.0f), Dy(0.0f), S(0.0f);
    for (int v = 0; v < k.Count; ++v) {
        const VortexLanes& L = c.Vortices[v];
        const Float4 dx = (xf - L.CenterX) * c.S;
        const Float4 dy = (yf - L.CenterY) * c.S;
        const Float4 r = Float4::Sqrt(dx * dx + dy * dy);
        Float4 cs, sn;
        if (k.Simple) {
            const Float4 q = one / (r + eps);
            cs = dx * q;
            sn = dy * q;
        } else {
            SimdMath::SinCosFine(SimdMath::Atan2Fast(dy, dx) * L.Warp + L.Spin * c.T, sn, cs);
        }
        Dx += cs * L.DirWeight;
        Dy += sn * L.SignedDirWeight;
        S += L.Weight * OctaveLogs(k, c, r);
    }
    return {Dx, Dy, SimdMath::Atan2Fast(Dy, Dx), S};
}

// The palette phase's still part.
[[gnu::always_inline]] inline Float4 StillPhase(const Frame4& c, const StillField4& f) {
    return f.Angle * c.PhaseAngle + f.Logs * c.PhaseLogs;
}

// The time terms on top: spin turns U, scroll moves V.
[[gnu::always_inline]] inline Field4 FinishField(const Frame4& c, const StillField4& f) {
    return {f.Dx, f.Dy, f.Angle * c.UK + Float4(0.5f) + c.SpinPhase, (f.Logs + c.ScrollSum) * c.VK + c.ScrollPhase};
}

// The cosine palette of the untextured tunnel: one sine and cosine of the phase (from the
// turn's steps), turned by each channel's shift. The phase comes regrouped as the still part
// (StillPhase, which the kept field holds as one plane) plus the frame's. Against the exact
// path (bench/KernelAgreementBench, 60 frames at 1280×720, with every other approximation of
// the 4-lane kernel): defaults 1.6400 M pixels differ (2.966 %), worst channel difference 2;
// the show's drop record 3.6326 M (6.569 %), worst 3; its crash record 0.7408 M (1.340 %),
// worst 2.
[[gnu::always_inline]] inline Channels4 PaletteOf(const Frame4& c, Float4 p, Float4 amp, Float4 base) {
    const Float4 at = (p - Float4::Floor(p)) * Float4(kTurnSteps);  // [0, kTurnSteps]
    // The mask keeps NaN and ∞ (which give INT_MIN) and the top end inside the table.
    const Int4 step = Core::TruncateToInt(at) & Int4(kTurnSteps - 1);
    const Float4 frac = Float4::Min(at - Core::ToFloat(step), Float4(1.0f));
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), step.v);
    // Per lane: cosine and sine at the step and at the next one.
    __m128 l0 = _mm_loadu_ps(c.Turn + 4 * i[0]), l1 = _mm_loadu_ps(c.Turn + 4 * i[1]);
    __m128 l2 = _mm_loadu_ps(c.Turn + 4 * i[2]), l3 = _mm_loadu_ps(c.Turn + 4 * i[3]);
    _MM_TRANSPOSE4_PS(l0, l1, l2, l3);
    const Float4 cs = Float4(l0) + Float4(l2) * frac, sn = Float4(l1) + Float4(l3) * frac;
    return {(cs * c.CosShiftR - sn * c.SinShiftR) * amp + base,
            (cs * c.CosShiftG - sn * c.SinShiftG) * amp + base,
            (cs * c.CosShiftB - sn * c.SinShiftB) * amp + base};
}
[[gnu::always_inline]] inline Channels4 PaletteSimd(const Frame4& c, Float4 p) { return PaletteOf(c, p, c.Amp, c.Base); }

// TextureColor per lane (the bilinear texture lookup stays scalar).
Channels4 TextureSimd(const VortexTunnelSourceEffect::FrameConstants& k, const Field4& f) {
    alignas(16) float r[4], g[4], b[4], u[4], v[4];
    f.U.Store(u);
    f.V.Store(v);
    for (int l = 0; l < 4; ++l) {
        const VortexTunnelSourceEffect::Rgb c = TextureColor(k, u[l], v[l]);
        r[l] = c.R;
        g[l] = c.G;
        b[l] = c.B;
    }
    return {Float4::Load(r), Float4::Load(g), Float4::Load(b)};
}

// MixPrevious with the feedback's sample already taken (read only when the feedback is on),
// then motion blur with the same pixel. The two mixes in a row are one sum of three terms
// (keep_f·keep_b·c + f·keep_b·s + b·m) with the factors made once per frame; three
// multiplies and two adds a channel rather than eight steps, with a rounding or two of float
// between them and the scalar path's two mixes. Against the exact path
// (bench/KernelAgreementBench, 60 frames at 1280×720, with every other approximation of the
// 4-lane kernel): defaults 1.6399 M pixels differ (2.966 %), worst channel difference 2; the
// show's drop record 3.6300 M (6.565 %), worst 3; its crash record 0.7405 M (1.339 %), worst 2.
[[gnu::always_inline]] inline void MixSampled(const Frame4& c, int x, int y, const Channels4& sample, Channels4& col) {
    if (!c.FeedbackOn && !c.BlurOn) return;
    col.R = col.R * c.MixKeep;
    col.G = col.G * c.MixKeep;
    col.B = col.B * c.MixKeep;
    if (c.FeedbackOn) {
        col.R = col.R + sample.R * c.FeedbackScale;
        col.G = col.G + sample.G * c.FeedbackScale;
        col.B = col.B + sample.B * c.FeedbackScale;
    }
    if (c.BlurOn) {
        const uint32_t* m = c.Previous + static_cast<size_t>(y) * c.RowPixels + x;
        const Channels4 p = Unpack(Int4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m))));
        col.R = col.R + p.R * c.BlurScale;
        col.G = col.G + p.G * c.BlurScale;
        col.B = col.B + p.B * c.BlurScale;
    }
}

// Where the feedback samples: the pixel moved along the field's direction sums.
[[gnu::always_inline]] inline Float4 FeedbackX(const Frame4& c, Float4 xf, const Field4& f) {
    return xf + c.FeedbackWarp * f.Dx * c.Width;
}
[[gnu::always_inline]] inline Float4 FeedbackY(const Frame4& c, Float4 yf, const Field4& f) {
    return yf + c.FeedbackWarp * f.Dy * c.Height;
}

// MixPrevious: feedback through the field's warp, then motion blur.
[[gnu::always_inline]] inline void MixPreviousSimd(const VortexTunnelSourceEffect::FrameConstants& k, const Frame4& c, int x, int y, Float4 xf,
                     Float4 yf, const Field4& f, Channels4& col) {
    if (c.Previous == nullptr) return;
    Channels4 sample{};
    if (c.FeedbackOn) sample = SamplePrevious4(k, FeedbackX(c, xf, f), FeedbackY(c, yf, f));
    MixSampled(c, x, y, sample, col);
}

// A row's kept planes at one group of four.
struct KeptRow {
    const float* Planes;
    size_t Stride;
    int TapPlane;
    const float* At(int which, int x) const { return Planes + static_cast<size_t>(which) * Stride + x; }
};

// The field from the kept angle and logarithms; its direction sums only fed the taps.
[[gnu::always_inline]] inline Field4 KeptField(const Frame4& c, const KeptRow& kept, int x) {
    using Table = VortexTunnelSourceEffect::FieldTable;
    return FinishField(c, {Float4(0.0f), Float4(0.0f), Float4::Load(kept.At(Table::AnglePlane, x)),
                           Float4::Load(kept.At(Table::LogsPlane, x))});
}

// MixPrevious through the kept taps; without taps the feedback is off and only the blur reads
// the previous frame.
[[gnu::always_inline]] inline void MixKept(const Frame4& c, const KeptRow& kept, bool taps, int x, int y, Channels4& col) {
    if (c.Previous == nullptr) return;
    Channels4 sample{};
    if (taps)
        sample = SampleWeighted(c.Previous, c.RowPixels, Int4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kept.At(kept.TapPlane, x)))),
                                reinterpret_cast<const int16_t*>(kept.At(kept.TapPlane + 1, 2 * x)));
    MixSampled(c, x, y, sample, col);
}

// The taps wander up to a few hundred pixels and rows from their own pixel, so their pixels
// of the previous frame are mostly outside the nearer caches and the hardware's prefetcher
// cannot guess them. Some groups ahead, every other lane's two rows are asked for (neighbouring
// lanes mostly sample within the same lines). Same bytes.
constexpr int kTapLead = 64;
[[gnu::always_inline]] inline void PrefetchTaps(const Frame4& c, const KeptRow& kept, int x) {
    int32_t index;
    std::memcpy(&index, kept.At(kept.TapPlane, x), sizeof index);
    const uint32_t* p = c.Previous + index;
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p + c.RowPixels), _MM_HINT_T0);
}

// Hue turn, contrast about mid-grey and brightness.
[[gnu::always_inline]] inline void GradeSimd(const Frame4& c, Channels4& col) {
    if (c.HueOn) HueRotate4(col.R, col.G, col.B, c.Hue.data());
    if (c.ContrastOn) {
        const Float4 half(0.5f);
        col.R = (col.R - half) * c.Contrast + half;
        col.G = (col.G - half) * c.Contrast + half;
        col.B = (col.B - half) * c.Contrast + half;
    }
    if (c.BrightnessOn) {
        col.R *= c.Brightness;
        col.G *= c.Brightness;
        col.B *= c.Brightness;
    }
}

// Channels 0..1 to opaque pixels: truncated, below zero held at 0 and above one at 255. The
// upper clamp is a min (which passes NaN on, as its second operand), the lower one the packs'
// signed saturation: a negative channel, and NaN or one past the int range (both converting
// to INT_MIN), saturate to 0; so NaN channels come out black. The same bytes as clamping
// each channel both ways before the conversion, in fewer steps.
[[gnu::always_inline]] inline Int4 PackSimd(const Channels4& col) {
    const Float4 f255(255.0f);
    const __m128i r = Core::TruncateToInt(Float4::Min(f255, col.R * f255)).v;
    const __m128i g = Core::TruncateToInt(Float4::Min(f255, col.G * f255)).v;
    const __m128i b = Core::TruncateToInt(Float4::Min(f255, col.B * f255)).v;
    // Bytes b0..b3 g0..g3 r0..r3 a0..a3, then per pixel b g r a.
    const __m128i planar = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, _mm_set1_epi32(255)));
    return Int4(_mm_shuffle_epi8(planar, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)));
}

// GradeSimd's contrast about mid-grey and brightness in HueRotate8's units: channels within
// [−1, 2] stay within 16 bits, (v − ½)·4 too, and so does the result for a contrast below four
// (Frame4::Narrow); each a rounding multiply. Against the exact path (bench/KernelAgreementBench,
// 60 frames at 1280×720, with every other approximation of the 4-lane kernel): the show's
// crash record (contrast 1.3) 4.0672 M pixels differ (7.355 %), worst channel difference 2;
// side by side (the frame where most differ, whole and a close-up of a worst pixel) no
// difference shows. Its drop record
// spins vortices, so it keeps the float path (3.6310 M, worst 3).
[[gnu::always_inline]] inline void GradeNarrow(const Frame4& c, Narrow8& n) {
    if (c.ContrastOn) {
        const __m128i half = _mm_set1_epi16(static_cast<int16_t>(kNarrowScale / 2.0f));
        const auto contrast = [&](__m128i v) {
            return _mm_adds_epi16(_mm_mulhrs_epi16(_mm_slli_epi16(_mm_sub_epi16(v, half), 2), c.NarrowContrast.v), half);
        };
        n.R = contrast(n.R);
        n.G = contrast(n.G);
        n.B = contrast(n.B);
    }
    if (c.BrightnessOn) {
        n.R = _mm_mulhrs_epi16(n.R, c.NarrowBrightness.v);
        n.G = _mm_mulhrs_epi16(n.G, c.NarrowBrightness.v);
        n.B = _mm_mulhrs_epi16(n.B, c.NarrowBrightness.v);
    }
}

// The previous-frame mixes of two groups in 16-bit lanes, for frames that turn there
// (Frame4::Narrow): the colours come in units of kMixScale with what they keep of themselves
// weighted in, the feedback's samples (read only when it is on) and the previous frame's own
// pixels (only with the blur) add their shares through rounding multiplies, and the sum is
// floored to HueRotate8's units. The weighted mean stays within the channels' bounds, so
// within 16 bits at four times HueRotate8's units. Against the exact path
// (bench/KernelAgreementBench, 60 frames at 1280×720, with every other approximation of the
// 4-lane kernel): defaults 4.0748 M pixels differ (7.369 %), worst channel difference 2;
// side by side no difference shows.
[[gnu::always_inline]] inline Narrow8 MixNarrow(const Frame4& c, const Narrow8& colour, const Sums4& sa, const Sums4& sb,
                                                __m128i blurA, __m128i blurB) {
    __m128i r = colour.R, g = colour.G, bl = colour.B;
    const auto add = [](__m128i& to, __m128i bytes, __m128i factor) {
        to = _mm_adds_epi16(to, _mm_mulhrs_epi16(_mm_slli_epi16(bytes, 7), factor));
    };
    if (c.FeedbackOn) {
        add(r, _mm_packs_epi32(sa.R.v, sb.R.v), c.NarrowFeedback.v);
        add(g, _mm_packs_epi32(sa.G.v, sb.G.v), c.NarrowFeedback.v);
        add(bl, _mm_packs_epi32(sa.B.v, sb.B.v), c.NarrowFeedback.v);
    }
    if (c.BlurOn) {
        // Per group bytes b0..b3 g0..g3 r0..r3 a0..a3; then both groups' blue and green, and red.
        const __m128i order = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        const __m128i pa = _mm_shuffle_epi8(blurA, order), pb = _mm_shuffle_epi8(blurB, order);
        const __m128i bg = _mm_unpacklo_epi32(pa, pb), ra = _mm_unpackhi_epi32(pa, pb), zero = _mm_setzero_si128();
        add(bl, _mm_unpacklo_epi8(bg, zero), c.NarrowBlur.v);
        add(g, _mm_unpackhi_epi8(bg, zero), c.NarrowBlur.v);
        add(r, _mm_unpacklo_epi8(ra, zero), c.NarrowBlur.v);
    }
    return {_mm_srai_epi16(r, 2), _mm_srai_epi16(g, 2), _mm_srai_epi16(bl, 2)};
}

// Mixed, turned and packed: two groups, or one (its lanes in both halves, so every group of
// a frame comes out alike).
[[gnu::always_inline]] inline void FinishNarrow(const Frame4& c, const Narrow8& colour, const Sums4& sa, const Sums4& sb,
                                                __m128i blurA, __m128i blurB, __m128i& first, __m128i& second) {
    Narrow8 n = MixNarrow(c, colour, sa, sb, blurA, blurB);
    if (c.HueOn) HueRotate8(n, &c.HueNarrow[0].v);
    GradeNarrow(c, n);
    PackNarrow(n, first, second);
}
[[gnu::always_inline]] inline __m128i FinishNarrow(const Frame4& c, const Narrow8& colour, const Sums4& s, __m128i blur) {
    __m128i first, second;
    FinishNarrow(c, colour, s, s, blur, blur, first, second);
    return first;
}

// The palette in MixNarrow's units for two groups' phases: the nearest of the frame's
// kNarrowSteps colours (Frame4::NarrowSteps) rather than the turn's cosine and sine and three
// channels' sums per group. Off by at most half a step of the phase and the phase's two
// 16-bit roundings, about 2π / 32768 of a turn:
// under a unit for channels of the defaults' amplitude, beside the table's own truncation.
// Against the exact path (bench/KernelAgreementBench, 60 frames at 1280×720, with every other
// approximation of the 4-lane kernel): defaults 4.4206 M pixels differ (7.994 %), worst
// channel difference 2; the show's crash record 4.1988 M (7.593 %), worst 2; side by side
// (the frames where most differ, whole and close-ups of a worst pixel) no difference shows.
constexpr int kNarrowSteps = 16384;
// The still phase of two groups as 16-bit fractions of a turn, as the kept field holds it for
// this path (NaN and ∞ convert to INT_MIN, which the mask keeps like the top end).
[[gnu::always_inline]] inline __m128i PhaseWords(Float4 a, Float4 b) {
    const auto words = [](Float4 p) {
        return _mm_and_si128(_mm_cvtps_epi32(((p - Float4::Floor(p)) * Float4(65536.0f)).v), _mm_set1_epi32(0xFFFF));
    };
    return _mm_packus_epi32(words(a), words(b));
}
// The phases with the frame's part added wrap as the turn does; the nearest step is the sum's
// upper 14 bits, rounded. The kept field's phase plane read as 2 bytes a pixel and summed in
// eight word lanes, rather than as floats floored, scaled and converted four at a time.
// Against the exact path (bench/KernelAgreementBench, 60 frames at 1280×720, with every other
// approximation): defaults 4.5530 M pixels differ (8.234 %), worst channel difference 2; the
// show's crash record 4.2146 M (7.622 %), worst 2; side by side no difference shows.
[[gnu::always_inline]] inline Narrow8 NarrowPalette(const Frame4& c, __m128i stillPhase) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(stillPhase, c.NarrowPhaseFrame.v), _mm_set1_epi16(2));
    alignas(16) uint16_t i[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_srli_epi16(sum, 2));
    const auto at = [&](int lane) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c.NarrowSteps + i[lane])); };
    // Eight lanes' (red, green, blue, 0) to a register per channel.
    const __m128i e01 = _mm_unpacklo_epi16(at(0), at(1)), e23 = _mm_unpacklo_epi16(at(2), at(3));
    const __m128i e45 = _mm_unpacklo_epi16(at(4), at(5)), e67 = _mm_unpacklo_epi16(at(6), at(7));
    const __m128i rg03 = _mm_unpacklo_epi32(e01, e23), b03 = _mm_unpackhi_epi32(e01, e23);
    const __m128i rg47 = _mm_unpacklo_epi32(e45, e67), b47 = _mm_unpackhi_epi32(e45, e67);
    return {_mm_unpacklo_epi64(rg03, rg47), _mm_unpackhi_epi64(rg03, rg47), _mm_unpacklo_epi64(b03, b47)};
}

// The table NarrowPalette reads: the 4-lane palette in MixNarrow's units at each step,
// truncated as the texture's colours are.
void FillNarrowSteps(const Frame4& c, uint64_t* steps) {
    for (int e = 0; e < kNarrowSteps; e += 4) {
        const Float4 phase = (Float4(static_cast<float>(e)) + Float4(0.0f, 1.0f, 2.0f, 3.0f)) * Float4(1.0f / kNarrowSteps);
        const Channels4 col = PaletteOf(c, phase, c.NarrowAmp, c.NarrowBase);
        alignas(16) int32_t r[4], g[4], b[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(r), Core::TruncateToInt(col.R).v);
        _mm_store_si128(reinterpret_cast<__m128i*>(g), Core::TruncateToInt(col.G).v);
        _mm_store_si128(reinterpret_cast<__m128i*>(b), Core::TruncateToInt(col.B).v);
        for (int l = 0; l < 4; ++l)
            steps[e + l] = static_cast<uint16_t>(r[l]) | static_cast<uint64_t>(static_cast<uint16_t>(g[l])) << 16 |
                           static_cast<uint64_t>(static_cast<uint16_t>(b[l])) << 32;
    }
}

// A texture's colours in MixNarrow's units for two groups.
[[gnu::always_inline]] inline Narrow8 NarrowScaled(const Frame4& c, const Channels4& a, const Channels4& b) {
    const auto words = [&c](Float4 x, Float4 y) {
        return _mm_packs_epi32(Core::TruncateToInt(x * c.NarrowTexture).v, Core::TruncateToInt(y * c.NarrowTexture).v);
    };
    return {words(a.R, b.R), words(a.G, b.G), words(a.B, b.B)};
}

// The previous frame's four pixels at x of row y, for the blur (zero without it).
[[gnu::always_inline]] inline __m128i BlurPixels(const Frame4& c, int x, int y) {
    if (!c.BlurOn) return _mm_setzero_si128();
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.Previous + static_cast<size_t>(y) * c.RowPixels + x));
}

// The kept taps' samples at x (zero without the feedback).
[[gnu::always_inline]] inline Sums4 KeptSums(const Frame4& c, const KeptRow& kept, bool taps, int x) {
    if (!taps || !c.FeedbackOn) return {};
    return SampleSums(c.Previous, c.RowPixels, Int4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kept.At(kept.TapPlane, x)))),
                      reinterpret_cast<const int16_t*>(kept.At(kept.TapPlane + 1, 2 * x)));
}
} // namespace

const float* VortexTunnelSourceEffect::OctaveLogTable::Get(int octaves, float weightStep, float scaleStep) {
    if (!values_.empty() && octaves == octaves_ && weightStep == weightStep_ && scaleStep == scaleStep_)
        return values_.data();
    // Linear steps between entries are off by up to h² / 8 · Σ wj sj² (the curvature at r = 0).
    double curvature = 0.0, w = 1.0, sc = 1.0;
    for (int j = 0; j < octaves; ++j) {
        curvature += w * sc * sc;
        w *= weightStep;
        sc *= scaleStep;
    }
    const double h = 1.0 / StepsPerUnit;
    if (!(curvature * h * h / 8.0 <= MaxError)) return nullptr;  // NaN and ∞ included
    values_.resize(Entries);  // once: the size never changes
    octaves_ = octaves;
    weightStep_ = weightStep;
    scaleStep_ = scaleStep;
    for (int e = 0; e < Entries; ++e) {
        const double r = static_cast<double>(e) / StepsPerUnit;
        double sum = 0.0, wj = 1.0, sj = 1.0;
        for (int j = 0; j < octaves; ++j) {
            sum += wj * std::log1p(sj * r);
            wj *= weightStep;
            sj *= scaleStep;
        }
        values_[e] = static_cast<float>(sum);
    }
    return values_.data();
}

int VortexTunnelSourceEffect::ClampToByte(float x) { return Core::ColorKit::ByteTruncated(x); }

float VortexTunnelSourceEffect::Atan2Fast(float y, float x) { return SimdMath::Atan2Fast(y, x); }

uint32_t VortexTunnelSourceEffect::BilinearBlend(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, float fx,
                                                 float fy) {
    const float w00 = (1.0f - fx) * (1.0f - fy), w10 = fx * (1.0f - fy), w01 = (1.0f - fx) * fy, w11 = fx * fy;
    uint32_t out = 0xFF000000u;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const float v = static_cast<float>((c00 >> shift) & 0xFFu) * w00 + static_cast<float>((c10 >> shift) & 0xFFu) * w10 +
                        static_cast<float>((c01 >> shift) & 0xFFu) * w01 + static_cast<float>((c11 >> shift) & 0xFFu) * w11;
        // Weights of finite fractions sum to one, so v stays within 0..255; NaN gives 0.
        out |= (static_cast<uint32_t>(ClampToByte(v)) & 0xFFu) << shift;
    }
    return out;
}

uint32_t VortexTunnelSourceEffect::SampleTextureBilinearWrap(const uint32_t* texture, float u, float v) {
    const float fx = static_cast<float>(TextureSize) * u, fy = static_cast<float>(TextureSize) * v;
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float tx = fx - x0f, ty = fy - y0f;
    // Masking the low bits is the non-negative remainder of 256; saturating conversion keeps
    // non-finite coordinates defined.
    const int x0 = Num::ToInt(x0f) & kTexMask, y0 = Num::ToInt(y0f) & kTexMask;
    const int x1 = (x0 + 1) & kTexMask, y1 = (y0 + 1) & kTexMask;
    return BilinearBlend(texture[y0 * TextureSize + x0], texture[y0 * TextureSize + x1], texture[y1 * TextureSize + x0],
                         texture[y1 * TextureSize + x1], tx, ty);
}

uint32_t VortexTunnelSourceEffect::SamplePixelBilinearClamp(const uint32_t* pixels, int w, int h, float x, float y) {
    // Written so NaN lands on the lower bound: a hostile warp must not index outside.
    const float maxX = static_cast<float>(w) - 1.001f, maxY = static_cast<float>(h) - 1.001f;
    if (!(x >= 0.0f)) x = 0.0f;
    if (x > maxX) x = maxX;
    if (!(y >= 0.0f)) y = 0.0f;
    if (y > maxY) y = maxY;
    if (x < 0.0f) x = 0.0f;  // one-pixel-wide frames: maxX is negative
    if (y < 0.0f) y = 0.0f;
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const size_t r0 = static_cast<size_t>(y0) * static_cast<size_t>(w), r1 = static_cast<size_t>(y1) * static_cast<size_t>(w);
    return BilinearBlend(pixels[r0 + x0], pixels[r0 + x1], pixels[r1 + x0], pixels[r1 + x1], fx, fy);
}

VortexTunnelSourceEffect::Rgb VortexTunnelSourceEffect::RgbToHsv(float r, float g, float b) {
    const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    const float d = mx - mn;
    const float s = mx > 0.0001f ? d / mx : 0.0f;
    float h;
    if (d < 0.0001f) h = 0.0f;
    else if (mx == r) h = (Rem6((g - b) / d) + 6.0f) / 6.0f;
    else if (mx == g) h = ((b - r) / d + 2.0f) / 6.0f;
    else h = ((r - g) / d + 4.0f) / 6.0f;
    return {h, s, mx};
}

VortexTunnelSourceEffect::Rgb VortexTunnelSourceEffect::HsvToRgb(float h, float s, float v) {
    return Core::ColorKit::HsvToRgbTruncated(h, s, v);
}

VortexTunnelSourceEffect::Rgb VortexTunnelSourceEffect::HueRotate(Rgb c, float shift) {
    const Rgb hsv = RgbToHsv(c.R, c.G, c.B);
    float h = Rem1(shift + hsv.R);
    if (h < 0.0f) h += 1.0f;
    return HsvToRgb(h, hsv.G, hsv.B);
}

void VortexTunnelSourceEffect::UnpackVortices(const VortexTunnelParams& p, FrameConstants& k) {
    const std::array<float, MaxVortices> cx{p.VortexCx0, p.VortexCx1, p.VortexCx2, p.VortexCx3, p.VortexCx4, p.VortexCx5};
    const std::array<float, MaxVortices> cy{p.VortexCy0, p.VortexCy1, p.VortexCy2, p.VortexCy3, p.VortexCy4, p.VortexCy5};
    k.Sign = {p.VortexSign0, p.VortexSign1, p.VortexSign2, p.VortexSign3, p.VortexSign4, p.VortexSign5};
    k.Weight = {p.VortexWeight0, p.VortexWeight1, p.VortexWeight2, p.VortexWeight3, p.VortexWeight4, p.VortexWeight5};
    k.Spin = {p.VortexSpin0, p.VortexSpin1, p.VortexSpin2, p.VortexSpin3, p.VortexSpin4, p.VortexSpin5};
    k.Scroll = {p.VortexScroll0, p.VortexScroll1, p.VortexScroll2, p.VortexScroll3, p.VortexScroll4, p.VortexScroll5};
    k.Warp = {p.VortexWarp0, p.VortexWarp1, p.VortexWarp2, p.VortexWarp3, p.VortexWarp4, p.VortexWarp5};
    for (int i = 0; i < MaxVortices; ++i) {
        k.CenterX[i] = (0.5f * cx[i] + 0.5f) * static_cast<float>(k.Width);
        k.CenterY[i] = (0.5f * cy[i] + 0.5f) * static_cast<float>(k.Height);
    }
}

const Core::Textures::ProceduralTextureParams& VortexTunnelSourceEffect::DefaultProceduralTexture() {
    static const Core::Textures::ProceduralTextureParams instance{
        .Style = Core::Textures::TextureStyleVariant::LiquidPlasma, .Seed = 1337, .Frequency = 1.6f,
        .WarpStrength = 0.7f, .Octaves = 4, .ColorSpeed = 0.15f, .Contrast = 1.3f, .Brightness = 0.95f,
        .Saturation = 0.65f, .Time = 0.0f};
    return instance;
}

void VortexTunnelSourceEffect::EnsureTexture(const VortexTunnelParams& p, float t) {
    namespace Studio = Core::Textures::TextureStudio;
    // The key holds no time: a procedural texture is made once, at the time of the call
    // that first needed it. Programs rewritten by envelopes each frame hash alike.
    const std::string* key = &p.ProceduralTextureJson;
    if (p.TextureProgram) {
        programKey_.assign("prog:");
        programKey_ += std::to_string(Studio::TextureProgramRunner::ContentHash(*p.TextureProgram));
        key = &programKey_;
    }
    if (currentTexture_ && *key == cachedTextureKey_) return;
    if (const std::vector<uint32_t>* known = textures_.Find(*key)) {
        currentTexture_ = known;
        cachedTextureKey_ = *key;
        return;
    }
    // A failure in the runner or generator keeps what was in use, so the next call tries again.
    std::vector<uint32_t> texture;
    if (p.TextureProgram) {
        texture = Studio::TextureProgramRunner::RunResampled(*p.TextureProgram, TextureSize, TextureSize);
    } else {
        Core::Textures::ProceduralTextureParams pp =
            Core::Textures::ProceduralTextureParams::FromJson(p.ProceduralTextureJson).value_or(DefaultProceduralTexture());
        pp.Time = t;
        texture = Core::Textures::ProceduralTextureGenerator::GenerateNew(pp, t, TextureSize, TextureSize);
    }
    if (texture.size() != static_cast<size_t>(TextureSize) * TextureSize) return;  // never sample short
    bool added = false;
    std::vector<uint32_t>& slot = textures_.Acquire(*key, added);
    slot = std::move(texture);
    currentTexture_ = &slot;
    cachedTextureKey_ = *key;
}

void VortexTunnelSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;
    const VortexTunnelParams& p = context.ParamsOrDefault<VortexTunnelParams>();
    const float t = context.LocalTime();
    if (!p.UseCosinePalette) EnsureTexture(p, t);

    FrameConstants k;
    k.Pixels = target.Data();
    k.Width = W;
    k.Height = H;
    k.Texture = p.UseCosinePalette || !currentTexture_ ? nullptr : currentTexture_->data();
    k.Count = std::clamp(p.VortexCount, 1, MaxVortices);
    k.Octaves = std::clamp(p.Octaves, 1, 4);
    k.ScaleStep = std::max(0.5f, p.OctaveScale);
    k.WeightStep = Num::Clamp(p.OctaveWeight, 0.0f, 1.0f);
    k.S = 2.0f / static_cast<float>(std::min(W, H));
    UnpackVortices(p, k);
    k.Simple = true;
    for (int i = 0; i < k.Count; ++i)
        if (!(std::fabs(k.Warp[i] - 1.0f) <= kSimpleTolerance && std::fabs(k.Spin[i]) <= kSimpleTolerance)) k.Simple = false;
    k.T = t;
    k.SpinPhase = t * p.SpinSpeed;
    k.ScrollPhase = t * p.ScrollSpeed;
    const float wa = std::max(0.0f, p.WarpAmount);
    k.UK = wa * kInvTwoPi;
    k.VK = wa / (static_cast<float>(k.Count) * 4.0f);
    float hue = Rem1(p.HueShift + t * p.HueSpeed);
    if (hue < 0.0f) hue += 1.0f;
    k.Hue = hue;
    k.HueOn = std::fabs(hue) > 0.001f;
    k.Feedback = Num::Clamp(p.FeedbackAmount, 0.0f, 0.95f);
    k.FeedbackWarp = p.FeedbackWarpAmount;
    k.Blur = Num::Clamp(p.MotionBlurAmount, 0.0f, 0.95f);
    k.Brightness = std::max(0.0f, p.Brightness);
    k.Contrast = std::max(0.0f, p.Contrast);
    k.Base = p.PaletteBaseLevel;
    k.Amp = p.PaletteAmplitude;
    k.Freq = p.PaletteFreq;
    k.VMod = p.PaletteVMod;
    k.ShiftR = p.PaletteShiftR;
    k.ShiftG = p.PaletteShiftG;
    k.ShiftB = p.PaletteShiftB;

    if (UseSimd) k.OctaveLogs = octaveLogs_.Get(k.Octaves, k.WeightStep, k.ScaleStep);

    if (p.IsolateFeedback) {
        if (isolatedFrame_ && isolatedFrame_->Width == W && isolatedFrame_->Height == H) {
            k.Previous = isolatedFrame_->Data();
        } else {
            isolatedFrame_ = std::make_unique<Rendering::FrameBuffer>(W, H);
        }
        if (!isolatedNext_ || isolatedNext_->Width != W || isolatedNext_->Height != H)
            isolatedNext_ = std::make_unique<Rendering::FrameBuffer>(W, H);
        k.Next = isolatedNext_->Data();
    } else {
        const Rendering::FrameBuffer* prev = context.PreviousFrame;
        // Only a frame of exactly the target's size: rows read it around their own position.
        if (prev != nullptr && prev->Width == W && prev->Height == H && prev != &target) k.Previous = prev->Data();
    }

    FieldTable table;
    bool filling = false;
    // With feedback the table keeps where each pixel samples; sizes whose taps do not fit
    // compute.
    const bool feedbackOn = k.Feedback > kMixThreshold;
    if (UseSimd && k.Simple && (!feedbackOn || TapsFit(W, H))) {
        // Everything the still field depends on, by bits.
        FieldKey key{};
        size_t n = 0;
        auto put = [&key, &n](float v) { key[n++] = std::bit_cast<uint32_t>(v); };
        key[n++] = static_cast<uint32_t>(W);
        key[n++] = static_cast<uint32_t>(H);
        key[n++] = static_cast<uint32_t>(k.Count);
        key[n++] = static_cast<uint32_t>(k.Octaves);
        key[n++] = k.OctaveLogs != nullptr ? 1u : 0u;
        key[n++] = feedbackOn ? 1u : 0u;
        put(k.ScaleStep);
        put(k.WeightStep);
        put(k.S);
        put(feedbackOn ? k.FeedbackWarp : 0.0f);
        const bool palette = k.Texture == nullptr;
        key[n++] = palette ? 1u : 0u;
        key[n++] = Frame4(k).NarrowFits ? 1u : 0u;  // the phase as 16-bit fractions
        put(palette ? k.UK * k.Freq : 0.0f);
        put(palette ? k.VK * k.VMod : 0.0f);
        for (int i = 0; i < k.Count; ++i) {
            put(k.CenterX[i]);
            put(k.CenterY[i]);
            put(k.Sign[i]);
            put(k.Weight[i]);
        }
        table.Stride = (W + 3) / 4 * 4;
        table.TapPlane = palette ? 1 : 2;
        table.Planes = table.TapPlane + (feedbackOn ? 3 : 0);
        const auto use = field_.Decide(key, static_cast<size_t>(H) * static_cast<size_t>(table.Planes) *
                                                static_cast<size_t>(table.Stride));
        if (use != KeptPixelTable<FieldKey>::Use::Compute) {
            table.Data = field_.Data();
            table.Fill = filling = use == KeptPixelTable<FieldKey>::Use::Fill;
            k.Field = &table;
        }
    }

    if (UseSimd) {
        // The 16-bit path's palette steps, remade only when the frame's factors change.
        const Frame4 probe(k);
        if (probe.NarrowFits && probe.PaletteOn) {
            const float factors[8] = {probe.NarrowAmp.v[0],  probe.NarrowBase.v[0], probe.CosShiftR.v[0], probe.SinShiftR.v[0],
                                      probe.CosShiftG.v[0], probe.SinShiftG.v[0], probe.CosShiftB.v[0], probe.SinShiftB.v[0]};
            std::array<uint32_t, 8> key;
            for (int i = 0; i < 8; ++i) key[i] = std::bit_cast<uint32_t>(factors[i]);
            if (narrowPalette_.empty() || key != narrowPaletteKey_) {
                narrowPalette_.resize(kNarrowSteps);  // once: the size never changes
                FillNarrowSteps(probe, narrowPalette_.data());
                narrowPaletteKey_ = key;
            }
            k.NarrowPalette = narrowPalette_.data();
        }
    }
    if (UseSimd) Rendering::ParallelRender::For(H, [&k](int s, int e) { RenderRowsSimd(k, s, e); });
    else Rendering::ParallelRender::For(H, [&k](int s, int e) { RenderRowsScalar(k, s, e); });

    if (filling) field_.Filled();
    if (p.IsolateFeedback) std::swap(isolatedFrame_, isolatedNext_);  // the rows copied themselves into the spare
}

void VortexTunnelSourceEffect::RenderRowsScalar(const FrameConstants& k, int start, int end) {
    for (int y = start; y < end; ++y) {
        uint32_t* row = k.Pixels + static_cast<size_t>(y) * static_cast<size_t>(k.Width);
        for (int x = 0; x < k.Width; ++x) row[x] = ShadeScalar(k, x, y);
        KeepRow(k, row, y);
    }
}

void VortexTunnelSourceEffect::RenderRowsSimd(const FrameConstants& k, int start, int end) {
    using Table = FieldTable;
    const Frame4 c(k);
    const Float4 laneOffsets(0.0f, 1.0f, 2.0f, 3.0f);
    const FieldTable* table = k.Field;
    const size_t stride = table != nullptr ? static_cast<size_t>(table->Stride) : 0u;
    const bool taps = table != nullptr && table->Taps();
    // Locals, not reads through k and table, which every pixel store may alias.
    const int width = k.Width;
    const bool reading = table != nullptr && !table->Fill;
    float* const tableData = table != nullptr ? table->Data : nullptr;
    const size_t planesPerRow = table != nullptr ? static_cast<size_t>(table->Planes) : 0u;
    const int tapPlane = table != nullptr ? table->TapPlane : 0;
    const bool fetching = taps && c.Previous != nullptr;
    for (int y = start; y < end; ++y) {
        uint32_t* row = k.Pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        const Float4 yf(static_cast<float>(y));
        float* planes = table != nullptr ? tableData + static_cast<size_t>(y) * planesPerRow * stride : nullptr;
        const auto plane = [planes, stride](int which, int at) { return planes + static_cast<size_t>(which) * stride + at; };
        int x = 0;
        // The kept rows' groups also go straight into the isolated feedback's next frame
        // (rather than read back for a copy of the row).
        uint32_t* const next = k.Next != nullptr ? k.Next + static_cast<size_t>(y) * static_cast<size_t>(width) : nullptr;
        if (reading) {
            const KeptRow kept{planes, stride, tapPlane};
            const uint16_t* const phase16 = reinterpret_cast<const uint16_t*>(kept.At(Table::PhasePlane, 0));
            // Two groups at a time, so that their long chains (palette, feedback, hue turn)
            // overlap.
            for (; x + 8 <= width; x += 8) {
                if (fetching)
                    for (int lane = 0; lane < 8; lane += 2) PrefetchTaps(c, kept, std::min(x + kTapLead + lane, width - 1));
                __m128i pa, pb;
                if (c.Narrow) {
                    const Narrow8 colour =
                        c.PaletteOn ? NarrowPalette(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase16 + x)))
                                    : NarrowScaled(c, TextureSimd(k, KeptField(c, kept, x)), TextureSimd(k, KeptField(c, kept, x + 4)));
                    FinishNarrow(c, colour, KeptSums(c, kept, taps, x), KeptSums(c, kept, taps, x + 4),
                                 BlurPixels(c, x, y), BlurPixels(c, x + 4, y), pa, pb);
                } else {
                    Channels4 ca, cb;
                    if (c.PaletteOn) {
                        ca = PaletteSimd(c, Float4::Load(kept.At(Table::PhasePlane, x)) + c.PhaseFrame);
                        cb = PaletteSimd(c, Float4::Load(kept.At(Table::PhasePlane, x + 4)) + c.PhaseFrame);
                    } else {
                        ca = TextureSimd(k, KeptField(c, kept, x));
                        cb = TextureSimd(k, KeptField(c, kept, x + 4));
                    }
                    MixKept(c, kept, taps, x, y, ca);
                    MixKept(c, kept, taps, x + 4, y, cb);
                    GradeSimd(c, ca);
                    GradeSimd(c, cb);
                    pa = PackSimd(ca).v;
                    pb = PackSimd(cb).v;
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), pa);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), pb);
                if (next != nullptr) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(next + x), pa);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(next + x + 4), pb);
                }
            }
            for (; x + 4 <= width; x += 4) {
                __m128i packed;
                if (c.Narrow) {
                    Narrow8 colour;
                    if (c.PaletteOn) {
                        const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(phase16 + x));
                        colour = NarrowPalette(c, _mm_unpacklo_epi64(four, four));
                    } else {
                        const Channels4 t = TextureSimd(k, KeptField(c, kept, x));
                        colour = NarrowScaled(c, t, t);
                    }
                    packed = FinishNarrow(c, colour, KeptSums(c, kept, taps, x), BlurPixels(c, x, y));
                } else {
                    Channels4 col = c.PaletteOn ? PaletteSimd(c, Float4::Load(kept.At(Table::PhasePlane, x)) + c.PhaseFrame)
                                                : TextureSimd(k, KeptField(c, kept, x));
                    MixKept(c, kept, taps, x, y, col);
                    GradeSimd(c, col);
                    packed = PackSimd(col).v;
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), packed);
                if (next != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(next + x), packed);
            }
        }
        const int stored = x;  // pixels already in the next frame
        for (; x + 4 <= width; x += 4) {
            const Float4 xf = Float4(static_cast<float>(x)) + laneOffsets;
            const StillField4 still = StillFieldSimd(k, c, xf, yf);
            const Field4 field = FinishField(c, still);
            const Float4 phase = StillPhase(c, still);
            const __m128i phaseWords = c.Narrow && c.PaletteOn ? PhaseWords(phase, phase) : _mm_setzero_si128();
            if (table != nullptr) {
                if (c.Narrow && c.PaletteOn) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(reinterpret_cast<uint16_t*>(plane(Table::PhasePlane, 0)) + x),
                                     phaseWords);
                } else if (c.PaletteOn) {
                    phase.Store(plane(Table::PhasePlane, x));
                } else {
                    still.Angle.Store(plane(Table::AnglePlane, x));
                    still.Logs.Store(plane(Table::LogsPlane, x));
                }
                if (taps) {
                    const Tap4 t = TapOf(k, FeedbackX(c, xf, field), FeedbackY(c, yf, field));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(plane(tapPlane, x)), t.Index.v);
                    TapWeights(t.Fx, t.Fy, reinterpret_cast<int16_t*>(plane(tapPlane + 1, 2 * x)));
                }
            }
            __m128i packed;
            if (c.Narrow) {
                Narrow8 colour;
                if (c.PaletteOn) {
                    colour = NarrowPalette(c, phaseWords);
                } else {
                    const Channels4 t = TextureSimd(k, field);
                    colour = NarrowScaled(c, t, t);
                }
                Sums4 sums;
                if (c.FeedbackOn) {
                    const Channels4 f = SamplePrevious4(k, FeedbackX(c, xf, field), FeedbackY(c, yf, field));
                    sums = {Core::TruncateToInt(f.R), Core::TruncateToInt(f.G), Core::TruncateToInt(f.B)};
                }
                packed = FinishNarrow(c, colour, sums, BlurPixels(c, x, y));
            } else {
                Channels4 col = c.PaletteOn ? PaletteSimd(c, phase + c.PhaseFrame) : TextureSimd(k, field);
                MixPreviousSimd(k, c, x, y, xf, yf, field, col);
                GradeSimd(c, col);
                packed = PackSimd(col).v;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), packed);
        }
        for (; x < width; ++x) row[x] = ShadeScalar(k, x, y);
        KeepRow(k, row, y, stored);
    }
}

} // namespace Orvanti::Effects::Sources
