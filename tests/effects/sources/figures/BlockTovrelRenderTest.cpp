// The marching figures' frame: background, wire segment counts, the marcher cap, blob and
// box thresholds, the blob grid, the dance floor texture and its near-plane clip, and the
// box texture cache. Reference colours are worked by hand from the packing and HSV rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "support/SourceEffectTestContext.h"
#include "effects/sources/figures/BlockTovrelEffect.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"

namespace BlockTovrelRenderTestFile {

using Orvanti::Core::Effects::Params::BlockTovrelParams;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Effects::Sources::BlockTovrelEffect;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;
using Vec3 = BlockTovrelEffect::Vec3;

namespace {
constexpr int kW = 160, kH = 90;

int CountNot(const FrameBuffer& fb, uint32_t colour) {
    return static_cast<int>(std::count_if(fb.Pixels.begin(), fb.Pixels.end(), [colour](uint32_t p) { return p != colour; }));
}

Orvanti::Rendering::EffectContext Context(const BlockTovrelParams& p, float t, float flash = 0.0f,
                                          float quality = 1.0f) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = flash;
    return Orvanti::Rendering::EffectContext{.Time = t, .State = state, .Params = MakeParams(p), .IsLayered = true,
                                             .ClipLocalSeconds = t, .RaymarchQuality = quality};
}
} // namespace

TEST(BlockTovrelRenderTest, DefaultFrameIsOpaqueBackgroundWithGlowingMarchers) {
    BlockTovrelEffect e(kW, kH);
    FrameBuffer fb(kW, kH);
    // Pack(0.02, 0.02, 0.05): trunc(5.1 + 0.5) = 5, trunc(12.75 + 0.5) = 13
    const uint32_t bg = 0xFF05050Du;
    e.Render(SourceContext({.Time = 10.0f, .Params = nullptr}, UnsetFrameParams::None),
             fb); // no record: the shared default
    EXPECT_EQ(e.CubeCount, 24);
    EXPECT_EQ(e.SegCount, 5u * 7u * 24u * 12u);
    EXPECT_EQ(fb.Pixels[0], bg);
    EXPECT_GT(CountNot(fb, bg), 200);
    for (uint32_t px : fb.Pixels) ASSERT_EQ(px >> 24, 0xFFu);

    // an empty block draws only the background, in a layer as well
    BlockTovrelParams none;
    none.Rows = 0;
    FrameBuffer layer(kW, kH);
    e.Render(SourceContext({.Time = 10.0f, .Params = MakeParams(none), .Layered = true, .ClipLocal = 10.0f},
                           UnsetFrameParams::None),
             layer);
    EXPECT_EQ(CountNot(layer, bg), 0);
    EXPECT_EQ(e.SegCount, 0u);
}

TEST(BlockTovrelRenderTest, HugeGridsAreCappedAndNonFiniteValuesDrawSafely) {
    BlockTovrelEffect e(kW, kH);
    FrameBuffer fb(kW, kH);
    BlockTovrelParams p;
    p.Rows = 2000000000;
    p.Cols = 2000000000;
    p.BodyCubes = 200;
    e.Render(Context(p, 5.0f), fb);
    EXPECT_EQ(e.SegCount, static_cast<size_t>(BlockTovrelEffect::kMaxMarchers) * 200u * 12u);
    p.Rows = -3;
    e.Render(Context(p, 5.0f), fb);
    EXPECT_EQ(e.SegCount, 0u);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, inf, -inf, 1e30f}) {
        BlockTovrelParams q;
        q.Rows = 2;
        q.Cols = 2;
        q.FigureScale = v;
        q.CamZ = v;
        q.FloorSize = v;
        q.Bpm = v;
        q.DanceFloor = true;
        for (bool solid : {false, true}) {
            q.FillFaces = solid;
            q.BlobAmount = solid ? 0.5f : 0.0f;
            e.Render(Context(q, 4.0f, 0.5f, v), fb); // must return, never write outside
        }
    }
}

TEST(BlockTovrelRenderTest, HostileLineWidthsCostABoundedFrame) {
    // 10 080 wire segments at 320 × 180 with lines 10 000 pixels wide: each used to visit the
    // whole frame (10 080 frames of work). Held to the floor's outer radius of 8 they visit
    // about 17² pixels each beside their lengths.
    constexpr int kWide = 320, kTall = 180;
    for (float width : {1e4f, std::numeric_limits<float>::infinity()}) {
        BlockTovrelParams p;
        p.LineThickness = p.Glow = width;
        BlockTovrelEffect e(kWide, kTall);
        FrameBuffer fb(kWide, kTall);
        e.Render(Context(p, 10.0f), fb);
        EXPECT_EQ(e.SegCount, 10080u);
        EXPECT_LE(e.Wire.LastPixelVisits(), int64_t{100} * kWide * kTall) << width;
        for (uint32_t px : fb.Pixels) ASSERT_EQ(px >> 24, 0xFFu);
    }
}

TEST(BlockTovrelRenderTest, BlobAndBoxThresholds) {
    struct Case {
        bool solid;
        float blobAmount, blobRadius;
        bool blobCells, drawsSomething;
    };
    const Case cases[] = {
        {true, 0.01f, 0.22f, false, true}, // boxes at nearly full size, no body
        {true, 0.5f, 0.22f, true, true},   // half-size boxes and the body
        {true, 1.0f, 0.22f, true, true},   // only the body
        {true, 1.0f, 0.0f, true, false},   // no boxes (scale 0) and no body (radius 0)
    };
    for (const Case& c : cases) {
        BlockTovrelEffect e(kW, kH);
        FrameBuffer fb(kW, kH);
        BlockTovrelParams p;
        p.Rows = 1;
        p.Cols = 1;
        p.CamZ = -2.0f;
        p.FillFaces = c.solid;
        p.BlobAmount = c.blobAmount;
        p.BlobRadius = c.blobRadius;
        e.Render(Context(p, 10.0f), fb);
        EXPECT_EQ(e.LastBlobCells != 0, c.blobCells) << c.blobAmount;
        EXPECT_EQ(CountNot(fb, fb.Pixels[0]) > 0, c.drawsSomething) << c.blobAmount << " r " << c.blobRadius;
    }
    // in wire mode the blob amount changes nothing
    BlockTovrelEffect e(kW, kH);
    FrameBuffer a(kW, kH), b(kW, kH);
    BlockTovrelParams p;
    e.Render(Context(p, 6.0f), a);
    p.BlobAmount = 1.0f;
    e.Render(Context(p, 6.0f), b);
    EXPECT_EQ(a.Pixels, b.Pixels);
    EXPECT_EQ(e.LastBlobCells, 0);
}

TEST(BlockTovrelRenderTest, BlobGridFollowsQualityHalvesToEven) {
    struct Case {
        int res;
        float quality;
        int cells;
    };
    const Case cases[] = {{22, 1.0f, 22}, {22, 0.5f, 11}, {22, 0.1f, 4}, {5, 0.5f, 4},   {7, 0.5f, 4},
                          {9, 0.5f, 4},   {11, 0.5f, 6},  {60, 1.0f, 48}, {-10, 1.0f, 4}, {22, std::nanf(""), 4}};
    for (const Case& c : cases)
        EXPECT_EQ(BlockTovrelEffect::BlobCells(c.res, c.quality), c.cells) << c.res << " × " << c.quality;
}

TEST(BlockTovrelRenderTest, FloorTextureHasOneTexelPerClampedTile) {
    BlockTovrelEffect e(kW, kH);
    FrameBuffer fb(kW, kH);
    BlockTovrelParams p;
    p.DanceFloor = true;
    struct Case {
        int x, z, w, h;
    };
    for (const Case c : {Case{0, 500, 1, 128}, Case{48, 48, 48, 48}, Case{-7, 3, 1, 3}}) {
        p.FloorTilesX = c.x;
        p.FloorTilesZ = c.z;
        e.Render(Context(p, 0.0f), fb);
        EXPECT_EQ(e.Raster.TextureWidth, c.w);
        EXPECT_EQ(e.Raster.TextureHeight, c.h);
    }
    // at t = 0 without a flash: beat 0.7, tile (0, 0) has hue 0 → HSV(0, 0.9, 1) = (1, 0.1, 0.1)
    // → 0.7 × (255, 25.5, 25.5) + 0.5 truncated = (179, 18, 18)
    p.FloorTilesX = 4;
    p.FloorTilesZ = 4;
    e.BuildFloorTex(p, 4, 4, 0.0f, 0.0f);
    EXPECT_EQ(e.FloorTex[0], 0xFFB31212u);
    // a flash of 1 with a pulse of 0.5 brightens by 1.5: 1.05 × 255 saturates red, 0.105 × 255 = 26.775
    e.BuildFloorTex(p, 4, 4, 0.0f, 1.0f);
    EXPECT_EQ(e.FloorTex[0], 0xFFFF1B1Bu);
    // a negative brightness is a black floor
    p.FloorBrightness = -1.0f;
    e.BuildFloorTex(p, 4, 4, 0.0f, 1.0f);
    EXPECT_EQ(e.FloorTex[5], 0xFF000000u);
    // tiles on one diagonal share a hue: (x + y) × 3 / 8 turns
    p.FloorBrightness = 1.0f;
    e.BuildFloorTex(p, 4, 4, 0.0f, 0.0f);
    EXPECT_EQ(e.FloorTex[1], e.FloorTex[4]);
    EXPECT_NE(e.FloorTex[1], e.FloorTex[0]);
}

TEST(BlockTovrelRenderTest, FloorTrianglesAreClippedAtTheNearPlane) {
    BlockTovrelEffect e(kW, kH);
    e.EnsureMeshCapacity(64);
    const Vec3 n{0.0f, 1.0f, 0.0f};
    // all in front: one triangle as given
    EXPECT_EQ(e.EmitFloorTri(0, n, {Vec3{0, 0, 1}, Vec3{1, 0, 1}, Vec3{0, 0, 2}}, {0, 1, 0}, {0, 0, 1}), 3);
    // all behind: nothing
    EXPECT_EQ(e.EmitFloorTri(0, n, {Vec3{0, 0, -1}, Vec3{1, 0, 0.04f}, Vec3{0, 0, -2}}, {0, 1, 0}, {0, 0, 1}), 0);
    // one corner behind: a quadrilateral as two triangles, the new corners at depth 0.05
    const int written =
        e.EmitFloorTri(0, n, {Vec3{0, 0, 1.05f}, Vec3{2, 0, 1.05f}, Vec3{0, 0, -0.95f}}, {0, 1, 0}, {0, 0, 1});
    ASSERT_EQ(written, 6);
    // corners: (0,0,1.05) in, crossing on edge 1→2 at s = 0.5, crossing on edge 2→0 at s = 0.5
    EXPECT_FLOAT_EQ(e.MeshZ[2], 0.05f);
    EXPECT_FLOAT_EQ(e.MeshX[2], 1.0f);
    EXPECT_FLOAT_EQ(e.MeshU[2], 0.5f);
    EXPECT_FLOAT_EQ(e.MeshV[2], 0.5f);
    EXPECT_FLOAT_EQ(e.MeshZ[5], 0.05f);
    EXPECT_FLOAT_EQ(e.MeshV[5], 0.5f);
    // two corners behind: one smaller triangle
    EXPECT_EQ(e.EmitFloorTri(0, n, {Vec3{0, 0, 1}, Vec3{1, 0, -1}, Vec3{0, 0, -2}}, {0, 1, 0}, {0, 0, 1}), 3);
    // writes past the capacity are dropped but still counted
    EXPECT_EQ(e.WriteMeshVert(1 << 20, n, n, 0, 0), (1 << 20) + 1);

    // a small floor wholly in front is always 48 × 48 cells of two whole triangles
    BlockTovrelParams p;
    p.DanceFloor = true;
    p.FloorSize = 0.5f; // counts as 1
    FrameBuffer fb(kW, kH);
    e.Render(Context(p, 0.0f), fb);
    EXPECT_EQ(e.LastFloorVertices, 48 * 48 * 6);
    // the default floor reaches behind the eye: some cells clipped or dropped, none over 12
    p.FloorSize = 26.0f;
    e.Render(Context(p, 0.0f), fb);
    EXPECT_GT(e.LastFloorVertices, 0);
    EXPECT_LE(e.LastFloorVertices, 48 * 48 * 12);
    EXPECT_NE(e.LastFloorVertices, 48 * 48 * 6);
}

TEST(BlockTovrelRenderTest, EqualTextureProgramsRunOnce) {
    namespace Timeline = Orvanti::Sequencing::Timeline;
    const char* text = R"({"fillFaces": true, "rows": 1, "cols": 1,
        "textureProgram": {"size": 32, "layers": 2, "ops": [{"op": "noise", "seed": 3}]}})";
    const auto first = Timeline::ReadRecordText<BlockTovrelParams>(text, "test");
    const auto second = Timeline::ReadRecordText<BlockTovrelParams>(text, "test");
    ASSERT_TRUE(first && second && first->TextureProgram && second->TextureProgram);
    EXPECT_FALSE(*first == *second); // different op arrays: unequal records, one content hash

    BlockTovrelEffect e(kW, kH);
    FrameBuffer fb(kW, kH);
    e.Render(Context(*first, 5.0f), fb);
    ASSERT_EQ(e.TexPixels.size(), 128u * 128u);
    const uint32_t* cached = e.TexPixels.data();
    const std::string key = e.TexKey;
    EXPECT_EQ(key.rfind("prog:", 0), 0u);
    e.Render(Context(*second, 6.0f), fb);
    EXPECT_EQ(e.TexPixels.data(), cached); // not run again
    EXPECT_EQ(e.TexKey, key);

    // without a program the boxes are untextured but the cache stays
    BlockTovrelParams plain = *first;
    plain.TextureProgram = nullptr;
    e.Render(Context(plain, 6.0f), fb);
    EXPECT_TRUE(e.Raster.Texture.empty());
    EXPECT_EQ(e.TexPixels.data(), cached);

    // another program runs again
    const auto other = Timeline::ReadRecordText<BlockTovrelParams>(
        R"({"fillFaces": true, "textureProgram": {"size": 64, "ops": [{"op": "noise", "seed": 4}]}})", "test");
    e.Render(Context(*other, 6.0f), fb);
    EXPECT_NE(e.TexKey, key);
}

} // namespace BlockTovrelRenderTestFile
