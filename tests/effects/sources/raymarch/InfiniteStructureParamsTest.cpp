// The infinite structure's record: member defaults against the preset the effect falls
// back to, the seven presets against a table of their values, and the scene JSON binding
// (absent keys, enum names and numbers, the "preset" key that loads nothing, NaN equality).
#include "effects/sources/raymarch/InfiniteStructureParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sequencing/ManualSequencer.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"

namespace InfiniteStructureParamsTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

namespace {

// One row per record member that some preset changes. Key is the member's camelCase JSON key, and
// Values[i] is preset i+1's expected value as text, read through SameJsonValue.
struct PresetRow {
    const char* Key;
    const char* Values[7];  // presets 1..7; "" keeps the member default
};

// Every member that some preset changes, with each preset's value as written in the design
// table (enum members by name).
const PresetRow kPresetTable[] = {
    {"preset", {"OrganicBlobField", "CrystalLattice", "AlienTunnel", "BioMechanicalCells", "Hybrid", "OrganicMesh", "PsychedelicVeils"}},
    {"primaryShape", {"", "Octahedron", "TunnelBias", "Capsule", "Octahedron", "StrutLattice", "Capsule"}},
    {"secondaryShape", {"HollowSphere", "", "Sphere", "Shell", "Sphere", "", "Octahedron"}},
    {"tertiaryShape", {"Gyroid", "RoundedBox", "Capsule", "", "Gyroid", "", ""}},
    {"blendMode", {"", "Intersection", "", "", "", "", ""}},
    {"repeatMode", {"", "", "", "", "", "Tile", ""}},
    {"cellSizeX", {"", "3.5", "5", "4.5", "", "", "2.2"}},
    {"cellSizeY", {"", "3.5", "5", "4.5", "", "", "7"}},
    {"cellSizeZ", {"", "3.5", "6", "4.5", "", "", "3.2"}},
    {"primaryScale", {"0.85", "0.9", "1", "0.75", "", "0.22", "0.12"}},
    {"secondaryScale", {"0.55", "0.8", "0.4", "0.55", "0.6", "0", "0.4"}},
    {"tertiaryScale", {"0.18", "0", "0.25", "0.3", "0.15", "0", "0.3"}},
    {"thickness", {"", "", "", "0.15", "", "0", "0.06"}},
    {"roundness", {"", "0.04", "", "", "0.06", "0", "0.02"}},
    {"smoothness", {"0.4", "0.04", "", "0.25", "0.18", "0.1", "0.22"}},
    {"shellThickness", {"0.06", "", "", "0.07", "", "", ""}},
    {"hollowAmount", {"0.25", "", "", "0.35", "", "", ""}},
    {"openSpaceBias", {"0.38", "0.3", "0.2", "0.32", "0.33", "0", "0.34"}},
    {"corridorBias", {"", "", "0.5", "", "", "", ""}},
    {"centerVoidRadius", {"", "", "0.3", "", "", "", ""}},
    {"layerAmount", {"", "", "", "", "", "0.12", ""}},
    {"ribFrequency", {"", "", "", "", "", "5", ""}},
    {"warpStrength", {"0.38", "0.06", "0.3", "0.2", "0.18", "0.35", "0.55"}},
    {"warpFrequency", {"0.6", "1.2", "0.5", "0.8", "0.75", "0.45", "0.42"}},
    {"warpSpeed", {"0.28", "0.1", "0.35", "0.22", "0.2", "0.25", "0.55"}},
    {"flowAmount", {"", "", "", "", "", "", "0.4"}},
    {"noiseLikeOffsetAmount", {"0.12", "", "", "", "", "0", "0.22"}},
    {"breathingAmount", {"0.07", "0.02", "0.06", "0.04", "0.04", "0", "0.3"}},
    {"pulseAmount", {"", "0.01", "0.05", "0.06", "0.03", "0", "0.12"}},
    {"rotationRate", {"", "", "", "", "", "", "0.12"}},
    {"twistAmount", {"", "", "", "", "", "", "0.35"}},
    {"bendAmount", {"", "", "", "", "", "", "0.18"}},
    {"camPosX", {"", "", "", "", "", "2", ""}},
    {"camPosY", {"", "", "", "", "", "2", ""}},
    {"camYaw", {"", "", "", "", "", "", "0.05"}},
    {"camPitch", {"", "", "", "", "", "", "0.03"}},
    {"camSpeed", {"1.8", "1.5", "3", "", "2.2", "2.6", "2.4"}},
    {"fovDegrees", {"", "", "", "", "", "", "88"}},
    {"lightX", {"", "", "0.3", "", "", "", "0.6"}},
    {"lightY", {"", "", "1.5", "", "", "", "1.8"}},
    {"lightZ", {"", "", "1", "", "", "", "-1.2"}},
    {"ambientStrength", {"0.18", "0.12", "0.1", "0.14", "0.14", "0.12", "0.18"}},
    {"specularStrength", {"0.35", "0.9", "0.4", "0.55", "0.65", "0.72", "0.85"}},
    {"glossiness", {"", "80", "", "40", "48", "44", "42"}},
    {"fresnelStrength", {"0.4", "0.6", "0.35", "", "0.45", "0.68", "0.8"}},
    {"aoStrength", {"0.35", "0.2", "0.4", "0.4", "0.28", "0.38", ""}},
    {"baseColorAR", {"0.1", "0.7", "0.05", "0.2", "0.5", "0.85", "1"}},
    {"baseColorAG", {"0.4", "0.85", "0.25", "0.18", "0.6", "0.35", "0.22"}},
    {"baseColorAB", {"", "1", "0.12", "0.15", "0.85", "0.3", "0.85"}},
    {"baseColorBR", {"0.6", "0.85", "0.4", "0.5", "0.65", "0.3", "0.15"}},
    {"baseColorBG", {"0.15", "0.7", "0.12", "0.3", "0.35", "0.4", "0.92"}},
    {"baseColorBB", {"0.35", "1", "0.08", "0.08", "0.6", "0.78", "1"}},
    {"accentColorR", {"", "1", "0.2", "", "0.95", "0.25", "1"}},
    {"accentColorG", {"", "0.95", "0.9", "0.5", "0.85", "0.95", "0.95"}},
    {"accentColorB", {"", "0.8", "", "0.1", "0.6", "", "0.3"}},
    {"glowColorR", {"0.25", "0.6", "0.1", "0.8", "0.5", "", "0.95"}},
    {"glowColorG", {"0.8", "0.8", "0.9", "0.4", "", "0.85", "0.4"}},
    {"glowColorB", {"", "", "0.3", "0.1", "", "0.45", ""}},
    {"fogColorR", {"0.01", "", "0.01", "0.04", "", "", "0.04"}},
    {"fogColorG", {"0.02", "", "0.04", "0.02", "0.02", "", "0.01"}},
    {"fogColorB", {"", "0.08", "0.02", "0.01", "0.05", "0.05", "0.1"}},
    {"fogDensity", {"0.11", "0.09", "0.14", "0.13", "0.1", "0.14", "0.13"}},
    {"glowAmount", {"0.4", "0.15", "0.45", "0.25", "0.22", "0.22", "0.55"}},
    {"maxSteps", {"48", "64", "60", "", "52", "64", "54"}},
    {"maxDistance", {"", "", "", "", "", "", "26"}},
    {"hitEpsilon", {"", "", "", "", "", "", "0.004"}},
    {"stepScale", {"0.9", "0.8", "", "", "0.9", "", "0.88"}},
    {"normalEpsilon", {"", "", "", "", "", "", "0.004"}},
};

// Enum members are written as names, so strings must match the table text exactly. Numbers,
// whether written as double or integer, are narrowed to float on both sides, so a member stored as
// 0.9f matches the table's "0.9" even though the double 0.9 differs. If the table holds a name
// where the record holds a number, std::stof throws std::invalid_argument, which fails the test.
bool SameJsonValue(const json::value& actual, const std::string& expected) {
    if (actual.is_string()) return std::string(actual.as_string().c_str()) == expected;
    const double v = actual.is_double() ? actual.as_double() : static_cast<double>(actual.to_number<int64_t>());
    return static_cast<float>(v) == std::stof(expected);
}

int CountDifferences(const InfiniteStructureParams& a, const InfiniteStructureParams& b) {
    const json::object wa = WriteRecord(a), wb = WriteRecord(b);
    int n = 0;
    for (const auto& kv : wa)
        if (ToJsonText(kv.value()) != ToJsonText(wb.at(kv.key()))) ++n;
    return n;
}

} // namespace

// A default-constructed record writes one key per member, in declaration order, with enums as
// names.
TEST(InfiniteStructureParamsTest, HasEightyTwoMembersUnderCamelCasedKeys) {
    const json::object written = WriteRecord(InfiniteStructureParams{});
    EXPECT_EQ(written.size(), 82u);
    EXPECT_TRUE(written.contains("noiseLikeOffsetAmount"));
    EXPECT_TRUE(written.contains("perCellShapeVariation"));
    // begin and end only show the first and last members because the written object keeps the
    // order in which members were added.
    EXPECT_EQ(written.begin()->key(), "preset");
    EXPECT_EQ((written.end() - 1)->key(), "normalEpsilon");
    EXPECT_EQ(written.at("repeatMode").as_string(), "MirrorTile");
}

// For every preset, each table key must equal its column's value, or the member default where the
// column is blank. Every key the table leaves out must also equal the member default. A preset
// change missing from the table therefore fails here.
TEST(InfiniteStructureParamsTest, PresetsHoldTheirTableValuesAndDefaultsElsewhere) {
    const InfiniteStructureParams defaults;
    const json::object base = WriteRecord(defaults);
    // Casting 1..7 to StructurePreset assumes those numbers are the seven presets, in the table's
    // column order.
    for (int preset = 1; preset <= 7; ++preset) {
        const json::object written = WriteRecord(InfiniteStructureParams::FromPreset(static_cast<StructurePreset>(preset)));
        std::vector<std::string> listed;
        for (const PresetRow& row : kPresetTable) {
            listed.emplace_back(row.Key);
            const std::string value = row.Values[preset - 1];
            // at() throws if a table key is not a written member, so a misspelt key fails the
            // test.
            const json::value& actual = written.at(row.Key);
            if (value.empty())
                EXPECT_EQ(ToJsonText(actual), ToJsonText(base.at(row.Key))) << "preset " << preset << " " << row.Key;
            else
                EXPECT_TRUE(SameJsonValue(actual, value)) << "preset " << preset << " " << row.Key << " is "
                                                          << ToJsonText(actual) << ", table " << value;
        }
        // Second pass: members absent from the table must keep the default.
        for (const auto& kv : written)
            if (std::find(listed.begin(), listed.end(), std::string(kv.key())) == listed.end()) {
                EXPECT_EQ(ToJsonText(kv.value()), ToJsonText(base.at(kv.key()))) << "preset " << preset << " " << kv.key();
            }
    }
}

TEST(InfiniteStructureParamsTest, PresetsDifferFromTheMemberDefaultsByTheirColumns) {
    const InfiniteStructureParams defaults;
    // Each count is the number of members whose written text differs from the member defaults. For
    // preset 1 the column lists 33 values, but its "preset" entry OrganicBlobField is also the
    // member default, which leaves 32.
    const int expected[7] = {32, 40, 43, 39, 36, 40, 55};
    for (int preset = 1; preset <= 7; ++preset)
        EXPECT_EQ(CountDifferences(InfiniteStructureParams::FromPreset(static_cast<StructurePreset>(preset)), defaults),
                  expected[preset - 1])
            << "preset " << preset;
}

TEST(InfiniteStructureParamsTest, DefaultIsTheFirstPresetNotTheMemberDefaults) {
    // Default() returns a reference to the same object on each call. It holds preset 1's values,
    // not the member defaults.
    const InfiniteStructureParams& def = InfiniteStructureParams::Default();
    EXPECT_TRUE(def == InfiniteStructureParams::FromPreset(StructurePreset::OrganicBlobField));
    EXPECT_EQ(&def, &InfiniteStructureParams::Default());
    EXPECT_FALSE(def == InfiniteStructureParams{});
    EXPECT_EQ(def.SecondaryShape, StructureShapeType::HollowSphere);
    EXPECT_EQ(def.MaxSteps, 48);
    EXPECT_EQ(def.StepScale, 0.9f);
    // ToString prints "TypeName { Member = value, ... }" with enum names and bools as False/True.
    // rfind with position 0 is a starts-with test.
    const std::string text = Orvanti::Core::Records::ToString(def);
    EXPECT_EQ(text.rfind("InfiniteStructureParams { Preset = OrganicBlobField, PrimaryShape = Sphere, "
                         "SecondaryShape = HollowSphere",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("PerCellShapeVariation = False"), std::string::npos);
}

TEST(InfiniteStructureParamsTest, CustomAndUnknownPresetsGiveTheMemberDefaults) {
    // Custom (0) and out-of-range numbers fall back to the member defaults. Preset stays
    // OrganicBlobField rather than the cast number, since p equals a default-constructed record.
    for (int value : {0, 8, -1}) {
        const InfiniteStructureParams p = InfiniteStructureParams::FromPreset(static_cast<StructurePreset>(value));
        EXPECT_TRUE(p == InfiniteStructureParams{}) << value;
        EXPECT_EQ(p.Preset, StructurePreset::OrganicBlobField);
    }
    // OrganicMesh's "0" table entries are real zeros, unlike the blank entries that keep defaults.
    const InfiniteStructureParams mesh = InfiniteStructureParams::FromPreset(StructurePreset::OrganicMesh);
    EXPECT_EQ(mesh.SecondaryScale, 0.0f);
    EXPECT_EQ(mesh.TertiaryScale, 0.0f);
    EXPECT_EQ(mesh.Thickness, 0.0f);
    EXPECT_EQ(mesh.Roundness, 0.0f);
}

TEST(InfiniteStructureParamsTest, SceneJsonTakesMemberDefaultsAndLoadsNoPreset) {
    // An empty object reads as the member defaults, not as Default(), which is preset 1.
    EXPECT_TRUE(*ReadRecordText<InfiniteStructureParams>("{}", "test") == InfiniteStructureParams{});

    InfiniteStructureParams onlyPreset;
    onlyPreset.Preset = StructurePreset::AlienTunnel;
    // "preset": 3 sets only the Preset member. No AlienTunnel values are loaded, and "preset": 1
    // reads back as the plain member defaults.
    EXPECT_TRUE(*ReadRecordText<InfiniteStructureParams>(R"({"preset": 3})", "test") == onlyPreset);
    EXPECT_TRUE(*ReadRecordText<InfiniteStructureParams>(R"({"preset": 1})", "test") == InfiniteStructureParams{});

    InfiniteStructureParams tile;
    tile.RepeatMode = StructureRepeatMode::Tile;
    // Keys and enum names are matched without regard to case, and an enum may also be given by
    // number, with Tile being 1.
    for (const char* text : {R"({"repeatMode": "Tile"})", R"({"repeatmode": "tILE"})", R"({"REPEATMODE": 1})"})
        EXPECT_TRUE(*ReadRecordText<InfiniteStructureParams>(text, "test") == tile) << text;

    // The unknown key is skipped without failing the read. secondaryShape given as the number 9 is
    // expected to read as HollowSphere. The last check is a write-then-read round trip, which must
    // reproduce the record.
    const auto lowSteps = ReadRecordText<InfiniteStructureParams>(R"({"maxSteps": 18, "shadowStrength": 0.7,
        "secondaryShape": 9, "perCellShapeVariation": true, "unknownKey": 4})", "test");
    EXPECT_EQ(lowSteps->MaxSteps, 18);
    EXPECT_EQ(lowSteps->ShadowStrength, 0.7f);
    EXPECT_EQ(lowSteps->SecondaryShape, StructureShapeType::HollowSphere);
    EXPECT_TRUE(lowSteps->PerCellShapeVariation);
    EXPECT_TRUE(*ReadRecord<InfiniteStructureParams>(json::value(WriteRecord(*lowSteps))) == *lowSteps);

    // The timeline JSON context registers the record under its type name, with as many bound
    // members as WriteRecord writes keys.
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(std::string("InfiniteStructureParams"));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->Members.size(), 82u);
}

// Equality and Hash treat two NaN members as the same value. Changing another member still makes
// the records unequal.
TEST(InfiniteStructureParamsTest, NaNMembersCompareEqualAndHashAlike) {
    InfiniteStructureParams a, b;
    a.FogDensity = std::numeric_limits<float>::quiet_NaN();
    b.FogDensity = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(a == b);
    EXPECT_EQ(Orvanti::Core::Records::Hash(a), Orvanti::Core::Records::Hash(b));
    b.Density = 0.75f;
    EXPECT_FALSE(a == b);
}

// A fresh ManualSequencer builds Default(). After LoadInfFromPreset the built record carries
// CrystalLattice's values, Octahedron and 64 steps from the table's second column.
TEST(InfiniteStructureParamsTest, ManualModeBuildsTheFirstPresetAndKeepsItsOwnPresetNumber) {
    Orvanti::Sequencing::ManualSequencer manual;
    EXPECT_TRUE(manual.BuildInfiniteStructureParams() == InfiniteStructureParams::Default());
    manual.LoadInfFromPreset(StructurePreset::CrystalLattice);
    const InfiniteStructureParams loaded = manual.BuildInfiniteStructureParams();
    EXPECT_EQ(loaded.Preset, StructurePreset::OrganicBlobField);  // the sequencer's number, not the preset's
    EXPECT_EQ(loaded.PrimaryShape, StructureShapeType::Octahedron);
    EXPECT_EQ(loaded.MaxSteps, 64);
}

} // namespace InfiniteStructureParamsTestFile
