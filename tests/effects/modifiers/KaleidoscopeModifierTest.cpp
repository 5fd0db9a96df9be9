#include "effects/modifiers/KaleidoscopeModifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/ModifierTestSupport.h"
#include "support/TestFrames.h"

namespace KaleidoscopeModifierTestFile {

using namespace ModifierTestSupport;
using Orvanti::Core::Effects::Params::KaleidoscopeParams;
using Orvanti::Effects::Modifiers::KaleidoscopeModifier;

namespace {

// Each source pixel names its own position, so the output tells where it sampled.
FrameBuffer Coordinates(int w, int h) {
    FrameBuffer fb(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) fb.Pixels[y * w + x] = 0xFF000000u | uint32_t(x) << 12 | uint32_t(y);
    return fb;
}
int SampleX(uint32_t px) { return int((px >> 12) & 0xFFFu); }
int SampleY(uint32_t px) { return int(px & 0xFFFu); }

FrameBuffer Kaleido(const KaleidoscopeParams& p, const FrameBuffer& src, float time = 0.0f, float flash = 0.0f) {
    KaleidoscopeModifier modifier;
    return ApplyTo(modifier, ContextWith(p, time, flash), src);
}

// Where an output pixel should sample, folded geometrically in double: the angle from the
// pattern angle is reduced into one wedge by whole wedges and mirrored in its upper half.
void ExpectedSample(const KaleidoscopeParams& p, int w, int h, int x, int y, double a0, int& sx, int& sy) {
    const double cx = w * double(p.CenterX), cy = h * double(p.CenterY);
    const double dx = x - cx, dy = y - cy, rho = std::hypot(dx, dy);
    const double wedge = 2 * M_PI / std::max(1, p.Sectors);
    double rel = std::atan2(dy, dx) - a0;
    rel -= std::floor(rel / wedge) * wedge;
    if (rel > wedge / 2) rel = wedge - rel;
    sx = std::clamp(int(std::cos(rel + a0) * rho / p.Scale + cx), 0, w - 1);
    sy = std::clamp(int(std::sin(rel + a0) * rho / p.Scale + cy), 0, h - 1);
}

void ExpectMatchesReference(const KaleidoscopeParams& p, int w, int h, float time = 0.0f, float flash = 0.0f) {
    const FrameBuffer out = Kaleido(p, Coordinates(w, h), time, flash);
    const double a0 = double(time) * p.RotationSpeed + p.Rotation + double(flash) * p.FlashRotBurst;
    int misses = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx, sy;
            ExpectedSample(p, w, h, x, y, a0, sx, sy);
            const uint32_t px = out.Pixels[y * w + x];
            // Float rounding may move a truncated position by one pixel.
            if (std::abs(SampleX(px) - sx) > 1 || std::abs(SampleY(px) - sy) > 1) ++misses;
        }
    EXPECT_EQ(misses, 0);
}

} // namespace

TEST(KaleidoscopeModifierTest, SamplesTheFoldedHalfWedge) {
    ExpectMatchesReference({}, 40, 30);
    ExpectMatchesReference({.Sectors = 5, .CenterX = 0.3f, .CenterY = 0.6f, .Rotation = 0.7f}, 33, 21);
    ExpectMatchesReference({.Sectors = 8, .RotationSpeed = 0.5f, .Scale = 1.7f}, 25, 25, 3.0f, 0.4f);
    ExpectMatchesReference({.Sectors = 3, .Scale = 0.6f}, 31, 17);
}

TEST(KaleidoscopeModifierTest, OneMirrorAxisForZeroAndOneSector) {
    // a0 = 0, scale 1: rows below the centre show the source in place, rows above their mirror.
    const int w = 32, h = 32;
    const FrameBuffer src = Coordinates(w, h);
    const KaleidoscopeParams one{.Sectors = 1, .RotationSpeed = 0.0f};
    const FrameBuffer out = Kaleido(one, src);
    EXPECT_EQ(Kaleido({.Sectors = 0, .RotationSpeed = 0.0f}, src).Pixels, out.Pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t px = out.Pixels[y * w + x];
            const int wantY = y >= 16 ? y : 32 - y;
            EXPECT_LE(std::abs(SampleX(px) - x), 1) << x << "," << y;
            EXPECT_LE(std::abs(SampleY(px) - wantY), 1) << x << "," << y;
        }
}

TEST(KaleidoscopeModifierTest, TwoSectorsRepeatTheQuarterRightOfAndBelowTheCentre) {
    const int w = 30, h = 24;
    const FrameBuffer out = Kaleido({.Sectors = 2, .RotationSpeed = 0.0f}, Coordinates(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t px = out.Pixels[y * w + x];
            EXPECT_GE(SampleX(px), 14);
            EXPECT_GE(SampleY(px), 11);
            const double rho = std::hypot(x - 15.0, y - 12.0);
            const double got = std::hypot(SampleX(px) - 15.0, SampleY(px) - 12.0);
            if (SampleX(px) < w - 1 && SampleY(px) < h - 1) {
                EXPECT_NEAR(got, rho, 1.5) << x << "," << y;
            }
        }
}

TEST(KaleidoscopeModifierTest, CentrePixelSamplesTheTruncatedCentre) {
    const FrameBuffer src = Coordinates(8, 8);
    const FrameBuffer out = Kaleido({.CenterX = 0.25f, .CenterY = 0.75f}, src, 5.0f);
    EXPECT_EQ(out.Pixels[6 * 8 + 2], src.Pixels[6 * 8 + 2]);
}

TEST(KaleidoscopeModifierTest, FlashAndTimeTurnThePatternAngle) {
    const FrameBuffer src = RandomFrame(21, 19, 4);
    const KaleidoscopeParams base{.RotationSpeed = 0.5f};
    // Flash 1 adds FlashRotBurst (0.3) at once; 2 s at 0.5 rad/s add 1 rad.
    KaleidoscopeParams turned = base;
    turned.Rotation = 0.3f;
    EXPECT_EQ(Kaleido(base, src, 0.0f, 1.0f).Pixels, Kaleido(turned, src).Pixels);
    turned.Rotation = 1.0f;
    EXPECT_EQ(Kaleido(base, src, 2.0f).Pixels, Kaleido(turned, src).Pixels);
    EXPECT_NE(Kaleido(base, src, 2.0f).Pixels, Kaleido(base, src).Pixels);
}

TEST(KaleidoscopeModifierTest, ZeroOrNaNScaleStillSamplesInsideTheFrame) {
    const FrameBuffer src = Coordinates(10, 8);
    // NaN: every offset is undefined, so every pixel takes the centre (5, 4).
    for (uint32_t px : Kaleido({.Scale = std::numeric_limits<float>::quiet_NaN()}, src).Pixels)
        EXPECT_EQ(px, src.Pixels[4 * 10 + 5]);
    // 0: infinitely far out, so every pixel but the centre lands on the border.
    const FrameBuffer out = Kaleido({.Scale = 0.0f}, src);
    EXPECT_EQ(out.Pixels[4 * 10 + 5], src.Pixels[4 * 10 + 5]);
    for (int i = 0; i < 80; ++i) {
        if (i == 45) continue;
        const uint32_t px = out.Pixels[i];
        const bool border = SampleX(px) == 0 || SampleX(px) == 9 || SampleY(px) == 0 || SampleY(px) == 7 ||
                            SampleX(px) == 5 || SampleY(px) == 4;  // exactly axis-aligned rays
        EXPECT_TRUE(border) << i;
    }
}

TEST(KaleidoscopeModifierTest, AngleWrapMatchesTheLibraryRemainder) {
    // The wedge angle is folded with one fmod and a conditional subtraction; over many
    // angles, wedges and pattern angles the picture equals one made with two fmods.
    const TestFrames::ScopedValue<std::atomic<bool>> exact(KaleidoscopeModifier::UseSimd, false);
    for (int sectors : {1, 2, 3, 6, 7, 64}) {
        const KaleidoscopeParams p{.Sectors = sectors, .Rotation = -2.3f, .RotationSpeed = 1.7f};
        const int w = 23, h = 19;
        const FrameBuffer src = Coordinates(w, h);
        for (float time : {0.0f, 0.4f, 13.0f, 1234.5f}) {
            const FrameBuffer out = Kaleido(p, src, time);
            const float a0 = time * p.RotationSpeed + p.Rotation;
            const float wedge = 6.2831855f / float(std::max(1, sectors));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const float dx = float(x) - 11.5f, dy = float(y) - 9.5f;
                    const float rho = std::sqrt(dx * dx + dy * dy);
                    float phi = std::fmod(std::fmod(std::atan2(dy, dx) - a0, wedge) + wedge, wedge);
                    if (phi > 0.5f * wedge) phi = wedge - phi;
                    const int sx = std::clamp(int(std::cos(phi + a0) * rho * 1.0f + 11.5f), 0, w - 1);
                    const int sy = std::clamp(int(std::sin(phi + a0) * rho * 1.0f + 9.5f), 0, h - 1);
                    ASSERT_EQ(out.Pixels[y * w + x], src.Pixels[sy * w + sx]) << sectors << " " << time;
                }
        }
    }
}

// The fast kernels (one linear map per half-wedge run; beyond 256 sectors polynomial atan2,
// sine, cosine per pixel) against the exact path: every output
// pixel samples within one source pixel of the exact path's sample. Against positions worked
// in double it samples the truncated position wherever that lies at least 0.01 px from a
// whole pixel (on whole pixels — the unmirrored wedge maps pixels exactly onto themselves —
// either path's last-bit rounding may pick the side), at pattern angles far from zero too.
TEST(KaleidoscopeModifierTest, FourLaneKernelSamplesWithinAPixelOfTheExactPath) {
    const int w = 641, h = 361;
    const FrameBuffer src = Coordinates(w, h);
    struct Case {
        KaleidoscopeParams p;
        float time;
    };
    const Case cases[] = {{{}, 1.0f},
                          {{.Sectors = 3, .CenterX = 0.31f, .Scale = 0.6f}, 7.3f},
                          {{.Sectors = 64, .Rotation = -2.3f, .RotationSpeed = 1.7f}, 1234.5f},
                          {{.Sectors = 1, .Scale = 1.7f}, 0.0f},
                          // Centre rows on the top and bottom edges (a row through the centre, rows
                          // on one side only), and more wedges than the run kernel takes.
                          {{.Sectors = 5, .CenterX = 0.25f, .CenterY = 0.0f, .Rotation = 0.4f}, 2.0f},
                          {{.Sectors = 7, .CenterX = 0.0f, .CenterY = 1.0f, .Rotation = -1.0f}, 0.5f},
                          {{.Sectors = 1000, .Scale = 0.9f}, 3.0f}};
    for (const Case& c : cases) {
        const FrameBuffer exact = [&] {
            const TestFrames::ScopedValue<std::atomic<bool>> scalar(KaleidoscopeModifier::UseSimd, false);
            return Kaleido(c.p, src, c.time);
        }();
        const FrameBuffer fast = Kaleido(c.p, src, c.time);
        const double a0 = double(c.time * c.p.RotationSpeed + c.p.Rotation);
        const double cx = w * double(c.p.CenterX), cy = h * double(c.p.CenterY);
        // The wedge as the modifier holds it, in float: 21,000 wedges fit in a0 = 2096 rad.
        const double wedge = double(6.28318548f / float(std::max(1, c.p.Sectors)));
        int worst = 0, wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t e = exact.Pixels[y * w + x], f = fast.Pixels[y * w + x];
                worst = std::max({worst, std::abs(SampleX(e) - SampleX(f)), std::abs(SampleY(e) - SampleY(f))});
                const double dx = x - cx, dy = y - cy, rho = std::hypot(dx, dy);
                double rel = std::atan2(dy, dx) - a0;
                rel -= std::floor(rel / wedge) * wedge;
                if (rel > wedge / 2) rel = wedge - rel;
                const double px = std::cos(rel + a0) * rho / c.p.Scale + cx, py = std::sin(rel + a0) * rho / c.p.Scale + cy;
                const auto clear = [](double v) { return std::fabs(v - std::round(v)) >= 0.01; };
                if (!clear(px) || !clear(py) || px < 0 || py < 0 || px >= w || py >= h) continue;
                wrong += SampleX(f) != int(px) || SampleY(f) != int(py);
            }
        EXPECT_LE(worst, 1) << c.p.Sectors;
        EXPECT_EQ(wrong, 0) << c.p.Sectors;
    }
}

} // namespace KaleidoscopeModifierTestFile
