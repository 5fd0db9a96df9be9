// Tube mesh: ring windows over time, the two tubes' geometry, tentacle hashing and
// filling, the texture cache, the fog clear and hostile records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "effects/sources/tubemesh/TubeMeshEffect.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"
#include "textures/TextureProgram.h"
#include "support/TestNumbers.h"

namespace TubeMeshEffectTestFile {

using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::TubeMeshParams;
using Orvanti::Core::Textures::TextureStudio::TextureProgram;
using Orvanti::Effects::Sources::TubeMeshEffect;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {
using TestNumbers::kNaN;
using TestNumbers::kInf;
// Vertices per quad: two triangles of three corners.
constexpr int kQuad = 6;
// That comes to 288 vertices per tentacle.
constexpr int kTentacle = 6 * 6 * 8; // default steps × sides, six corners per quad

// Starts from a default record and lets a lambda change only the fields under test.
template <class F>
TubeMeshParams With(F set) {
    TubeMeshParams p;
    set(p);
    return p;
}

// A program equal in content to the default one but with its own operation list.
std::shared_ptr<const TextureProgram> ProgramCopy(int size = 256) {
    TextureProgram copy = *TextureProgram::Default();
    copy.Size = size;
    // The copied op list gets its own shared vector, so its pointer differs from the default
    // program's while the content matches.
    copy.Ops = std::make_shared<const std::vector<std::optional<Orvanti::Core::Textures::TextureStudio::TextureOp>>>(
        *copy.Ops);
    return std::make_shared<const TextureProgram>(copy);
}
} // namespace

// Key names match regardless of case, and out-of-range integers such as -4 and 0 are stored
// unchanged. The ring-window test shows such values raised only when a frame is built.
TEST(TubeMeshParamsTest, BindsSixtyTwoKeysAndComparesProgramsByOperationList) {
    using namespace Orvanti::Sequencing::Timeline;
    EXPECT_TRUE(*ReadRecordText<TubeMeshParams>("{}", "test") == TubeMeshParams::Default());
    const auto read = ReadRecordText<TubeMeshParams>(
        R"({"TUBESEGMENTS": -4, "tentaclesPerRing": 0, "proceduralTextureJson": "{\"seed\": 2}"})", "test");
    const TubeMeshParams expected = With([](auto& p) {
        p.TubeSegments = -4;
        p.TentaclesPerRing = 0;
        p.ProceduralTextureJson = "{\"seed\": 2}";
    });
    EXPECT_TRUE(*read == expected);

    TubeMeshParams withProgram = expected;
    withProgram.TextureProgram = ProgramCopy();
    const json::object written = WriteRecord(withProgram);
    // Writing gives all 62 keys in a fixed order, from innerRadius to textureProgram.
    ASSERT_EQ(written.size(), 62u);
    EXPECT_EQ(std::string(written.begin()->key()), "innerRadius");
    EXPECT_EQ(std::string((written.end() - 1)->key()), "textureProgram");
    // Read back, the program has a new operation list: unequal record, same content hash.
    const auto back = ReadRecord<TubeMeshParams>(json::value(written));
    // Record equality compares program pointers, so the read-back record differs until its program
    // is dropped.
    EXPECT_FALSE(*back == withProgram);
    TubeMeshParams noProgram = *back;
    noProgram.TextureProgram = nullptr;
    EXPECT_TRUE(noProgram == expected);

    // NaN fields still compare equal, so record equality does not follow float ==.
    TubeMeshParams a, b;
    a.FogDensity = b.FogDensity = kNaN;
    EXPECT_TRUE(a == b);
}

// FrameFor turns the record and time into the window of ring indices in view; each case names the
// clamp it exercises.
TEST(TubeMeshEffectTest, RingWindowFollowsTheCameraWithinTheCap) {
    struct Case {
        const char* name;
        TubeMeshParams p;
        float t;
        int64_t first, last;
    };
    // With defaults the camera sees rings 1 to 22 at time 0. At t 10 the camera is at z 25, and 25
    // / 1.3 ≈ 19.2 puts the first ring at 20. With spacing 1.25 at t 1 the camera sits on ring 2
    // at z 2.5, so the first ring is 3. At t 1e12 the indices pass 2^31 in 64 bits, leaving First
    // one above Last instead of wrapping.
    const Case cases[] = {
        {"defaults at 0", {}, 0.0f, 1, 22},
        {"defaults at 10 (camera z 25)", {}, 10.0f, 20, 41},
        {"camera on a ring: first ring a full spacing ahead",
         With([](auto& p) { p.RingSpacingZ = 1.25f; }), 1.0f, 3, 25},
        {"spacing raised to 0.1", With([](auto& p) { p.RingSpacingZ = 0.01f; }), 0.0f, 1, 280},
        {"far distance raised to 3", With([](auto& p) { p.MaxDistance = 1.0f; }), 0.0f, 1, 3},
        {"segments raised to 3", With([](auto& p) { p.TubeSegments = -7; }), 0.0f, 1, 22},
        {"5000 segments: two intervals", With([](auto& p) { p.TubeSegments = 5000; }), 0.0f, 1, 3},
        {"above 10000 segments: no interval", With([](auto& p) { p.TubeSegments = 10001; }), 0.0f, 1, 1},
        {"NaN spacing: nothing", With([](auto& p) { p.RingSpacingZ = kNaN; }), 0.0f, 1, 0},
        {"far time saturates without wrapping", {}, 1e12f, int64_t{2147483647} + 1, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TubeMeshEffect::Frame f = TubeMeshEffect::FrameFor(c.p, c.t);
        EXPECT_EQ(f.Rings.First, c.first);
        EXPECT_EQ(f.Rings.Last, c.last);
    }
    // A segment count of 1 is raised to 3.
    EXPECT_EQ(TubeMeshEffect::FrameFor(With([](auto& p) { p.TubeSegments = 1; }), 0.0f).Segments, 3);
}

TEST(TubeMeshEffectTest, TubesSitOnTheirRadiiWithNormalsFacingTheGap) {
    const TubeMeshParams p = With([](auto& q) { q.InnerWringDelay = 0.5f; });
    const float t = 1.7f;
    TubeMeshEffect e;
    const TubeMeshEffect::Frame f = e.BuildGeometry(p, t);
    const int intervals = static_cast<int>(f.Rings.Last - f.Rings.First);
    // The core has 24 quads per ring interval.
    ASSERT_EQ(e.InnerCount(), intervals * 24 * kQuad);
    // Adding CameraOffset to x puts the tube axis at x = 0.
    const float d = f.CameraOffset;
    const float inner = 1.5f + 0.15f, outer = f.OuterRadius - 0.25f;
    for (int i = 0; i < e.InnerCount(); ++i) {
        const float x = e.InnerX()[i] + d, y = e.InnerY()[i], z = e.InnerZ()[i];
        ASSERT_NEAR(std::hypot(x, y), inner, 1e-4f);
        // Ring index as v; the core is turned by the wringing twist of its ring.
        const float v = e.InnerV()[i];
        ASSERT_NEAR(v, std::round(v), 1e-5f);
        ASSERT_NEAR(z, v * 1.3f, 1e-3f);
        // Twist angle of this ring: a time-driven sway plus 0.3 radians per unit of z.
        const float phi = std::sin(t * 0.8f - z * 0.5f) * 0.4f + 0.3f * z;
        const float want = e.InnerU()[i] * 6.2831855f - phi;
        // std::remainder folds the angle difference into [-π, π], so wrap-around does not fail the
        // check.
        EXPECT_NEAR(std::remainder(std::atan2(y, x) - want, 6.2831855f), 0.0f, 1e-3f);
    }
    // Normals: the core's point away from the axis, the wall's toward it (both face the gap).
    for (int i = 0; i < e.InnerCount(); ++i)
        ASSERT_NEAR(e.InnerNX()[i] * (e.InnerX()[i] + d) + e.InnerNY()[i] * e.InnerY()[i], inner, 0.01f);
    // The outer tube comes first in its mesh, then the tentacles.
    const int tube = intervals * 24 * kQuad;
    ASSERT_GE(e.OuterCount(), tube);
    for (int i = 0; i < tube; ++i) {
        ASSERT_NEAR(std::hypot(e.OuterX()[i] + d, e.OuterY()[i]), outer, 1e-4f);
        // A unit normal pointing toward the axis has a dot product with the radial vector of minus
        // the radius.
        ASSERT_NEAR(e.OuterNX()[i] * (e.OuterX()[i] + d) + e.OuterNY()[i] * e.OuterY()[i], -outer, 0.01f);
    }
    // Everything after the tube is whole tentacles of 288 vertices each.
    EXPECT_EQ((e.OuterCount() - tube) % kTentacle, 0);
}

TEST(TubeMeshEffectTest, ReliefNormalsPointAwayFromTheAxis) {
    for (float theta : {0.0f, 1.0f, 3.0f, 5.5f}) {
        // Smooth tube: the finite-difference normal is that of the chord to θ + 0.1.
        const auto r = TubeMeshEffect::ReliefVertex(theta, 2.0f, 2.0f, 0.0f, 6, 0.5f, 3.0f, 1.5f, 0.0f);
        EXPECT_FLOAT_EQ(r.Radius, 2.0f);
        // θ + 0.05 is the chord's midpoint, where its perpendicular is radial.
        EXPECT_NEAR(r.NX, std::cos(theta + 0.05f), 1e-4f);
        EXPECT_NEAR(r.NY, std::sin(theta + 0.05f), 1e-4f);
        EXPECT_NEAR(r.NZ, 0.0f, 1e-5f);
        // With relief the normal stays unit and outward.
        const auto b = TubeMeshEffect::ReliefVertex(theta, 0.7f, 2.0f, 0.3f, 5, 1.0f, 4.0f, 1.2f, 1.57f);
        // The normal must have unit length and a positive radial component.
        EXPECT_NEAR(b.NX * b.NX + b.NY * b.NY + b.NZ * b.NZ, 1.0f, 1e-4f);
        EXPECT_GT(b.NX * std::cos(theta) + b.NY * std::sin(theta), 0.0f);
    }
    for (float sharp : {0.0f, 0.5f, 1.0f})
        for (float a = 0.0f; a < 6.3f; a += 0.05f) {
            // Displacement stays within [-1, 1] across all angles and sharpness values.
            const float v = TubeMeshEffect::ReliefDisp(a, a * 3.1f, 7, sharp, 3.0f, 1.5f, 0.4f);
            ASSERT_LE(std::fabs(v), 1.0f + 1e-5f);
        }
}

TEST(TubeMeshEffectTest, SegmentHashMatchesHandWorkedValues) {
    struct Case {
        uint32_t a, b;
        uint32_t bits;
    };
    // SegHash yields a 24-bit value divided by 16777215, so results lie in [0, 1]; the table pins
    // exact values.
    const Case cases[] = {{0, 0, 0}, {1, 0, 11686136}, {0, 1, 7073406}, {2, 5, 1008419}};
    for (const Case& c : cases)
        EXPECT_EQ(TubeMeshEffect::SegHash(c.a, c.b), static_cast<float>(c.bits) / 16777215.0f) << c.a << "," << c.b;
    // Inputs with the top bit set still land in range.
    for (uint32_t a : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
        const float h = TubeMeshEffect::SegHash(a, 12345);
        EXPECT_GE(h, 0.0f);
        EXPECT_LE(h, 1.0f);
    }
}

TEST(TubeMeshEffectTest, TentacleSlotsFollowDensityAndTheMeshEndsOnWholeTriangles) {
    // 21 intervals × 24 quads × 6 = 3024 vertices at t 0.
    const int tube = 21 * 24 * kQuad; // defaults at t = 0
    // The 22 rings each carry a row of tentacle slots, 8 per ring by default.
    const int rows = 22;
    struct Case {
        const char* name;
        TubeMeshParams p;
        int outer;
    };
    // Density at or above 1 fills all 22 × 8 slots, and -3 per ring becomes 1. 20000 segments
    // leave no tube, yet one row of 8 tentacles remains. Raised steps and sides give 6 × 2 × 3 =
    // 36 vertices per tentacle, and a huge step count stops at 120000 vertices.
    const Case cases[] = {
        {"density 1 fills every slot", With([](auto& p) { p.TentacleDensity = 1.0f; }), tube + rows * 8 * kTentacle},
        {"density above 1 too", With([](auto& p) { p.TentacleDensity = 7.0f; }), tube + rows * 8 * kTentacle},
        {"one slot per ring", With([](auto& p) { p.TentacleDensity = 1.0f, p.TentaclesPerRing = -3; }),
         tube + rows * kTentacle},
        {"no tube interval: one row", With([](auto& p) { p.TentacleDensity = 1.0f, p.TubeSegments = 20000; }),
         8 * kTentacle},
        {"steps and sides raised", With([](auto& p) {
             p.TentacleDensity = 1.0f, p.TentacleUSteps = 0, p.TentacleSides = 1, p.TubeSegments = 20000; }),
         8 * 6 * 2 * 3},
        {"full mesh", With([](auto& p) { p.TentacleDensity = 1.0f, p.TentacleUSteps = 1000; }), 120000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TubeMeshEffect e;
        e.BuildGeometry(c.p, 0.0f);
        EXPECT_EQ(e.OuterCount(), c.outer);
        // The mesh must end on a whole triangle, even when capped.
        EXPECT_EQ(e.OuterCount() % 3, 0);
    }
    // Density between: a slot holds a tentacle exactly when its hash reaches 1 − density.
    TubeMeshEffect e;
    e.BuildGeometry(TubeMeshParams{}, 0.0f);
    int filled = 0;
    for (uint32_t k = 1; k <= 22; ++k)
        for (uint32_t i = 0; i < 8; ++i) filled += TubeMeshEffect::SegHash(k, i) >= 1.0f - 0.55f;
    EXPECT_EQ(e.OuterCount(), tube + filled * kTentacle);

    // The single slot sits at θ = π, on the far side of the axis from the camera.
    TubeMeshEffect one;
    const auto f = one.BuildGeometry(With([](auto& p) { p.TentacleDensity = 1.0f, p.TentaclesPerRing = 1; }), 0.0f);
    // With one slot per ring it sits at θ = π, so every tentacle vertex stays left of the axis,
    // allowing half a unit of slack.
    for (int i = tube; i < one.OuterCount(); ++i) ASSERT_LT(one.OuterX()[i], -f.CameraOffset + 0.5f);
}

TEST(TubeMeshEffectTest, HostileRadiiSkipTentaclesInsteadOfMakingNaN) {
    const int tube = 21 * 24 * kQuad;
    // Inner radius past the outer one, outer radius 0, and a negative or NaN inner radius each
    // leave the outer mesh holding only the tube.
    const TubeMeshParams records[] = {
        With([](auto& p) { p.InnerRadius = 6.0f; }),
        With([](auto& p) { p.OuterRadius = 0.0f; }),
        With([](auto& p) { p.InnerRadius = -6.0f; }),
        With([](auto& p) { p.InnerRadius = kNaN; }),
    };
    for (const auto& r : records) {
        TubeMeshParams p = r;
        p.TentacleDensity = 1.0f;
        TubeMeshEffect e;
        const auto f = e.BuildGeometry(p, 0.0f);
        // Clamped at 0 for the case of an empty window.
        const int intervals = static_cast<int>(std::max<int64_t>(0, f.Rings.Last - f.Rings.First));
        EXPECT_EQ(e.OuterCount(), intervals * 24 * kQuad) << p.InnerRadius << " " << p.OuterRadius;
    }
    // Equal radii: spread 0, so only the noise turns the core end.
    TubeMeshEffect e;
    e.BuildGeometry(With([](auto& p) { p.InnerRadius = 5.0f, p.TentacleDensity = 1.0f; }), 0.0f);
    EXPECT_GT(e.OuterCount(), tube);
    for (int i = 0; i < e.OuterCount(); ++i) ASSERT_TRUE(std::isfinite(e.OuterX()[i]));
}

TEST(TubeMeshEffectTest, ClearsToTheOpaqueFogColourAndIsAFunctionOfTime) {
    FrameBuffer frame(80, 45);
    // Empty geometry: no tube interval and no tentacles.
    const auto empty = MakeParams(With([](auto& p) { p.TubeSegments = 20000, p.TentacleDensity = 0.0f; }));
    TubeMeshEffect e;
    // A NaN clip-local time does not stop the fog clear.
    e.Render(SourceContext({.Time = 0.0f, .Params = empty, .Layered = true, .ClipLocal = kNaN}, UnsetFrameParams::None),
             frame);
    ASSERT_EQ(e.OuterCount() + e.InnerCount(), 0);
    for (uint32_t px : frame.Pixels) ASSERT_EQ(px, 0xFF0D1426u); // (13, 20, 38)

    // Clip-local time wins; the same time gives the same picture whatever came before.
    const auto defaults = MakeParams(TubeMeshParams{});
    FrameBuffer a(80, 45), b(80, 45);
    TubeMeshEffect fresh, used;
    // This render at Time 7 leaves state behind. The next one, with clip-local 3, must still match
    // a fresh effect at Time 3.
    used.Render(SourceContext({.Time = 7.0f, .Params = defaults}, UnsetFrameParams::None), a);
    used.Render(SourceContext({.Time = 99.0f, .Params = defaults, .ClipLocal = 3.0f}, UnsetFrameParams::None), a);
    fresh.Render(SourceContext({.Time = 3.0f, .Params = defaults}, UnsetFrameParams::None), b);
    EXPECT_EQ(a.Pixels, b.Pixels);
    // Guards against the two pictures being trivially equal because both are all fog.
    EXPECT_NE(std::count(b.Pixels.begin(), b.Pixels.end(), 0xFF0D1426u), static_cast<long>(b.Pixels.size()));

    FrameBuffer big(96, 54);
    fresh.Render(SourceContext({.Time = 3.0f, .Params = defaults}, UnsetFrameParams::None), big);
    // The rasterizer follows the new frame size.
    EXPECT_EQ(fresh.Rasterizer()->Width(), 96);
}

TEST(TubeMeshEffectTest, TextureIsBuiltOncePerKey) {
    FrameBuffer frame(32, 18);
    TubeMeshEffect e;
    auto render = [&](const TubeMeshParams& p) {
        e.Render(SourceContext({.Time = 1.0f, .Params = MakeParams(p)}, UnsetFrameParams::None), frame);
    };

    render(TubeMeshParams{}); // no source: checker, nothing built
    EXPECT_EQ(e.TextureBuilds(), 0);
    EXPECT_EQ(e.CachedTextureKey(), "");

    // Text that is not JSON becomes the key but builds nothing and leaves the texture empty, so
    // the repeat frame does not retry.
    render(With([](auto& p) { p.ProceduralTextureJson = "not json"; }));
    render(With([](auto& p) { p.ProceduralTextureJson = "not json"; }));
    EXPECT_EQ(e.TextureBuilds(), 0);
    EXPECT_EQ(e.CachedTextureKey(), "not json");
    EXPECT_TRUE(e.CachedTexture().empty());

    const std::string json = R"({"seed": 3, "style": 2})";
    render(With([&](auto& p) { p.ProceduralTextureJson = json; }));
    EXPECT_EQ(e.TextureBuilds(), 1);
    // Valid JSON builds one 256 × 256 texture.
    EXPECT_EQ(e.CachedTexture().size(), 256u * 256u);

    // Separately made programs of equal content share one texture; the program wins over
    // the text; a changed program is run again.
    render(With([&](auto& p) { p.TextureProgram = ProgramCopy(), p.ProceduralTextureJson = json; }));
    render(With([](auto& p) { p.TextureProgram = ProgramCopy(); }));
    render(With([](auto& p) { p.TextureProgram = ProgramCopy(); }));
    // Only the first of these three renders builds, and the key then carries a "prog:" prefix.
    EXPECT_EQ(e.TextureBuilds(), 2);
    EXPECT_EQ(e.CachedTextureKey().rfind("prog:", 0), 0u);
    render(With([](auto& p) { p.TextureProgram = ProgramCopy(64); }));
    // Size 64 changes the content, so the program runs again.
    EXPECT_EQ(e.TextureBuilds(), 3);

    // A frame without a source keeps the cache.
    const std::string key = e.CachedTextureKey();
    render(TubeMeshParams{});
    EXPECT_EQ(e.CachedTextureKey(), key);
    EXPECT_EQ(e.CachedTexture().size(), 256u * 256u);
}

// Extreme records at large, negative and NaN times must render without failing and keep both
// meshes within their fixed capacities.
TEST(TubeMeshEffectTest, HostileRecordsNeverFail) {
    const TubeMeshParams records[] = {
        With([](auto& p) { p.RingSpacingZ = kNaN, p.MaxDistance = kInf; }),
        With([](auto& p) { p.MaxDistance = kInf; }),
        With([](auto& p) { p.TubeSegments = 2147483647, p.TentaclesPerRing = 2147483647; }),
        With([](auto& p) { p.TubeSegments = 3, p.TentacleDensity = 1.0f, p.TentacleUSteps = 2147483647; }),
        With([](auto& p) { p.TentacleSides = 2147483647, p.TentacleDensity = 1.0f; }),
        With([](auto& p) { p.CamForwardSpeed = kInf, p.OuterPulseAmount = kNaN; }),
        With([](auto& p) { p.InnerReliefAmount = 1e30f, p.OuterReliefAmount = -kInf, p.InnerRidgeCount = -5; }),
        With([](auto& p) { p.TentacleRadiusMax = 1e20f, p.TentacleSag = kNaN, p.TentacleEmbedDepth = kInf; }),
        With([](auto& p) { p.Fov = 0.0f, p.InnerTexFreqU = kInf; }),
        With([](auto& p) { p.CameraRadiusFactor = 0.0f, p.Fov = 110.0f; }),
    };
    for (const auto& p : records) {
        TubeMeshEffect e;
        FrameBuffer frame(64, 36);
        for (float t : {0.0f, 2.5f, 1e9f, -1e9f, kNaN})
            e.Render(SourceContext({.Time = t, .Params = MakeParams(p)}, UnsetFrameParams::None), frame);
        EXPECT_LE(e.OuterCount(), TubeMeshEffect::OuterCapacity);
        EXPECT_LE(e.InnerCount(), TubeMeshEffect::InnerCapacity);
    }
}

} // namespace TubeMeshEffectTestFile
