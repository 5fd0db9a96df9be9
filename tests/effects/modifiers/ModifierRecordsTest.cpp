// The three motion modifier records through the scene JSON registry.
#include <gtest/gtest.h>

#include "effects/modifiers/DistortionMapParams.h"
#include "effects/modifiers/FeedbackParams.h"
#include "effects/modifiers/WarpParams.h"
#include "core/json/TimelineJsonContext.h"

namespace ModifierRecordsTestFile {

namespace {

using namespace Orvanti;
using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

// A single read shows four things: a key in upper case, a boolean given as the string "true", an
// enum given by name, and an unknown key that is skipped.
TEST(ModifierRecordsTest, ReadWithDefaultsEnumsByNameOrNumberAndWriteInDeclarationOrder) {
    const auto fb = ReadRecordText<FeedbackParams>(
        R"({"AMOUNT": 0.5, "isolateFeedback": "true", "boundaryMode": "mirror", "unknown": 3})", "t");
    // Stops the test here so the dereferences below never touch an empty result.
    ASSERT_TRUE(fb);
    EXPECT_EQ(fb->Amount, 0.5f);
    EXPECT_TRUE(fb->IsolateFeedback);
    EXPECT_EQ(fb->BoundaryMode, FeedbackBoundaryMode::Mirror);
    // Scale is not in the text, so it keeps its default of 0.97.
    EXPECT_EQ(fb->Scale, 0.97f);
    EXPECT_EQ(ReadRecordText<FeedbackParams>(R"({"boundaryMode": 1})", "t")->BoundaryMode, FeedbackBoundaryMode::Wrap);
    // A number is stored through the enum's underlying value, so 7 comes back as 7.
    EXPECT_EQ(static_cast<int>(ReadRecordText<FeedbackParams>(R"({"boundaryMode": 7})", "t")->BoundaryMode), 7);

    // Keys come back in the object's insertion order, which is the order the writer emits members.
    const json::object written = WriteRecord(FeedbackParams{});
    std::vector<std::string> keys;
    for (const auto& kv : written) keys.emplace_back(kv.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"amount", "scale", "isolateFeedback", "centerX", "centerY", "driftX",
                                              "driftY", "rotation", "scaleX", "scaleY", "wiggle", "boundaryMode"}));
    // Enums are written by name, and the default boundary mode is Clamp.
    EXPECT_EQ(written.at("boundaryMode"), "Clamp");

    // The chromaShift string "0.2" is read as a float.
    const auto dm = ReadRecordText<DistortionMapParams>(R"({"mode": 4, "chromaShift": "0.2"})", "t");
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->Mode, 4);
    EXPECT_EQ(dm->ChromaShift, 0.2f);
    EXPECT_EQ(dm->ShockwaveSpeed, 1.2f);
    // Every member is written, defaults included, so a default record still yields ten keys.
    EXPECT_EQ(WriteRecord(DistortionMapParams{}).size(), 10u);

    EXPECT_EQ(ReadRecordText<WarpParams>("{}", "t")->Strength, 1.0f);
    EXPECT_EQ(ReadRecordText<WarpParams>(R"({"strength": -2})", "t")->Strength, -2.0f);

    // Each record can be looked up in the registry by its plain type name.
    for (const char* name : {"FeedbackParams", "DistortionMapParams", "WarpParams"})
        EXPECT_NE(TimelineJsonContext::Default().GetTypeInfo(std::string_view(name)), nullptr) << name;
}

TEST(ModifierRecordsTest, ValueEqualityTreatsNanAsEqualAndTextListsEveryMember) {
    FeedbackParams a, b;
    // NaN compares unequal under float ==, yet the record's equality still treats these two as
    // equal.
    a.Wiggle = b.Wiggle = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(a, b);
    b.Rotation = 1.0f;
    EXPECT_NE(a, b);
    // Members are listed with their declared names, and the float 1 prints as "1".
    EXPECT_EQ(Core::Records::ToString(WarpParams{}), "WarpParams { Strength = 1 }");
}

} // namespace

} // namespace ModifierRecordsTestFile
