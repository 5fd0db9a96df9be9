/*
 * Checks that a new FrameBuffer is zero-filled and laid out row by row, and that CopyFrom throws a
 * logic_error on a size mismatch without touching the target.
 */
#include "rendering/FrameBuffer.h"

#include <gtest/gtest.h>

namespace FrameBufferTestFile {

using Orvanti::Rendering::FrameBuffer;

TEST(FrameBufferTest, NewBufferIsTransparentBlackRowMajor) {
    FrameBuffer fb(3, 2);
    ASSERT_EQ(fb.Pixels.size(), 6u);
    for (uint32_t p : fb.Pixels) EXPECT_EQ(p, 0u);
    // Row 1, column 2 of a 3-wide buffer is index 1 * 3 + 2 = 5.
    fb.Row(1)[2] = 0xFF123456u;
    EXPECT_EQ(fb.Pixels[5], 0xFF123456u);
}

TEST(FrameBufferTest, CopyFromRequiresEqualSizesAndLeavesTargetUntouched) {
    FrameBuffer a(4, 4), b(4, 5), c(4, 4);
    b.Pixels.assign(b.Pixels.size(), 7u);
    c.Pixels.assign(c.Pixels.size(), 9u);
    try {
        a.CopyFrom(b);
        FAIL() << "expected a throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "FrameBuffer sizes must match.");
    }
    for (uint32_t p : a.Pixels) EXPECT_EQ(p, 0u);
    a.CopyFrom(c);
    EXPECT_EQ(a.Pixels, c.Pixels);
}

} // namespace FrameBufferTestFile
