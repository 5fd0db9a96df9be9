/*
 * Checks TextBitmap. Construction throws std::invalid_argument for a zero, negative or too-large
 * edge. Text drawn with DrawCentered has its inked box centred near the given point. ReadBack
 * hands back every pixel, Measure keeps trailing spaces and gives zero width for empty text, and a
 * disposed bitmap has no pixels and ignores drawing.
 */
#include "rendering/TextBitmap.h"

#include <gtest/gtest.h>

#include "platform/BundledFonts.h"

namespace TextBitmapTestFile {

namespace {

using namespace Orvanti;
using Platform::TextBitmap;

TEST(TextBitmapTest, RefusesSizesOutsideItsRange) {
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 5}, std::pair{TextBitmap::kMaxEdge + 1, 1}})
        EXPECT_THROW(TextBitmap(w, h), std::invalid_argument) << w << "x" << h;
}

TEST(TextBitmapTest, CentresTextOnThePointAndReadsBackEveryPixel) {
    Platform::Font font = Core::BundledFonts::MakeFont("Anton", 24.0f, Platform::FontStyle::Regular);
    TextBitmap bitmap(200, 80);
    bitmap.Clear(0x00000000u);
    bitmap.DrawCentered("Hello", font, 0xFFFFFFFFu, {120.0f, 30.0f});
    int left = 200, right = -1, top = 80, bottom = -1;
    const auto pixels = bitmap.Pixels();
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            if (pixels[size_t(y) * 200 + x] >> 24) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left);
    EXPECT_NEAR((left + right) / 2.0, 120.0, 3.0);
    EXPECT_NEAR((top + bottom) / 2.0, 30.0, 4.0);
    // The vector starts with three stray values, so the checks show that ReadBack resizes it to
    // 200 × 80 and overwrites every entry.
    std::vector<uint32_t> copy(3, 7u);
    bitmap.ReadBack(copy);
    ASSERT_EQ(copy.size(), 200u * 80u);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), pixels.begin()));

    // Measuring counts trailing spaces and does not wrap.
    EXPECT_GT(TextBitmap::Measure("Hello  ", font).Width, TextBitmap::Measure("Hello", font).Width);
    EXPECT_EQ(TextBitmap::Measure("", font).Width, 0.0f);

    bitmap.Clear(0xFF000000u);
    for (uint32_t p : bitmap.Pixels()) ASSERT_EQ(p, 0xFF000000u);
    bitmap.Dispose();
    EXPECT_TRUE(bitmap.IsDisposed());
    EXPECT_TRUE(bitmap.Pixels().empty());
    bitmap.DrawCentered("after", font, 0xFFFFFFFFu, {10.0f, 10.0f}); // nothing to draw on, no failure
}

} // namespace

} // namespace TextBitmapTestFile
