// Scene JSON binding of the twister, landscape, bump-map and leaf records.
#include <gtest/gtest.h>

#include "core/json/TimelineJsonContext.h"
#include "effects/sources/bumpmap/BumpMapParams.h"
#include "effects/sources/cannabis/CannabisLeafParams.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"
#include "effects/sources/twister/TwisterParams.h"

namespace PixelEffectRecordsJsonTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

namespace {
// For one record type, checks that "{}" reads as T{}, that a changed record survives write then
// read, and that the registered binding's default equals T{}.
template <class T>
void ExpectEmptyObjectIsDefaultAndRoundTrips(const T& changed) {
    // An empty object leaves every member at its initialiser.
    EXPECT_TRUE(*ReadRecordText<T>("{}", "test") == T{});
    const auto back = ReadRecordText<T>(WriteRecordText(changed), "test");
    ASSERT_TRUE(back.has_value());
    // On a mismatch, the record's text form is printed to show which member differs.
    EXPECT_TRUE(*back == changed) << Orvanti::Core::Records::ToString(changed);
    // The binding is looked up by the record's type name, so this also proves the type is
    // registered in the default JSON context.
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(Orvanti::Core::Records::TypeName<T>());
    ASSERT_NE(binding, nullptr);
    EXPECT_TRUE(ParamsEqual(binding->CreateDefault(), MakeParams(T{})));
}
} // namespace

TEST(PixelEffectRecordsJsonTest, DefaultsRoundTripAndRegistration) {
    // Each record is changed in enums, strings, booleans and numbers where it has them, so the
    // round trip covers more than plain numbers.
    ExpectEmptyObjectIsDefaultAndRoundTrips(TwisterParams{.TwisterCount = 5, .Palette = TwisterPalette::Neon,
                                                          .TextureType = TwisterTexture::Image, .TextureFilePath = "images/grain.png",
                                                          .PsychedelicMode = true, .BgB = 0.3f});
    ExpectEmptyObjectIsDefaultAndRoundTrips(MountainLandscapeParams{.Horizon = 0.3f, .Octaves = 2, .ColorPalette = 3});
    ExpectEmptyObjectIsDefaultAndRoundTrips(VoxelLandscapeParams{.Speed = 2, .NaturalColors = false});
    ExpectEmptyObjectIsDefaultAndRoundTrips(BumpMapParams{.AnimatedLight = false, .HeightPattern = 2});
    ExpectEmptyObjectIsDefaultAndRoundTrips(CannabisLeafParams{.ManualParts = 3, .ColorScheme = 2});
}

TEST(PixelEffectRecordsJsonTest, SceneKeysAreCamelCaseAnyCaseWithEnumsByNumberOrName) {
    // Shows how the reader treats loose input. Keys match in any case, enums read by number or
    // name, and "4" reads into a number. 1 reads as true, unknown keys of any shape are skipped,
    // and a trailing comma is accepted.
    const auto twister = ReadRecordText<TwisterParams>(
        R"({"palette": 5, "TEXTURETYPE": "plasma", "psychedelicMode": 1, "twisterCount": "4", "unknown": [1, {}],
            "textureFilePath": "a.png", "bgR": 0.5,})", "test");
    ASSERT_TRUE(twister.has_value());
    // Palette number 5 reads as Copper.
    EXPECT_EQ(twister->Palette, TwisterPalette::Copper);
    EXPECT_EQ(twister->TextureType, TwisterTexture::Plasma);
    EXPECT_TRUE(twister->PsychedelicMode);
    EXPECT_EQ(twister->TwisterCount, 4);
    EXPECT_EQ(twister->TextureFilePath, "a.png");
    EXPECT_EQ(twister->BgR, 0.5f);

    // "FALSE" in capitals reads as false, and the nested unknown object is skipped.
    const auto voxel = ReadRecordText<VoxelLandscapeParams>(R"({"speed": 2, "other": {"x": 1}, "naturalColors": "FALSE"})", "test");
    EXPECT_EQ(voxel->Speed, 2.0f);
    EXPECT_FALSE(voxel->NaturalColors);
    // 2.5 keeps its fraction, so ManualParts holds a float; the fraction is not truncated.
    const auto leaf = ReadRecordText<CannabisLeafParams>(R"({"manualParts": 2.5, "y": 0.6, "colorScheme": 1})", "test");
    EXPECT_EQ(leaf->ManualParts, 2.5f);
    EXPECT_EQ(leaf->Y, 0.6f);
    EXPECT_EQ(leaf->ColorScheme, 1);

    // Written keys are camelCase, and whole values are written without a decimal point, e.g.
    // flySpeed 40 and octaves 4.
    const std::string written = WriteRecordText(MountainLandscapeParams{});
    EXPECT_NE(written.find("\"flySpeed\":40"), std::string::npos) << written;
    EXPECT_NE(written.find("\"octaves\":4"), std::string::npos) << written;
    // A word where heightPattern expects a number throws JsonReadError rather than falling back to
    // the default.
    EXPECT_THROW(ReadRecordText<BumpMapParams>(R"({"heightPattern": "steep"})", "test"), JsonReadError);
}

// The text form is "Name { Member = value, ... }" in declared order, with booleans as True, enums
// by name and an empty string as nothing.
TEST(PixelEffectRecordsJsonTest, TextFormListsMembersInOrder) {
    const std::string text = Orvanti::Core::Records::ToString(CannabisLeafParams{});
    // rfind from position 0 tests for a prefix, leaving Y's value and what follows it open.
    EXPECT_EQ(text.rfind("CannabisLeafParams { ManualParts = -1, TickInterval = 1, Scale = 1, Y = ", 0), 0u) << text;
    EXPECT_NE(text.find(", ColorScheme = 0 }"), std::string::npos) << text;
    const std::string twister = Orvanti::Core::Records::ToString(TwisterParams{});
    EXPECT_NE(twister.find("Palette = Copper"), std::string::npos);
    EXPECT_NE(twister.find("PerspectiveEnabled = True"), std::string::npos);
    EXPECT_NE(twister.find("TextureFilePath = , TextureScale"), std::string::npos);
}

} // namespace PixelEffectRecordsJsonTestFile
