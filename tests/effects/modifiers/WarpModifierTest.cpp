/*
 * Checks the warp modifier against a slow reference written out in this file. RefField evaluates
 * the displacement formula at one grid point, and RefWarp interpolates that field bilinearly
 * across 8 × 8 pixel cells. RefWarp also scales the read position about the centre by a
 * flash-driven zoom, then samples with RefSample's wrapping 8-bit bilinear filter. Apply runs the
 * modifier into a frame prefilled with 0xDEADBEEF and drives it with sequencer flash and
 * WarpStrength. Rendering::UseSimdKernels is switched per test to pin the exact path to the bit
 * and the 4-lane path to within 2 per channel.
 */
#include "effects/modifiers/WarpModifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "effects/modifiers/WarpParams.h"
#include "rendering/SimdSwitch.h"
#include "support/ModifierTestFrames.h"
#include "support/TestFrames.h"

namespace WarpModifierTestFile {

namespace {

using namespace Orvanti;
using Core::Effects::Params::MakeParams;
using Core::Effects::Params::WarpParams;
using Effects::Modifiers::WarpModifier;
using Rendering::FrameBuffer;
using Tests::MakeContext;

// The field at grid point (row i, column j), written out from the formula.
void RefField(int i, int j, int w, int h, float t, float k, float& hx, float& vy) {
    // One grid step spans 8 pixels, and u and v are centred on 0. Example: w = 1280, j = 80 gives
    // 640/1280 − 0.5 = 0.
    const float u = 8.0f * j * (1.0f / w) - 0.5f, v = 8.0f * i * (1.0f / h) - 0.5f;
    // Falls from 1 at the centre to 0 at radius 1/1.6 = 0.625 and stays 0 beyond it.
    const float phi = 1.0f - std::min(1.0f, 1.6f * std::sqrt(u * u + v * v));
    const float S = 10.0f * std::sin(8.0f * u + 1.2f * t) + 8.0f * std::cos(10.0f * v - t) +
                    6.0f * std::sin(14.0f * (u + v) + 0.7f * t);
    // The 2vS and −2uS terms push at right angles to (u, v); phi² and k scale the whole push.
    hx = phi * phi * (7.0f * std::sin(7.0f * u - 9.0f * v + 1.1f * t) + 12.0f * std::sin(16.0f * v + 1.8f * t) + 2.0f * v * S) * k;
    vy = phi * phi * (7.0f * std::cos(11.0f * v + 8.0f * u + 0.9f * t) + 12.0f * std::cos(14.0f * u - 1.5f * t) - 2.0f * u * S) * k;
}

uint32_t RefSample(const FrameBuffer& f, float x, float y) {
    // The double modulo wraps negative indices too: wrap(−1, 5) = ((−1 % 5) + 5) % 5 = 4.
    const auto wrap = [](long long i, int n) { return static_cast<int>(((i % n) + n) % n); };
    const long long x0 = static_cast<long long>(std::floor(x)), y0 = static_cast<long long>(std::floor(y));
    // Fractions are truncated to steps of 1/256, so a and b lie in 0..255.
    const long long a = static_cast<long long>((x - std::floor(x)) * 256), b = static_cast<long long>((y - std::floor(y)) * 256);
    const auto px = [&](long long xx, long long yy) { return f.Pixels[size_t(wrap(yy, f.Height)) * f.Width + wrap(xx, f.Width)]; };
    // Alpha is always set to opaque; the loop handles only the bytes at shifts 0, 8 and 16.
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        const auto c = [&](uint32_t p) { return static_cast<long long>((p >> sh) & 0xFF); };
        // The four weights sum to 65536, so >> 16 brings the result back into 0..255.
        const long long v = ((c(px(x0, y0)) * (256 - a) + c(px(x0 + 1, y0)) * a) * (256 - b) +
                             (c(px(x0, y0 + 1)) * (256 - a) + c(px(x0 + 1, y0 + 1)) * a) * b) >> 16;
        out |= static_cast<uint32_t>(v) << sh;
    }
    return out;
}

FrameBuffer RefWarp(const FrameBuffer& src, float t, float strength, float flash) {
    // There are w/8 + 2 grid points per row; for w = 45 that is 7.
    const int w = src.Width, h = src.Height, gw = w / 8 + 2, gh = h / 8 + 2;
    // A negative strength clamps to 0. Flash multiplies the field by up to 1.9, and at flash 1 the
    // zoom is z = 1/0.92 ≈ 1.087.
    const float K = std::max(0.0f, strength) * (1.0f + 0.9f * flash), z = 1.0f / (1.0f - 0.08f * flash);
    FrameBuffer out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float gx = 0.125f * x, gy = 0.125f * y;
            // The min keeps ix + 1 and iy + 1 inside the grid, so all four corners exist.
            const int ix = std::min(int(gx), gw - 2), iy = std::min(int(gy), gh - 2);
            const float fx = gx - ix, fy = gy - iy;
            float h00, v00, h10, v10, h01, v01, h11, v11;
            RefField(iy, ix, w, h, t, K, h00, v00);
            RefField(iy, ix + 1, w, h, t, K, h10, v10);
            RefField(iy + 1, ix, w, h, t, K, h01, v01);
            RefField(iy + 1, ix + 1, w, h, t, K, h11, v11);
            const float dx = (1 - fy) * ((1 - fx) * h00 + fx * h10) + fy * ((1 - fx) * h01 + fx * h11);
            const float dy = (1 - fy) * ((1 - fx) * v00 + fx * v10) + fy * ((1 - fx) * v01 + fx * v11);
            // Each output position is scaled about the centre by z before the field offset is
            // added.
            out.Pixels[size_t(y) * w + x] = RefSample(src, (x - 0.5f * w) * z + 0.5f * w + dx, (y - 0.5f * h) * z + 0.5f * h + dy);
        }
    return out;
}

FrameBuffer Apply(WarpModifier& m, const FrameBuffer& src, Core::Effects::Params::ParamsPtr params, float t,
                float flash, float stateStrength = 1.0f) {
    // The prefill makes any pixel the modifier leaves unwritten show up in the comparisons.
    FrameBuffer dst = Tests::FilledFrame(src.Width, src.Height, 0xDEADBEEFu);
    Sequencing::SequencerState s = Tests::Flash(flash);
    // WarpStrength is what applies when no record is passed.
    s.WarpStrength = stateStrength;
    m.Apply(MakeContext({.Time = t, .State = s, .Params = std::move(params)}), src, dst);
    return dst;
}

struct WarpCase {
    float Strength, Flash, Time;
};
// The last moves reads by up to 34,000 (45 × 30) and 46,000 pixels (322 × 181): the 4-lane path
// keeps its float steps for frames whose reads could reach beyond ±2^13 pixels.
constexpr WarpCase kWarpCases[] = {{1.0f, 0.0f, 0.0f}, {3.0f, 0.5f, 2.3f}, {0.4f, 1.0f, 7.0f}, {4000.0f, 0.2f, 4.1f}};

// The exact path. Also a picture wider than the rows a band blends ahead on its stack (4096),
// which blends per pixel, with a width that is no multiple of 4.
TEST(WarpModifierTest, ExactPathMatchesTheSlowReference) {
    // The ScopedValue puts the kernel flag back when it leaves scope.
    const TestFrames::ScopedValue<std::atomic<bool>> kernels(Rendering::UseSimdKernels, false);
    for (const auto& [w, h] : {std::pair{45, 30}, std::pair{4103, 9}}) {
        const FrameBuffer src = Tests::RandomFrame(w, h, 1);
        for (const WarpCase& c : kWarpCases) {
            WarpModifier m;
            EXPECT_EQ(Apply(m, src, MakeParams(WarpParams{c.Strength}), c.Time, c.Flash).Pixels,
                      RefWarp(src, c.Time, c.Strength, c.Flash).Pixels)
                << w << "x" << h << " " << c.Strength << " " << c.Flash << " " << c.Time;
        }
    }
}

// The 4-lane path rounds the vertical weight to 1/128 and steps its positions in 16.16 fixed
// point, which now and then rounds them differently: every channel within 2 of the reference,
// opaque, and where the picture is flat (a uniform frame) the same bytes. Odd width: the last columns take the exact path.
TEST(WarpModifierTest, FourLanePathStaysWithinTwoOfTheSlowReference) {
    const TestFrames::ScopedValue<std::atomic<bool>> kernels(Rendering::UseSimdKernels, true);
    for (const auto& [w, h] : {std::pair{45, 30}, std::pair{322, 181}, std::pair{4103, 9}}) {
        const FrameBuffer src = Tests::RandomFrame(w, h, 1);
        // Where all four neighbours are equal, every blend weight gives the same bytes, so even
        // the rounded path must match exactly.
        const FrameBuffer flat = Tests::FilledFrame(w, h, 0xFF8040C0u);
        for (const WarpCase& c : kWarpCases) {
            WarpModifier m;
            const FrameBuffer fast = Apply(m, src, MakeParams(WarpParams{c.Strength}), c.Time, c.Flash);
            const FrameBuffer exact = RefWarp(src, c.Time, c.Strength, c.Flash);
            int worst = 0;
            // Alpha is compared too, so an opacity difference also counts.
            for (size_t i = 0; i < fast.Pixels.size(); ++i)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int(fast.Pixels[i] >> shift & 255u) -
                                                     int(exact.Pixels[i] >> shift & 255u)));
            EXPECT_LE(worst, 2) << w << "x" << h << " " << c.Strength << " " << c.Flash << " " << c.Time;
            EXPECT_EQ(Apply(m, flat, MakeParams(WarpParams{c.Strength}), c.Time, c.Flash).Pixels, flat.Pixels)
                << w << "x" << h << " " << c.Strength << " " << c.Flash << " " << c.Time;
        }
    }
}

// With strength clamped to 0 and no flash, every read lands on a whole pixel, so weights are 0 and
// only alpha changes.
TEST(WarpModifierTest, ZeroOrNegativeStrengthKeepsColoursAndMakesPixelsOpaque) {
    FrameBuffer src = Tests::RandomFrame(20, 14, 2);
    src.Pixels[0] = 0x00123456u; // a transparent pixel turns opaque
    for (float strength : {0.0f, -3.0f}) {
        WarpModifier m;
        const FrameBuffer out = Apply(m, src, MakeParams(WarpParams{strength}), 1.0f, 0.0f);
        for (size_t i = 0; i < src.Pixels.size(); ++i) ASSERT_EQ(out.Pixels[i], src.Pixels[i] | 0xFF000000u) << i;
    }
}

TEST(WarpModifierTest, WithoutItsRecordTheSequencerStrengthApplies) {
    const FrameBuffer src = Tests::RandomFrame(32, 24, 3);
    WarpModifier a, b;
    // With no record, a sequencer strength of 2.5 must match a record holding 2.5.
    EXPECT_EQ(Apply(a, src, nullptr, 1.5f, 0.2f, 2.5f).Pixels, Apply(b, src, MakeParams(WarpParams{2.5f}), 1.5f, 0.2f).Pixels);
    WarpModifier c;
    const FrameBuffer zero = Apply(c, src, nullptr, 1.5f, 0.0f, 0.0f);
    for (size_t i = 0; i < src.Pixels.size(); ++i) ASSERT_EQ(zero.Pixels[i], src.Pixels[i] | 0xFF000000u);
}

// The exact path to the bit; the 4-lane one (polynomial sines) within 1e-5 pixels at every
// point, also late in a long clip where the angles are large.
TEST(WarpModifierTest, GridOf1280By720IsLaidOutRowByRowAndZeroBeyondTheRadius) {
    const int gw = 162, gh = 92; // 1280 / 8 + 2, 720 / 8 + 2
    for (const bool simd : {false, true}) {
        const TestFrames::ScopedValue<std::atomic<bool>> kernels(Rendering::UseSimdKernels, simd);
        for (const float t : {0.7f, 611.3f}) {
            WarpModifier m;
            // Fills both grids row by row, with point (i, j) at index i × gw + j.
            m.ComputeField(gw, gh, 1280, 720, t, 1.9f);
            for (int i = 0; i < gh; ++i)
                for (int j = 0; j < gw; ++j) {
                    float hx, vy;
                    RefField(i, j, 1280, 720, t, 1.9f, hx, vy);
                    const float tolerance = simd ? 1e-5f : 0.0f;
                    ASSERT_NEAR(m.HorizontalGrid()[size_t(i) * gw + j], hx, tolerance) << i << "," << j << " " << t;
                    ASSERT_NEAR(m.VerticalGrid()[size_t(i) * gw + j], vy, tolerance) << i << "," << j << " " << t;
                    // The 4-lane path's fixed-point steps count on at most 50 pixels per unit of strength.
                    ASSERT_LE(std::fabs(m.HorizontalGrid()[size_t(i) * gw + j]), 49.0f * 1.9f) << i << "," << j;
                    ASSERT_LE(std::fabs(m.VerticalGrid()[size_t(i) * gw + j]), 49.0f * 1.9f) << i << "," << j;
                }
            // Corners lie beyond normalised radius 0.625.
            EXPECT_EQ(m.HorizontalGrid()[0], 0.0f);
            // Here u ≈ 0.506 and v ≈ 0.511, so radius ≈ 0.72, beyond 0.625.
            EXPECT_EQ(m.VerticalGrid()[size_t(gh - 1) * gw + gw - 1], 0.0f);
            // Point (46, 80) sits at u = 0, v ≈ 0.011, close to the centre.
            EXPECT_NE(m.HorizontalGrid()[size_t(46) * gw + 80], 0.0f);
        }
    }
}

TEST(WarpModifierTest, DoubleResolutionFrameGrowsTheGrid) {
    // 322 × 182 grid points: more than the 1920 × 1080 grid holds.
    const FrameBuffer src = Tests::RandomFrame(2560, 1440, 4);
    WarpModifier m;
    const FrameBuffer out = Apply(m, src, MakeParams(WarpParams{2.0f}), 3.0f, 1.0f);
    EXPECT_GE(m.HorizontalGrid().size(), size_t(322) * 182);
    // Samples every 4099th pixel and checks that it is opaque.
    for (size_t i = 0; i < out.Pixels.size(); i += 4099) EXPECT_EQ(out.Pixels[i] >> 24, 0xFFu);
}

TEST(WarpModifierTest, HostileValuesStayInsideTheFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const FrameBuffer src = Tests::RandomFrame(17, 9, 5), one = Tests::RandomFrame(1, 1, 6);
    for (float v : {nan, inf, -inf, 1e30f, 12.5f}) {
        WarpModifier m;
        // NaN, infinities and huge values are passed as strength, time and flash; the test only
        // checks that these calls return.
        Apply(m, src, MakeParams(WarpParams{v}), v, v);
        Apply(m, src, nullptr, 1.0f, 1.0f, v);
        // A 1 × 1 frame makes every neighbour read wrap onto the same pixel.
        Apply(m, one, MakeParams(WarpParams{v}), 1.0f, v);
    }
    EXPECT_EQ(WarpModifier::WrapCoord(-1, 5), 4);
    EXPECT_EQ(WarpModifier::WrapCoord(12, 5), 2);
    WarpModifier m;
    FrameBuffer wrong(1, 1);
    // A destination whose size differs from the source throws invalid_argument.
    EXPECT_THROW(m.Apply(MakeContext({}), src, wrong), std::invalid_argument);
}

} // namespace

} // namespace WarpModifierTestFile
