// The morph-surface record: its scene keys, enumerations by name or number, values stored
// unclamped, and equality (NaN alike, programs by their operation list).
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"
#include "effects/sources/surfaces/MorphSurfaceParams.h"
#include "textures/TextureProgram.h"

namespace MorphSurfaceParamsTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Core::Textures::TextureStudio::TextureOp;
using Orvanti::Core::Textures::TextureStudio::TextureProgram;

TEST(MorphSurfaceParamsTest, SceneKeysReadEnumerationsByNameOrNumberAndStoreValuesAsGiven) {
    // An empty object reads to Default(), which in turn equals a value-initialised record.
    EXPECT_TRUE(*ReadRecordText<MorphSurfaceParams>("{}", "test") == MorphSurfaceParams::Default());
    EXPECT_TRUE(MorphSurfaceParams::Default() == MorphSurfaceParams{});

    // Keys match without regard to case ("SHAPEB"), as do names ("cylinder"), and the unknown key
    // is ignored.
    const auto byName = ReadRecordText<MorphSurfaceParams>(
        R"({"shapeA": "TwistedTorus", "SHAPEB": "cylinder", "lightingMode": "Flat", "textureMode": "Stripes",
            "envBlendMode": "Overlay", "subdivU": 500, "subdivV": -3, "morphT": 7.5, "wireframeThickness": 99,
            "proceduralTextureJson": "{\"seed\": 4}", "unknownKey": 1})",
        "test");
    const auto byNumber = ReadRecordText<MorphSurfaceParams>(
        R"({"shapeA": 4, "shapeB": 3, "lightingMode": 0, "textureMode": 2, "envBlendMode": 4, "subdivU": 500,
            "subdivV": -3, "morphT": 7.5, "wireframeThickness": 99, "proceduralTextureJson": "{\"seed\": 4}"})",
        "test");
    ASSERT_TRUE(byName && byNumber);
    // Equality with the numeric form fixes TwistedTorus = 4, Cylinder = 3, Flat = 0, Stripes = 2
    // and Overlay = 4.
    EXPECT_TRUE(*byName == *byNumber);
    EXPECT_EQ(byName->ShapeA, SurfaceShape::TwistedTorus);
    EXPECT_EQ(byName->ShapeB, SurfaceShape::Cylinder);
    EXPECT_EQ(byName->LightingMode, SurfaceLightingMode::Flat);
    EXPECT_EQ(byName->SubdivU, 500); // clamped only when drawn
    EXPECT_EQ(byName->SubdivV, -3);
    EXPECT_EQ(byName->MorphT, 7.5f);
    EXPECT_EQ(byName->WireframeThickness, 99);

    // Written back: 31 keys in declared order, and read again to an equal record.
    const json::object written = WriteRecord(*byName);
    ASSERT_EQ(written.size(), 31u);
    EXPECT_EQ(std::string(written.begin()->key()), "shapeA");
    EXPECT_EQ(std::string((written.end() - 1)->key()), "textureProgram");
    // Reading from the parsed object, not from text, gives the same record.
    EXPECT_TRUE(*ReadRecord<MorphSurfaceParams>(json::value(written)) == *byName);
}

TEST(MorphSurfaceParamsTest, EqualityCountsNaNsAlikeAndProgramsByTheirOperationList) {
    MorphSurfaceParams a, b;
    a.MorphT = b.MorphT = std::numeric_limits<float>::quiet_NaN();
    // Equality treats two NaN values as alike, so MorphT NaN on both sides compares equal.
    EXPECT_TRUE(a == b);

    // Same sizes, equal operations, but two list objects: unequal.
    const auto ops = std::make_shared<const std::vector<std::optional<TextureOp>>>(*TextureProgram::Default()->Ops);
    TextureProgram other = *TextureProgram::Default();
    other.Ops = ops;
    a.TextureProgram = TextureProgram::Default();
    b.TextureProgram = std::make_shared<const TextureProgram>(other);
    // Programs compare by the identity of their operation list, not by its contents.
    EXPECT_FALSE(a == b);
    b.TextureProgram = a.TextureProgram;
    EXPECT_TRUE(a == b);

    // A copy equals its source until one member changes.
    MorphSurfaceParams copy = a;
    EXPECT_TRUE(copy == a);
    copy.WireframeEnabled = true;
    EXPECT_FALSE(copy == a);
    b.TextureProgram = nullptr;
    // A null program is unequal to a set one.
    EXPECT_FALSE(a == b);
}

} // namespace MorphSurfaceParamsTestFile
