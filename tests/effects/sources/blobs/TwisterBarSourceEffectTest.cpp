#include "effects/sources/blobs/TwisterBarSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "support/BlobEffectTestSupport.h"
#include "support/TestNumbers.h"

namespace TwisterBarSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::TwisterBarParams;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

constexpr int kW = 320, kH = 200;
using TestNumbers::kNaN;
using TestNumbers::kInf;

std::vector<uint32_t> Render(const TwisterBarParams& p, float time = 1.0f, float flash = 0.0f, bool layered = false,
                             float clipLocal = kNaN) {
    return Orvanti::Tests::RenderFresh([] { return std::make_unique<TwisterBarSourceEffect>(); }, kW, kH, p, time, flash, layered,
                                       clipLocal);
}

// A flat, untwisted ribbon: every row faces the viewer (a = 0), no lumps.
TwisterBarParams FlatBars(int count) {
    TwisterBarParams p;
    p.BarCount = count;
    p.TwistFrequency = 0.0f;
    p.TwistSpeed = 0.0f;
    p.PhaseOffset = 0.0f;
    p.Blobbiness = 0.0f;
    return p;
}

// Lit runs [first, last] of one row, background = cleared colour.
std::vector<std::pair<int, int>> Runs(const std::vector<uint32_t>& px, int y, uint32_t background) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < kW; ++x) {
        if (px[static_cast<size_t>(y) * kW + x] == background) continue;
        if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
        else runs.emplace_back(x, x);
    }
    return runs;
}

} // namespace

TEST(TwisterBarSourceEffectTest, LumpFieldSumsWrappedLumpProfiles) {
    // One lump on a bar of length 100 from row 10, lump radius 20: at flow 0 and phase 0 it
    // sits at the middle of the only section, row 60.
    struct Case { float Y; float Flow; float Phase; float Expected; };
    const auto cube = [](float q) { return q * q * q; };
    const Case cases[] = {
        {60.0f, 0.0f, 0.0f, 1.0f},
        {70.0f, 0.0f, 0.0f, cube(1.0f - 100.0f / 400.0f)},   // d = 10
        {85.0f, 0.0f, 0.0f, 0.0f},                            // d = 25 > radius
        {60.0f, 30.0f, 0.0f, cube(1.0f - 324.0f / 400.0f)},   // lump 0 speed factor 0.6: moved 18
        {20.0f, 0.0f, 0.45f, cube(1.0f - 225.0f / 400.0f)},   // shifted by 0.45 sections to row 105,
                                                              // 85 rows down = 15 around the ends
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TwisterBarSourceEffect::LumpField(c.Y, 10.0f, 100.0f, 1, 20.0f, c.Flow, c.Phase), c.Expected, 1e-5f)
            << c.Y << " " << c.Flow << " " << c.Phase;
    // Two lumps at rows 35 and 85 with radius 30: row 60 is 25 from both.
    EXPECT_NEAR(TwisterBarSourceEffect::LumpField(60.0f, 10.0f, 100.0f, 2, 30.0f, 0.0f, 0.0f),
                2.0f * cube(1.0f - 625.0f / 900.0f), 1e-5f);
}

TEST(TwisterBarSourceEffectTest, BarCentreLinesSpreadAroundCenterX) {
    struct Case { int Bars; std::vector<float> Centres; };
    // One bar ignores Spacing; two sit at CenterX ∓ Spacing/2; three at −1, 0, +1 spacings.
    const Case cases[] = {{1, {0.4f}}, {2, {0.25f, 0.55f}}, {3, {0.1f, 0.4f, 0.7f}}};
    for (const Case& c : cases) {
        TwisterBarParams p = FlatBars(c.Bars);
        p.CenterX = 0.4f;
        p.Spacing = 0.3f;
        p.Width = 0.1f;
        const auto px = Render(p);
        const auto runs = Runs(px, kH / 2, 0xFF000000u);
        ASSERT_EQ(runs.size(), c.Centres.size()) << c.Bars;
        for (size_t i = 0; i < runs.size(); ++i)
            EXPECT_NEAR(0.5f * static_cast<float>(runs[i].first + runs[i].second), c.Centres[i] * kW, 1.0f)
                << c.Bars << " bar " << i;
    }
}

TEST(TwisterBarSourceEffectTest, FlatRowMatchesTheHandWorkedFieldAndColour) {
    const TwisterBarParams p = FlatBars(1);
    const auto px = Render(p);
    // Middle row: span half-length BW = 0.18·200 = 36, end radius ρ = 0.055·200 = 11 (|cos a| = 1),
    // strength 1. Past the end the field is (1 − x²/ρ²)³, above the threshold 0.55 while
    // x < ρ·sqrt(1 − 0.55^(1/3)) ≈ 4.68: the lit run reaches about 40.7 px to each side.
    const float reach = 36.0f + 11.0f * std::sqrt(1.0f - std::cbrt(0.55f));
    const auto runs = Runs(px, kH / 2, 0xFF000000u);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(static_cast<float>(runs[0].second - runs[0].first) / 2.0f, reach, 1.0f);
    // Centre pixel: field 1, x = 0.45 above the threshold, past the softness (alpha 255);
    // colour edge + (core − edge)·0.45/0.55; weights 0.5 at sin a = 0 shade by
    // 0.65 + 0.35·0.5; no rim (x ≥ 0.35·0.55).
    const float mix = 0.45f / 0.55f, shade = 0.65f + 0.35f * 0.5f;
    auto byte = [&](float edge, float core) {
        return static_cast<uint32_t>(std::trunc((edge + (core - edge) * mix) * shade * 255.0f + 0.5f));
    };
    const uint32_t expected = 0xFF000000u | byte(0.15f, 0.85f) << 16 | byte(0.35f, 0.95f) << 8 | byte(0.85f, 1.0f);
    const uint32_t centre = px[static_cast<size_t>(kH / 2) * kW + kW / 2];
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>(centre >> shift & 0xFF), static_cast<int>(expected >> shift & 0xFF), 1) << shift;
    EXPECT_EQ(centre >> 24, 0xFFu);
}

TEST(TwisterBarSourceEffectTest, OutOfRangeSettingsActAsTheirLimits) {
    struct Case {
        const char* Name;
        void (*Asked)(TwisterBarParams&);
        void (*Limit)(TwisterBarParams&);
    };
    const Case cases[] = {
        {"bars 0", [](TwisterBarParams& p) { p.BarCount = 0; }, [](TwisterBarParams& p) { p.BarCount = 1; }},
        {"bars -3", [](TwisterBarParams& p) { p.BarCount = -3; }, [](TwisterBarParams& p) { p.BarCount = 1; }},
        {"bars 20", [](TwisterBarParams& p) { p.BarCount = 20; }, [](TwisterBarParams& p) { p.BarCount = 8; }},
        {"lumps 0", [](TwisterBarParams& p) { p.BlobCount = 0; }, [](TwisterBarParams& p) { p.BlobCount = 1; }},
        {"lumps 500", [](TwisterBarParams& p) { p.BlobCount = 500; }, [](TwisterBarParams& p) { p.BlobCount = 64; }},
        {"dimming 3.65", [](TwisterBarParams& p) { p.DepthDimming = 3.65f; },
         [](TwisterBarParams& p) { p.DepthDimming = 0.95f; }},
        {"dimming -1", [](TwisterBarParams& p) { p.DepthDimming = -1.0f; },
         [](TwisterBarParams& p) { p.DepthDimming = 0.0f; }},
        {"lumps off", [](TwisterBarParams& p) { p.Blobbiness = 0.0009f; },
         [](TwisterBarParams& p) { p.Blobbiness = 0.0f; }},
        {"blobbiness 7", [](TwisterBarParams& p) { p.Blobbiness = 7.0f; },
         [](TwisterBarParams& p) { p.Blobbiness = 1.0f; }},
        {"height 0", [](TwisterBarParams& p) { p.Height = 0.0f; }, [](TwisterBarParams& p) { p.Height = 0.01f; }},
    };
    for (const Case& c : cases) {
        TwisterBarParams asked, limit;
        asked.Spacing = limit.Spacing = 0.1f; // eight bars still fit
        c.Asked(asked);
        c.Limit(limit);
        EXPECT_EQ(Render(asked), Render(limit)) << c.Name;
    }
    TwisterBarParams seven, eight;
    seven.BarCount = 7;
    eight.BarCount = 8;
    seven.Spacing = eight.Spacing = 0.1f;
    EXPECT_NE(Render(seven), Render(eight));
}

TEST(TwisterBarSourceEffectTest, BackgroundIsTransparentInALayerAndOpaqueOtherwise) {
    const TwisterBarParams p;
    const auto opaque = Render(p, 2.0f, 0.0f, false);
    const auto layered = Render(p, 2.0f, 0.0f, true);
    EXPECT_EQ(opaque[0], 0xFF000000u);
    EXPECT_EQ(layered[0], 0u);
    size_t drawn = 0;
    for (size_t i = 0; i < layered.size(); ++i) {
        if (layered[i] == 0u) continue;
        ++drawn;
        // Replacing, not blending: the same pixel either way.
        EXPECT_EQ(layered[i], opaque[i]) << i;
    }
    EXPECT_GT(drawn, 1000u);
}

TEST(TwisterBarSourceEffectTest, PictureIsAFunctionOfTheEffectTimeAlone) {
    const TwisterBarParams p;
    const auto first = Render(p, 2.5f);
    EXPECT_EQ(Render(p, 2.5f), first);
    EXPECT_EQ(Render(p, 50.0f, 0.0f, false, 2.5f), first);
    EXPECT_NE(Render(p, 2.6f), first);
    TwisterBarSourceEffect effect;
    FrameBuffer target(kW, kH);
    const auto params = Orvanti::Tests::ParamsOrNull(&p);
    for (float t : {9.0f, 0.0f, 2.5f})
        effect.Render(SourceContext({.Time = t, .Params = params}, UnsetFrameParams::None), target);
    EXPECT_EQ(target.Pixels, first);
}

TEST(TwisterBarSourceEffectTest, BarsLongerThanTheFrameAndHostileValuesStayInside) {
    TwisterBarParams tall;
    tall.Height = 3.0f; // cut at the first and last row; its ends are far outside
    const auto px = Render(tall);
    EXPECT_NE(px[static_cast<size_t>(kW / 2)], 0xFF000000u);
    EXPECT_NE(px[static_cast<size_t>(kH - 1) * kW + kW / 2], 0xFF000000u);
    for (float v : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
        TwisterBarParams p;
        p.CenterX = p.CenterY = p.Height = p.Width = p.Spacing = v;
        p.TwistFrequency = p.TwistSpeed = p.PhaseOffset = p.BlobRadius = p.Threshold = v;
        p.EdgeSoftness = p.Blobbiness = p.BlobFlowSpeed = p.RimBoost = p.DepthDimming = p.FlashResponse = v;
        EXPECT_EQ(Render(p, v, 1.0f).size(), static_cast<size_t>(kW) * kH);
    }
}

} // namespace TwisterBarSourceEffectTestFile
