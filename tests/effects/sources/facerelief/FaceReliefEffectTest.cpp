/*
 * Drives the face relief effect through Render with a fake image loader, then reads back the
 * frame, the displaced grid and the loaded images. Depth comes from two depth images blended by
 * DepthMorph, or from the built-in dome when an image is missing. DepthScale and RevealProgress
 * then decide how far it lifts the grid toward the camera, and CentreLift reads that lift at the
 * middle vertex. Other tests cover loading and retrying per path, resampling, nearest sampling,
 * how the finishing passes affect opacity, hostile values and JSON binding. One effect instance is
 * reused across the cases of a test, so what it has loaded carries over between renders.
 */
#include "effects/sources/facerelief/FaceReliefEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "core/json/TimelineJsonContext.h"

namespace FaceReliefEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::FaceReliefParams;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

// Target size, handed both to the effect's constructor and to most frame buffers.
constexpr int W = 160, H = 120;

// Time is the frame time; the clip-local time is set to NaN and never varied in these tests.
EffectContext Ctx(const FaceReliefParams* p, float time = 0.0f, bool layered = false) {
    return SourceContext({.Time = time,
                          .Params = Orvanti::Tests::ParamsOrNull(p),
                          .Layered = layered,
                          .ClipLocal = std::numeric_limits<float>::quiet_NaN()},
                         UnsetFrameParams::None);
}

// A uniform test image; the size_t cast keeps w × h out of int arithmetic.
DecodedImage Solid(int w, int h, uint32_t colour) {
    DecodedImage img;
    img.Width = w;
    img.Height = h;
    img.Pixels.assign(static_cast<size_t>(w) * h, colour);
    return img;
}

// Images by path; every call is counted, missing paths give nothing.
struct FakeAssets {
    std::map<std::string, DecodedImage> images;
    std::map<std::string, int> calls;
    ImageLoader Loader() {
        return [this](const std::string& path) -> std::optional<DecodedImage> {
            // Counted before the lookup, so requests for missing paths are counted too, which the
            // retry test relies on.
            ++calls[path];
            const auto it = images.find(path);
            if (it == images.end()) return std::nullopt;
            return it->second;
        };
    }
    // Requests over all paths, misses included.
    int Total() const {
        int n = 0;
        for (const auto& [_, c] : calls) n += c;
        return n;
    }
};

// The relief alone, without the finishing passes.
FaceReliefParams Bare() {
    // Zero glow and zero dither turn those passes off, and contrast 1 leaves colours as they are,
    // so the frame shows the lit relief directly.
    FaceReliefParams p;
    p.GlowStrength = 0.0f;
    p.DitherStrength = 0.0f;
    p.Contrast = 1.0f;
    return p;
}

// Grid z of the centre vertex relative to the undisplaced plane (camera z + 3).
float CentreLift(const FaceReliefEffect& e, float cameraZ) {
    const auto& g = e.Grid();
    // Vertices are stored row by row, Gx + 1 per row; with 64 cells this is row Gy / 2, column 32.
    const int k = (g.Gy() / 2) * (g.Gx() + 1) + g.Gx() / 2;
    // Displacement moves vertices toward the camera (smaller z), so the lift is the plane's z
    // minus the vertex's z.
    return (cameraZ + 3.0f) - g.Z[k];
}

} // namespace

TEST(FaceReliefEffectTest, DefaultRecordDrawsTheClayDomeWithoutTouchingAssets) {
    FakeAssets assets;
    FaceReliefEffect effect(W, H, assets.Loader());
    FrameBuffer fb(W, H);
    effect.Render(Ctx(nullptr), fb);
    // The default record names no image, so the loader is never called and the dome supplies the
    // depth.
    EXPECT_EQ(assets.Total(), 0);
    EXPECT_EQ(effect.Grid().Gx(), 64);
    // The dome is 1 at the centre, so 0.35 is the default DepthScale, measured at the default
    // camera z of -2.5.
    EXPECT_NEAR(CentreLift(effect, -2.5f), 0.35f, 1e-6f);
    // Dither, glow and contrast ran: every pixel opaque, and the clay covers the centre.
    for (uint32_t p : fb.Pixels) ASSERT_EQ(p >> 24, 0xFFu);
    const uint32_t c = fb.Pixels[H / 2 * W + W / 2];
    // Red above green above blue, with blue still above 20: the warm clay colour, lit at the
    // centre.
    EXPECT_GT((c >> 16) & 0xFF, (c >> 8) & 0xFF);
    EXPECT_GT((c >> 8) & 0xFF, c & 0xFF);
    EXPECT_GT(c & 0xFF, 20u);
}

TEST(FaceReliefEffectTest, FlatPartsShowTheClayAtTheAmbientLevelUnderTheDefaultLight) {
    FaceReliefEffect effect(W, H, FakeAssets{}.Loader());
    const FaceReliefParams p = Bare();
    FrameBuffer fb(W, H);
    effect.Render(Ctx(&p), fb);
    // Near the top-left corner of the grid (u, v about 0.08): flat, normal (0, 0, 1), lit
    // neither diffusely nor by the highlight.
    const uint32_t expected = 0xFF000000u | static_cast<uint32_t>(0.88f * 0.25f * 255.0f) << 16 |
                              static_cast<uint32_t>(0.72f * 0.25f * 255.0f) << 8 |
                              static_cast<uint32_t>(0.6f * 0.25f * 255.0f);
    EXPECT_EQ(fb.Pixels[44 * W + 64], expected);
    EXPECT_EQ(fb.Pixels[2 * W + 2], 0xFF000000u); // outside the grid: the clear colour
}

TEST(FaceReliefEffectTest, DepthComesFromPixelBrightnessAndMorphsBetweenTheTwoImages) {
    FakeAssets assets;
    assets.images["red.png"] = Solid(8, 8, 0xFFFF0000u);   // depth 1/3
    assets.images["white.png"] = Solid(8, 8, 0x20FFFFFFu); // depth 1, alpha plays no part
    FaceReliefEffect effect(W, H, assets.Loader());
    struct Case { const char* first; const char* second; float morph, reveal, lift; };
    const float s = 0.6f;
    // With s = 0.6, morph 0 gives the red image's 1/3 (0.2), morph 1 gives white's 1 (0.6) and 0.5
    // gives the midpoint 2/3 (0.4). Morph outside 0..1 is clamped, and so is RevealProgress, which
    // takes the lift from none at 0 to full at 1.
    for (const Case c : {Case{"red.png", "white.png", 0.0f, 1.0f, s / 3}, Case{"red.png", "white.png", 1.0f, 1.0f, s},
                         Case{"red.png", "white.png", 0.5f, 1.0f, s * (2.0f / 3)},
                         Case{"red.png", "white.png", -3.0f, 1.0f, s / 3}, Case{"red.png", "white.png", 7.0f, 1.0f, s},
                         Case{"red.png", "white.png", 0.0f, 0.0f, 0.0f}, Case{"red.png", "white.png", 1.0f, -2.0f, 0.0f},
                         Case{"red.png", "white.png", 1.0f, 9.0f, s},
                         // A missing second image morphs into the dome (1 at the centre).
                         Case{"red.png", "missing.png", 0.5f, 1.0f, s * (2.0f / 3)}}) {
        FaceReliefParams p = Bare();
        p.DepthMapPath = c.first;
        p.DepthMapPath2 = c.second;
        p.DepthScale = s;
        p.DepthMorph = c.morph;
        p.RevealProgress = c.reveal;
        FrameBuffer fb(W, H);
        effect.Render(Ctx(&p), fb);
        // CentreLift measures from this record's camera plane.
        EXPECT_NEAR(CentreLift(effect, p.CameraZ), c.lift, 1e-5f) << c.second << " " << c.morph << " " << c.reveal;
    }
}

TEST(FaceReliefEffectTest, AMissingImageIsTriedOncePerPathChange) {
    FakeAssets assets;
    FaceReliefEffect effect(W, H, assets.Loader());
    FaceReliefParams p = Bare();
    p.DepthMapPath = "gone.png";
    // A path made only of spaces counts as no path.
    p.FaceTexturePath = "   ";
    FrameBuffer fb(W, H);
    // Three renders on the same missing path cost a single request.
    for (int i = 0; i < 3; ++i) effect.Render(Ctx(&p, i / 60.0f), fb);
    EXPECT_EQ(assets.calls["gone.png"], 1);
    EXPECT_EQ(assets.calls.count("   "), 0u); // white space never reaches the asset store
    EXPECT_TRUE(effect.FirstDepthImage().Empty());
    // The failed load leaves the depth image empty, so the centre lifts by DepthScale × 1.
    EXPECT_NEAR(CentreLift(effect, p.CameraZ), p.DepthScale, 1e-6f); // the dome
    // Another path loads; returning to the first tries it again, once.
    p.DepthMapPath = "other.png";
    effect.Render(Ctx(&p), fb);
    p.DepthMapPath = "gone.png";
    effect.Render(Ctx(&p), fb);
    effect.Render(Ctx(&p), fb);
    EXPECT_EQ(assets.calls["gone.png"], 2);
    EXPECT_EQ(assets.calls["other.png"], 1);
}

TEST(FaceReliefEffectTest, ImagesAreResampledToTheirFixedSizes) {
    FakeAssets assets;
    struct Case { int w, h, depthW, depthH; };
    // Depth images keep their size up to 512 in each direction, each side capped on its own, so
    // 700 × 900 becomes 512 × 512. Face images come out 256 × 256 in every case here.
    const Case cases[] = {{1024, 256, 512, 256}, {300, 200, 300, 200}, {700, 900, 512, 512}, {16, 9, 16, 9}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        assets.images[name] = Solid(c.w, c.h, 0x80FFFFFFu);
        DepthImage depth;
        LoadDepthImage(assets.Loader(), name, depth);
        EXPECT_EQ(depth.Width, c.depthW) << name;
        EXPECT_EQ(depth.Height, c.depthH) << name;
        std::vector<uint32_t> face;
        LoadFaceImage(assets.Loader(), name, face);
        ASSERT_EQ(face.size(), 256u * 256u) << name;
        EXPECT_EQ(face[0] >> 24, 0xFFu) << name; // alpha forced opaque
    }
}

TEST(FaceReliefEffectTest, DepthSamplingIsNearestPixelFromTheTopRow) {
    DepthImage d;
    d.Width = 4;
    d.Height = 2;
    // Row-major values, top row first: row 0 holds 0.0..0.3 and row 1 holds 0.4..0.7.
    d.Values = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    struct Case { float u, v, value; };
    // The column is u × width rounded down and clamped to the last column: 0.24 gives 0.96, column
    // 0; 0.25 gives column 1; 1.0 gives 4, clamped to 3. Rows work the same way with v, so 0.49
    // stays on row 0 and 0.5 reaches row 1, while the out-of-range (-5, 9) clamps to column 0, row
    // 1.
    for (const Case c : {Case{0.0f, 0.0f, 0.0f}, Case{0.24f, 0.49f, 0.0f}, Case{0.25f, 0.0f, 0.1f},
                         Case{1.0f, 0.0f, 0.3f}, Case{0.0f, 0.5f, 0.4f}, Case{1.0f, 1.0f, 0.7f},
                         Case{-5.0f, 9.0f, 0.4f}}) {
        EXPECT_FLOAT_EQ(d.Sample(c.u, c.v), c.value) << c.u << ", " << c.v;
    }
}

TEST(FaceReliefEffectTest, AFaceImageIsMappedOverTheGrid) {
    FakeAssets assets;
    assets.images["face.png"] = Solid(10, 10, 0xFF00FF00u);
    FaceReliefEffect effect(W, H, assets.Loader());
    FaceReliefParams p = Bare();
    p.FaceTexturePath = "face.png";
    // Full ambient light with no diffuse light and no highlight leaves the texture colour
    // unchanged where the texture is mapped.
    p.AmbientLight = 1.0f;
    p.DiffuseStrength = 0.0f;
    p.SpecularStrength = 0.0f;
    FrameBuffer fb(W, H);
    effect.Render(Ctx(&p), fb);
    ASSERT_EQ(effect.FaceImage().size(), 256u * 256u);
    EXPECT_EQ(fb.Pixels[H / 2 * W + W / 2], 0xFF00FF00u);
}

TEST(FaceReliefEffectTest, CameraZAndFogStrengthChangeNothing) {
    FaceReliefEffect effect(W, H, FakeAssets{}.Loader());
    FaceReliefParams p;
    p.YawDegrees = 20.0f;
    p.PitchDegrees = -10.0f;
    FrameBuffer reference(W, H), fb(W, H);
    effect.Render(Ctx(&p), reference);
    // A camera far back and strong fog must give the identical frame, here with a turned head.
    p.CameraZ = -40.0f;
    p.FogStrength = 5.0f;
    effect.Render(Ctx(&p), fb);
    EXPECT_EQ(fb.Pixels, reference.Pixels);
}

TEST(FaceReliefEffectTest, LayersKeepTheirBackgroundOnlyWithoutTheFinishingPasses) {
    FaceReliefEffect effect(W, H, FakeAssets{}.Loader());
    const FaceReliefParams bare = Bare();
    FrameBuffer fb(W, H);
    // Layered and without the finishing passes, uncovered pixels stay transparent while the relief
    // is opaque.
    effect.Render(Ctx(&bare, 0.0f, true), fb);
    EXPECT_EQ(fb.Pixels[0], 0u);
    EXPECT_EQ(fb.Pixels[H / 2 * W + W / 2] >> 24, 0xFFu);
    // The default record dithers, and dither makes every pixel opaque, even on a layer.
    const FaceReliefParams dithered; // default: dither on
    std::fill(fb.Pixels.begin(), fb.Pixels.end(), 0u);
    effect.Render(Ctx(&dithered, 0.0f, true), fb);
    for (uint32_t px : fb.Pixels) ASSERT_EQ(px >> 24, 0xFFu);
}

TEST(FaceReliefEffectTest, HostileRecordsAndOtherTargetSizesNeitherCrashNorHang) {
    FaceReliefEffect effect(W, H, FakeAssets{}.Loader());
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    // Each value goes into every listed field at once and also serves as the frame time.
    for (float v : {nan, inf, -inf, 1e30f, -1e30f, 0.0f}) {
        FaceReliefParams p;
        p.DepthMorph = v;
        p.DepthScale = v;
        p.FaceScale = v;
        p.YawDegrees = v;
        p.FovDegrees = v;
        p.GlowStrength = v;
        p.DitherStrength = v;
        p.NoiseStrength = v;
        p.Contrast = v;
        p.Brightness = v;
        p.LightX = v;
        p.SpecularPower = v;
        FrameBuffer fb(W, H);
        effect.Render(Ctx(&p, v), fb);
    }
    // Targets other than the constructed 160 × 120 must also render, and the large one ends fully
    // opaque under the default record.
    FrameBuffer small(7, 5), large(W + 40, H + 10);
    effect.Render(Ctx(nullptr), small);
    effect.Render(Ctx(nullptr), large);
    for (uint32_t px : large.Pixels) ASSERT_EQ(px >> 24, 0xFFu);
}

TEST(FaceReliefEffectTest, RecordsReadFromSceneJson) {
    using namespace Orvanti::Sequencing::Timeline;
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo("FaceReliefParams");
    ASSERT_NE(binding, nullptr);
    const auto empty = ReadParamsObject(*binding, ParseJson("{}", TimelineJsonOptions()));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Equals(*Orvanti::Core::Effects::Params::MakeParams(FaceReliefParams{})));
    const auto set = ReadParamsObject(
        *binding, ParseJson(R"({"DEPTHMAPPATH2": "b.png", "gridResolutionX": 128, "fogStrength": 2})",
                            TimelineJsonOptions()));
    const auto* p = Orvanti::Core::Effects::Params::ParamsAs<FaceReliefParams>(set);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->DepthMapPath2, "b.png");
    EXPECT_EQ(p->GridResolutionX, 128);
    EXPECT_FALSE(set->Equals(*empty)); // differs only in stored members too
    // Records whose DepthMorph is NaN on both sides still compare equal.
    FaceReliefParams a, b;
    a.DepthMorph = b.DepthMorph = std::nanf("");
    EXPECT_TRUE(Orvanti::Core::Effects::Params::MakeParams(a)->Equals(*Orvanti::Core::Effects::Params::MakeParams(b)));
}

} // namespace FaceReliefEffectTestFile
