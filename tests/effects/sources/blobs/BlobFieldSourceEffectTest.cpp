#include "effects/sources/blobs/BlobFieldSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "support/BlobEffectTestSupport.h"
#include "support/TestNumbers.h"

namespace BlobFieldSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::BlobFieldParams;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

constexpr int kW = 160, kH = 90;
using TestNumbers::kNaN;
using TestNumbers::kInf;

std::vector<uint32_t> Render(const BlobFieldParams& p, float time = 1.0f, float flash = 0.0f, bool layered = false,
                             float clipLocal = kNaN) {
    return Orvanti::Tests::RenderFresh([] { return std::make_unique<BlobFieldSourceEffect>(); }, kW, kH, p, time, flash, layered,
                                       clipLocal);
}

// One blob held near the frame centre (a box 5 % of the frame), big enough to cover it.
BlobFieldParams OneCentredBlob() {
    BlobFieldParams p;
    p.BlobCount = 1;
    p.Bounds = 0.0f;
    p.RadiusVariation = 0.0f;
    p.BaseRadius = 0.3f;
    return p;
}

uint32_t Centre(const std::vector<uint32_t>& px) { return px[static_cast<size_t>(kH / 2) * kW + kW / 2]; }

} // namespace

TEST(BlobFieldSourceEffectTest, CountsOutsideTheRangeDrawTheNearestAllowedCount) {
    struct Case { int Asked; int Drawn; };
    for (const Case c : {Case{0, 1}, Case{-7, 1}, Case{300, 256}, Case{1 << 30, 256}}) {
        BlobFieldParams asked, drawn;
        asked.BlobCount = c.Asked;
        drawn.BlobCount = c.Drawn;
        EXPECT_EQ(Render(asked), Render(drawn)) << c.Asked;
    }
    BlobFieldParams one, two;
    one.BlobCount = 1;
    two.BlobCount = 2;
    EXPECT_NE(Render(one), Render(two));
}

TEST(BlobFieldSourceEffectTest, BoundsAtOrBelowTheMinimumActAsFivePercent) {
    BlobFieldParams minimum;
    minimum.Bounds = 0.05f;
    for (float bounds : {0.0f, -3.0f, 0.01f}) {
        BlobFieldParams p;
        p.Bounds = bounds;
        EXPECT_EQ(Render(p), Render(minimum)) << bounds;
    }
}

TEST(BlobFieldSourceEffectTest, FilledShapeTakesTheFlashRaisedColourAtFullCoverage) {
    BlobFieldParams p = OneCentredBlob();
    p.OutlineWidth = -2.0f; // negative counts as 0: filled
    p.ColorR = 0.2f;
    p.ColorG = 0.3f;
    p.ColorB = 0.4f;
    p.FillAmount = 1.0f;    // no effect in filled mode
    p.FillR = 1.0f;
    // Field 1 at the centre: 0.8 above the threshold, past the 0.2 softness, so alpha 255.
    // Channel = trunc(c × 255 + 0.5).
    EXPECT_EQ(Centre(Render(p)), 0xFF334D66u);               // 51, 77, 102
    EXPECT_EQ(Centre(Render(p, 1.0f, 1.0f)), 0xFFB3CCE6u);   // +0.5: 179, 204, 230
    p.ColorR = 0.9f;                                         // 1.4 saturates at 255
    EXPECT_EQ(Centre(Render(p, 1.0f, 1.0f)) >> 16 & 0xFF, 255u);
}

TEST(BlobFieldSourceEffectTest, OutlineLeavesTheInsideAtTheBackgroundUnlessFilled) {
    BlobFieldParams p = OneCentredBlob();
    for (bool layered : {false, true}) {
        const uint32_t background = layered ? 0u : 0xFF000000u;
        const auto hollow = Render(p, 1.0f, 0.0f, layered);
        EXPECT_EQ(Centre(hollow), background);
        // Walking right from the centre the outline band is met before the frame edge.
        const size_t row = static_cast<size_t>(kH / 2) * kW;
        int firstOutline = -1;
        for (int x = kW / 2; x < kW && firstOutline < 0; ++x)
            if (hollow[row + x] != background) firstOutline = x;
        ASSERT_GT(firstOutline, kW / 2);
        // An outline pixel carries the outline colour (0.85, 0.95, 1).
        bool fullCoverage = false;
        for (int x = firstOutline; x < kW; ++x)
            if (hollow[row + x] == 0xFFD9F2FFu) fullCoverage = true;
        EXPECT_TRUE(fullCoverage);
        // Everything away from the blob stays the background.
        EXPECT_EQ(hollow[0], background);
    }
    p.FillAmount = 0.5f;
    // Fill colour (0.1, 0.2, 0.35) at coverage 0.5: alpha trunc(0.5 × 255 + 0.5) = 128.
    EXPECT_EQ(Centre(Render(p)), 0x801A3359u);
}

TEST(BlobFieldSourceEffectTest, AdditiveAddsOntoTheClearedBackground) {
    BlobFieldParams p = OneCentredBlob();
    p.OutlineWidth = 0.0f;
    p.Additive = true;
    p.ColorR = 0.2f;
    p.ColorG = 0.3f;
    p.ColorB = 0.4f;
    // Opaque black + colour × 255 / 255; alpha 255 + 255 saturates.
    EXPECT_EQ(Centre(Render(p)), 0xFF334D66u);
    // In a layer the alpha rises from 0 by the coverage.
    EXPECT_EQ(Centre(Render(p, 1.0f, 0.0f, true)), 0xFF334D66u);
    EXPECT_EQ(Render(p, 1.0f, 0.0f, true)[0], 0u);
}

TEST(BlobFieldSourceEffectTest, PictureIsAFunctionOfTheEffectTimeAlone) {
    BlobFieldParams p;
    p.BlobCount = 20;
    const auto first = Render(p, 3.0f);
    EXPECT_EQ(Render(p, 3.0f), first);
    // Clip-local seconds win over the frame time.
    EXPECT_EQ(Render(p, 99.0f, 0.0f, false, 3.0f), first);
    EXPECT_NE(Render(p, 3.5f), first);
    // A long-lived instance gives the same picture as a fresh one (nothing carried over).
    BlobFieldSourceEffect effect;
    FrameBuffer target(kW, kH);
    const auto params = Orvanti::Tests::ParamsOrNull(&p);
    for (float t : {7.0f, 0.0f, 3.0f})
        effect.Render(SourceContext({.Time = t, .Params = params}, UnsetFrameParams::None), target);
    EXPECT_EQ(target.Pixels, first);
}

TEST(BlobFieldSourceEffectTest, HostileValuesNeitherCrashNorLeaveTheFrame) {
    const float values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 0.0f};
    for (float v : values) {
        BlobFieldParams p;
        p.BaseRadius = v == 1e30f ? 5.0f : v; // keeps the frame affordable, still off the scale
        p.RadiusVariation = v;
        p.Speed = v;
        p.SpeedVariation = v;
        p.Bounds = v;
        p.Threshold = v;
        p.OutlineWidth = v;
        p.OutlineSoftness = v;
        p.FillAmount = v;
        p.ColorR = v;
        p.FlashResponse = v;
        const auto px = Render(p, v, 1.0f);
        EXPECT_EQ(px.size(), static_cast<size_t>(kW) * kH);
    }
    // No context record: the defaults.
    BlobFieldSourceEffect effect;
    FrameBuffer a(kW, kH);
    effect.Render(SourceContext({.Time = 1.0f, .Params = nullptr}, UnsetFrameParams::None), a);
    EXPECT_EQ(a.Pixels, Render(BlobFieldParams{}));
}

} // namespace BlobFieldSourceEffectTestFile
