// Scene JSON binding of the text record: keys, defaults, absent strings, numbers for floats
// and enumerations, the kind table, and the record's equality over every member.
#include "effects/sources/text/TextParams.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sequencing/timeline/KindRecordTable.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"

namespace TextParamsJsonTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
namespace Records = Orvanti::Core::Records;

TEST(TextParamsJsonTest, EmptyObjectGivesTheDefaults) {
    // Every member is left at its default when its key is absent, so an empty object reads as a
    // default record.
    const auto read = ReadRecordText<TextParams>("{}", "test");
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == TextParams{});
    EXPECT_EQ(read->Text, "ZOZUVAV");
    EXPECT_EQ(read->FontName, "Arial");
    EXPECT_TRUE(read->Bold && read->GlowEnabled && !read->ShadowEnabled);
    EXPECT_EQ(read->AnimationMode, TextAnimationMode::Static);
    EXPECT_EQ(read->ColorMode, TextColorMode::Fixed);
}

TEST(TextParamsJsonTest, SixtyFourCamelCasedKeysInDeclaredOrder) {
    TextParams changed;
    changed.Text.reset();
    changed.GlowRadius = 5.0f;
    changed.LetterBurstSeed = 9;
    std::vector<std::string> members;
    // ForEachMember visits the 64 members in declaration order. The written object must follow
    // that same order, which the loop below checks key by key.
    Records::ForEachMember(changed, [&](std::string_view name, const auto&) { members.emplace_back(name); });
    ASSERT_EQ(members.size(), 64u);
    EXPECT_EQ(members.front(), "Text");
    EXPECT_EQ(members[32], "GlowRadius");
    EXPECT_EQ(members.back(), "LetterBurstLoop");
    const json::object written = WriteRecord(changed);
    ASSERT_EQ(written.size(), 64u);
    size_t i = 0;
    for (const auto& kv : written) {
        std::string expected = members[i++];
        // Lowering by ASCII offset only maps A–Z, so the check relies on each member name starting
        // with a capital.
        expected[0] = static_cast<char>(expected[0] - 'A' + 'a');
        EXPECT_EQ(std::string(kv.key()), expected);
    }
    EXPECT_TRUE(written.at("text").is_null()); // an absent string is written as null
    // The written object, null text included, must read back to a record equal to the changed one.
    EXPECT_TRUE(*ReadRecord<TextParams>(json::value(written)) == changed);
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo("TextParams");
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->Members.size(), 64u);
}

TEST(TextParamsJsonTest, SceneValuesReadAsTheEmbeddedScenesWriteThem) {
    // The reader matches "TEXT" case-insensitively and takes null as an absent string. It accepts
    // integers for floats and enumeration indices as well as enumeration names, skips unknown keys
    // and tolerates a trailing comma. Index 6 reads as Greets, 4 as CopperBars, and alignment 7 is
    // kept raw although it names no member.
    const auto r = ReadRecordText<TextParams>(
        R"({"TEXT": "HELLO\\nWORLD", "fontName": null, "glowRadius": 3, "animationMode": 6, "colorMode": 4,
            "alignment": 7, "letterEffect": "Jelly", "unknownKey": 1, "fontSize": 0.3,})",
        "test");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text, "HELLO\\nWORLD"); // the two characters stay until the effect converts them
    EXPECT_FALSE(r->FontName.has_value());
    EXPECT_EQ(r->GlowRadius, 3.0f);
    EXPECT_EQ(r->AnimationMode, TextAnimationMode::Greets);
    EXPECT_EQ(r->ColorMode, TextColorMode::CopperBars);
    EXPECT_EQ(static_cast<int>(r->Alignment), 7);
    EXPECT_EQ(r->LetterEffect, TextLetterEffect::Jelly);
    EXPECT_FLOAT_EQ(r->FontSize, 0.3f);
}

TEST(TextParamsJsonTest, EveryMemberTakesPartInEquality) {
    TextParams a, b;
    b.LetterBurstLoop = false;
    EXPECT_FALSE(a == b);
    b = a;
    b.FontName.reset();
    EXPECT_FALSE(a == b);
    // Equality and Hash both treat two NaNs as the same value, so a record with a NaN member still
    // equals its copy.
    a.HueOffset = b.HueOffset = std::numeric_limits<float>::quiet_NaN();
    b.FontName = a.FontName;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(Records::Hash(a), Records::Hash(b));
}

TEST(TextParamsJsonTest, TheTextKindReadsItsRecord) {
    // The kind table must return the very binding that the context holds for TextParams, pointer
    // for pointer.
    const RecordBinding* binding = DefaultKindRecords().ForEffect(SourceEffectKind::Text);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding, TimelineJsonContext::Default().GetTypeInfo("TextParams"));
}

} // namespace TextParamsJsonTestFile
