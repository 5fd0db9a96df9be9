/*
 * Tests the OBJ mesh effect end to end. It shows a placeholder grid when no model is set or
 * loading fails, and loads meshes and images through injected callbacks, once per path. It also
 * covers turning the model about Y by frame time, solid, wireframe and overlay drawing, images
 * only in Baked mode, butterflies over the model, and non-finite records. FakeAssets serves meshes
 * and images from maps and counts each request per path, which is how the tests see what was
 * loaded. The last two tests read ObjMeshParams from JSON through the timeline's record binding
 * and check a shipped scene and its model.
 */
#include "effects/sources/objmesh/ObjMeshSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/SourceEffectTestContext.h"
#include "geometry/ObjLoader.h"
#include "sequencing/timeline/TimelineData.h"
#include "core/json/TimelineJsonContext.h"
#include "support/SceneFiles.h"
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ObjMeshSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::ObjMeshParams;
using Orvanti::Core::Effects::Params::SurfaceTextureMode;
using Orvanti::Core::Geometry::Mesh;
using Orvanti::Core::Geometry::ObjLoader;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

constexpr int W = 160, H = 90;

// Builds a source context at the given time; layered selects layer rendering. A null p is passed
// through as a frame without a record.
EffectContext Ctx(const ObjMeshParams* p, float time = 0.0f, bool layered = false) {
    return SourceContext({.Time = time,
                          .Params = Orvanti::Tests::ParamsOrNull(p),
                          .Layered = layered,
                          .ClipLocal = std::numeric_limits<float>::quiet_NaN()},
                         UnsetFrameParams::None);
}

// A square of two triangles facing the camera, 0.4 wide, centred at (cx, 0, 0).
Mesh Square(float cx) {
    // One quad face facing the camera, with normal -z, which the test treats as two triangles.
    Mesh m = ObjLoader::Parse("v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                              "vn 0 0 -1\nf 1/1/1 2/2/1 3/3/1 4/4/1\n");
    for (int i = 0; i < m.VertexCount; ++i) {
        // The loader leaves each corner coordinate at ±0.7071. Times 0.2 / 0.7071 this becomes
        // ±0.2, so the square spans cx - 0.2 to cx + 0.2.
        m.X[i] = m.X[i] * 0.2f / 0.70710677f + cx; // the loader scaled the corners to radius 1
        m.Y[i] = m.Y[i] * 0.2f / 0.70710677f;
    }
    return m;
}

// Both loader lambdas capture this, so a FakeAssets must outlive any effect it makes and must not
// move. calls counts requests per path across meshes and images.
struct FakeAssets {
    std::map<std::string, Mesh> meshes;
    std::map<std::string, DecodedImage> images;
    std::map<std::string, int> calls;
    ObjMeshSourceEffect Make() {
        return ObjMeshSourceEffect(
            W, H,
            [this](const std::string& path) -> std::optional<Mesh> {
                ++calls[path];
                const auto it = meshes.find(path);
                // An unknown path returns nullopt, which the effect sees as a failed load.
                return it == meshes.end() ? std::nullopt : std::optional<Mesh>(it->second);
            },
            [this](const std::string& path) -> std::optional<DecodedImage> {
                ++calls[path];
                const auto it = images.find(path);
                return it == images.end() ? std::nullopt : std::optional<DecodedImage>(it->second);
            });
    }
};

// The expected placeholder: grid lines on every 20th column and row over a flat fill. ASSERT stops
// at the first wrong pixel.
void ExpectPlaceholder(const FrameBuffer& fb) {
    for (int y = 0; y < fb.Height; ++y)
        for (int x = 0; x < fb.Width; ++x)
            ASSERT_EQ(fb.Pixels[y * fb.Width + x], x % 20 == 0 || y % 20 == 0 ? 0xFF1E1E2Eu : 0xFF101018u)
                << x << "," << y;
}

uint32_t Centre(const FrameBuffer& fb) { return fb.Pixels[(H / 2) * W + W / 2]; }

} // namespace

TEST(ObjMeshSourceEffectTest, WithoutAModelThePlaceholderCoversEveryLayerAndNothingLoads) {
    FakeAssets assets;
    ObjMeshSourceEffect effect = assets.Make();
    FrameBuffer fb(W, H);
    for (int i = 0; i < 3; ++i) {
        effect.Render(Ctx(nullptr, i / 60.0f), fb);
        ExpectPlaceholder(fb);
    }
    // With no record, no path is ever requested.
    EXPECT_TRUE(assets.calls.empty());
    FrameBuffer layer(W, H);
    effect.Render(Ctx(nullptr, 0.0f, true), layer);
    ExpectPlaceholder(layer);
}

TEST(ObjMeshSourceEffectTest, AMissingModelIsTriedOncePerPathChangeAndHoldsTheButterfliesStill) {
    FakeAssets assets;
    ObjMeshSourceEffect effect = assets.Make();
    ObjMeshParams p;
    p.ObjPath = "gone.obj";
    // A high spawn rate shows the butterflies stay idle while the model is missing.
    p.ButterflySpawnRate = 1000.0f;
    FrameBuffer fb(W, H);
    for (int i = 0; i < 4; ++i) effect.Render(Ctx(&p, i / 60.0f), fb);
    ExpectPlaceholder(fb);
    // Four frames make one attempt, so a failed path is remembered and not retried each frame.
    EXPECT_EQ(assets.calls["gone.obj"], 1);
    EXPECT_FALSE(effect.Butterflies.HasActive());
    // LastTime still -1 means the swarm never ran.
    EXPECT_EQ(effect.Butterflies.LastTime, -1.0f);
    p.ObjPath = "other.obj";
    effect.Render(Ctx(&p), fb);
    p.ObjPath = "gone.obj";
    effect.Render(Ctx(&p), fb);
    // Switching to another path and back forgets the failure, so the path is tried a second time.
    EXPECT_EQ(assets.calls["gone.obj"], 2);
    // The default loader: a path that names no asset, and blank paths.
    EXPECT_FALSE(ObjMeshSourceEffect::LoadMeshFromAssets("no/such/model.obj").has_value());
    EXPECT_FALSE(ObjMeshSourceEffect::LoadMeshFromAssets(" \t").has_value());
}

TEST(ObjMeshSourceEffectTest, TheModelTurnsByFrameTimeAboutY) {
    FakeAssets assets;
    assets.meshes["side.obj"] = Square(0.6f);
    ObjMeshSourceEffect effect = assets.Make();
    ObjMeshParams p;
    p.ObjPath = "side.obj";
    // π/2 radians per second.
    p.RotSpeedY = 1.5707964f; // a quarter turn per second
    p.TwoSided = true;
    FrameBuffer fb(W, H);
    effect.Render(Ctx(&p, 0.0f), fb);
    // At time 0 the square spans x 0.4 to 0.8. The centre pixel shows background and the pixel 14
    // to the right lands on the square.
    EXPECT_EQ(Centre(fb), 0xFF000000u); // the square sits to the right
    EXPECT_NE(fb.Pixels[(H / 2) * W + W / 2 + 14], 0xFF000000u);
    // TwoSided keeps the back face drawn once the square turns away.
    effect.Render(Ctx(&p, 1.0f), fb);   // turned to (0, 0, -0.6), edge-on: a thin line at most
    p.RotSpeedY = 3.1415927f;           // half a turn: now to the left
    // Same time, double speed: half a turn puts the square at x -0.6. The angle is speed times
    // frame time, not accumulated across frames.
    effect.Render(Ctx(&p, 1.0f), fb);
    EXPECT_NE(fb.Pixels[(H / 2) * W + W / 2 - 14], 0xFF000000u);
    EXPECT_EQ(fb.Pixels[(H / 2) * W + W / 2 + 14], 0xFF000000u);
}

TEST(ObjMeshSourceEffectTest, WireframeReplacesTheSolidAndTheOverlayEdgesIt) {
    FakeAssets assets;
    assets.meshes["sq.obj"] = Square(0.0f);
    ObjMeshSourceEffect effect = assets.Make();
    ObjMeshParams p;
    p.ObjPath = "sq.obj";
    p.RotSpeedY = 0.0f;
    p.ColorR = 1.0f, p.ColorG = 0.0f, p.ColorB = 0.0f;
    // Ambient only, so every lit pixel equals the base red regardless of its normal.
    p.Ambient = 1.0f, p.Diffuse = 0.0f, p.Specular = 0.0f;
    FrameBuffer solid(W, H), wire(W, H), both(W, H);
    effect.Render(Ctx(&p), solid);
    p.Wireframe = true;
    effect.Render(Ctx(&p), wire);
    p.Wireframe = false;
    p.WireframeOverlay = true;
    effect.Render(Ctx(&p), both);
    EXPECT_EQ(Centre(solid), 0xFFFF0000u);
    EXPECT_EQ(Centre(wire), 0xFF000000u); // inside the square: no solid, and not on an edge
    int wirePixels = 0;
    // Every wireframe pixel is red, and the overlay frame is red at the same place.
    for (size_t i = 0; i < wire.PixelCount(); ++i) {
        if (wire.Pixels[i] == 0xFF000000u) continue;
        ++wirePixels;
        EXPECT_EQ(wire.Pixels[i], 0xFFFF0000u);
        EXPECT_EQ(both.Pixels[i], 0xFFFF0000u);
    }
    // More than 40 edge pixels shows the wireframe actually drew.
    EXPECT_GT(wirePixels, 40);
    EXPECT_EQ(Centre(both), 0xFFFF0000u);
}

TEST(ObjMeshSourceEffectTest, AnImageShowsOnlyInTheBakedMode) {
    FakeAssets assets;
    assets.meshes["sq.obj"] = Square(0.0f);
    DecodedImage green;
    green.Width = green.Height = 4;
    green.Pixels.assign(16, 0xFF00FF00u);
    assets.images["green.png"] = green;
    ObjMeshSourceEffect effect = assets.Make();
    ObjMeshParams p;
    p.ObjPath = "sq.obj";
    p.TexturePath = "green.png";
    p.RotSpeedY = 0.0f;
    p.ColorR = p.ColorG = p.ColorB = 1.0f;
    p.Ambient = 1.0f, p.Diffuse = 0.0f, p.Specular = 0.0f;
    FrameBuffer fb(W, H);
    effect.Render(Ctx(&p), fb);
    // The image is loaded even in the default mode.
    EXPECT_TRUE(effect.HasTexture());
    // The default mode shows the white base colour, not the image.
    EXPECT_EQ(Centre(fb), 0xFFFFFFFFu);
    p.TextureMode = SurfaceTextureMode::Baked;
    effect.Render(Ctx(&p), fb);
    EXPECT_EQ(Centre(fb), 0xFF00FF00u);
    // Two renders, one image request.
    EXPECT_EQ(assets.calls["green.png"], 1);
}

TEST(ObjMeshSourceEffectTest, ButterfliesFlyOverTheModelAndRestWithoutARate) {
    FakeAssets assets;
    assets.meshes["sq.obj"] = Square(0.0f);
    ObjMeshSourceEffect effect = assets.Make();
    ObjMeshParams p;
    p.ObjPath = "sq.obj";
    effect.Render(Ctx(&p, 2.0f), *std::make_unique<FrameBuffer>(W, H));
    // Rate 0 with nothing active skips the swarm entirely.
    EXPECT_EQ(effect.Butterflies.LastTime, -1.0f); // rate 0 and none active: not run
    p.ButterflySpawnRate = 60.0f;
    FrameBuffer fb(W, H);
    for (int i = 0; i < 10; ++i) effect.Render(Ctx(&p, 2.0f + i / 60.0f), fb);
    EXPECT_TRUE(effect.Butterflies.HasActive());
    // LastTime follows the latest frame time, 2 + 9/60.
    EXPECT_FLOAT_EQ(effect.Butterflies.LastTime, 2.0f + 9 / 60.0f);
}

TEST(ObjMeshSourceEffectTest, HostileRecordsNeitherCrashNorHang) {
    FakeAssets assets;
    assets.meshes["sq.obj"] = Square(0.0f);
    ObjMeshSourceEffect effect = assets.Make();
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    // Each value goes into many fields at once. The test passes simply by returning without a
    // crash or hang.
    for (float v : {nan, inf, -inf, 1e30f, 0.0f}) {
        ObjMeshParams p;
        p.ObjPath = "sq.obj";
        p.Scale = v;
        p.RotSpeedX = v;
        p.FovDegrees = v;
        p.CameraZ = v;
        p.ButterflySpawnRate = v;
        p.ButterflySize = v;
        p.ButterflySpeed = v;
        p.WireframeOverlay = true;
        FrameBuffer fb(W, H);
        effect.Render(Ctx(&p, v), fb);
    }
}

TEST(ObjMeshSourceEffectTest, RecordsReadFromSceneJson) {
    using namespace Orvanti::Sequencing::Timeline;
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo("ObjMeshParams");
    ASSERT_NE(binding, nullptr);
    const auto empty = ReadParamsObject(*binding, ParseJson("{}", TimelineJsonOptions()));
    // An empty object reads as a default record.
    EXPECT_TRUE(empty->Equals(*Orvanti::Core::Effects::Params::MakeParams(ObjMeshParams{})));
    const auto byNumber = ReadParamsObject(*binding, ParseJson(R"({"textureMode": 4})", TimelineJsonOptions()));
    const auto byName = ReadParamsObject(*binding, ParseJson(R"({"TextureMode": "Baked"})", TimelineJsonOptions()));
    // A lower-case key with the number 4 reads equal to the capitalised key with the name "Baked".
    EXPECT_TRUE(byNumber->Equals(*byName));
    EXPECT_EQ(Orvanti::Core::Effects::Params::ParamsAs<ObjMeshParams>(byName)->TextureMode, SurfaceTextureMode::Baked);
}

TEST(ObjMeshSourceEffectTest, SceneAndItsGeneratedModelLoad) {
    const std::string folder = std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/";
    const auto m = ObjMeshSourceEffect::LoadMeshFromAssets(folder + "../models/trefoil.obj");
    ASSERT_TRUE(m.has_value());
    // 960 * 6 vertices.
    EXPECT_EQ(m->VertexCount, 960 * 6);
    // Loading scales the model to a bounding radius of 1.
    EXPECT_NEAR(m->BoundingRadius, 1.0f, 1e-4f);

    using namespace Orvanti::Sequencing::Timeline;
    const auto scene = Orvanti::Testing::ReadSceneFile("obj-mesh");
    ASSERT_TRUE(scene.has_value());
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo("ObjMeshParams");
    for (const ClipData& clip : scene->Clips) {
        EXPECT_EQ(clip.Effect, "ObjMesh");
        ASSERT_TRUE(clip.Params.has_value());
        EXPECT_NE(ReadParamsObject(*binding, *clip.Params), nullptr);
        for (const auto& member : clip.Params->as_object()) {
            // Every key in the scene must name a known member.
            EXPECT_GE(binding->FindMember(member.key()), 0) << std::string(member.key());
            // Every other string value is a path relative to the scenes folder and must exist.
            if (member.value().is_string() && std::string(member.key()) != "textureMode") {
                EXPECT_TRUE(std::filesystem::exists(folder + std::string(member.value().as_string())));
            }
        }
    }
}

} // namespace ObjMeshSourceEffectTestFile
