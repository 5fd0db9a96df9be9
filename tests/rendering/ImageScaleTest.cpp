/*
 * Tests per-channel ARGB bilinear blending and the UpscaleBilinear resampler: exact truncated
 * weights, clamped edge taps, equal sizes acting as a copy, and rejection of a zero-size source.
 */
#include "rendering/ImageScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace ImageScaleTestFile {

using Orvanti::Rendering::ImageScale;

TEST(ImageScaleTest, BilerpWeightsTruncateEachChannel) {
    // Channels 0 and 255 at fx = fy = 0.5: 63.75 + ... per channel, truncated.
    EXPECT_EQ(ImageScale::BilerpArgb(0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0.5f, 0.5f), 0x3F3F3F3Fu);
    // Zero fractions give the first pixel all the weight, so it comes back unchanged.
    EXPECT_EQ(ImageScale::BilerpArgb(0x11223344u, 0, 0, 0, 0.0f, 0.0f), 0x11223344u);
}

TEST(ImageScaleTest, UpscaleTwoToFourUsesClampedEdgeTaps) {
    const std::vector<uint32_t> src = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    std::vector<uint32_t> dst(16);
    ImageScale::UpscaleBilinear(src.data(), 2, 2, dst.data(), 4, 4);
    EXPECT_EQ(dst[0], src[0]);
    // (1,1): weights 0.5625, 0.1875, 0.1875, 0.0625 on the four source pixels.
    const uint32_t expected = ImageScale::BilerpArgb(src[0], src[1], src[2], src[3], 0.25f, 0.25f);
    EXPECT_EQ(dst[1 * 4 + 1], expected);
    // Only src[1] has a nonzero low byte, so blue is 255 times its weight 0.1875, which is 47.8,
    // truncated to 47.
    EXPECT_EQ(expected & 0xFFu, static_cast<uint32_t>(255 * 0.1875f));
    EXPECT_EQ(dst[15], src[3]);
}

TEST(ImageScaleTest, EqualSizesCopyAndEmptySourceIsRejected) {
    std::vector<uint32_t> src(12);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(i * 77);
    std::vector<uint32_t> dst(12);
    ImageScale::UpscaleBilinear(src.data(), 4, 3, dst.data(), 4, 3);
    EXPECT_EQ(dst, src);
    EXPECT_THROW(ImageScale::UpscaleBilinear(src.data(), 0, 3, dst.data(), 4, 3), std::invalid_argument);
}

} // namespace ImageScaleTestFile
