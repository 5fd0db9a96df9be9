#include "rendering/StageTiming.h"

#include <gtest/gtest.h>

namespace StageTimingTestFile {

using Orvanti::Rendering::StageTiming;

TEST(StageTimingTest, FirstSampleWholeThenNinetyTenWithPeakFromTheSecondSample) {
    StageTiming t;
    t.AddSample(10.0);
    EXPECT_DOUBLE_EQ(t.Ms, 10.0);
    EXPECT_DOUBLE_EQ(t.PeakMs, 0.0); // a single sample sets no peak
    t.AddSample(20.0);
    EXPECT_DOUBLE_EQ(t.Ms, 11.0);
    EXPECT_DOUBLE_EQ(t.PeakMs, 11.0);
    t.AddSample(0.0);
    EXPECT_DOUBLE_EQ(t.Ms, 9.9);
    EXPECT_DOUBLE_EQ(t.PeakMs, 11.0);

    StageTiming zero; // an average of exactly 0 takes the next sample whole again
    zero.AddSample(0.0);
    zero.AddSample(4.0);
    EXPECT_DOUBLE_EQ(zero.Ms, 4.0);
    EXPECT_DOUBLE_EQ(zero.PeakMs, 0.0);
}

} // namespace StageTimingTestFile
