// The floor-and-ceiling planes: which plane each row shows and where the horizon lands,
// texel wrapping, fog (including settings that must not spill into other channels), lit
// against unlit shading, the camera and ray set-up, texture regeneration by key, whole
// frames (opaque, same as a serial row loop, hostile records) and the record's JSON form.
#include "effects/sources/raymarch/FloorCeilingEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"
#include "textures/ProceduralTextureGenerator.h"
#include "support/TestNumbers.h"

namespace FloorCeilingEffectTestFile {

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Core::Effects::Params::FloorCeilingParams;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using FrameConst = FloorCeilingEffect::FrameConst;

namespace {

using TestNumbers::kNaN;
using TestNumbers::kInf;
constexpr uint32_t kFloorColour = 0xFFC80000u;  // red 200
constexpr uint32_t kCeilColour = 0xFF0000C8u;   // blue 200

std::vector<uint32_t> Uniform(uint32_t c) { return std::vector<uint32_t>(65536, c); }

// A frame with no fog, no warp and the camera at the origin; tests change what they need.
FrameConst PlainFrame(int w, int h, int horizon) {
    FrameConst f;
    f.CamHeight = 1.5f;
    f.RayLeftX = 1.0f;
    f.RayLeftZ = 1.0f;
    f.RayStepZ = -2.0f / static_cast<float>(w);
    f.Width = w;
    f.Height = h;
    f.HorizonRow = horizon;
    f.FloorTexScale = f.CeilTexScale = 1.0f;
    f.LightColorR = f.LightColorG = f.LightColorB = 1.0f;
    f.AmbientStrength = 1.0f;
    f.Shininess = 32.0f;
    return f;
}

std::vector<uint32_t> Rows(const FrameConst& f, const std::vector<uint32_t>& floorTex,
                           const std::vector<uint32_t>& ceilTex) {
    std::vector<uint32_t> px(static_cast<size_t>(f.Width) * f.Height, 0u);
    for (int y = 0; y < f.Height; ++y) FloorCeilingEffect::RenderRow(f, px.data(), floorTex.data(), ceilTex.data(), y);
    return px;
}

} // namespace

TEST(FloorCeilingEffectTest, HorizonRowSplitsCeilingAboveFromFloorBelow) {
    struct Case {
        float Fraction;
        int Height;
        int BlackRow;  // -1: none
        int FirstFloorRow;  // Height: none
    };
    const Case cases[] = {
        {0.5f, 720, 360, 361},
        {1.0f, 720, -1, 720},          // horizon past the last row: all ceiling
        {1.7f, 720, -1, 720},
        {-0.0005f, 720, 0, 1},         // truncates to row 0, which is black
        {-2.0f / 720.0f, 720, -1, 0},  // above the first row: all floor
        {0.25f, 9, 2, 3},
    };
    const auto floorTex = Uniform(kFloorColour), ceilTex = Uniform(kCeilColour);
    for (const Case& c : cases) {
        FloorCeilingParams p;
        p.HorizonFraction = c.Fraction;
        const FrameConst f = FloorCeilingEffect::MakeFrameConst(p, 0.0f, 4, c.Height);
        FrameConst plain = PlainFrame(4, c.Height, f.HorizonRow);
        const auto px = Rows(plain, floorTex, ceilTex);
        for (int y = 0; y < c.Height; ++y) {
            const uint32_t want = y == c.BlackRow ? 0xFF000000u : (y >= c.FirstFloorRow ? kFloorColour : kCeilColour);
            for (int x = 0; x < 4; ++x) ASSERT_EQ(px[y * 4 + x], want) << "fraction " << c.Fraction << " row " << y;
        }
    }
}

TEST(FloorCeilingEffectTest, TexelColumnsWrapEveryTwoHundredFiftySixAndTruncateTowardZero) {
    // One texel per world unit along x (scale 1/256): pixel i sees x = i - 2.5 at z = 0.
    FrameConst f = PlainFrame(5, 2, 0);
    f.CamHeight = 0.5f;  // row 1: distance 0.5 × 2 / 1 = 1
    f.RayLeftX = 1.0f;
    f.RayStepX = 1.0f;
    f.RayLeftZ = 0.0f;
    f.RayStepZ = 0.0f;
    f.CamX = -3.5f;
    f.FloorTexScale = 1.0f / 256.0f;
    std::vector<uint32_t> tex(65536);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) tex[v * 256 + u] = 0xFF000000u | static_cast<uint32_t>(v) << 8 | u;
    std::vector<uint32_t> px(10);
    FloorCeilingEffect::RenderRow(f, px.data(), tex.data(), tex.data(), 1);
    // x = -2.5, -1.5, -0.5, 0.5, 1.5
    const uint32_t columns[] = {254, 255, 0, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(px[5 + i], 0xFF000000u | columns[i]) << i;
}

TEST(FloorCeilingEffectTest, FogKeepsAShareOfTheTexelByDistance) {
    const auto tex = Uniform(0xFFC86432u);  // 200, 100, 50
    FrameConst f = PlainFrame(3, 720, 360);
    // Density 0: every texel exact, whatever the fog colour.
    f.FogColorR = 1.0f;
    f.FogColorG = 0.5f;
    f.FloorFogDens = f.CeilFogDens = 0.0f;
    auto px = Rows(f, tex, tex);
    for (int y : {0, 359, 361, 719}) EXPECT_EQ(px[y * 3], 0xFFC86432u) << y;

    // Row 361 (dy 1): distance 1.5 × 720 = 1080; keep = trunc(720 / (540 + 720) × 256) = 146.
    // Fog (255, 0, 0) × 110 added before the shift.
    f.FogColorR = 1.0f;
    f.FogColorG = 0.0f;
    f.FloorFogDens = 0.5f;
    px = Rows(f, tex, tex);
    const uint32_t r = (200 * 146 + 255 * 110) >> 8, g = (100 * 146) >> 8, b = (50 * 146) >> 8;
    EXPECT_EQ(px[361 * 3], 0xFF000000u | r << 16 | g << 8 | b);
}

TEST(FloorCeilingEffectTest, OddFogSettingsStayInsideTheirChannel) {
    const auto tex = Uniform(0xFF808080u);
    struct Case {
        float R, G, B, Density;
    };
    const Case cases[] = {{5.0f, -3.0f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, -0.9f}, {2.0f, 2.0f, 2.0f, -5.0f},
                          {-1.0f, 1.0f, 0.0f, kNaN}, {0.0f, 0.0f, 0.0f, -kInf}, {1.0f, 0.0f, 1.0f, kInf}};
    for (const Case& c : cases) {
        FrameConst f = PlainFrame(2, 40, 20);
        f.FogColorR = c.R;
        f.FogColorG = c.G;
        f.FogColorB = c.B;
        f.FloorFogDens = f.CeilFogDens = c.Density;
        const auto px = Rows(f, tex, tex);
        for (int y = 0; y < 40; ++y) {
            const uint32_t p = px[y * 2];
            ASSERT_EQ(p >> 24, 0xFFu);
            if (y == 20) continue;
            // Each channel is a blend of 128 and a fog byte within 0..255: it lies between them.
            const int fog[3] = {c.R >= 1.0f ? 255 : (c.R <= 0.0f ? 0 : int(255 * c.R)),
                                c.G >= 1.0f ? 255 : (c.G <= 0.0f ? 0 : int(255 * c.G)),
                                c.B >= 1.0f ? 255 : (c.B <= 0.0f ? 0 : int(255 * c.B))};
            for (int ch = 0; ch < 3; ++ch) {
                const int v = static_cast<int>((p >> (16 - 8 * ch)) & 255u);
                EXPECT_GE(v, std::min(128, fog[ch]) - 1) << "row " << y << " channel " << ch;
                EXPECT_LE(v, std::max(128, fog[ch])) << "row " << y << " channel " << ch;
            }
        }
    }
}

TEST(FloorCeilingEffectTest, UnlitShowsTexelsWhateverAmbientLightAndBump) {
    const auto tex = Uniform(0xFF3C78B4u);
    FrameConst f = PlainFrame(4, 10, 5);
    f.FloorFogDens = f.CeilFogDens = 0.0f;
    const auto plain = Rows(f, tex, tex);
    FrameConst g = f;
    g.AmbientStrength = 3.0f;
    g.BumpStrength = 5.0f;
    g.DiffuseStrength = 0.0005f;
    g.SpecularStrength = 0.0005f;  // sum 0.001: still unlit
    g.LightDirX = 1.0f;
    EXPECT_EQ(Rows(g, tex, tex), plain);
    for (size_t i = 0; i < plain.size(); ++i)
        if (i / 4 != 5) { ASSERT_EQ(plain[i], 0xFF3C78B4u) << i; }
}

TEST(FloorCeilingEffectTest, LightFromBelowReachesOnlyTheCeiling) {
    FloorCeilingParams p;
    p.DiffuseStrength = 1.0f;
    p.AmbientStrength = 0.0f;
    p.FloorFogDens = p.CeilFogDens = 0.0f;
    FrameConst f = FloorCeilingEffect::MakeFrameConst(p, 0.0f, 4, 10);
    ASSERT_TRUE(f.Lit);
    ASSERT_FALSE(f.Bumped);
    const auto tex = Uniform(0xFF646464u);  // 100 each
    const auto px = Rows(f, tex, tex);
    // Ceiling normal (0, -1, 0) against (0.4, -1, 0.3) / sqrt(1.25): 100 × 0.894427 = 89.
    EXPECT_EQ(px[0], 0xFF595959u);
    EXPECT_EQ(px[9 * 4 + 2], 0xFF000000u);  // floor: no diffuse, no ambient

    // A zero light vector gives no diffuse; ambient alone scales.
    p.LightDirX = p.LightDirY = p.LightDirZ = 0.0f;
    p.AmbientStrength = 1.5f;
    f = FloorCeilingEffect::MakeFrameConst(p, 0.0f, 4, 10);
    EXPECT_EQ(f.LightDirX, 0.0f);
    EXPECT_EQ(Rows(f, tex, tex)[0], 0xFF969696u);
}

TEST(FloorCeilingEffectTest, SpecularHighlightTakesTheLightColour) {
    // Looking straight down at the floor point under the eye, light straight up: view and
    // normal agree, the half vector is the normal, nh = 1 and spec = 1 for any shininess.
    FrameConst f = PlainFrame(1, 2, 0);
    f.CamHeight = 0.5f;
    f.RayLeftX = f.RayLeftZ = f.RayStepX = f.RayStepZ = 0.0f;
    f.FloorFogDens = 0.0f;
    f.LightDirY = 1.0f;
    f.Lit = true;
    f.DiffuseStrength = 0.0f;
    f.AmbientStrength = 1.0f;
    f.SpecularStrength = 0.5f;
    f.LightColorR = 1.0f;
    f.LightColorG = 0.2f;
    f.LightColorB = 0.0f;
    const auto tex = Uniform(0xFF646464u);
    std::vector<uint32_t> px(2);
    FloorCeilingEffect::RenderRow(f, px.data(), tex.data(), tex.data(), 1);
    // 100 + 0.5 × 255 × (1, 0.2, 0) = 227.5, 125.5, 100
    EXPECT_EQ(px[1], 0xFFE37D64u);
}

TEST(FloorCeilingEffectTest, DegenerateShadingSettingsGiveOpaqueBoundedPixels) {
    std::vector<uint32_t> tex(65536);
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    const float odd[] = {0.0f, -1.0f, kNaN, kInf, -kInf, 1e30f};
    for (float v : odd) {
        FloorCeilingParams p;
        p.DiffuseStrength = 1.0f;
        p.SpecularStrength = 1.0f;
        p.BumpStrength = 2.0f;
        p.CameraHeight = v;
        p.Shininess = v;
        p.FloorWarpFreq = v;
        p.CeilTexScale = v;
        const FrameConst f = FloorCeilingEffect::MakeFrameConst(p, 3.0f, 16, 12);
        for (uint32_t px : Rows(f, tex, tex)) ASSERT_EQ(px >> 24, 0xFFu) << v;
    }
}

TEST(FloorCeilingEffectTest, CameraGlidesOnASpiralAndRaysFanByFieldOfView) {
    FloorCeilingParams p;
    p.CameraX = 1.0f;
    p.CameraZ = -2.0f;
    p.CameraAngle = 0.5f;
    p.CameraSpeed = 3.0f;
    p.CameraRotSpeed = 0.25f;
    p.FieldOfView = 90.0f;
    const float t = 2.0f;
    const FrameConst f = FloorCeilingEffect::MakeFrameConst(p, t, 100, 50);
    const double a = 0.5 + 2.0 * 0.25;  // 1 radian
    EXPECT_NEAR(f.CamX, 1.0 + std::cos(a) * 6.0, 1e-5);
    EXPECT_NEAR(f.CamZ, -2.0 + std::sin(a) * 6.0, 1e-5);
    // Field of view 90°: the half-width tangent is 1, the edges at ±45° from the heading.
    EXPECT_NEAR(f.RayLeftX, std::cos(a) - std::sin(a), 1e-5);
    EXPECT_NEAR(f.RayLeftZ, std::sin(a) + std::cos(a), 1e-5);
    EXPECT_NEAR(f.RayStepX * 100.0, 2.0 * std::sin(a), 1e-4);
    EXPECT_NEAR(f.RayStepZ * 100.0, -2.0 * std::cos(a), 1e-4);
    EXPECT_EQ(f.HorizonRow, 25);

    p.CameraSpeed = 0.0f;  // turning on the spot
    const FrameConst still = FloorCeilingEffect::MakeFrameConst(p, 7.0f, 100, 50);
    EXPECT_EQ(still.CamX, 1.0f);
    EXPECT_EQ(still.CamZ, -2.0f);
    EXPECT_NEAR(still.RayLeftX + 50.0f * still.RayStepX, std::cos(0.5 + 7.0 * 0.25), 1e-5);
}

TEST(FloorCeilingEffectTest, TexturesAreRemadeOnlyWhenAPlanesStyleOrSeedChanges) {
    using Orvanti::Core::Textures::ProceduralTextureGenerator;
    using Orvanti::Core::Textures::ProceduralTextureParams;
    using Orvanti::Core::Textures::TextureStyleVariant;
    auto expected = [](TextureStyleVariant style, int seed) {
        ProceduralTextureParams r;
        r.Style = style;
        r.Seed = seed;
        return ProceduralTextureGenerator::GenerateNew(r, 0.0f, 256, 256);
    };
    auto same = [](std::span<const uint32_t> a, const std::vector<uint32_t>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    };

    FloorCeilingEffect effect;
    EXPECT_EQ(effect.FloorTextureKey(), std::make_pair(-1, -1));
    FloorCeilingParams p;
    effect.EnsureTextures(p);
    EXPECT_EQ(effect.TexturesMade(), 2);
    EXPECT_TRUE(same(effect.FloorTexture(), expected(TextureStyleVariant::LiquidPlasma, 0)));
    EXPECT_TRUE(same(effect.CeilTexture(), expected(TextureStyleVariant::SwirlVortex, 42)));
    effect.EnsureTextures(p);
    EXPECT_EQ(effect.TexturesMade(), 2);

    p.CeilSeed = 7;  // only the ceiling
    const std::vector<uint32_t> floorBefore(effect.FloorTexture().begin(), effect.FloorTexture().end());
    effect.EnsureTextures(p);
    EXPECT_EQ(effect.TexturesMade(), 3);
    EXPECT_TRUE(same(effect.FloorTexture(), floorBefore));
    EXPECT_TRUE(same(effect.CeilTexture(), expected(TextureStyleVariant::SwirlVortex, 7)));

    p.FloorStyle = 7;  // clamps to NeonCellular
    effect.EnsureTextures(p);
    EXPECT_EQ(effect.TexturesMade(), 4);
    EXPECT_TRUE(same(effect.FloorTexture(), expected(TextureStyleVariant::NeonCellular, 0)));
    p.FloorStyle = 9;  // same picture, new key: made again
    effect.EnsureTextures(p);
    EXPECT_EQ(effect.TexturesMade(), 5);
    EXPECT_EQ(effect.FloorTextureKey(), std::make_pair(9, 0));
    p.FloorStyle = -3;
    effect.EnsureTextures(p);
    EXPECT_TRUE(same(effect.FloorTexture(), expected(TextureStyleVariant::LiquidPlasma, 0)));

    // Rendering frames with an unchanged record makes nothing new.
    FrameBuffer target(8, 6);
    for (float t : {0.0f, 1.0f, 2.0f}) effect.Render(EffectContext::Simple(t, 1.0f / 60.0f, MakeParams(p)), target);
    EXPECT_EQ(effect.TexturesMade(), 6);
}

TEST(FloorCeilingEffectTest, FramesAreOpaqueAndMatchTheSerialRowLoop) {
    FloorCeilingParams lit;
    lit.DiffuseStrength = 0.8f;
    lit.SpecularStrength = 0.6f;
    lit.BumpStrength = 1.5f;
    lit.FogColorR = 0.3f;
    FloorCeilingParams hostile;
    hostile.HorizonFraction = kNaN;
    hostile.CameraSpeed = kInf;
    hostile.FieldOfView = 180.0f;
    hostile.FloorFogDens = -kInf;
    hostile.FloorStyle = -2147483647 - 1;
    const FloorCeilingParams records[] = {FloorCeilingParams{}, lit, hostile};
    for (const FloorCeilingParams& p : records) {
        for (bool layered : {false, true}) {
            FloorCeilingEffect effect;
            FrameBuffer target(97, 131);
            std::fill(target.Pixels.begin(), target.Pixels.end(), 0x12345678u);
            effect.Render(EffectContext::Simple(4.25f, 1.0f / 60.0f, MakeParams(p), layered), target);
            for (uint32_t px : target.Pixels) ASSERT_EQ(px >> 24, 0xFFu);
            const FrameConst f = FloorCeilingEffect::MakeFrameConst(p, 4.25f, 97, 131);
            std::vector<uint32_t> floorTex(effect.FloorTexture().begin(), effect.FloorTexture().end());
            std::vector<uint32_t> ceilTex(effect.CeilTexture().begin(), effect.CeilTexture().end());
            EXPECT_EQ(target.Pixels, Rows(f, floorTex, ceilTex));
        }
    }
    // Without a record of its own type the effect uses the defaults.
    FloorCeilingEffect a, b;
    FrameBuffer ta(40, 30), tb(40, 30);
    a.Render(EffectContext::Simple(1.0f), ta);
    b.Render(EffectContext::Simple(1.0f, 1.0f / 60.0f, MakeParams(FloorCeilingParams{})), tb);
    EXPECT_EQ(ta.Pixels, tb.Pixels);
}

TEST(FloorCeilingEffectTest, RecordReadsAbsentKeysAsDefaultsAndWritesEveryMember) {
    const json::object written = WriteRecord(FloorCeilingParams{});
    EXPECT_EQ(written.size(), 36u);
    EXPECT_EQ(written.begin()->key(), "cameraX");
    EXPECT_EQ((written.end() - 1)->key(), "bumpStrength");
    EXPECT_TRUE(written.at("ceilSeed").is_int64());

    const auto read = ReadRecordText<FloorCeilingParams>(R"({"floorStyle": 3, "ceilSeed": 9, "fogColorR": 0.5,
        "horizonFraction": 0.4})", "test");
    ASSERT_TRUE(read.has_value());
    FloorCeilingParams want;
    want.FloorStyle = 3;
    want.CeilSeed = 9;
    want.FogColorR = 0.5f;
    want.HorizonFraction = 0.4f;
    EXPECT_TRUE(*read == want);
    EXPECT_TRUE(*ReadRecord<FloorCeilingParams>(json::value(WriteRecord(want))) == want);
    EXPECT_NE(TimelineJsonContext::Default().GetTypeInfo(std::string("FloorCeilingParams")), nullptr);
}

// The 4-lane row against the exact one. Without warp the sine drops out, so every pixel must
// be the same: texel wrapping of far, huge and non-finite coordinates, the fog arithmetic, the
// lit shading per lane and the tails of rows whose width is not a multiple of four. With the
// warp on only the odd pixel may show a neighbouring texel, but for a camera billions of units
// out, where the polynomial's angle reduction gives up (still opaque, still inside the texture).
TEST(FloorCeilingEffectTest, FourLaneRowsFollowTheExactRows) {
    std::vector<uint32_t> tex(65536);
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    FloorCeilingParams lit;
    lit.DiffuseStrength = 0.8f;
    lit.SpecularStrength = 0.6f;
    lit.BumpStrength = 1.5f;
    lit.FogColorG = 0.4f;
    FloorCeilingParams far;
    far.CameraX = 3e9f;
    far.CameraZ = -5e8f;
    FloorCeilingParams hostile;
    hostile.CameraX = kInf;
    hostile.CameraZ = kNaN;
    hostile.FloorTexScale = 1e30f;
    FloorCeilingParams wide;
    wide.FieldOfView = 179.0f;
    wide.FloorFogDens = 0.0f;
    const FloorCeilingParams records[] = {FloorCeilingParams{}, lit, far, hostile, wide};
    for (size_t ri = 0; ri < std::size(records); ++ri) {
        for (bool warp : {false, true}) {
            FloorCeilingParams p = records[ri];
            if (!warp) p.FloorWarpAmp = p.CeilWarpAmp = 0.0f;
            for (int w : {1, 6, 203}) {
                const FrameConst f = FloorCeilingEffect::MakeFrameConst(p, 7.5f, w, 120);
                std::vector<uint32_t> exact(size_t(w) * 120), fast(size_t(w) * 120, 0u);
                for (int y = 0; y < 120; ++y) {
                    FloorCeilingEffect::RenderRow(f, exact.data(), tex.data(), tex.data(), y);
                    FloorCeilingEffect::RenderRowSimd(f, fast.data(), tex.data(), tex.data(), y);
                }
                size_t differing = 0;
                for (size_t i = 0; i < exact.size(); ++i) {
                    ASSERT_EQ(fast[i] >> 24, 0xFFu);
                    differing += exact[i] != fast[i];
                }
                if (!warp || ri == 3) EXPECT_EQ(differing, 0u) << "record " << ri << " width " << w;
                else if (ri != 2) EXPECT_LE(differing, exact.size() / 1000) << "record " << ri << " width " << w;
            }
        }
    }
}

} // namespace FloorCeilingEffectTestFile
