// Morph surface: grid sizes, morph radii, the spin order, the twist, flat and smooth
// normals (all against the surfaces and hand-worked rotations), then the drawing: clear
// or layer, filled versus wire, the texture sources, and hostile records.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "core/MathConstants.h"
#include "effects/sources/surfaces/MorphSurfaceSourceEffect.h"
#include "textures/TextureOp.h"
#include "textures/TextureProgram.h"
#include "support/TestNumbers.h"

namespace MorphSurfaceSourceEffectTestFile {

using namespace Orvanti::Core::Effects::Params;
using Orvanti::Core::Textures::TextureStudio::TextureOp;
using Orvanti::Core::Textures::TextureStudio::TextureProgram;
using Orvanti::Effects::Sources::MorphSurfaceSourceEffect;
using Orvanti::Effects::Sources::Surfaces::IParametricSurface;
using Orvanti::Effects::Sources::Surfaces::TorusSurface;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {
// Frame size used by Draw and by most effects built here; 192 × 108 keeps a 16:9 aspect.
constexpr int W = 192, H = 108;
using TestNumbers::kNaN;
using TestNumbers::kInf;
using Orvanti::Core::Num::kHalfPi;

// Starts from the default record but zeroes all three spin speeds before the caller's lambda runs,
// so the mesh is unrotated at any time unless the lambda sets a speed itself.
template <class F>
MorphSurfaceParams With(F set) {
    MorphSurfaceParams p;
    p.RotSpeedX = p.RotSpeedY = p.RotSpeedZ = 0.0f;
    set(p);
    return p;
}

// One mesh vertex gathered from the effect's separate per-attribute arrays: position, then normal.
struct Vertex {
    float x, y, z, nx, ny, nz;
};

// The first vertex whose grid coordinates are exactly (u, v).
std::optional<Vertex> At(const MorphSurfaceSourceEffect& e, float u, float v) {
    // Exact float comparison only finds vertices whose u and v are representable grid values, such
    // as 0.25 with 4 subdivisions or 0.125 with 8; anything else returns nullopt.
    for (int i = 0; i < e.VertexCount(); ++i)
        if (e.U()[i] == u && e.V()[i] == v) return Vertex{e.X()[i], e.Y()[i], e.Z()[i], e.NX()[i], e.NY()[i], e.NZ()[i]};
    return std::nullopt;
}

// Row-major lookup; y is widened to size_t before the multiply so the index is computed in the
// wider type.
uint32_t Pixel(const FrameBuffer& fb, int x, int y) { return fb.Pixels[static_cast<size_t>(y) * fb.Width + x]; }
// Channels of a packed 0xAARRGGBB pixel: 0xFF336699 gives red 0x33, green 0x66, blue 0x99.
int Red(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int Green(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

// Renders one unlayered frame into a fresh W × H buffer, so the effect is expected to lay down its
// own opaque clear first.
FrameBuffer Draw(MorphSurfaceSourceEffect& e, const MorphSurfaceParams& p, float t = 0.0f, float flash = 0.0f) {
    FrameBuffer fb(W, H);
    e.Render(SourceContext({.Time = t, .Params = MakeParams(p), .Flash = flash}, UnsetFrameParams::None), fb);
    return fb;
}

// A program whose output is one flat grey.
std::shared_ptr<const TextureProgram> GreyProgram() {
    // A single "clear" op of value 200 on a 16-size, one-layer program; the textured test relies
    // on its output having equal red, green and blue.
    TextureOp clear;
    clear.Op = "clear";
    clear.Value = 200.0f;
    TextureProgram program;
    program.Size = 16;
    program.Layers = 1;
    program.Ops = std::make_shared<const std::vector<std::optional<TextureOp>>>(1, clear);
    return std::make_shared<const TextureProgram>(program);
}
} // namespace

// Subdivisions are clamped to 2..64 on each axis, and every grid quad costs six vertices (two
// triangles): {1, 0} gives 2 × 2 = 24 vertices, {100, 40} gives 64 × 40 = 15360, and the extreme
// ints land on the same bounds.
TEST(MorphSurfaceSourceEffectTest, GridFollowsTheClampedSubdivisionsAndReachesTheFarEdges) {
    struct Case {
        int su, sv, columns, rows;
    };
    const Case cases[] = {{40, 40, 40, 40}, {1, 0, 2, 2}, {100, 40, 64, 40}, {INT_MIN, INT_MAX, 2, 64}, {64, 64, 64, 64}};
    MorphSurfaceSourceEffect e(W, H);
    for (const Case& c : cases) {
        const int n = e.BuildMesh(With([&](auto& p) { p.SubdivU = c.su, p.SubdivV = c.sv; }), 0.0f);
        EXPECT_EQ(n, 6 * c.columns * c.rows) << c.su << "×" << c.sv;
        EXPECT_LE(n, MorphSurfaceSourceEffect::VertexCapacity);
        // The last quad's far corner (c3, its fifth entry) is at (1, 1).
        EXPECT_NEAR(e.U()[n - 2], 1.0f, 1e-6f);
        EXPECT_NEAR(e.V()[n - 2], 1.0f, 1e-6f);
    }
    // Unknown shapes fall back to the torus.
    const IParametricSurface* torus = &e.GetShape(SurfaceShape::Torus);
    EXPECT_EQ(&e.GetShape(static_cast<SurfaceShape>(7)), torus);
    EXPECT_EQ(&e.GetShape(static_cast<SurfaceShape>(-1)), torus);
    std::set<const IParametricSurface*> all;
    // The five valid values must give five distinct surface objects, so no shape aliases another.
    for (int s = 0; s < 5; ++s) all.insert(&e.GetShape(static_cast<SurfaceShape>(s)));
    EXPECT_EQ(all.size(), 5u);
}

// Sphere (radius 0.75) and rounded box (0.65) put every point at one distance from the centre, so
// the radius can be checked per vertex while the default spin still turns the mesh.
TEST(MorphSurfaceSourceEffectTest, MorphScaleAndPulseSetTheRadiusWhateverTheSpin) {
    struct Case {
        SurfaceShape a, b;
        float morph, scale, pulse, t, radius;
    };
    // MorphT is clamped to 0..1 and mixes the radii linearly: box to sphere at 0.25 is 0.65 + 0.25
    // × 0.1 = 0.675. With pulse 0.5 the factor is 1.5 at t = 0.25 and 0.5 at t = 0.75; pulse 1 at
    // t = 0.75 gives radius 0.
    const Case cases[] = {
        {SurfaceShape::Sphere, SurfaceShape::Torus, -1.0f, 1.0f, 0.0f, 0.37f, 0.75f},     // clamped to A
        {SurfaceShape::Torus, SurfaceShape::Sphere, 5.0f, 2.0f, 0.0f, 1.3f, 1.5f},        // clamped to B
        {SurfaceShape::Sphere, SurfaceShape::RoundedBox, 0.5f, 2.0f, 0.0f, 2.1f, 1.4f},  // (0.75 + 0.65) / 2
        {SurfaceShape::RoundedBox, SurfaceShape::Sphere, 0.25f, 1.0f, 0.0f, 0.0f, 0.675f},
        {SurfaceShape::RoundedBox, SurfaceShape::RoundedBox, 0.0f, 1.0f, 0.5f, 0.25f, 0.975f}, // 0.65 × 1.5
        {SurfaceShape::RoundedBox, SurfaceShape::RoundedBox, 0.0f, 1.0f, 0.5f, 0.75f, 0.325f}, // 0.65 × 0.5
        {SurfaceShape::Sphere, SurfaceShape::Sphere, 0.0f, 3.0f, 1.0f, 0.75f, 0.0f},          // collapses
    };
    MorphSurfaceSourceEffect e(W, H);
    for (const Case& c : cases) {
        MorphSurfaceParams p;
        p.ShapeA = c.a, p.ShapeB = c.b, p.MorphT = c.morph, p.Scale = c.scale, p.PulseAmount = c.pulse;
        p.SubdivU = p.SubdivV = 12;
        const int n = e.BuildMesh(p, c.t);
        for (int i = 0; i < n; ++i) {
            const float r = std::sqrt(e.X()[i] * e.X()[i] + e.Y()[i] * e.Y()[i] + e.Z()[i] * e.Z()[i]);
            ASSERT_NEAR(r, c.radius, 2e-5f) << "case " << (&c - cases) << " vertex " << i;
            // Pole rows (v = 0 or 1) are skipped because the box's numeric normal vanishes there,
            // and a collapsed radius would divide by zero.
            if (c.radius > 0.0f && e.V()[i] > 0.0f && e.V()[i] < 1.0f) {
                // Normals spin with the points: still radial.
                const float along = (e.X()[i] * e.NX()[i] + e.Y()[i] * e.NY()[i] + e.Z()[i] * e.NZ()[i]) / r;
                ASSERT_NEAR(along, 1.0f, 1e-4f) << "case " << (&c - cases) << " vertex " << i;
            }
        }
    }
}

TEST(MorphSurfaceSourceEffectTest, SpinTurnsAboutXThenYThenZ) {
    // A quarter turn about each axis at t = 1. Worked by hand: Rx then Ry then Rz takes
    // (0.8, 0, 0) to (0, 0, -0.8), (0, 0, 0.8) to (0.8, 0, 0), (0.55, 0.25, 0) to (0, 0.25, -0.55);
    // the reverse order would take the first to (0, 0, 0.8) instead.
    MorphSurfaceSourceEffect e(W, H);
    // Four subdivisions make 0 and 0.25 exact grid values that At can find.
    e.BuildMesh(With([](auto& p) {
                    p.RotSpeedX = p.RotSpeedY = p.RotSpeedZ = kHalfPi;
                    p.SubdivU = p.SubdivV = 4;
                }),
                1.0f);
    struct Case {
        float u, v, x, y, z, nx, ny, nz;
    };
    // The three torus vertices are the outer equator, a quarter turn round the ring, and the top
    // of the tube; each normal must follow the same rotation as its point, so (1, 0, 0) ends at
    // (0, 0, -1).
    const Case cases[] = {{0.0f, 0.0f, 0, 0, -0.8f, 0, 0, -1},
                          {0.25f, 0.0f, 0.8f, 0, 0, 1, 0, 0},
                          {0.0f, 0.25f, 0, 0.25f, -0.55f, 0, 1, 0}};
    for (const Case& c : cases) {
        const auto v = At(e, c.u, c.v);
        ASSERT_TRUE(v);
        EXPECT_NEAR(v->x, c.x, 1e-6f);
        EXPECT_NEAR(v->y, c.y, 1e-6f);
        EXPECT_NEAR(v->z, c.z, 1e-6f);
        EXPECT_NEAR(v->nx, c.nx, 1e-6f);
        EXPECT_NEAR(v->ny, c.ny, 1e-6f);
        EXPECT_NEAR(v->nz, c.nz, 1e-6f);
    }
}

TEST(MorphSurfaceSourceEffectTest, TwistTurnsPointAndNormalByTheUnscaledHeight) {
    // Torus at u = 0, v = 1/8: point (0.55 + 0.25 cos 45°, 0.25 sin 45°, 0), normal (cos 45°, sin 45°, 0);
    // a twist of k turns it about y by k × 0.1767767 whatever the scale.
    const float h = 0.25f * 0.70710678f, x = 0.55f + h, n = 0.70710678f;
    struct Case {
        float twist, scale;
        float angle;
    };
    // The turn angle is twist × h with h the unscaled height, so scale 3 keeps the angle at 2h. A
    // twist of ±0.001 must leave the point unturned: the 0.00018 rad it would give moves z by
    // about 1.3e-4, beyond the 1e-5 tolerance.
    const Case cases[] = {{2.0f, 1.0f, 2.0f * h}, {-2.0f, 1.0f, -2.0f * h}, {2.0f, 3.0f, 2.0f * h},
                          {0.001f, 1.0f, 0.0f}, {-0.001f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.5f * h}};
    MorphSurfaceSourceEffect e(W, H);
    for (const Case& c : cases) {
        e.BuildMesh(With([&](auto& p) { p.TwistAmount = c.twist, p.Scale = c.scale, p.SubdivU = p.SubdivV = 8; }),
                    0.0f);
        // Eight subdivisions put v = 1/8 exactly on a grid row.
        const auto v = At(e, 0.0f, 0.125f);
        ASSERT_TRUE(v);
        const float ca = std::cos(c.angle), sa = std::sin(c.angle);
        EXPECT_NEAR(v->x, c.scale * x * ca, 1e-5f) << c.twist;
        EXPECT_NEAR(v->y, c.scale * h, 1e-5f) << c.twist;
        EXPECT_NEAR(v->z, c.scale * x * sa, 1e-5f) << c.twist;
        EXPECT_NEAR(v->nx, n * ca, 1e-5f) << c.twist;
        EXPECT_NEAR(v->ny, n, 1e-5f) << c.twist;
        EXPECT_NEAR(v->nz, n * sa, 1e-5f) << c.twist;
    }
}

// Lighting mode 1 must give each corner its own analytic normal; mode 0 and the out-of-range 7
// must give all six vertices of a quad the normalised sum of its four corner normals.
TEST(MorphSurfaceSourceEffectTest, SmoothShadesPerCornerAndAnyOtherModeOnceAQuad) {
    const TorusSurface torus;
    const int nu = 6, nv = 5;
    const float du = 1.0f / nu, dv = 1.0f / nv;
    MorphSurfaceSourceEffect e(W, H);
    for (const int mode : {1, 0, 7}) {
        e.BuildMesh(With([&](auto& p) {
                        p.LightingMode = static_cast<SurfaceLightingMode>(mode);
                        p.SubdivU = nu, p.SubdivV = nv;
                    }),
                    0.0f);
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j) {
                float mx = 0, my = 0, mz = 0;
                // The four grid corners of quad (i, j), sampled at the same u, v steps the mesh
                // uses.
                for (const auto& [ci, cj] : {std::pair{i, j}, {i + 1, j}, {i, j + 1}, {i + 1, j + 1}}) {
                    float x, y, z;
                    torus.SampleNormal(static_cast<float>(ci) * du, static_cast<float>(cj) * dv, x, y, z);
                    mx += x, my += y, mz += z;
                }
                const float len = std::sqrt(mx * mx + my * my + mz * mz);
                // Quads are stored u-major with v inner: for i = 1, j = 2 and nv = 5 the quad's
                // vertices start at 6 × 7 = 42.
                const int first = 6 * (i * nv + j);
                for (int k = first; k < first + 6; ++k) {
                    float ex, ey, ez;
                    if (mode == 1) {
                        torus.SampleNormal(e.U()[k], e.V()[k], ex, ey, ez);
                    } else {
                        ex = mx / len, ey = my / len, ez = mz / len;
                    }
                    ASSERT_NEAR(e.NX()[k], ex, 1e-5f) << mode << " " << k;
                    ASSERT_NEAR(e.NY()[k], ey, 1e-5f) << mode << " " << k;
                    ASSERT_NEAR(e.NZ()[k], ez, 1e-5f) << mode << " " << k;
                }
            }
    }
}

TEST(MorphSurfaceSourceEffectTest, DrawsOverAnOpaqueClearOrOverTheLayerAndFlashBrightens) {
    // Default record at t = 0: the torus edge-on, its near tube across the centre.
    MorphSurfaceSourceEffect e(W, H);
    const FrameBuffer plain = Draw(e, MorphSurfaceParams{});
    const uint32_t centre = Pixel(plain, W / 2, H / 2);
    // The centre must be lit, not the black clear, and fully opaque.
    EXPECT_NE(centre, 0xFF000000u);
    EXPECT_EQ(centre >> 24, 0xFFu);
    EXPECT_GT(Blue(centre), Red(centre)); // the default colour (0.4, 0.6, 1), lit
    // Corners and the strip above the edge-on torus show the opaque black clear.
    EXPECT_EQ(Pixel(plain, 0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(plain, W / 2, 2), 0xFF000000u); // above the edge-on torus

    FrameBuffer layer(W, H);
    // A non-black fill shows whether a layered render clears the buffer; the corner must keep it.
    std::fill(layer.Pixels.begin(), layer.Pixels.end(), 0x12345678u);
    e.Render(
        SourceContext({.Time = 0.0f, .Params = MakeParams(MorphSurfaceParams{}), .Layered = true, .ClipLocal = kNaN},
                      UnsetFrameParams::None),
        layer);
    EXPECT_EQ(Pixel(layer, 0, 0), 0x12345678u);
    // Where the surface lands, layered and cleared renders give the same pixel, so the surface is
    // drawn opaque over the layer.
    EXPECT_EQ(Pixel(layer, W / 2, H / 2), centre);

    const FrameBuffer flashed = Draw(e, MorphSurfaceParams{}, 0.0f, 1.0f);
    // Flash 1 must raise the summed red and blue of the centre pixel.
    EXPECT_GT(Blue(Pixel(flashed, W / 2, H / 2)) + Red(Pixel(flashed, W / 2, H / 2)), Blue(centre) + Red(centre));
}

// Each case leaves nothing to draw: the camera past the centre, a radius collapsed by a full pulse
// at t = 0.75, or zero scale. The last case checks that the wire path also draws nothing when the
// camera is past the centre.
TEST(MorphSurfaceSourceEffectTest, OnlyTheClearRemainsWhenTheCameraIsPastTheCentreOrTheSizeIsZero) {
    struct Case {
        const char* name;
        MorphSurfaceParams p;
        float t;
    };
    const Case cases[] = {
        {"camera beyond", With([](auto& p) { p.CameraZ = 3.0f; }), 0.0f},
        {"full pulse at its trough", With([](auto& p) { p.PulseAmount = 1.0f; }), 0.75f},
        {"zero scale", With([](auto& p) { p.Scale = 0.0f; }), 0.0f},
        {"wire, camera beyond", With([](auto& p) { p.CameraZ = 3.0f, p.WireframeEnabled = true; }), 0.0f},
    };
    MorphSurfaceSourceEffect e(W, H);
    for (const Case& c : cases) {
        const FrameBuffer fb = Draw(e, c.p, c.t);
        // Every pixel, all W × H, must be the opaque black clear.
        EXPECT_EQ(std::count(fb.Pixels.begin(), fb.Pixels.end(), 0xFF000000u), W * H) << c.name;
    }
}

TEST(MorphSurfaceSourceEffectTest, WireDrawsOnlyUnlitEdgesInItsColourAndFilledDrawsLitShades) {
    MorphSurfaceSourceEffect e(W, H);
    auto wire = [](int thickness) {
        return With([&](auto& p) {
            p.ShapeA = SurfaceShape::Sphere;
            p.CameraZ = -1.5f; // the sphere about half the frame's height across
            p.WireframeEnabled = true;
            p.WireframeR = 1.0f, p.WireframeG = 0.5f, p.WireframeB = 0.0f;
            p.WireframeThickness = thickness;
            p.SubdivU = p.SubdivV = 8;
        });
    };
    // The green channel is truncated, not rounded: 255 × 0.5 = 127.5 becomes 127.
    const uint32_t orange = 0xFF000000u | 255u << 16 | 127u << 8; // (int)(255 × 0.5) = 127
    const FrameBuffer thin = Draw(e, wire(1));
    const FrameBuffer thick = Draw(e, wire(3));
    // Wire mode may produce only the clear or the exact wire colour, so edges are drawn unlit and
    // unblended.
    for (const FrameBuffer* fb : {&thin, &thick})
        for (uint32_t c : fb->Pixels) ASSERT_TRUE(c == 0xFF000000u || c == orange) << std::hex << c;
    const auto thinCount = std::count(thin.Pixels.begin(), thin.Pixels.end(), orange);
    const auto thickCount = std::count(thick.Pixels.begin(), thick.Pixels.end(), orange);
    EXPECT_GT(thinCount, 100);
    EXPECT_GT(thickCount, thinCount);
    // Between the edges of a quad near the centre the clear shows through.
    EXPECT_LT(thinCount, W * H / 2);

    // The same sphere filled: no pixel may carry the wire colour, lighting must give more than 20
    // distinct values, and it must cover more pixels than the thin wire.
    MorphSurfaceParams filled = wire(1);
    filled.WireframeEnabled = false;
    const FrameBuffer solid = Draw(e, filled);
    std::set<uint32_t> shades(solid.Pixels.begin(), solid.Pixels.end());
    EXPECT_EQ(shades.count(orange), 0u);
    EXPECT_GT(shades.size(), 20u); // lighting varies over the sphere
    EXPECT_GT(std::count_if(solid.Pixels.begin(), solid.Pixels.end(), [](uint32_t c) { return c != 0xFF000000u; }),
              thinCount);
}

TEST(MorphSurfaceSourceEffectTest, ProgramWinsOverTextAndIsBakedOnTheSurface) {
    const MorphSurfaceParams untextured = With([](auto&) {});
    MorphSurfaceSourceEffect e(W, H);
    const FrameBuffer reference = Draw(e, untextured);

    // Baked without any source, or blank text: the material colour, nothing built.
    EXPECT_TRUE(Draw(e, With([](auto& p) { p.TextureMode = SurfaceTextureMode::Baked; })).Pixels == reference.Pixels);
    EXPECT_TRUE(Draw(e, With([](auto& p) { p.ProceduralTextureJson = "   "; })).Pixels == reference.Pixels);
    EXPECT_EQ(e.TextureCache().BuildCount(), 0);
    // The cache keeps the whitespace text as its key even though nothing was built from it.
    EXPECT_EQ(e.TextureCache().Key(), "   "); // remembered: not parsed again until it changes

    // A grey program beside a colourful procedural text: every lit pixel is grey.
    const auto grey = With([](auto& p) {
        p.TextureProgram = GreyProgram();
        p.ProceduralTextureJson = R"({"style": 2, "seed": 9})";
    });
    // With both a program and text present the program is used: its key carries the "prog:" prefix
    // and one build is counted.
    const FrameBuffer baked = Draw(e, grey);
    EXPECT_EQ(e.TextureCache().BuildCount(), 1);
    EXPECT_EQ(e.TextureCache().Key().rfind("prog:", 0), 0u);
    int lit = 0;
    for (uint32_t c : baked.Pixels) {
        if (c == 0xFF000000u) continue;
        ++lit;
        // Grey output means equal channels, so any colour from the text would fail here.
        ASSERT_EQ(Red(c), Green(c)) << std::hex << c;
        ASSERT_EQ(Green(c), Blue(c)) << std::hex << c;
    }
    EXPECT_GT(lit, 50);
    // Drawing the same record again keeps the build count at 1, so the cache key is compared
    // before any rebuild.
    Draw(e, grey);
    EXPECT_EQ(e.TextureCache().BuildCount(), 1); // same key: not run again

    // The text alone is generated once. A frame without a source is drawn untextured but
    // keeps the texture for the next frame that names the same text.
    const auto text = With([](auto& p) { p.ProceduralTextureJson = R"({"style": 2, "seed": 9})"; });
    // Text alone is a new key and costs a second build, and its frame must differ from the
    // untextured one.
    const FrameBuffer generated = Draw(e, text);
    EXPECT_EQ(e.TextureCache().BuildCount(), 2);
    EXPECT_FALSE(generated.Pixels == reference.Pixels);
    // An untextured frame in between neither rebuilds nor discards the text's texture: the next
    // text frame is identical and the count stays 2.
    EXPECT_TRUE(Draw(e, untextured).Pixels == reference.Pixels);
    EXPECT_TRUE(Draw(e, text).Pixels == generated.Pixels);
    EXPECT_EQ(e.TextureCache().BuildCount(), 2);
}

TEST(MorphSurfaceSourceEffectTest, HostileRecordsAndTimesNeverFail) {
    // Each record mixes NaN, infinities, extreme ints or out-of-range enum values in several
    // fields at once, including malformed texture text.
    const MorphSurfaceParams records[] = {
        With([](auto& p) { p.Scale = kNaN, p.MorphT = kNaN; }),
        With([](auto& p) { p.Scale = kInf, p.TwistAmount = kInf, p.PulseAmount = -kInf; }),
        With([](auto& p) { p.CameraZ = kNaN, p.FovDegrees = kInf; }),
        With([](auto& p) { p.CameraZ = -1e-7f, p.FovDegrees = 0.0f, p.SpecularPower = -kInf; }),
        With([](auto& p) { p.SubdivU = INT_MAX, p.SubdivV = INT_MIN, p.ShapeA = static_cast<SurfaceShape>(INT_MIN); }),
        With([](auto& p) { p.WireframeEnabled = true, p.WireframeThickness = INT_MAX, p.Scale = 1e30f; }),
        With([](auto& p) { p.WireframeEnabled = true, p.WireframeThickness = INT_MIN, p.WireframeR = kNaN; }),
        With([](auto& p) { p.ObjectR = kNaN, p.EnvBlend = kInf, p.EnvBlendMode = static_cast<SurfaceEnvBlendMode>(99); }),
        With([](auto& p) { p.TextureMode = static_cast<SurfaceTextureMode>(-5), p.ProceduralTextureJson = "{\"seed\":"; }),
        With([](auto& p) { p.CameraZ = -0.01f, p.Scale = 4.0f; }), // camera inside the surface
    };
    for (const MorphSurfaceParams& p : records) {
        // A fresh effect and buffer per record, so no state carries over from an earlier hostile
        // record.
        MorphSurfaceSourceEffect e(48, 27);
        FrameBuffer fb(48, 27);
        // Huge, negative, NaN and infinite times are rendered in turn into the same buffer.
        for (float t : {0.0f, 1.5f, 1e9f, -1e9f, kNaN, kInf})
            e.Render(SourceContext({.Time = t, .Params = MakeParams(p)}, UnsetFrameParams::None), fb);
        // Only alpha is checked: after every render, each pixel must still be fully opaque.
        for (uint32_t c : fb.Pixels) ASSERT_EQ(c >> 24, 0xFFu);
    }
}

} // namespace MorphSurfaceSourceEffectTestFile
