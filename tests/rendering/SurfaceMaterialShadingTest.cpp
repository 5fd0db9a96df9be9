/*
 * Checks the surface material's colour rules through the rasteriser by drawing one flat triangle
 * and reading one pixel inside it. ShadeCentre sets every corner to the same normal and (u, v), so
 * the sampled pixel carries exactly those inputs, and Unlit sets ambient to 1 so the written
 * colour is the base or texture colour before lighting. The cases cover checker and stripe
 * darkening, the UV gradient, baked texture lookup with wrapping and its fallbacks, each
 * environment blend mode, two-sided normals, and agreement of the fixed-colour and material entry
 * points under both settings of the 4-lane switch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "rendering/SurfaceMaterial.h"
#include "rendering/TriangleRasterizer.h"
#include "support/RasterScenes.h"

namespace SurfaceMaterialShadingTestFile {

using Orvanti::Core::Effects::Params::SurfaceEnvBlendMode;
using Orvanti::Core::Effects::Params::SurfaceTextureMode;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::SurfaceMaterial;
using Orvanti::Rendering::TriangleRasterizer;

namespace {

using RasterScenes::kNoFog;

// One triangle at depth 1 (camera z −1, 90° view, 64 × 64) with one normal and one (u, v)
// at every corner, so the pixel under test has exactly those values.
struct Flat {
    float nx = 0, ny = 0, nz = -1, u = 0, v = 0;
};

// A caller passes its own rasteriser to carry a texture across calls; otherwise a fresh 64 × 64
// one is used. The corners map to columns 16 … 48 and rows 16 … 48, so pixel (24, 30) is inside,
// lit from (0, 0, −1) with no flash or fog.
uint32_t ShadeCentre(const SurfaceMaterial& m, const Flat& f, TriangleRasterizer* shared = nullptr) {
    TriangleRasterizer own(64, 64);
    TriangleRasterizer& r = shared ? *shared : own;
    FrameBuffer fb(64, 64);
    r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
    const std::vector<float> x{-0.5f, 0.5f, -0.5f}, y{-0.5f, -0.5f, 0.5f}, z(3, 0.0f);
    const std::vector<float> nx(3, f.nx), ny(3, f.ny), nz(3, f.nz), u(3, f.u), v(3, f.v);
    r.RasterizeTriangles(fb, x, y, z, nx, ny, nz, u, v, 3, m, 0, 0, -1, 0);
    return fb.Pixels[30 * 64 + 24];
}

uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
int Byte(double c) { return static_cast<int>(std::clamp(c * 255.0, 0.0, 255.0)); }

// Ambient 1 and nothing else: the lit colour is the colour before lighting.
SurfaceMaterial Unlit(SurfaceTextureMode mode, float r = 0.8f, float g = 0.6f, float b = 0.4f) {
    return {.ColorR = r, .ColorG = g, .ColorB = b, .Ambient = 1, .TextureMode = mode, .TextureFreqU = 1,
            .TextureFreqV = 1};
}

} // namespace

// Dark cells are those whose truncated u and v cells sum to an odd positive number: (1.5, 0.5)
// gives 1 and is dark, while (−1.5, 0.5) gives −1 and stays light.
TEST(SurfaceMaterialShadingTest, CheckerDarkensOddCellsWithTruncatedSums) {
    struct Case {
        float u, v;
        bool dark;
    };
    const Case cases[] = {{1.5f, 0.5f, true},   {2.5f, 0.5f, false}, {-1.5f, 0.5f, false},
                          {-0.5f, 0.5f, false}, {0.5f, 1.5f, true},  {1.5f, -1.5f, false}};
    for (const Case& c : cases) {
        const float k = c.dark ? 0.35f : 1.0f;
        EXPECT_EQ(ShadeCentre(Unlit(SurfaceTextureMode::Checker), {.u = c.u, .v = c.v}),
                  Rgb(Byte(0.8f * k), Byte(0.6f * k), Byte(0.4f * k)))
            << c.u << "," << c.v;
    }
}

TEST(SurfaceMaterialShadingTest, StripesDarkenWhereTheSineOfUIsNegative) {
    for (float u : {0.25f, 0.75f, 1.25f, -0.25f, 0.4f}) {
        // Stripes darken by 0.3 where sin(2πu) < 0, so u = 0.75 and −0.25 are dark and 0.25 and
        // 0.4 light.
        const bool dark = std::sin(u * 2.0 * M_PI) < 0;
        const float k = dark ? 0.3f : 1.0f;
        EXPECT_EQ(ShadeCentre(Unlit(SurfaceTextureMode::Stripes), {.u = u, .v = 0.9f}),
                  Rgb(Byte(0.8f * k), Byte(0.6f * k), Byte(0.4f * k)))
            << u;
    }
}

TEST(SurfaceMaterialShadingTest, GradientAndBakedReplaceTheBaseColour) {
    // Red follows u (0.25 → 63) and green v (0.5 → 127); blue is 191 here.
    EXPECT_EQ(ShadeCentre(Unlit(SurfaceTextureMode::UVGradient), {.u = 0.25f, .v = 0.5f}), Rgb(63, 127, 191));

    // 4 × 2 texels; u wraps (1.0 → column 0, −0.25 → column 3), v is not flipped.
    const std::vector<uint32_t> texels{0x00101010, 0x00202020, 0x00303030, 0x00404040,
                                       0x12500000, 0x34006000, 0x56000070, 0x78808080};
    TriangleRasterizer r(64, 64);
    r.Texture = texels;
    r.TextureWidth = 4, r.TextureHeight = 2;
    struct Case {
        float u, v;
        uint32_t expected; // alpha ignored
    };
    // (0.3, 0.2) lands in column 1 of row 0, and v = −0.4 wraps to row 1; each texel's own alpha
    // is replaced by 0xFF.
    const Case cases[] = {{1.0f, 0.5f, 0xFF500000u}, {-0.25f, 0.75f, 0xFF808080u}, {0.3f, 0.2f, 0xFF202020u},
                          {0.6f, -0.4f, 0xFF000070u}};
    for (const Case& c : cases)
        EXPECT_EQ(ShadeCentre(Unlit(SurfaceTextureMode::Baked), {.u = c.u, .v = c.v}, &r), c.expected)
            << c.u << "," << c.v;

    // No texture, or one whose stated size does not fit its texels: the base colour.
    const uint32_t base = Rgb(Byte(0.8f), Byte(0.6f), Byte(0.4f));
    // Each of these inputs falls back to the base colour: a stated size needing more texels than
    // are held, width 0, no texels, and a texture mode value outside the enumeration.
    r.TextureWidth = 5; // 5 × 2 > 8 texels
    EXPECT_EQ(ShadeCentre(Unlit(SurfaceTextureMode::Baked), {.u = 0.9f, .v = 0.9f}, &r), base);
    r.TextureWidth = 0;
    EXPECT_EQ(ShadeCentre(Unlit(SurfaceTextureMode::Baked), {.u = 0.9f, .v = 0.9f}, &r), base);
    r.Texture = {};
    r.TextureWidth = 4;
    EXPECT_EQ(ShadeCentre(Unlit(SurfaceTextureMode::Baked), {.u = 0.9f, .v = 0.9f}, &r), base);
    EXPECT_EQ(ShadeCentre(Unlit(static_cast<SurfaceTextureMode>(9)), {.u = 0.9f, .v = 0.9f}), base);
}

TEST(SurfaceMaterialShadingTest, EnvironmentModesMixTheGreyTerm) {
    // Normal (0.6, 0, −0.8): g = sqrt((1 − 2·0.3) · 1) = sqrt(0.4).
    const double g = std::sqrt(0.4), c = 0.5, a = 0.5;
    const double overlay = g < 0.5 ? 2 * c * g : 1 - 2 * (1 - c) * (1 - g);
    struct Case {
        SurfaceEnvBlendMode mode;
        double expected;
    };
    // A blend mode value outside the enumeration mixes like Linear.
    const Case cases[] = {
        {SurfaceEnvBlendMode::Linear, c * (1 - a) + g * a},
        {SurfaceEnvBlendMode::Additive, std::min(1.0, c + a * g)},
        {SurfaceEnvBlendMode::Screen, 1 - (1 - c) * (1 - g * a)},
        {SurfaceEnvBlendMode::Multiply, c * (1 - (1 - g) * a)},
        {SurfaceEnvBlendMode::Overlay, c + (overlay - c) * a},
        {static_cast<SurfaceEnvBlendMode>(-3), c * (1 - a) + g * a},
    };
    for (const Case& k : cases) {
        SurfaceMaterial m = Unlit(SurfaceTextureMode::Solid, 0.5f, 0.5f, 0.5f);
        m.EnvBlend = 0.5f;
        m.EnvBlendMode = k.mode;
        const int e = Byte(k.expected);
        EXPECT_EQ(ShadeCentre(m, {.nx = 0.6f, .nz = -0.8f}), Rgb(e, e, e)) << static_cast<int>(k.mode);
    }

    // At a silhouette g = 0: Linear and Multiply at full strength give black.
    for (auto mode : {SurfaceEnvBlendMode::Linear, SurfaceEnvBlendMode::Multiply}) {
        SurfaceMaterial m = Unlit(SurfaceTextureMode::Solid);
        m.EnvBlend = 1, m.EnvBlendMode = mode;
        EXPECT_EQ(ShadeCentre(m, {.nx = 1, .nz = 0}), Rgb(0, 0, 0));
    }

    // The term applies only above 0.001: a huge ambient makes the 0.0011 × g visible.
    SurfaceMaterial m{.Ambient = 1000, .EnvBlend = 0.001f, .EnvBlendMode = SurfaceEnvBlendMode::Additive};
    EXPECT_EQ(ShadeCentre(m, {}), Rgb(0, 0, 0));
    m.EnvBlend = 0.0011f;
    EXPECT_EQ(ShadeCentre(m, {}), Rgb(255, 255, 255));
}

TEST(SurfaceMaterialShadingTest, TwoSidedDecidesWhetherBackFacingNormalsTurn) {
    // The single light is (0, 0, −1) and flash is 0, so only the normal's sign decides between
    // ambient alone and ambient plus diffuse.
    const SurfaceMaterial lit{.ColorR = 1, .ColorG = 1, .ColorB = 1, .Ambient = 0.1f, .Diffuse = 0.6f};
    SurfaceMaterial twoSided = lit;
    twoSided.TwoSided = true;
    EXPECT_EQ(ShadeCentre(lit, {.nz = 1}), Rgb(25, 25, 25));       // faces away: ambient only
    EXPECT_EQ(ShadeCentre(twoSided, {.nz = 1}), Rgb(178, 178, 178)); // turned: 0.7
}

TEST(SurfaceMaterialShadingTest, SolidTwoSidedWithoutEnvironmentMatchesTheFixedColourPath) {
    // 600 random corners make 200 triangles; the fixed seed keeps the scene the same on every run.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-1.0f, 1.0f), n(-1.0f, 1.0f);
    std::vector<float> x, y, z, nx, ny, nz, u, v;
    for (int i = 0; i < 600; ++i) {
        x.push_back(pos(rng)), y.push_back(pos(rng)), z.push_back(pos(rng) + 0.5f);
        nx.push_back(n(rng)), ny.push_back(n(rng)), nz.push_back(n(rng)), u.push_back(n(rng)), v.push_back(n(rng));
    }
    const SurfaceMaterial m{.ColorR = 0.7f, .ColorG = 0.4f, .ColorB = 0.9f, .Ambient = 0.1f, .Diffuse = 0.8f,
                            .Specular = 0.5f, .SpecularPower = 16, .TwoSided = true};
    for (bool simd : {false, true}) {
        // UseSimd is a static switch, so it is set before each rasteriser is built and reset to
        // true afterwards for the tests that follow.
        TriangleRasterizer::UseSimd = simd;
        TriangleRasterizer r(128, 96);
        FrameBuffer fixed(128, 96), material(128, 96);
        r.BeginFrame(-2, 60, 1, 3, 0.2f, 0.2f, 0.2f);
        // The overload without u and v draws the fixed colour; with a Solid, two-sided material
        // and no environment term the uv overload must produce identical pixels.
        r.RasterizeTriangles(fixed, x, y, z, nx, ny, nz, 600, m, 0.3f, 0.5f, -1, 0.2f);
        r.BeginFrame(-2, 60, 1, 3, 0.2f, 0.2f, 0.2f);
        r.RasterizeTriangles(material, x, y, z, nx, ny, nz, u, v, 600, m, 0.3f, 0.5f, -1, 0.2f);
        EXPECT_EQ(fixed.Pixels, material.Pixels);
    }
    TriangleRasterizer::UseSimd = true;
}

} // namespace SurfaceMaterialShadingTestFile
