#include "core/HsvSector.h"

#include <gtest/gtest.h>

#include <limits>

using Orvanti::Core::Float4;
using Orvanti::Core::HsvSector;
using Orvanti::Core::HsvSector4;

// The hexcone by hand: which of value, low, falling and rising goes to red, green and blue in
// each sector, with anything else (6, −1, NaN) taking the last sector; four lanes at a time
// must pick the same, lane by lane.
TEST(HsvSectorTest, EachSectorSendsTheMixesToTheirChannels) {
    const float v = 0.9f, p = 0.1f, q = 0.4f, t = 0.7f;
    struct Case {
        float Sector;
        float R, G, B;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{0, v, t, p}, {1, q, v, p}, {2, p, v, t}, {3, p, q, v},
                          {4, t, p, v}, {5, v, p, q}, {6, v, p, q}, {-1, v, p, q}, {nan, v, p, q}};
    for (const Case& c : cases) {
        if (c.Sector == c.Sector) {
            const auto s = HsvSector(static_cast<int>(c.Sector), v, p, q, t);
            EXPECT_EQ(s.R, c.R) << c.Sector;
            EXPECT_EQ(s.G, c.G) << c.Sector;
            EXPECT_EQ(s.B, c.B) << c.Sector;
        }
        const auto s4 = HsvSector4(Float4(c.Sector), Float4(v), Float4(p), Float4(q), Float4(t));
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(s4.R.Lane(lane), c.R) << c.Sector;
            EXPECT_EQ(s4.G.Lane(lane), c.G) << c.Sector;
            EXPECT_EQ(s4.B.Lane(lane), c.B) << c.Sector;
        }
    }
    // Lanes pick independently.
    const auto mixed = HsvSector4(Float4(0, 1, 2, 3), Float4(v), Float4(p), Float4(q), Float4(t));
    EXPECT_EQ(mixed.R.Lane(0), v);
    EXPECT_EQ(mixed.R.Lane(1), q);
    EXPECT_EQ(mixed.G.Lane(2), v);
    EXPECT_EQ(mixed.B.Lane(3), v);
}
