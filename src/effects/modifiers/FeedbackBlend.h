// The feedback mix of one source and one history pixel: weights out of 256 per channel,
// then the colour gain out of 256 clamped at 255; alpha is mixed but never gained. The
// per-channel form is the reference; the SSE4.1 form does the same integer steps.
#pragma once

#include <smmintrin.h>

#include <cstdint>

namespace Orvanti::Effects::Modifiers::FeedbackBlend {

// k + h = 256, gain 0..65536 (so mixed × gain stays below 2^31).
inline uint32_t Mix(uint32_t s, uint32_t p, uint32_t k, uint32_t h, uint32_t gain) {
    uint32_t out = ((k * (s >> 24) + h * (p >> 24)) >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t mixed = (k * ((s >> shift) & 0xFF) + h * ((p >> shift) & 0xFF)) >> 8;
        const uint32_t v = (mixed * gain) >> 8;
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// Mix with one channel per 32-bit lane; alpha takes a gain of 256, which leaves it as mixed.
inline uint32_t MixSimd(uint32_t s, uint32_t p, uint32_t k, uint32_t h, uint32_t gain) {
    const __m128i pairs = _mm_cvtepu8_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(s)),
                                                              _mm_cvtsi32_si128(static_cast<int>(p))));
    const __m128i mixed = _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(static_cast<int>(k | (h << 16)))), 8);
    const __m128i gains = _mm_setr_epi32(static_cast<int>(gain), static_cast<int>(gain), static_cast<int>(gain), 256);
    const __m128i v = _mm_min_epi32(_mm_srli_epi32(_mm_mullo_epi32(mixed, gains), 8), _mm_set1_epi32(255));
    const __m128i zero = _mm_setzero_si128();
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(v, zero), zero)));
}

// Mix of four pixel pairs at once for gains below 65536, in 16-bit lanes: k·s + h·p fits
// (k + h = 256), and its top byte is the mixed channel already shifted up by 8, so the high
// half of that × gain is (mixed × gain) >> 8, clamped at 255 by an unsigned minimum. Alpha
// takes a gain of 256. The same integer steps as Mix, so the same bytes, with neither a
// logical shift nor a separate overflow test.
constexpr uint32_t kFourMaxGain = 65535;

// The gained, clamped channels of two pixels from their 16-bit sums k·s + h·p.
inline __m128i GainHalf(__m128i sum, uint32_t gain) {
    const int16_t g = static_cast<int16_t>(gain);
    const __m128i gains = _mm_setr_epi16(g, g, g, 256, g, g, g, 256);
    const __m128i shifted = _mm_and_si128(sum, _mm_set1_epi16(static_cast<int16_t>(0xFF00)));
    return _mm_min_epu16(_mm_mulhi_epu16(shifted, gains), _mm_set1_epi16(255));
}

// MixFour with the history pixels already widened to 16-bit words (pixels 0 and 1 in pLow,
// 2 and 3 in pHigh), as a bilinear read may leave them before packing to bytes.
inline __m128i MixFourWords(__m128i s, __m128i pLow, __m128i pHigh, uint32_t k, uint32_t h, uint32_t gain) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(k)), hv = _mm_set1_epi16(static_cast<int16_t>(h));
    const auto half = [&](__m128i s16, __m128i p16) {
        // Products up to 65280 and their sum fit unsigned 16 bits.
        return GainHalf(_mm_add_epi16(_mm_mullo_epi16(s16, kv), _mm_mullo_epi16(p16, hv)), gain);
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), pLow), half(_mm_unpackhi_epi8(s, zero), pHigh));
}

inline __m128i MixFour(__m128i s, __m128i p, uint32_t k, uint32_t h, uint32_t gain) {
    const __m128i zero = _mm_setzero_si128();
    return MixFourWords(s, _mm_unpacklo_epi8(p, zero), _mm_unpackhi_epi8(p, zero), k, h, gain);
}

} // namespace Orvanti::Effects::Modifiers::FeedbackBlend
