// The SSE feedback mix against the per-channel loop on random pixels, weights and gains
// up to the 65536 cap.
#include "effects/modifiers/FeedbackBlend.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Orvanti::Effects::Modifiers
