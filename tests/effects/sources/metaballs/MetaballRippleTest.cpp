// The three normal ripples against a slow double-precision reference, their switches
// (amplitude limit, unknown modes, direction fallback) and their effect on a frame.
#include "effects/sources/metaballs/MetaballRipple.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "effects/sources/metaballs/MetaballMCSourceEffect.h"
#include "support/MetaballsTestContext.h"

namespace MetaballRippleTestFile {

using namespace MetaballsTest;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::MetaballParams;
using Orvanti::Core::Effects::Params::RippleMode;
using Orvanti::Effects::Sources::ApplyRipple;
using Orvanti::Effects::Sources::MetaballMCSourceEffect;
using Orvanti::Effects::Sources::NormaliseRippleDirection;
using Orvanti::Effects::Sources::RippleBalls;
using Orvanti::Effects::Sources::RippleSettings;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

// Double-precision vector used only by the reference ripple, so its results are independent of the
// float code under test.
struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(V3 a) { return std::sqrt(Dot(a, a)); }

// The ripple as the formulas state it, one mode per branch, in double precision.
V3 ReferenceRipple(int mode, double A, double F, double phi, V3 k, const std::vector<V3>& balls, double r2, V3 P,
                   V3 n) {
    // Below eps, a tangent, a distance squared or a total weight counts as zero, and the normal is
    // returned unchanged instead of divided by nearly nothing.
    const double eps = 1e-4;
    V3 out = n;
    // Plane wave: the slope s = A·F·cos(F·(P·k) + φ) tilts n along the part of k lying in the
    // surface. If k is nearly parallel to n, that part vanishes and n is returned.
    if (mode == 1) {
        const double s = A * F * std::cos(F * Dot(P, k) + phi);
        const V3 tau = k - Dot(k, n) * n;
        if (Length(tau) < eps) return n;
        out = n + (s / Length(tau)) * tau;
    } else {
        // Field-weighted (0) and multi-source (2) modes use only balls with eps ≤ d² < r². A ball
        // sitting on P, or one outside the radius, adds nothing.
        double W = 0, rho = 0;
        V3 tau{0, 0, 0};
        for (const V3& c : balls) {
            const double d2 = Dot(P - c, P - c);
            if (d2 < eps || d2 >= r2) continue;
            const double r = std::sqrt(d2);
            const V3 e = (1 / r) * (P - c);
            const V3 ti = e - Dot(e, n) * n;
            if (Length(ti) < eps) continue;
            // The falloff is 1 at a centre and 0 at the radius. For example, d² = 0.16 and r² =
            // 0.64 give w = 0.75³ ≈ 0.42.
            const double w = std::pow(1 - d2 / r2, 3);
            W += w;
            rho += w * r;
            // Mode 0 sums plain weighted directions and applies one wave later. Mode 2 gives each
            // ball its own wave term at its own distance r.
            const double weight = mode == 0 ? w : A * F * std::cos(F * r + phi) * w;
            tau = tau + (weight / Length(ti)) * ti;
        }
        if (W < eps) return n;
        if (mode == 0) {
            // Mode 0 takes the wave's phase from the weight-averaged distance ρ/W, so one slope is
            // applied along the summed direction.
            const double s = A * F * std::cos(F * rho / W + phi);
            if (Length(tau) < eps) return n;
            out = n + (s / Length(tau)) * tau;
        } else {
            // Mode 2 divides the summed per-ball slopes by the total weight.
            out = n + (1 / W) * tau;
        }
    }
    const double len = Length(out);
    // The result is renormalised unless it has collapsed to near zero.
    return len > eps ? (1 / len) * out : out;
}

// Flattens the mesh normals to x, y, z per vertex so that whole frames compare with one vector
// equality.
std::vector<float> NormalsOf(const MetaballMCSourceEffect& e) {
    const auto& m = e.Mesh();
    std::vector<float> n;
    for (int i = 0; i < e.VertexCount(); ++i) n.insert(n.end(), {m.NX[i], m.NY[i], m.NZ[i]});
    return n;
}

std::vector<float> PositionsOf(const MetaballMCSourceEffect& e) {
    const auto& m = e.Mesh();
    std::vector<float> p;
    for (int i = 0; i < e.VertexCount(); ++i) p.insert(p.end(), {m.X[i], m.Y[i], m.Z[i]});
    return p;
}

} // namespace

TEST(MetaballRippleTest, EveryModeMatchesTheReferenceTilt) {
    const std::array<float, 3> bx = {0.1f, -0.3f, 0.35f}, by = {0.2f, 0.0f, -0.25f}, bz = {0.0f, 0.15f, 0.1f};
    const float r2 = 0.64000005f;
    // The ball arrays and the radius squared are the same ones the reference loop reads.
    const RippleBalls balls{bx, by, bz, r2};
    std::vector<V3> centres;
    for (int i = 0; i < 3; ++i) centres.push_back({bx[i], by[i], bz[i]});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-0.7f, 0.7f), dir(-1.0f, 1.0f);
    for (int mode = 0; mode <= 2; ++mode) {
        RippleSettings s;
        s.Amplitude = 0.35f, s.Frequency = 8.0f, s.Phase = -2.6f;
        s.Mode = static_cast<RippleMode>(mode);
        // The direction goes through the production normaliser, so both sides use the same unit
        // vector.
        NormaliseRippleDirection(0.3f, -0.5f, 0.8f, s.DirX, s.DirY, s.DirZ);
        int tilted = 0;
        for (int trial = 0; trial < 200; ++trial) {
            const float px = coord(rng), py = coord(rng), pz = coord(rng);
            float nx = dir(rng), ny = dir(rng), nz = dir(rng);
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len, ny /= len, nz /= len;
            const V3 expected = ReferenceRipple(mode, s.Amplitude, s.Frequency, s.Phase, {s.DirX, s.DirY, s.DirZ},
                                                centres, r2, {px, py, pz}, {nx, ny, nz});
            const float ox = nx, oy = ny, oz = nz;
            ApplyRipple(s, balls, px, py, pz, nx, ny, nz);
            // Each component must agree within 2e-5, which allows for float against double
            // arithmetic.
            ASSERT_NEAR(nx, expected.x, 2e-5) << "mode " << mode << " trial " << trial;
            ASSERT_NEAR(ny, expected.y, 2e-5) << "mode " << mode << " trial " << trial;
            ASSERT_NEAR(nz, expected.z, 2e-5) << "mode " << mode << " trial " << trial;
            tilted += (nx != ox || ny != oy || nz != oz);
        }
        // Requiring more than 50 of the 200 samples to tilt keeps the test from passing on points
        // the ripple leaves unchanged.
        EXPECT_GT(tilted, 50) << "mode " << mode;
    }
}

TEST(MetaballRippleTest, DirectionFallsBackToXWhenTooShort) {
    struct Case {
        float X, Y, Z, Ex, Ey, Ez;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A length of 0.0001 still falls back to +x, while 0.00011 is normalised. (3,4,0) becomes
    // (0.6,0.8,0), and a NaN component also falls back to +x.
    const Case cases[] = {{0, 0, 0, 1, 0, 0},       {0, 0.0001f, 0, 1, 0, 0}, {0, 0.00011f, 0, 0, 1, 0},
                          {0, 0, -4, 0, 0, -1},     {3, 4, 0, 0.6f, 0.8f, 0}, {nan, 1, 0, 1, 0, 0}};
    for (const Case& c : cases) {
        float x, y, z;
        NormaliseRippleDirection(c.X, c.Y, c.Z, x, y, z);
        EXPECT_NEAR(x, c.Ex, 1e-6f);
        EXPECT_NEAR(y, c.Ey, 1e-6f);
        EXPECT_NEAR(z, c.Ez, 1e-6f);
    }
}

TEST(MetaballRippleTest, FrameRipplesOnlyAboveTheLimitWithAKnownModeAndKeepsTheGeometry) {
    // Each call draws a new 96×64 effect once at time 1.1 and returns its normals and positions.
    auto render = [](MetaballParams p, std::optional<Orvanti::Core::GlobalFrameParams> frame) {
        MetaballMCSourceEffect effect(96, 64);
        FrameBuffer fb(96, 64);
        effect.Render(
            SourceContext({.Time = 1.1f, .Params = MakeParams(p), .FrameParams = frame}, UnsetFrameParams::None), fb);
        return std::make_pair(NormalsOf(effect), PositionsOf(effect));
    };
    const auto [still, stillPositions] = render(MetaballParams{}, RipplePulse(0.0f));
    ASSERT_FALSE(still.empty());

    struct Case {
        const char* Name;
        float Amplitude;
        RippleMode Mode;
        std::optional<Orvanti::Core::GlobalFrameParams> Frame;
        bool Ripples;
    };
    // Amplitude exactly 0.001 does not ripple but 0.0015 does, so the limit is strict. A frame
    // pulse ripples with zero amplitude only when frame parameters are given. Modes 3 and −1
    // change nothing even with amplitude and pulse.
    const Case cases[] = {
        {"amplitude exactly at the limit", 0.001f, RippleMode::FieldWeighted, RipplePulse(0.0f), false},
        {"amplitude above the limit", 0.0015f, RippleMode::FieldWeighted, RipplePulse(0.0f), true},
        {"frame pulse alone", 0.0f, RippleMode::FieldWeighted, RipplePulse(0.3f), true},
        {"pulse without frame parameters", 0.0f, RippleMode::FieldWeighted, std::nullopt, false},
        {"plane wave", 0.2f, RippleMode::PlaneWave, std::nullopt, true},
        {"multi source", 0.2f, RippleMode::MultiSource, std::nullopt, true},
        {"unknown mode 3", 0.5f, static_cast<RippleMode>(3), RipplePulse(0.3f), false},
        {"negative mode", 0.5f, static_cast<RippleMode>(-1), std::nullopt, false},
    };
    for (const Case& c : cases) {
        MetaballParams p;
        p.RippleAmplitude = c.Amplitude;
        p.RippleMode = c.Mode;
        const auto [normals, positions] = render(p, c.Frame);
        // Positions must match bit for bit, so the ripple may change only normals.
        EXPECT_EQ(positions, stillPositions) << c.Name << ": ripples never move the surface";
        EXPECT_EQ(normals != still, c.Ripples) << c.Name;
    }

    // A zero plane-wave direction acts as +x.
    MetaballParams zeroDir;
    zeroDir.RippleAmplitude = 0.2f, zeroDir.RippleMode = RippleMode::PlaneWave;
    zeroDir.RippleDirX = 0.0f;
    MetaballParams xDir = zeroDir;
    xDir.RippleDirX = 1.0f;
    MetaballParams yDir = zeroDir;
    yDir.RippleDirY = 1.0f;
    EXPECT_EQ(render(zeroDir, std::nullopt).first, render(xDir, std::nullopt).first);
    // A +y direction gives different normals, so the +x match above is not due to direction being
    // ignored.
    EXPECT_NE(render(zeroDir, std::nullopt).first, render(yDir, std::nullopt).first);
}

} // namespace MetaballRippleTestFile
