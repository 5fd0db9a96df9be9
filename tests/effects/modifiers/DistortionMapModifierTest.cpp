/*
 * Checks DistortionMapModifier in four ways: its static displacement formula per mode against
 * values worked in double, its wrapped sampler on a tiny frame, its shockwave phase as it carries
 * across Apply calls, and whole frames from the row kernels, with Rendering::UseSimdKernels on and
 * off, against a per-pixel reference. The shockwave phase lives on the modifier instance, so each
 * test builds a fresh modifier unless it follows the phase over several calls. Flash reaches the
 * modifier only through the context state that Tests::Flash builds. Several cases feed NaN,
 * infinities and huge values and pass only if nothing reads outside the frame.
 */
#include "effects/modifiers/DistortionMapModifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "effects/modifiers/DistortionMapParams.h"
#include "rendering/SimdSwitch.h"
#include "support/ModifierTestFrames.h"
#include "support/TestFrames.h"

namespace DistortionMapModifierTestFile {

namespace {

using namespace Orvanti;
using Core::Effects::Params::DistortionMapParams;
using Core::Effects::Params::MakeParams;
using Effects::Modifiers::DistortionMapModifier;
using Rendering::FrameBuffer;
using Tests::MakeContext;

// Fills the output with a fixed pattern before the call, so any pixel the modifier fails to write
// shows up against the source. The flash goes into the context state, time and step into the
// context, and the params as a record.
FrameBuffer Apply(DistortionMapModifier& m, const DistortionMapParams& p, const FrameBuffer& src, float flash = 0.0f,
                float t = 0.0f, float dt = 1.0f / 60.0f) {
    FrameBuffer dst = Tests::FilledFrame(src.Width, src.Height, 0xDEADBEEFu);
    m.Apply(MakeContext({.Time = t, .DeltaTime = dt, .State = Tests::Flash(flash), .Params = MakeParams(p)}), src, dst);
    return dst;
}

// Displacements worked from the formulas in double, at a 100 × 80 picture centred at (50, 40).
TEST(DistortionMapModifierTest, DisplacementPerModeMatchesTheFormulas) {
    const int w = 100, h = 80;
    // R is the centre-to-corner distance, about 64.03 for this frame. The worked formulas divide
    // radii by it.
    const double cx = 50, cy = 40, k = 0.1, R = std::sqrt(cx * cx + cy * cy);
    struct Case {
        int Mode;
        int X, Y;
        double Phase;
        double Dx, Dy;
    };
    // wave, θ = 0, F = 2, E = 0: s = sin(u × 2 × 6.28) × k, Dx = 0, Dy = h s
    const double waveS = std::sin(0.3 * 2 * 6.28) * k;
    // bulge at (60, 40): r = 10 / (R + 0.001), q = 4 k r², D = (10 q, 0)
    const double r60 = 10 / (R + 0.001), q = 4 * k * r60 * r60;
    // shockwave with phase = r of pixel (60, 40): g = 8 k, D = (10 / r × g × w, 0)
    // ripple at (50, 60): d = 20, φ = π/2, s = sin(20 / R × 2 × 6.28) × k
    const double rippleS = std::sin(20 / R * 2 * 6.28) * k;
    // A phase of -1 means no shockwave is running. Modes 5 and -1 are expected to give no
    // displacement even with a phase set.
    const Case cases[] = {
        {0, 30, 10, -1, 0.0, h * waveS},
        {3, 60, 40, -1, 10 * q, 0.0},
        {4, 60, 40, r60, 10 / r60 * 8 * k * w, 0.0},
        {4, 60, 40, -1, 0.0, 0.0},   // no shockwave running
        {4, 50, 40, 0.0, 0.0, 0.0},  // the centre pixel itself: r = 0
        {2, 50, 60, -1, w * rippleS * 0.3, h * rippleS * 1.0},
        {5, 60, 40, 0.5, 0.0, 0.0},
        {-1, 60, 40, 0.5, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // The arguments are: mode; position scaled to 0..1; offset from the centre; time 0;
        // frequency 2; speed 0.6; strength k; cos θ = 1 and sin θ = 0; centre; size; and the
        // shockwave phase. This is the order PerPixelDistortion uses below.
        const auto d = DistortionMapModifier::ComputeDisplacement(
            c.Mode, c.X / float(w), c.Y / float(h), float(c.X - cx), float(c.Y - cy), 0.0f, 2.0f, 0.6f, float(k), 1.0f,
            0.0f, float(cx), float(cy), w, h, float(c.Phase));
        // The tolerance is relative, 1e-3 × (1 + |expected|), because the modifier computes in
        // float and large shockwave values lose absolute precision.
        EXPECT_NEAR(d.Dx, c.Dx, 1e-3 * (1 + std::fabs(c.Dx))) << "mode " << c.Mode;
        EXPECT_NEAR(d.Dy, c.Dy, 1e-3 * (1 + std::fabs(c.Dy))) << "mode " << c.Mode;
    }
    // Noise: hashes of the pixel's scaled position, times 2 k w and 2 k h.
    const auto hash = [](double a, double b) {
        // The fractional part of a scaled sine of a weighted sum. The factor near 43758 magnifies
        // any float rounding in the sine.
        const double x = std::sin(127.1 * a + 311.7 * b) * 43758.547;
        return x - std::floor(x);
    };
    // The tolerance is loose because the float sine, once multiplied by about 43758, drifts from
    // the double one in its low digits.
    EXPECT_NEAR(DistortionMapModifier::Hash(0.25f, 0.5f), hash(0.25, 0.5), 1e-2);
    // This is noise mode with strength 0.5. Dx takes the hash at (u, v), and Dy takes it with u
    // shifted by 1.3, so the two axes are not equal.
    const auto n = DistortionMapModifier::ComputeDisplacement(1, 0.25f, 0.5f, 0, 0, 0, 1, 0, 0.5f, 1, 0, 50, 40, w, h, -1);
    EXPECT_FLOAT_EQ(n.Dx, (DistortionMapModifier::Hash(0.25f, 0.5f) - 0.5f) * 2 * 0.5f * w);
    EXPECT_FLOAT_EQ(n.Dy, (DistortionMapModifier::Hash(0.25f + 1.3f, 0.5f) - 0.5f) * 2 * 0.5f * h);
}

// The position is truncated toward zero and then wrapped on each axis. For example, -0.9 becomes 0
// and so reads pixel 1, -1.0 becomes column 2 and reads 3, and (7.4, -3) becomes column 7 mod 3 =
// 1 and row 1, which reads 5. NaN reads as 0.
TEST(DistortionMapModifierTest, WrappedSamplingTruncatesAndFoldsAnyPosition) {
    const uint32_t px[6] = {1, 2, 3, 4, 5, 6}; // 3 × 2
    struct Case {
        float X, Y;
        uint32_t Expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.9f, 0.9f, 1}, {-0.9f, -0.9f, 1}, {-1.0f, 0.0f, 3}, {-1.5f, 1.2f, 6}, {3.0f, 2.0f, 1},
        {7.4f, -3.0f, 5}, {nan, nan, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DistortionMapModifier::SampleWrapped(px, 3, 2, c.X, c.Y), c.Expected) << c.X << "," << c.Y;
    // For huge or infinite positions only membership in the frame is checked, not which pixel is
    // read.
    for (float v : {1e30f, -1e30f, std::numeric_limits<float>::infinity()}) {
        const uint32_t s = DistortionMapModifier::SampleWrapped(px, 3, 2, v, v);
        EXPECT_TRUE(s >= 1 && s <= 6);
    }
}

// Each setting here leaves the frame unchanged. Strength 0 with no flash gives zero displacement,
// mode 5 does not displace, and chroma only scales a displacement that is already zero.
TEST(DistortionMapModifierTest, IdleOrUndisplacingSettingsCopyTheSource) {
    const FrameBuffer src = Tests::RandomFrame(33, 21, 1);
    DistortionMapParams zero;
    zero.Strength = 0.0f;
    DistortionMapParams otherMode;
    otherMode.Mode = 5;
    otherMode.Strength = 0.5f;
    DistortionMapParams chromaNoShift; // chroma on, nothing displaced
    chromaNoShift.Strength = 0.0f;
    chromaNoShift.Mode = 4;
    chromaNoShift.ChromaShift = 0.3f;
    for (const DistortionMapParams& p : {zero, otherMode, chromaNoShift}) {
        DistortionMapModifier m;
        EXPECT_EQ(Apply(m, p, src).Pixels, src.Pixels);
    }
}

// Default params, which the expected values treat as the wave with θ = 0. Speed 0 removes time
// from the phase.
TEST(DistortionMapModifierTest, WaveShiftsColumnsVerticallyWithWrapAndChromaSplitsRedAndBlue) {
    const int w = 16, h = 12;
    const FrameBuffer src = Tests::RandomFrame(w, h, 2);
    DistortionMapParams p;
    p.Strength = 0.25f;
    p.Frequency = 1.0f;
    p.Speed = 0.0f;
    p.ChromaShift = 0.5f;
    DistortionMapModifier m;
    const FrameBuffer out = Apply(m, p, src);
    // Truncates the position toward zero like the modifier does, then wraps both axes into the
    // frame.
    const auto at = [&](float x, float y) {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        return src.Pixels[static_cast<size_t>(((iy % h) + h) % h) * w + ((ix % w) + w) % w];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The wave with θ = 0 moves reads only vertically (Dx = 0), by h × s.
            const float s = std::sin(x / float(w) * 1.0f * 6.28f) * 0.25f;
            const float dy = h * s;
            // Green and alpha come from the plain read. Red reads at 1 + ChromaShift = 1.5 times
            // the shift and blue at 1 - ChromaShift = 0.5 times, so dy = 3 reads red at y + 4.5
            // and blue at y + 1.5.
            const uint32_t expected = (at(x, y + dy) & 0xFF00FF00u) | (at(x, y + 1.5f * dy) & 0x00FF0000u) |
                                      (at(x, y + 0.5f * dy) & 0xFFu);
            ASSERT_EQ(out.Pixels[static_cast<size_t>(y) * w + x], expected) << x << "," << y;
        }
}

// ShockwavePhase is -1 while idle. A flash above 0.5 starts it at 0 only when it is idle, and each
// call adds dt × ShockwaveSpeed.
TEST(DistortionMapModifierTest, FlashStartsOneShockwaveThatEndsAfterItsRun) {
    const FrameBuffer src = Tests::RandomFrame(8, 8, 3);
    DistortionMapParams p;
    p.Mode = 1;
    p.ShockwaveSpeed = 1.0f; // steps of 1/8 keep the phase exact
    DistortionMapModifier m;
    EXPECT_EQ(m.ShockwavePhase, -1.0f);
    Apply(m, p, src, 0.5f, 0.0f, 0.125f); // 0.5 is not above the threshold
    EXPECT_EQ(m.ShockwavePhase, -1.0f);
    Apply(m, p, src, 0.6f, 0.0f, 0.125f); // starts at 0 and advances in the same call
    EXPECT_EQ(m.ShockwavePhase, 0.125f);
    Apply(m, p, src, 1.0f, 0.0f, 0.125f); // a further flash does not restart it
    EXPECT_EQ(m.ShockwavePhase, 0.25f);
    // Ten steps of 0.125 take the phase from 0.25 to 1.5. The next step gives 1.625, which is
    // beyond 1.5, so the phase returns to -1.
    for (int i = 0; i < 10; ++i) Apply(m, p, src, 0.0f, 0.0f, 0.125f);
    EXPECT_EQ(m.ShockwavePhase, 1.5f); // not yet beyond 1.5
    Apply(m, p, src, 0.0f, 0.0f, 0.125f);
    EXPECT_EQ(m.ShockwavePhase, -1.0f);

    // Speed 0 holds the phase at 0; a negative speed drops it below 0 in the starting call.
    p.ShockwaveSpeed = 0.0f;
    // Two fresh instances, so neither one carries a phase over from the run above.
    DistortionMapModifier still, backwards;
    for (int i = 0; i < 3; ++i) Apply(still, p, src, 1.0f, 0.0f, 0.1f);
    EXPECT_EQ(still.ShockwavePhase, 0.0f);
    p.ShockwaveSpeed = -1.0f;
    Apply(backwards, p, src, 1.0f, 0.0f, 0.1f);
    EXPECT_LT(backwards.ShockwavePhase, 0.0f);
}

// Mode 4 with no flash means no ring, so the output matches the source. With flash 0.8 a ring
// starts and advances in the same call.
TEST(DistortionMapModifierTest, ShockwaveRingDisplacesOnlyWhileRunning) {
    const FrameBuffer src = Tests::RandomFrame(40, 40, 4);
    DistortionMapParams p;
    p.Mode = 4;
    p.Strength = 0.05f;
    DistortionMapModifier m;
    EXPECT_EQ(Apply(m, p, src).Pixels, src.Pixels);            // idle: no ring
    EXPECT_NE(Apply(m, p, src, 0.8f, 0.0f, 0.2f).Pixels, src.Pixels); // running
}

// Each mode from -1 to 5 gets every float field and the context values set to one hostile value. A
// normal call follows so that whatever phase is left behind gets used. Nothing is asserted except
// that the calls complete.
TEST(DistortionMapModifierTest, HostileValuesAndCentresOnPixelsStayInsideTheFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const FrameBuffer src = Tests::RandomFrame(9, 7, 5);
    for (int mode = -1; mode <= 5; ++mode)
        for (float v : {nan, inf, -inf, 1e30f, 0.0f}) {
            // Aggregate order: the mode, then all nine float fields.
            DistortionMapParams p{mode, v, v, v, v, v, v, v, v, v};
            DistortionMapModifier m;
            Apply(m, p, src, v, v, v);
            Apply(m, p, src, 1.0f, 1.0f, 0.1f);
        }
    // Centre exactly on a pixel, including the top-left corner (R = 0 in the ripple).
    for (float c : {0.0f, 0.5f}) {
        for (int mode = 0; mode <= 4; ++mode) {
            const auto d = DistortionMapModifier::ComputeDisplacement(mode, c, c, 0.0f, 0.0f, 1.0f, 3.5f, 0.6f, 0.1f,
                                                                      1.0f, 0.0f, c * 8, c * 8, 8, 8, 0.3f);
            EXPECT_TRUE(std::isfinite(d.Dx) && std::isfinite(d.Dy)) << "mode " << mode << " centre " << c;
        }
    }
    DistortionMapModifier m;
    // An output frame of a different size from the source is rejected with std::invalid_argument.
    FrameBuffer wrong(2, 2);
    EXPECT_THROW(m.Apply(MakeContext({}), src, wrong), std::invalid_argument);
}

} // namespace

namespace {

// The frame pixel by pixel through ComputeDisplacement and a plain truncate-and-wrap read:
// the row kernels (column tables for the wave and noise) must give the same bytes.
FrameBuffer PerPixelDistortion(const DistortionMapParams& p, const FrameBuffer& src, float flash, float t,
                               float phase) {
    // The centre is in pixels, the angle in radians, and the strength k adds the flash times
    // FlashStrength.
    const int w = src.Width, h = src.Height;
    const float cx = static_cast<float>(w) * p.CenterX, cy = static_cast<float>(h) * p.CenterY;
    const float theta = p.DirectionAngle * 3.14159265f / 180.0f;
    const float k = flash * p.FlashStrength + p.Strength;
    const auto at = [&](float x, float y) {
        // NaN becomes 0 before the cast, and the cast to long long truncates toward zero. The
        // double modulo then folds negative values into range.
        const long long ix = static_cast<long long>(std::isnan(x) ? 0.0f : x);
        const long long iy = static_cast<long long>(std::isnan(y) ? 0.0f : y);
        return src.Pixels[static_cast<size_t>(((iy % h) + h) % h) * w + static_cast<size_t>(((ix % w) + w) % w)];
    };
    FrameBuffer out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const auto d = DistortionMapModifier::ComputeDisplacement(
                p.Mode, fx * (1.0f / w), fy * (1.0f / h), fx - cx, fy - cy, t, p.Frequency, p.Speed, k,
                std::cos(theta), std::sin(theta), cx, cy, w, h, phase);
            uint32_t v = at(fx + d.Dx, fy + d.Dy);
            // Chroma splitting only applies above 0.001. Red takes the displacement scaled by 1 +
            // shift and blue by 1 - shift.
            if (p.ChromaShift > 0.001f) {
                const float red = 1.0f + p.ChromaShift, blue = 1.0f - p.ChromaShift;
                v = (v & 0xFF00FF00u) | (at(fx + red * d.Dx, fy + red * d.Dy) & 0x00FF0000u) |
                    (at(fx + blue * d.Dx, fy + blue * d.Dy) & 0xFFu);
            }
            out.Pixels[static_cast<size_t>(y) * w + x] = v;
        }
    return out;
}

} // namespace

// Frame sizes include a one-pixel-wide frame and widths that are not multiples of four. The cases
// cover modes 0 to 3 plus an unknown mode 6.
TEST(DistortionMapModifierTest, RowKernelsMatchThePerPixelFormulas) {
    struct Case {
        int Mode;
        float Direction, Chroma, Strength, Frequency, Time;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.05f, 2.0f, 1.3f},   {0, 0.0f, 0.3f, 0.2f, 3.0f, 0.7f},   {0, 30.0f, 0.0f, 0.05f, 2.0f, 1.3f},
        {0, 90.0f, 0.2f, 0.1f, 1.5f, 2.0f},   {0, 180.0f, 0.0f, 0.07f, 4.0f, 0.2f}, {0, -0.0f, 0.0f, 3.0f, 2.0f, 9.0f},
        {1, 0.0f, 0.0f, 0.001f, 2.0f, 5.0f},  {1, 0.0f, 0.4f, 0.3f, 7.0f, 123.4f}, {2, 0.0f, 0.0f, 0.05f, 3.0f, 1.0f},
        {3, 0.0f, 0.1f, 0.2f, 1.0f, 0.0f},    {6, 0.0f, 0.5f, 0.2f, 1.0f, 0.0f},
    };
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{64, 65}, std::pair{131, 9}, std::pair{1, 7}})
        for (const Case& c : cases) {
            const FrameBuffer src = Tests::RandomFrame(w, h, 9);
            DistortionMapParams p;
            p.Mode = c.Mode;
            p.DirectionAngle = c.Direction;
            p.ChromaShift = c.Chroma;
            p.Strength = c.Strength;
            p.Frequency = c.Frequency;
            p.Speed = 0.8f;
            p.CenterX = 0.4f;
            // The 4-lane wave takes a polynomial sine where the wave depends on the row too
            // (tested below); everywhere else both paths give these bytes.
            const bool sineByPixel = c.Mode == 0 && std::sin(c.Direction * 3.14159265f / 180.0f) != 0.0f;
            for (const bool simd : {false, true}) {
                if (simd && sineByPixel) continue;
                // Holds the global kernel switch at simd for this iteration only.
                const TestFrames::ScopedValue<std::atomic<bool>> kernels(Rendering::UseSimdKernels, simd);
                DistortionMapModifier m;
                // Flash 0 leaves no shockwave running, hence phase -1 in the reference.
                EXPECT_EQ(Apply(m, p, src, 0.0f, c.Time).Pixels, PerPixelDistortion(p, src, 0.0f, c.Time, -1.0f).Pixels)
                    << w << "x" << h << " mode " << c.Mode << " direction " << c.Direction << " simd " << simd;
            }
        }
}

// A wave across the rows through the 4-lane kernel: each read lands within one pixel
// (wrapped) of the exact path's read, and only where the exact position lies a hair from a
// whole pixel, so a handful of pixels differ at most.
TEST(DistortionMapModifierTest, FourLaneWaveReadsWithinAPixelOfTheExactPath) {
    // Each source pixel stores its x from bit 12 up and its y in the low bits, so an output pixel
    // shows which source pixel was read.
    const int w = 322, h = 181;
    FrameBuffer src(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src.Pixels[size_t(y) * w + x] = 0xFF000000u | uint32_t(x) << 12 | uint32_t(y);
    // The distance between two indices on a ring of n, taking the shorter way round.
    const auto wrapped = [](int a, int b, int n) {
        const int d = std::abs(a - b);
        return std::min(d, n - d);
    };
    for (const float direction : {30.0f, 90.0f, -137.0f})
        for (const float time : {0.4f, 7.9f, 250.0f}) {
            DistortionMapParams p;
            p.DirectionAngle = direction;
            p.Strength = 0.08f;
            p.Frequency = 4.0f;
            // The exact frame is made with the 4-lane kernels off. The fast frame then runs with
            // the switch as it stands.
            const FrameBuffer exact = [&] {
                const TestFrames::ScopedValue<std::atomic<bool>> kernels(Rendering::UseSimdKernels, false);
                DistortionMapModifier m;
                return Apply(m, p, src, 0.0f, time);
            }();
            DistortionMapModifier m;
            const FrameBuffer fast = Apply(m, p, src, 0.0f, time);
            int worst = 0, differing = 0;
            for (size_t i = 0; i < exact.Pixels.size(); ++i) {
                const uint32_t e = exact.Pixels[i], f = fast.Pixels[i];
                differing += e != f;
                worst = std::max({worst, wrapped(int(e >> 12 & 0xFFFu), int(f >> 12 & 0xFFFu), w),
                                  wrapped(int(e & 0xFFFu), int(f & 0xFFFu), h)});
            }
            EXPECT_LE(worst, 1) << direction << " " << time;
            // With this frame that is at most 58 of 58,282 pixels.
            EXPECT_LE(differing, w * h / 1000) << direction << " " << time;
        }
}

} // namespace DistortionMapModifierTestFile
