// The shortcuts in the shared bilinear read against their plain forms: the SSE mix against
// the per-channel loop, the unguarded split against floor and ToInt, the interior test
// against every fold rule.
#include "effects/modifiers/BilinearSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/Numeric.h"

namespace Orvanti::Effects::Modifiers {
namespace {

TEST(BilinearSampleTest, SimdMixMatchesChannelLoop) {
    std::mt19937 rng(7);
    const uint32_t extremes[] = {0u, 0xFFFFFFFFu, 0xFF00FF00u, 0x00FF00FFu, 0x80808080u};
    for (int i = 0; i < 200000; ++i) {
        uint32_t c[4];
        for (auto& v : c) v = (i % 7 == 0) ? extremes[rng() % 5] : static_cast<uint32_t>(rng());
        const uint32_t wx = i % 11 == 0 ? (rng() % 2) * 256 : rng() % 257;
        const uint32_t wy = i % 13 == 0 ? (rng() % 2) * 256 : rng() % 257;
        ASSERT_EQ(Bilinear::MixSimd(c[0], c[1], c[2], c[3], 256 - wx, wx, 256 - wy, wy),
                  Bilinear::Mix(c[0], c[1], c[2], c[3], 256 - wx, wx, 256 - wy, wy))
            << i;
    }
}

TEST(BilinearSampleTest, AdjacentMixMatchesChannelLoopOnOddRows) {
    std::mt19937 rng(3);
    for (int w : {2, 3, 7, 33}) {
        std::vector<uint32_t> rows(static_cast<size_t>(w) * 2);
        for (int i = 0; i < 20000; ++i) {
            for (auto& p : rows) p = i % 5 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
            const int x = static_cast<int>(rng() % static_cast<uint32_t>(w - 1));
            const uint32_t wx = rng() % 257, wy = rng() % 257;
            const uint32_t* r0 = rows.data();
            const uint32_t* r1 = r0 + w;
            ASSERT_EQ(Bilinear::MixAdjacent(r0, r1, x, 256 - wx, wx, 256 - wy, wy),
                      Bilinear::Mix(r0[x], r0[x + 1], r1[x], r1[x + 1], 256 - wx, wx, 256 - wy, wy))
                << w << " " << i;
        }
    }
}

TEST(BilinearSampleTest, SplitMatchesGuardedFloorAndTruncation) {
    const auto reference = [](float p) {
        const float cell = std::floor(p);
        const int32_t weight = Core::Num::ToInt((p - cell) * 256.0f);
        return Bilinear::Axis{Core::Num::FloorToInt(p),
                              static_cast<uint32_t>(weight < 0 ? 0 : (weight > 256 ? 256 : weight))};
    };
    std::vector<float> positions = {0.0f, -0.0f, -1e-10f, 1e-10f, 0.999999f, -0.999999f, 1279.5f, -1.0f,
                                    1073741824.0f, -1073741824.0f, 1073741760.0f, -1073741760.0f, 3e9f, -3e9f,
                                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> near(-3000.0f, 3000.0f);
    for (int i = 0; i < 100000; ++i) positions.push_back(near(rng));
    for (float p : positions) {
        const Bilinear::Axis a = Bilinear::Split(p), b = reference(p);
        EXPECT_EQ(a.Cell, b.Cell) << p;
        EXPECT_EQ(a.Weight, b.Weight) << p;
    }
}

TEST(BilinearSampleTest, InteriorCellsNeedNoFolding) {
    for (int n : {1, 2, 3, 7, 1280})
        for (int64_t i = -2 * n - 1; i <= 2 * n + 1; ++i) {
            if (!Bilinear::Interior(i, n)) continue;
            const int x0 = static_cast<int>(i), x1 = x0 + 1;
            EXPECT_EQ(Bilinear::WrapIndex(i, n), x0);
            EXPECT_EQ(Bilinear::WrapIndex(i + 1, n), x1);
            EXPECT_EQ(Bilinear::MirrorIndex(i, n), x0);
            EXPECT_EQ(Bilinear::MirrorIndex(i + 1, n), x1);
            EXPECT_EQ(Bilinear::ClampIndex(i + 1, n), x1);
        }
    EXPECT_FALSE(Bilinear::Interior(0, 1));
    EXPECT_FALSE(Bilinear::Interior(-1, 5));
    EXPECT_FALSE(Bilinear::Interior(4, 5));
}

} // namespace
} // namespace Orvanti::Effects::Modifiers
