// The SSE feedback mixes (one pixel, four pixels) against the per-channel loop on random
// pixels, weights and gains up to their caps.
#include "effects/modifiers/FeedbackBlend.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace Orvanti::Effects::Modifiers {
namespace {

TEST(FeedbackBlendTest, SimdMatchesChannelLoop) {
    std::mt19937 rng(5);
    const uint32_t gains[] = {0u, 1u, 255u, 256u, 410u, 65535u, 65536u};
    for (int i = 0; i < 200000; ++i) {
        const uint32_t s = i % 9 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
        const uint32_t p = i % 10 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
        const uint32_t h = i % 7 == 0 ? (rng() % 2) * 256 : rng() % 257;
        const uint32_t gain = i % 3 == 0 ? gains[rng() % 7] : rng() % 65537;
        ASSERT_EQ(FeedbackBlend::MixSimd(s, p, 256 - h, h, gain), FeedbackBlend::Mix(s, p, 256 - h, h, gain)) << i;
    }
}

TEST(FeedbackBlendTest, FourAtOnceMatchesChannelLoop) {
    std::mt19937 rng(9);
    // Gains at the 16-bit edges, where the high half of mixed × gain first becomes non-zero.
    const uint32_t gains[] = {0u, 1u, 255u, 256u, 257u, 410u, 32767u, 32768u, 65535u};
    for (int i = 0; i < 50000; ++i) {
        alignas(16) uint32_t s[4], p[4], out[4];
        for (int l = 0; l < 4; ++l) {
            s[l] = (i + l) % 9 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
            p[l] = (i + l) % 10 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
        }
        const uint32_t h = i % 7 == 0 ? (rng() % 2) * 256 : rng() % 257;
        const uint32_t gain = i % 3 == 0 ? gains[rng() % std::size(gains)] : rng() % (FeedbackBlend::kFourMaxGain + 1);
        _mm_store_si128(reinterpret_cast<__m128i*>(out),
                        FeedbackBlend::MixFour(_mm_load_si128(reinterpret_cast<const __m128i*>(s)),
                                               _mm_load_si128(reinterpret_cast<const __m128i*>(p)), 256 - h, h, gain));
        for (int l = 0; l < 4; ++l)
            ASSERT_EQ(out[l], FeedbackBlend::Mix(s[l], p[l], 256 - h, h, gain)) << i << " lane " << l << " gain " << gain;
    }
}

} // namespace
} // namespace Orvanti::Effects::Modifiers
