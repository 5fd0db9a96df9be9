#include "effects/sources/tunnel/VortexTunnelSourceEffect.h"

#include <gtest/gtest.h>

#include <boost/mp11/algorithm.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/SourceEffectTestSupport.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "support/HeapProbe.h"
#include "support/TestFrames.h"
#include "textures/ProceduralTextureGenerator.h"
#include "textures/TextureProgramRunner.h"

namespace VortexTunnelSourceEffectTestFile {

using namespace SourceTest;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::TunnelParams;
using Orvanti::Core::Effects::Params::VortexTunnelParams;
using Orvanti::Effects::Sources::VortexTunnelSourceEffect;
namespace Records = Orvanti::Core::Records;

namespace {
// Sets the kernel switch for one scope.
struct SimdSwitch : TestFrames::ScopedValue<std::atomic<bool>> {
    explicit SimdSwitch(bool on) : ScopedValue(VortexTunnelSourceEffect::UseSimd, on) {}
};

// The picture without history: no feedback or blur can apply on an instance's first call.
FrameBuffer DrawOnce(const VortexTunnelParams& p, bool simd, int w = 37, int h = 23, float time = 1.3f) {
    SimdSwitch sw(simd);
    FrameBuffer fb(w, h);
    VortexTunnelSourceEffect effect;
    effect.Render(SourceContext({.Time = time, .Params = MakeParams(p)}, UnsetFrameParams::Defaults), fb);
    return fb;
}

VortexTunnelParams StillRecord() {
    VortexTunnelParams p;
    p.FeedbackAmount = 0.0f;
    p.MotionBlurAmount = 0.0f;
    p.HueSpeed = 0.0f;
    return p;
}

// Slow reference of the field and the palette in double precision with exact functions.
uint32_t ReferencePixel(const VortexTunnelParams& p, int W, int H, int x, int y, double t) {
    const double cx[6] = {p.VortexCx0, p.VortexCx1, p.VortexCx2, p.VortexCx3, p.VortexCx4, p.VortexCx5};
    const double cy[6] = {p.VortexCy0, p.VortexCy1, p.VortexCy2, p.VortexCy3, p.VortexCy4, p.VortexCy5};
    const double sign[6] = {p.VortexSign0, p.VortexSign1, p.VortexSign2, p.VortexSign3, p.VortexSign4, p.VortexSign5};
    const double weight[6] = {p.VortexWeight0, p.VortexWeight1, p.VortexWeight2, p.VortexWeight3, p.VortexWeight4, p.VortexWeight5};
    const double spin[6] = {p.VortexSpin0, p.VortexSpin1, p.VortexSpin2, p.VortexSpin3, p.VortexSpin4, p.VortexSpin5};
    const double warp[6] = {p.VortexWarp0, p.VortexWarp1, p.VortexWarp2, p.VortexWarp3, p.VortexWarp4, p.VortexWarp5};
    const int count = std::clamp(p.VortexCount, 1, 6), octaves = std::clamp(p.Octaves, 1, 4);
    const double s = 2.0 / std::min(W, H);
    double Dx = 0, Dy = 0, S = 0, wj = 1, sj = 1;
    for (int j = 0; j < octaves; ++j) {
        for (int k = 0; k < count; ++k) {
            const double dx = (x - (0.5 * cx[k] + 0.5) * W) * s * sj, dy = (y - (0.5 * cy[k] + 0.5) * H) * s * sj;
            const double r = std::hypot(dx, dy), u = wj * weight[k];
            const double a = std::atan2(dy, dx) * warp[k] + spin[k] * t;
            Dx += std::cos(a) * u;
            Dy += std::sin(a) * u * sign[k];
            S += u * std::log(r + 1.0);
        }
        wj *= std::clamp<double>(p.OctaveWeight, 0, 1);
        sj *= std::max<double>(0.5, p.OctaveScale);
    }
    const double pi = 3.14159265358979;
    const double U = std::atan2(Dy, Dx) / (2 * pi) * p.WarpAmount + 0.5 + t * p.SpinSpeed;
    const double V = S * p.WarpAmount / (count * 4.0) + t * p.ScrollSpeed;
    const double ph = V * p.PaletteVMod + U * p.PaletteFreq;
    auto channel = [&](double shift) {
        double c = std::cos((ph + shift) * 2 * pi) * p.PaletteAmplitude + p.PaletteBaseLevel;
        c = ((c - 0.5) * p.Contrast + 0.5) * p.Brightness;
        return std::clamp(static_cast<int>(c * 255.0), 0, 255);
    };
    return Argb(channel(p.PaletteShiftR), channel(p.PaletteShiftG), channel(p.PaletteShiftB));
}

int MaxDiffToReference(const FrameBuffer& fb, const VortexTunnelParams& p, float t) {
    int worst = 0;
    for (int y = 0; y < fb.Height; ++y)
        for (int x = 0; x < fb.Width; ++x) {
            const uint32_t a = fb.Row(y)[x], b = ReferencePixel(p, fb.Width, fb.Height, x, y, t);
            worst = std::max({worst, std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
        }
    return worst;
}

} // namespace

TEST(VortexTunnelSourceEffectTest, FieldAndPaletteMatchSlowReference) {
    VortexTunnelParams simple = StillRecord();
    VortexTunnelParams full = StillRecord();
    full.VortexSpin1 = 0.7f;
    full.VortexWarp2 = 1.5f;
    full.Contrast = 1.3f;
    full.Brightness = 0.9f;
    full.Octaves = 3;
    for (const VortexTunnelParams& p : {simple, full}) {
        // The polar-angle polynomial and the field's sums keep both kernels within a few
        // steps of the exact-function reference.
        EXPECT_LE(MaxDiffToReference(DrawOnce(p, false), p, 1.3f), 2);
        EXPECT_LE(MaxDiffToReference(DrawOnce(p, true), p, 1.3f), 2);
    }
}

TEST(VortexTunnelSourceEffectTest, ScalarAndFourLaneKernelsAgree) {
    VortexTunnelParams full;
    full.VortexSpin0 = 0.4f;
    full.HueShift = 0.3f;
    VortexTunnelParams texture;
    texture.UseCosinePalette = false;
    // Channels below zero and above one into the hue turn, turned by almost a whole turn.
    VortexTunnelParams overRange;
    overRange.PaletteBaseLevel = 0.5f;
    overRange.PaletteAmplitude = 0.9f;
    overRange.HueShift = 0.97f;
    // Channels far past the int range both ways into the pack.
    VortexTunnelParams blown = overRange;
    blown.Brightness = 1e30f;
    // Graded in 16-bit lanes: a contrast and a dimming, and the steepest contrast there over
    // the widest channels (a lane past its bounds would wrap).
    VortexTunnelParams graded;
    graded.Contrast = 1.35f;
    graded.Brightness = 0.8f;
    VortexTunnelParams steep = overRange;
    steep.Contrast = 3.9f;
    for (const VortexTunnelParams& p : {VortexTunnelParams{}, full, texture, overRange, blown, graded, steep}) {
        for (int width : {3, 5, 37}) {
            // Two calls each, so feedback, motion blur and the hue turn are part of it.
            FrameBuffer a(width, 23), b(width, 23);
            VortexTunnelSourceEffect scalar, lanes;
            for (float t : {0.5f, 0.6f}) {
                {
                    SimdSwitch sw(false);
                    scalar.Render(SourceContext({.Time = t, .Params = MakeParams(p)}, UnsetFrameParams::Defaults), a);
                }
                SimdSwitch sw(true);
                lanes.Render(SourceContext({.Time = t, .Params = MakeParams(p)}, UnsetFrameParams::Defaults), b);
            }
            EXPECT_LE(MaxChannelDiff(a, b), 3) << width << " " << p.Contrast;
            if (width < 4) {
                EXPECT_EQ(a.Pixels, b.Pixels);
            }
        }
    }
}

// The 4-lane hue turn picks one of nine per-frame steps by the largest channel; a wrong step
// or wrap shows only at some turns, so the whole turn is swept, with channels past 0 and 1.
// Palettes whose channels span up to two units take the 16-bit turn: those at the edges of
// that span (up to two, down to minus one, two apart) would wrap a lane if a bound were off;
// a wider one takes the float turn.
TEST(VortexTunnelSourceEffectTest, HueTurnAgreesWithScalarAcrossTheTurn) {
    struct Palette {
        float Base, Amplitude;
    };
    for (const Palette palette : {Palette{0.5f, 0.8f}, Palette{1.0f, 0.998f}, Palette{0.0f, 0.998f},
                                  Palette{0.5f, 0.998f}, Palette{0.5f, 1.3f}}) {
        VortexTunnelParams p = StillRecord();
        p.PaletteBaseLevel = palette.Base;
        p.PaletteAmplitude = palette.Amplitude;
        p.PaletteShiftG = 0.33f;
        for (float shift : {0.04f, 0.17f, 0.3f, 0.49f, 0.5f, 0.66f, 0.83f, 0.999f}) {
            p.HueShift = shift;
            const FrameBuffer scalar = DrawOnce(p, false, 41, 29), lanes = DrawOnce(p, true, 41, 29);
            EXPECT_LE(MaxChannelDiff(scalar, lanes), 2) << palette.Base << " " << palette.Amplitude << " " << shift;
        }
    }
}

TEST(VortexTunnelSourceEffectTest, MissingOrForeignRecordDrawsTheDefaults) {
    const FrameBuffer reference = DrawOnce(VortexTunnelParams{}, true);
    for (const ParamsPtr& params : {ParamsPtr{}, MakeParams(TunnelParams{})}) {
        FrameBuffer fb(37, 23);
        VortexTunnelSourceEffect effect;
        effect.Render(SourceContext({.Time = 1.3f, .Params = params}, UnsetFrameParams::Defaults), fb);
        EXPECT_EQ(fb.Pixels, reference.Pixels);
    }
    EXPECT_TRUE(VortexTunnelParams::Default() == VortexTunnelParams{});
}

TEST(VortexTunnelSourceEffectTest, ClipLocalTimeWinsOverFrameTime) {
    FrameBuffer a(16, 16), b(16, 16);
    VortexTunnelSourceEffect e1, e2;
    e1.Render(SourceContext({.Time = 9.0f, .ClipLocal = 1.0f}, UnsetFrameParams::Defaults), a);
    e2.Render(SourceContext({.Time = 1.0f}, UnsetFrameParams::Defaults), b);
    EXPECT_EQ(a.Pixels, b.Pixels);
}

TEST(VortexTunnelSourceEffectTest, CountsAndRangesAreClamped) {
    struct Case {
        const char* Name;
        std::function<void(VortexTunnelParams&)> Out, In;
    };
    const std::vector<Case> cases = {
        {"count 0", [](auto& p) { p.VortexCount = 0; }, [](auto& p) { p.VortexCount = 1; }},
        {"count 9", [](auto& p) { p.VortexCount = 9; }, [](auto& p) { p.VortexCount = 6; }},
        {"octaves 0", [](auto& p) { p.Octaves = 0; }, [](auto& p) { p.Octaves = 1; }},
        {"octaves 7", [](auto& p) { p.Octaves = 7; }, [](auto& p) { p.Octaves = 4; }},
        {"octave scale 0.1", [](auto& p) { p.OctaveScale = 0.1f; }, [](auto& p) { p.OctaveScale = 0.5f; }},
        {"octave weight 2", [](auto& p) { p.OctaveWeight = 2.0f; }, [](auto& p) { p.OctaveWeight = 1.0f; }},
        {"warp amount -1", [](auto& p) { p.WarpAmount = -1.0f; }, [](auto& p) { p.WarpAmount = 0.0f; }},
        {"contrast 1.0005", [](auto& p) { p.Contrast = 1.0005f; }, [](auto&) {}},
        {"brightness -2", [](auto& p) { p.Brightness = -2.0f; }, [](auto& p) { p.Brightness = 0.0f; }},
        {"hue shift 1", [](auto& p) { p.HueShift = 1.0f; p.HueSpeed = 0.0f; }, [](auto& p) { p.HueSpeed = 0.0f; }},
        {"spin beyond count", [](auto& p) { p.VortexSpin5 = 3.0f; p.VortexWarp4 = 2.0f; }, [](auto&) {}},
        {"spin 0.0001 keeps the simple path", [](auto& p) { p.VortexSpin0 = 0.0001f; }, [](auto&) {}},
    };
    for (const Case& c : cases) {
        VortexTunnelParams out, in;
        c.Out(out);
        c.In(in);
        for (bool simd : {false, true}) EXPECT_EQ(DrawOnce(out, simd).Pixels, DrawOnce(in, simd).Pixels) << c.Name;
    }
    VortexTunnelParams dark;
    dark.Brightness = -1.0f;
    for (uint32_t px : DrawOnce(dark, true).Pixels) EXPECT_EQ(px, 0xFF000000u);
}

TEST(VortexTunnelSourceEffectTest, IsolatedFeedbackStartsClearAndFollowsOwnOutput) {
    VortexTunnelSourceEffect effect;
    const FrameBuffer noHistory = DrawOnce(StillRecord(), true, 20, 12, 0.0f);
    VortexTunnelParams p = StillRecord();
    p.FeedbackAmount = 0.5f;
    p.MotionBlurAmount = 0.5f;
    const auto ctx = SourceContext({.Time = 0.0f, .Params = MakeParams(p)}, UnsetFrameParams::Defaults);
    FrameBuffer first(20, 12), second(20, 12);
    effect.Render(ctx, first);
    EXPECT_EQ(first.Pixels, noHistory.Pixels);  // first call: nothing to mix in
    ASSERT_NE(effect.IsolatedFrame(), nullptr);
    EXPECT_EQ(effect.IsolatedFrame()->Pixels, first.Pixels);
    effect.Render(ctx, second);
    EXPECT_NE(second.Pixels, first.Pixels);
    // A size change replaces the isolated frame and draws without history again.
    FrameBuffer other(21, 12);
    effect.Render(ctx, other);
    EXPECT_EQ(other.Pixels, DrawOnce(StillRecord(), true, 21, 12, 0.0f).Pixels);
}

// Isolated feedback is the same picture as feeding the effect its own last output through the
// context, frame after frame: with either kernel, at widths that leave a scalar tail, and
// across a size change and back.
TEST(VortexTunnelSourceEffectTest, IsolatedFeedbackEqualsItsOwnOutputFedBack) {
    VortexTunnelParams isolated;
    isolated.FeedbackAmount = 0.6f;
    isolated.MotionBlurAmount = 0.3f;
    VortexTunnelParams fed = isolated;
    fed.IsolateFeedback = false;
    struct Step { int W, H; };
    const Step steps[] = {{37, 23}, {37, 23}, {37, 23}, {18, 9}, {37, 23}, {37, 23}};
    for (bool simd : {false, true}) {
        SimdSwitch sw(simd);
        VortexTunnelSourceEffect own, byContext;
        std::unique_ptr<FrameBuffer> last;  // none before the first frame
        for (size_t i = 0; i < std::size(steps); ++i) {
            const float t = 0.5f + 0.1f * static_cast<float>(i);
            FrameBuffer a(steps[i].W, steps[i].H), b(steps[i].W, steps[i].H);
            own.Render(SourceContext({.Time = t, .Params = MakeParams(isolated)}, UnsetFrameParams::Defaults), a);
            byContext.Render(SourceContext({.Time = t, .Params = MakeParams(fed), .Previous = last.get()}, UnsetFrameParams::Defaults), b);
            ASSERT_EQ(a.Pixels, b.Pixels) << "simd " << simd << " step " << i;
            ASSERT_NE(own.IsolatedFrame(), nullptr);
            EXPECT_EQ(own.IsolatedFrame()->Pixels, a.Pixels) << "step " << i;
            last = std::make_unique<FrameBuffer>(b);
        }
    }
}

// The octave table follows whichever octave count and steps it is asked for last (a stale
// table would draw the previous record's walls), and refuses steps it cannot tabulate within
// its bound: curvature Σ wj sj² above 1e-4 · 8 · 256² ≈ 52, or steps that are not finite.
TEST(VortexTunnelSourceEffectTest, OctaveLogTableFollowsTheOctaveSettings) {
    using Table = VortexTunnelSourceEffect::OctaveLogTable;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Settings { int Octaves; float Weight, Scale; bool Tabulated; };
    const Settings sequence[] = {{2, 0.5f, 2.0f, true},  {2, 0.7f, 2.0f, true},   {2, 0.7f, 3.0f, true},
                                 {4, 0.5f, 2.0f, true},  {4, 0.7f, 3.0f, false},  {1, 0.7f, 3.0f, true},
                                 {2, 1.0f, 7.0f, true},  {2, 1.0f, 7.5f, false},  {2, nan, 2.0f, false},
                                 {2, 0.5f, inf, false},  {2, 0.5f, 2.0f, true}};
    Table table;
    for (const Settings& s : sequence) {
        const float* values = table.Get(s.Octaves, s.Weight, s.Scale);
        ASSERT_EQ(values != nullptr, s.Tabulated) << s.Octaves << " " << s.Weight << " " << s.Scale;
        if (!values) continue;
        for (int e : {0, 1, 77, 256, 1000, Table::Entries - 1}) {
            const double r = double(e) / Table::StepsPerUnit;
            double expected = 0.0;
            for (int j = 0; j < s.Octaves; ++j) expected += std::pow(s.Weight, j) * std::log(1.0 + std::pow(s.Scale, j) * r);
            EXPECT_NEAR(values[e], expected, 1e-6 * (1.0 + std::fabs(expected))) << s.Octaves << " " << s.Weight << " " << e;
        }
    }
}

// One record at one size, a frame of a changing sequence.
struct KeptStep {
    VortexTunnelParams P;
    int W, H;
};

// One effect draws the steps in turn on the 4-lane path; each frame must equal a fresh
// effect's draw of the same step (over a fixed noisy previous frame of the step's size, or
// none).
void ExpectKeptEqualsFresh(std::span<const KeptStep> steps, bool noisyPrevious) {
    SimdSwitch sw(true);
    VortexTunnelSourceEffect effect;
    for (size_t i = 0; i < steps.size(); ++i) {
        const KeptStep& s = steps[i];
        const float time = 0.5f + 0.25f * static_cast<float>(i);
        FrameBuffer previous(s.W, s.H);
        for (size_t n = 0; n < previous.Pixels.size(); ++n)
            previous.Pixels[n] = 0xFF000000u | ((static_cast<uint32_t>(n) * 2654435761u) >> 8);
        const auto context = [&] {
            return SourceContext({.Time = time, .Params = MakeParams(s.P), .Previous = noisyPrevious ? &previous : nullptr},
                                 UnsetFrameParams::Defaults);
        };
        FrameBuffer kept(s.W, s.H), fresh(s.W, s.H);
        effect.Render(context(), kept);
        VortexTunnelSourceEffect().Render(context(), fresh);
        ASSERT_EQ(kept.Pixels, fresh.Pixels) << "step " << i;
    }
}

// One effect drawing a changing sequence of records and sizes gives, frame by frame, what a
// fresh effect draws (no feedback, so no history): the field kept between frames never
// outlives the vortices, octaves, palette factors or size it was made for, and spinning
// vortices compute.
TEST(VortexTunnelSourceEffectTest, KeptFieldFollowsEveryChange) {
    VortexTunnelParams still = StillRecord();
    still.IsolateFeedback = false;
    still.HueSpeed = 0.05f;
    VortexTunnelParams moved = still;
    moved.VortexCx1 = -0.3f;
    VortexTunnelParams turned = moved;
    turned.VortexSign1 = 1.0f;
    VortexTunnelParams heavier = turned;
    heavier.VortexWeight2 = 1.5f;
    VortexTunnelParams octaves = heavier;
    octaves.Octaves = 3;
    VortexTunnelParams lighter = octaves;
    lighter.OctaveWeight = 0.8f;
    VortexTunnelParams steep = lighter;
    steep.OctaveScale = 7.0f;  // no log table
    VortexTunnelParams more = still;
    more.VortexCount = 5;
    VortexTunnelParams spun = still;
    spun.VortexSpin0 = 0.5f;
    // The palette's phase is kept with its factors.
    VortexTunnelParams paletteFreq = still;
    paletteFreq.PaletteFreq = 1.7f;
    VortexTunnelParams paletteVMod = paletteFreq;
    paletteVMod.PaletteVMod = 0.5f;
    VortexTunnelParams warpAmount = paletteVMod;
    warpAmount.WarpAmount = 0.6f;
    // The palette's colours per step follow its amplitude, base and shifts, and the share of
    // the frame's own colour (the motion blur's).
    VortexTunnelParams amplitude = still, base = still, shiftR = still, shiftB = still, blurred = still;
    amplitude.PaletteAmplitude = 0.3f;
    base.PaletteBaseLevel = 0.4f;
    shiftR.PaletteShiftR = 0.2f;
    shiftB.PaletteShiftB = 0.6f;
    blurred.MotionBlurAmount = 0.5f;
    // Channels too wide for the 16-bit lanes: the kept phase changes its form, and back.
    VortexTunnelParams wide = still;
    wide.PaletteAmplitude = 1.4f;
    const KeptStep steps[] = {{still, 37, 23},   {still, 37, 23},  {still, 37, 23},   {paletteFreq, 37, 23},
                              {paletteFreq, 37, 23}, {paletteVMod, 37, 23}, {paletteVMod, 37, 23}, {warpAmount, 37, 23},
                              {warpAmount, 37, 23}, {moved, 37, 23},
                              {moved, 37, 23},   {moved, 37, 23},  {turned, 37, 23},  {turned, 37, 23},
                              {heavier, 37, 23}, {heavier, 37, 23}, {octaves, 37, 23}, {octaves, 37, 23},
                              {lighter, 37, 23}, {lighter, 37, 23}, {steep, 37, 23},  {steep, 37, 23},
                              {more, 37, 23},    {more, 37, 23},   {spun, 37, 23},    {spun, 37, 23},
                              {spun, 37, 23},    {still, 40, 21},  {still, 40, 21},   {still, 40, 21},
                              {still, 39, 23},   {still, 39, 23},  {still, 37, 23},
                              {amplitude, 37, 23}, {amplitude, 37, 23}, {base, 37, 23}, {shiftR, 37, 23},
                              {shiftB, 37, 23},  {blurred, 37, 23}, {blurred, 37, 23}, {still, 37, 23},
                              {wide, 37, 23},    {wide, 37, 23},   {still, 37, 23},   {still, 37, 23}};
    ExpectKeptEqualsFresh(steps, false);
}

// With feedback the kept field also holds where each pixel samples the previous frame. Over a
// sequence of records and sizes, each frame drawn over a fixed noisy previous frame equals a
// fresh effect's draw over it: the kept taps never outlive the feedback warp, amount, vortices
// or size they were made for, and frames too narrow or too low for them still draw right.
TEST(VortexTunnelSourceEffectTest, KeptFeedbackTapsFollowEveryChange) {
    VortexTunnelParams base;
    base.IsolateFeedback = false;
    base.FeedbackAmount = 0.7f;
    base.MotionBlurAmount = 0.3f;
    base.FeedbackWarpAmount = 0.4f;  // taps that reach the clamps at the edges
    VortexTunnelParams warped = base;
    warped.FeedbackWarpAmount = -1.5f;
    VortexTunnelParams noFeedback = base;
    noFeedback.FeedbackAmount = 0.0f;
    VortexTunnelParams moved = base;
    moved.VortexCy0 = 0.6f;
    const KeptStep steps[] = {{base, 37, 23},       {base, 37, 23},       {base, 37, 23},       {warped, 37, 23},
                              {warped, 37, 23},     {warped, 37, 23},     {noFeedback, 37, 23}, {noFeedback, 37, 23},
                              {noFeedback, 37, 23}, {base, 37, 23},       {base, 37, 23},       {base, 37, 23},
                              {moved, 37, 23},      {moved, 37, 23},      {moved, 37, 23},      {base, 38, 22},
                              {base, 38, 22},       {base, 38, 22},       {base, 2, 2},         {base, 2, 2},
                              {base, 2, 2},         {base, 9, 1},         {base, 9, 1},         {base, 9, 1},
                              {base, 1, 7},         {base, 1, 7},         {base, 1, 7},         {base, 37, 23}};
    ExpectKeptEqualsFresh(steps, true);
}

// The feedback's bilinear taps over a noisy previous frame, where every tap blends four
// unrelated pixels: the 4-lane path (fixed-point weights, kept or computed) stays within a
// step of the scalar one, for the still field (kept from the second frame on) and a spun one;
// so do the previous-frame mixes with the motion blur beside the feedback or alone (the 4-lane
// path folds the two into one sum); with the hue turned, within two.
TEST(VortexTunnelSourceEffectTest, FeedbackTapsOverANoisyFrameAgreeWithScalar) {
    VortexTunnelParams still = StillRecord();
    still.IsolateFeedback = false;
    still.FeedbackAmount = 0.95f;
    still.FeedbackWarpAmount = 0.3f;
    VortexTunnelParams spun = still;
    spun.VortexSpin1 = 0.6f;
    VortexTunnelParams withBlur = still;
    withBlur.MotionBlurAmount = 0.5f;
    VortexTunnelParams blurOnly = still;
    blurOnly.FeedbackAmount = 0.0f;
    blurOnly.MotionBlurAmount = 0.9f;
    // With the hue turned the mixes run in 16-bit lanes, a rounding apart per share.
    VortexTunnelParams turned = withBlur, turnedBlurOnly = blurOnly, turnedFeedbackOnly = still;
    for (VortexTunnelParams* p : {&turned, &turnedBlurOnly, &turnedFeedbackOnly}) p->HueShift = 0.3f;
    struct Case {
        VortexTunnelParams Record;
        int Worst;
    };
    FrameBuffer previous(41, 29);
    for (size_t n = 0; n < previous.Pixels.size(); ++n)
        previous.Pixels[n] = 0xFF000000u | ((static_cast<uint32_t>(n) * 2654435761u) >> 8);
    for (const auto& [p, worst] : {Case{still, 1}, Case{spun, 1}, Case{withBlur, 1}, Case{blurOnly, 1}, Case{turned, 2},
                                   Case{turnedBlurOnly, 2}, Case{turnedFeedbackOnly, 2}}) {
        VortexTunnelSourceEffect scalar, lanes;
        for (float t : {0.5f, 0.6f, 0.7f}) {
            const auto context = SourceContext({.Time = t, .Params = MakeParams(p), .Previous = &previous},
                                               UnsetFrameParams::Defaults);
            FrameBuffer a(41, 29), b(41, 29);
            {
                SimdSwitch sw(false);
                scalar.Render(context, a);
            }
            SimdSwitch sw(true);
            lanes.Render(context, b);
            EXPECT_LE(MaxChannelDiff(a, b), worst) << p.VortexSpin1 << " " << p.FeedbackAmount << " " << p.MotionBlurAmount << " "
                                                   << p.HueShift << " " << t;
        }
    }
}

TEST(VortexTunnelSourceEffectTest, ContextPreviousFrameIsUsedOnlyAtTheTargetSize) {
    VortexTunnelParams p = StillRecord();
    p.IsolateFeedback = false;
    p.FeedbackAmount = 0.9f;
    p.MotionBlurAmount = 0.9f;
    const FrameBuffer noHistory = DrawOnce(StillRecord(), true, 20, 12, 0.0f);
    FrameBuffer white(20, 12), wrongSize(19, 12);
    std::fill(white.Pixels.begin(), white.Pixels.end(), 0xFFFFFFFFu);
    std::fill(wrongSize.Pixels.begin(), wrongSize.Pixels.end(), 0xFFFFFFFFu);
    for (const FrameBuffer* prev : std::vector<const FrameBuffer*>{nullptr, &wrongSize}) {
        FrameBuffer fb(20, 12);
        VortexTunnelSourceEffect effect;
        effect.Render(SourceContext({.Params = MakeParams(p), .Previous = prev}, UnsetFrameParams::Defaults), fb);
        EXPECT_EQ(fb.Pixels, noHistory.Pixels);
        EXPECT_EQ(effect.IsolatedFrame(), nullptr);
    }
    FrameBuffer fb(20, 12);
    VortexTunnelSourceEffect effect;
    effect.Render(SourceContext({.Params = MakeParams(p), .Previous = &white}, UnsetFrameParams::Defaults), fb);
    // 0.9 of white mixed in twice leaves at most 1 % of the palette colour.
    for (uint32_t px : fb.Pixels) EXPECT_GE(Red(px), 250);
}

TEST(VortexTunnelSourceEffectTest, TextureIsCachedByItsKey) {
    namespace Studio = Orvanti::Core::Textures::TextureStudio;
    using Orvanti::Core::Textures::ProceduralTextureGenerator;
    using Orvanti::Core::Textures::ProceduralTextureParams;
    VortexTunnelParams p;
    p.UseCosinePalette = false;
    VortexTunnelSourceEffect effect;
    FrameBuffer fb(8, 8);
    EXPECT_EQ(effect.CachedTextureKey(), "__INIT__");
    effect.Render(SourceContext({.Time = 0.0f, .Params = MakeParams(p)}, UnsetFrameParams::Defaults), fb);
    EXPECT_EQ(effect.CachedTextureKey(), "");
    // blank text: the default procedural texture, made at the call's clip time
    ProceduralTextureParams expected = VortexTunnelSourceEffect::DefaultProceduralTexture();
    EXPECT_EQ(effect.CachedTexture(), ProceduralTextureGenerator::GenerateNew(expected, 0.0f, 256, 256));
    const std::vector<uint32_t> first = effect.CachedTexture();
    effect.Render(SourceContext({.Time = 5.0f, .Params = MakeParams(p)}, UnsetFrameParams::Defaults), fb);
    EXPECT_EQ(effect.CachedTexture(), first);  // time is not part of the key

    p.ProceduralTextureJson = R"({"style":"NeonCellular","seed":7})";
    effect.Render(SourceContext({.Time = 5.0f, .Params = MakeParams(p)}, UnsetFrameParams::Defaults), fb);
    EXPECT_EQ(effect.CachedTextureKey(), p.ProceduralTextureJson);
    ProceduralTextureParams neon = *ProceduralTextureParams::FromJson(p.ProceduralTextureJson);
    neon.Time = 5.0f;
    EXPECT_EQ(effect.CachedTexture(), ProceduralTextureGenerator::GenerateNew(neon, 5.0f, 256, 256));

    VortexTunnelParams palette = p;
    palette.UseCosinePalette = true;
    palette.ProceduralTextureJson = "{}";
    effect.Render(SourceContext({.Params = MakeParams(palette)}, UnsetFrameParams::Defaults), fb);
    EXPECT_EQ(effect.CachedTextureKey(), p.ProceduralTextureJson);  // palette mode leaves the cache alone

    // a program wins over the text and keys by its content hash
    p.TextureProgram = Studio::TextureProgram::Default();
    effect.Render(SourceContext({.Params = MakeParams(p)}, UnsetFrameParams::Defaults), fb);
    EXPECT_EQ(effect.CachedTextureKey(),
              "prog:" + std::to_string(Studio::TextureProgramRunner::ContentHash(*p.TextureProgram)));
    EXPECT_EQ(effect.CachedTexture(), Studio::TextureProgramRunner::RunResampled(*p.TextureProgram, 256, 256));
}

TEST(VortexTunnelSourceEffectTest, ClipsAlternatingBetweenProgramsRunEachOnce) {
    namespace Studio = Orvanti::Core::Textures::TextureStudio;
    namespace Probe = Orvanti::Testing::HeapProbe;
    Studio::TextureOp clear;
    clear.Op = "clear";
    clear.Value = 90.0f;
    const auto other = std::make_shared<const Studio::TextureProgram>(Studio::TextureProgram{
        256, 1, 0, std::make_shared<const std::vector<std::optional<Studio::TextureOp>>>(1, clear)});
    VortexTunnelParams a;
    a.UseCosinePalette = false;
    a.TextureProgram = Studio::TextureProgram::Default();
    VortexTunnelParams b = a;
    b.TextureProgram = other;
    VortexTunnelSourceEffect effect;
    FrameBuffer fb(8, 8);
    const auto pa = MakeParams(a), pb = MakeParams(b);
    effect.Render(SourceContext({.Params = pa}, UnsetFrameParams::Defaults), fb);
    effect.Render(SourceContext({.Params = pb}, UnsetFrameParams::Defaults), fb);

    // A run builds a 256 × 256 layer; switching between the two builds nothing that large.
    Probe::Start();
    for (int i = 0; i < 4; ++i)
        effect.Render(SourceContext({.Params = i % 2 == 0 ? pa : pb}, UnsetFrameParams::Defaults), fb);
    Probe::Stop();
    EXPECT_LT(Probe::Largest.load(), size_t{256} * 256 * sizeof(uint32_t));
    EXPECT_EQ(effect.CachedTexture(), Studio::TextureProgramRunner::RunResampled(*other, 256, 256));
    effect.Render(SourceContext({.Params = pa}, UnsetFrameParams::Defaults), fb);
    EXPECT_EQ(effect.CachedTexture(), Studio::TextureProgramRunner::RunResampled(*a.TextureProgram, 256, 256));
}

TEST(VortexTunnelSourceEffectTest, SamplingHelpers) {
    // Bilinear blend: quarter weights of four corners, alpha forced opaque.
    EXPECT_EQ(VortexTunnelSourceEffect::BilinearBlend(0x00000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0.5f, 0.5f),
              Argb(63, 63, 63));
    // Texture wraps: u = 255.5/256 blends column 255 with column 0.
    std::vector<uint32_t> tex(256 * 256, 0xFF000000u);
    for (int y = 0; y < 256; ++y) tex[y * 256] = 0xFFC80000u;
    EXPECT_EQ(Red(VortexTunnelSourceEffect::SampleTextureBilinearWrap(tex.data(), 255.5f / 256.0f, 0.0f)), 100);
    // Clamped sampling stays inside for hostile coordinates.
    const uint32_t px[4] = {Argb(10, 0, 0), Argb(20, 0, 0), Argb(30, 0, 0), Argb(40, 0, 0)};
    for (float c : {kNaN, kInf, -kInf, -5.0f, 1e30f}) {
        const uint32_t s = VortexTunnelSourceEffect::SamplePixelBilinearClamp(px, 2, 2, c, c);
        EXPECT_GE(Red(s), 10) << c;
        EXPECT_LE(Red(s), 40) << c;
        (void)VortexTunnelSourceEffect::SampleTextureBilinearWrap(tex.data(), c, c);
    }
    EXPECT_EQ(VortexTunnelSourceEffect::SamplePixelBilinearClamp(px, 1, 1, 0.5f, kNaN), Argb(10, 0, 0));
    // Hue: half a turn takes red to cyan; RGB→HSV of a mixed colour.
    const auto cyan = VortexTunnelSourceEffect::HueRotate({1.0f, 0.0f, 0.0f}, 0.5f);
    EXPECT_NEAR(cyan.R, 0.0f, 1e-6f);
    EXPECT_NEAR(cyan.G, 1.0f, 1e-6f);
    EXPECT_NEAR(cyan.B, 1.0f, 1e-6f);
    const auto hsv = VortexTunnelSourceEffect::RgbToHsv(0.2f, 0.8f, 0.4f);  // max g: ((b − r)/d + 2)/6
    EXPECT_NEAR(hsv.R, (0.2f / 0.6f + 2.0f) / 6.0f, 1e-6f);
    EXPECT_NEAR(hsv.G, 0.75f, 1e-6f);
    EXPECT_NEAR(hsv.B, 0.8f, 1e-6f);
    EXPECT_EQ(VortexTunnelSourceEffect::ClampToByte(kNaN), 0);
    EXPECT_EQ(VortexTunnelSourceEffect::ClampToByte(300.0f), 255);
    EXPECT_EQ(VortexTunnelSourceEffect::ClampToByte(12.9f), 12);
}

TEST(VortexTunnelSourceEffectTest, HostileValuesStillDrawAnOpaqueFrame) {
    const std::vector<std::function<void(VortexTunnelParams&)>> hostile = {
        [](auto& p) { p.VortexCx0 = kNaN; p.VortexWeight1 = kInf; },
        [](auto& p) { p.FeedbackWarpAmount = kInf; p.FeedbackAmount = 0.9f; p.IsolateFeedback = false; },
        [](auto& p) { p.FeedbackWarpAmount = kNaN; },
        [](auto& p) { p.OctaveScale = 3e38f; p.Octaves = 4; },
        [](auto& p) { p.VortexSpin0 = kNaN; p.HueSpeed = kInf; },
        [](auto& p) { p.Contrast = kInf; p.PaletteAmplitude = kNaN; },
        [](auto& p) { p.UseCosinePalette = false; p.WarpAmount = kInf; },
        [](auto& p) { p.FeedbackAmount = kNaN; p.MotionBlurAmount = kNaN; },
    };
    FrameBuffer prev(20, 70);
    for (size_t i = 0; i < hostile.size(); ++i) {
        VortexTunnelParams p;
        hostile[i](p);
        for (bool simd : {false, true}) {
            SimdSwitch sw(simd);
            VortexTunnelSourceEffect effect;
            FrameBuffer fb(20, 70);
            for (float t : {0.0f, kNaN, 1e30f}) {
                effect.Render(SourceContext({.Time = t, .Params = MakeParams(p), .Previous = &prev, .Layered = true},
                                            UnsetFrameParams::Defaults),
                              fb);
                EXPECT_TRUE(AllOpaque(fb)) << i;
            }
        }
    }
}

TEST(VortexTunnelSourceEffectTest, RecordListsAllMembersInDeclaredOrder) {
    namespace d = boost::describe;
    using Members = d::describe_members<VortexTunnelParams, d::mod_public>;
    EXPECT_EQ((boost::mp11::mp_size<Members>::value), 67u);
    const std::string text = Records::ToString(VortexTunnelParams{});
    EXPECT_EQ(text.rfind("VortexTunnelParams { VortexCount = 3, VortexCx0 = 0, VortexCy0 = 0, VortexCx1 = -0.6", 0), 0u) << text;
    EXPECT_NE(text.find("IsolateFeedback = True"), std::string::npos);
    EXPECT_NE(text.find("PaletteShiftB = 0, ProceduralTextureJson = , TextureProgram =  }"), std::string::npos) << text;
    VortexTunnelParams a, b;
    a.HueShift = b.HueShift = kNaN;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(Records::Hash(a), Records::Hash(b));
    b.VortexWarp5 = 2.0f;
    EXPECT_FALSE(a == b);
}

} // namespace VortexTunnelSourceEffectTestFile
