/*
 * Checks the bump-map source effect. A double-precision reference, built straight from the height,
 * normal and lighting formulas, is compared channel by channel against the scalar kernel. The
 * 4-lane kernel is then compared against the scalar one with looser limits. `Render` switches the
 * global `UseSimd` flag for a single render and restores it, so each comparison picks a kernel
 * explicitly. Hand-worked values, null params, serial against parallel rows, hostile numbers and
 * zero-sized frames are covered too.
 */
#include "effects/sources/bumpmap/BumpMapSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "rendering/ParallelRender.h"

namespace BumpMapSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::BumpMapParams;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

EffectContext Ctx(float time, const BumpMapParams* p, float flash = 0.0f) {
    return SourceContext({.Time = time, .Params = Orvanti::Tests::ParamsOrNull(p), .Flash = flash},
                         UnsetFrameParams::None);
}

// `exchange` saves the previous kernel choice, and the flag is restored after rendering because it
// is shared by all effects.
std::vector<uint32_t> Render(const BumpMapParams* p, int w, int h, float t, bool simd, float flash = 0.0f) {
    const bool was = BumpMapSourceEffect::UseSimd.exchange(simd);
    FrameBuffer fb(w, h);
    BumpMapSourceEffect fx;
    fx.Render(Ctx(t, p, flash), fb);
    BumpMapSourceEffect::UseSimd = was;
    return fb.Pixels;
}

// The relief in double precision, straight from the formulas.
double RefHeight(double x, double y, const BumpMapParams& p, double t) {
    // Both coordinates are scaled by the bump frequency, and `r2` is the squared distance from the
    // origin in that scaled space.
    const double X = x * p.BumpFrequency, Y = y * p.BumpFrequency, r2 = X * X + Y * Y;
    double m;
    // Patterns 1–3 have their own formulas; 0 and any other value, such as −1 or 4, fall to the
    // default.
    switch (p.HeightPattern) {
    case 1: m = (std::sin(X + 0.3 * t) + std::sin(0.8 * Y - 0.25 * t) + std::sin(0.5 * (X + Y) + 0.4 * t) + std::cos(std::sqrt(r2 + 1) + 0.5 * t)) * 0.25; break;
    case 2: m = (std::sin(std::sin(0.6 * Y) + 1.7 * X + 0.2 * t) + 0.5 * std::sin(2.1 * Y + 0.15 * t)) * 0.5; break;
    case 3: m = std::fabs(std::sin(1.3 * X + 0.3 * t)) * std::fabs(std::sin(1.3 * Y + 0.25 * t)) - 0.3; break;
    default: m = std::sin(X + 0.4 * t) * std::sin(Y + 0.31 * t) + 0.4 * std::sin(0.7 * (X + Y) + 0.55 * t) + 0.3 * std::sin(0.6 * std::sqrt(r2) - 0.7 * t); break;
    }
    // Maps the pattern value into [0, 1]: pattern 3 at the origin at t = 0 gives −0.3, then
    // −0.3·1·0.5 + 0.5 = 0.35.
    return std::clamp(m * p.BumpAmplitude * 0.5 + 0.5, 0.0, 1.0);
}

std::vector<uint32_t> Reference(const BumpMapParams& p, int W, int H, double t, double flash) {
    double lx = p.LightX, ly = p.LightY, lz = p.LightZ;
    // The animated light orbits in x and y at different rates while its z stays fixed.
    if (p.AnimatedLight) { const double a = t * p.LightOrbitSpeed; lx = p.LightX * std::cos(a); ly = p.LightY * std::sin(0.73 * a); }
    double l = std::sqrt(lx * lx + ly * ly + lz * lz);
    // A zero-length light is left unnormalised, so it stays zero and adds no diffuse light.
    if (l > 0.0001) { lx /= l; ly /= l; lz /= l; }
    // The half vector lies between the light and a viewer on +z.
    double vx = lx, vy = ly, vz = lz + 1;
    l = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (l > 0.0001) { vx /= l; vy /= l; vz /= l; }
    // Flash raises the specular weight; `e` is one and a half pixel widths in u and serves as the
    // step on both axes.
    const double kS = flash * p.FlashSpecBoost + p.SpecularStrength, sx = t * p.ScrollX, sy = t * p.ScrollY, e = 1.5 / W;
    std::vector<uint32_t> out;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double u = double(x) / W, v = double(y) / H;
            auto h = [&](double a, double b) { return RefHeight(a, b, p, t); };
            const double h0 = h(u + sx, v + sy), hR = h(u + e + sx, v + sy), hL = h(u - e + sx, v + sy);
            const double hD = h(u + sx, v + e + sy), hU = h(u + sx, v - e + sy);
            // Central differences give the slope, and z is fixed at 0.06; the 0.0036 in the length
            // is 0.06².
            double nx = (hL - hR) / (2 * e), ny = (hU - hD) / (2 * e), nz = 0.06;
            const double n = std::sqrt(nx * nx + ny * ny + 0.0036);
            if (n > 0.0001) { nx /= n; ny /= n; nz = 0.06 / n; }
            const double diffuse = std::clamp(nx * lx + ny * ly + nz * lz, 0.0, 1.0);
            const double spec = std::clamp(nx * vx + ny * vy + nz * vz, 0.0, 1.0);
            // With `SpecularPower` 0, `pow` returns 1, so the full `kS` is added everywhere.
            const double light = std::pow(spec, p.SpecularPower) * kS + diffuse * p.DiffuseStrength + p.AmbientLight;
            const double c = h0 * p.HeightColorize;
            // Truncates toward zero and then clamps to a byte.
            auto ch = [](double v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v), 0, 255)); };
            out.push_back(0xFF000000u | ch((c * (1 - p.ObjectR) + p.ObjectR) * light * 255) << 16 |
                          ch((c * (0.5 - p.ObjectG) * 0.5 + p.ObjectG) * light * 255) << 8 | ch(light * (p.ObjectB - 0.3 * c) * 255));
        }
    return out;
}

// Largest channel difference and the share of channels that differ by more than `loose`.
std::pair<int, double> Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int loose) {
    int worst = 0, over = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s : {0, 8, 16}) {
            const int d = std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF));
            worst = std::max(worst, d);
            over += d > loose;
        }
    return {worst, double(over) / (a.size() * 3)};
}

} // namespace

TEST(BumpMapSourceEffectTest, HeightPatternsWorkedByHand) {
    EXPECT_FLOAT_EQ(BumpMapSourceEffect::Height(0, 0, 3.5f, 1, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(BumpMapSourceEffect::Height(0, 0, 3.5f, 1, 0, 3), 0.35f);                     // (0 - 0.3) / 2 + 0.5
    // At the origin pattern 1 reduces to cos 1 / 4, scaled by 0.5 and offset by 0.5.
    EXPECT_FLOAT_EQ(BumpMapSourceEffect::Height(0, 0, 3.5f, 1, 0, 1), float(std::cos(1.0) * 0.125 + 0.5));
    // The fourth argument scales the relief: at 8, pattern 3 gives −0.3·8·0.5 + 0.5 = −0.7, which
    // clamps to 0.
    EXPECT_FLOAT_EQ(BumpMapSourceEffect::Height(0, 0, 3.5f, 8, 0, 3), 0.0f);                      // clamped below
    // Out-of-range patterns 4 and −1 must behave like pattern 0.
    EXPECT_FLOAT_EQ(BumpMapSourceEffect::Height(0.3f, 0.2f, 3.5f, 1, 2, 4), BumpMapSourceEffect::Height(0.3f, 0.2f, 3.5f, 1, 2, 0));
    EXPECT_FLOAT_EQ(BumpMapSourceEffect::Height(0.3f, 0.2f, 3.5f, 1, 2, -1), BumpMapSourceEffect::Height(0.3f, 0.2f, 3.5f, 1, 2, 0));
}

TEST(BumpMapSourceEffectTest, FlatReliefUnderAZeroLightShowsAmbientPlusSpecular) {
    // Amplitude 0: height 0.5 everywhere, normal (0, 0, 1). Light (0, 0, 0) stays unnormalised,
    // so diffuse is 0 and the half vector is (0, 0, 1): light = 0.12 + 0.9 = 1.02, c = 0.2.
    // Red (0.2·0.5 + 0.5)·1.02·255 = 156.06, green (0.2·(−0.2)·0.5 + 0.7)·1.02·255 = 176.87,
    // blue 1.02·(1 − 0.06)·255 = 244.49. With full flash kS = 1.4: 232.56, 263 → 255, 364 → 255.
    BumpMapParams p;
    p.BumpAmplitude = 0;
    p.AnimatedLight = false;
    p.LightX = p.LightY = p.LightZ = 0;
    for (bool simd : {false, true}) {
        for (uint32_t px : Render(&p, 13, 7, 1.5f, simd)) ASSERT_EQ(px, 0xFF9CB0F4u) << simd;
        for (uint32_t px : Render(&p, 13, 7, 1.5f, simd, 1.0f)) ASSERT_EQ(px, 0xFFE8FFFFu) << simd;
    }
}

TEST(BumpMapSourceEffectTest, ScalarKernelMatchesDoublePrecisionReference) {
    struct Case { BumpMapParams p; float t; float flash; };
    // The cases include specular power 0 and colours outside [0, 1], so the clamping in both paths
    // is compared.
    std::vector<Case> cases = {{{}, 0.0f, 0.0f}, {{}, 2.7f, 0.4f}};
    for (int pattern : {1, 2, 3}) { BumpMapParams p; p.HeightPattern = pattern; cases.push_back({p, 1.1f, 0.0f}); }
    { BumpMapParams p; p.SpecularPower = 0; p.AnimatedLight = false; cases.push_back({p, 0.5f, 0.0f}); }
    { BumpMapParams p; p.ObjectR = 2; p.ObjectB = -1; p.HeightColorize = 3; cases.push_back({p, 0.5f, 0.0f}); }
    for (const Case& c : cases) {
        const auto got = Render(&c.p, 48, 27, c.t, false, c.flash);
        const auto [worst, share] = Compare(got, Reference(c.p, 48, 27, c.t, c.flash), 1);
        // Single against double precision: a step of one where a value sits on a boundary.
        EXPECT_LE(worst, 2) << c.p.HeightPattern;
        EXPECT_LT(share, 0.02) << c.p.HeightPattern;
    }
}

TEST(BumpMapSourceEffectTest, FourLaneKernelTracksScalarKernel) {
    // Every pattern with the default specular power (a power of two), whole powers with
    // several bits (the show's 20) and none, and powers the 4-lane kernel raises through its
    // log2 and 2^x polynomials. Both frames are 3 pixels over a multiple of
    // four wide, so the 4-lane rows end in scalar pixels. At 1283×40 each row samples v ± e
    // itself; at 323×180 (16:9) the vertical slope comes from the neighbouring rows.
    struct Case { int pattern; float power; };
    struct Size { int w, h; double share; };
    // The allowed share of differing channels is set per frame size, looser for the frame whose
    // vertical slope comes from neighbouring rows.
    for (const Size size : {Size{1283, 40, 0.002}, Size{323, 180, 0.005}})
        for (const Case c : {Case{0, 32.0f}, Case{1, 32.0f}, Case{2, 32.0f}, Case{3, 32.0f}, Case{1, 77.7f},
                             Case{0, 12.5f}, Case{2, 0.5f}, Case{2, 20.0f}, Case{0, 7.0f}, Case{1, 0.0f}}) {
            BumpMapParams p;
            p.HeightPattern = c.pattern;
            p.SpecularPower = c.power;
            const auto [worst, share] =
                Compare(Render(&p, size.w, size.h, 3.3f, true), Render(&p, size.w, size.h, 3.3f, false), 2);
            // Where the height clamps at 0 or 1 the normal jumps, and the polynomial sines (and
            // the rows' spacing) move that edge by a fraction of a pixel; elsewhere the two
            // mostly agree within two steps.
            EXPECT_LT(share, size.share) << size.w << "x" << size.h << " pattern " << c.pattern << " power " << c.power
                                         << " worst " << worst;
        }
}

TEST(BumpMapSourceEffectTest, DefaultsSerialParallelAndHostileValues) {
    const BumpMapParams defaults;
    // Null params must render exactly as default params.
    EXPECT_EQ(Render(nullptr, 64, 70, 1, true), Render(&defaults, 64, 70, 1, true));
    // The parallel flag is global, so the old value is saved and restored after the serial and
    // parallel renders are compared.
    const bool was = Orvanti::Rendering::ParallelRender::UseParallel.exchange(false);
    const auto a = Render(&defaults, 200, 130, 2, true);
    Orvanti::Rendering::ParallelRender::UseParallel = true;
    EXPECT_EQ(a, Render(&defaults, 200, 130, 2, true));
    Orvanti::Rendering::ParallelRender::UseParallel = was;

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // These hostile values only have to leave every pixel opaque in both kernels.
    for (float v : {nan, inf, -inf, 3e38f}) {
        BumpMapParams h;
        h.BumpFrequency = h.BumpAmplitude = h.SpecularPower = h.LightX = h.ScrollX = h.ObjectR = v;
        for (bool simd : {false, true})
            for (uint32_t px : Render(&h, 9, 5, 1, simd)) EXPECT_EQ(px >> 24, 0xFFu);
    }
    // Frames of zero width and zero height are rendered with no expectation beyond the call
    // returning.
    Render(&defaults, 0, 5, 1, true);
    Render(&defaults, 5, 0, 1, false);
}

} // namespace BumpMapSourceEffectTestFile
