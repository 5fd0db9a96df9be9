// Scene JSON binding of the blob-family records: keys in declared order, defaults, round
// trip, null strings, values stored unclamped, and the text form.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "effects/sources/blobs/BlobFieldParams.h"
#include "effects/sources/blobs/BlobText2DParams.h"
#include "effects/sources/blobs/BlobTextParams.h"
#include "effects/sources/blobs/TwisterBarParams.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"

namespace BlobParamsJsonTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
namespace Records = Orvanti::Core::Records;

namespace {
// Checks one record type's binding end to end: an empty object reads back as the defaults, the
// member walk finds exactly memberCount members, the written keys follow the member walk's order
// with the first letter lowered, the written object reads back equal to the changed record, and
// the shared timeline context holds a binding under the type name with as many members.
template <class T>
void ExpectConventionalBinding(const T& changed, size_t memberCount) {
    EXPECT_TRUE(*ReadRecordText<T>("{}", "test") == T{}) << Records::TypeName<T>();
    std::vector<std::string> members;
    // The member walk gives the declared names and their order, and the key checks below compare
    // against them.
    Records::ForEachMember(changed, [&](std::string_view name, const auto&) { members.emplace_back(name); });
    ASSERT_EQ(members.size(), memberCount) << Records::TypeName<T>();
    const json::object written = WriteRecord(changed);
    ASSERT_EQ(written.size(), members.size());
    size_t i = 0;
    // The loop compares by position, so the writer must emit the keys in the order the member walk
    // gives them, not in sorted or hashed order.
    for (const auto& kv : written) {
        std::string expected = members[i++];
        // Lowers only the first letter by moving it from the upper-case to the lower-case range:
        // "BlobCount" becomes "blobCount". This works only for names that start with a capital A
        // to Z.
        expected[0] = static_cast<char>(expected[0] - 'A' + 'a');
        EXPECT_EQ(std::string(kv.key()), expected);
    }
    // The changed members are set away from what the test takes as their defaults, so this
    // equality shows that each one survives the round trip.
    EXPECT_TRUE(*ReadRecord<T>(json::value(written)) == changed) << Records::TypeName<T>();
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(std::string(Records::TypeName<T>()));
    ASSERT_NE(binding, nullptr) << Records::TypeName<T>();
    EXPECT_EQ(binding->Members.size(), members.size());
}
} // namespace

TEST(BlobParamsJsonTest, RecordsBindUnderTheirCamelCasedNamesAndRoundTrip) {
    ExpectConventionalBinding(BlobFieldParams{.BlobCount = 40, .OutlineWidth = 0.0f, .Additive = true}, 19);
    ExpectConventionalBinding(TwisterBarParams{.BarCount = 3, .DepthDimming = 3.65f, .Additive = true}, 25);
    BlobText2DParams text2d;
    // A null Text and a MaxBlobs above the effect's clamp check that the binding carries a null
    // string and an out-of-range count through unchanged.
    text2d.Text = std::nullopt;
    text2d.FontName = "Anton";
    text2d.MaxBlobs = 50000;
    ExpectConventionalBinding(text2d, 23);
    BlobTextParams text3d;
    text3d.Text = "TOVREL";
    text3d.FontName = std::nullopt;
    text3d.GlowRadius = 9;
    ExpectConventionalBinding(text3d, 40);
}

// The defaults give FontName "Arial", so getting nullopt here shows that "FONTNAME" matched the
// member despite its case. The unknown key is ignored and does not fail the read.
TEST(BlobParamsJsonTest, ValuesAreStoredAsReadAndClampedOnlyByTheEffects) {
    const auto text = ReadRecordText<BlobTextParams>(R"({"bold": false, "text": "", "maxBalls": 5000,
        "FONTNAME": null, "unknownKey": 3})", "test");
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->Bold);
    EXPECT_EQ(text->Text, std::optional<std::string>(""));
    EXPECT_EQ(text->MaxBalls, 5000);
    EXPECT_EQ(text->FontName, std::nullopt);
    EXPECT_EQ(WriteRecord(*text).at("fontName"), json::value(nullptr));

    // A quoted "300" is read as the integer 300, and both it and the negative bounds are kept as
    // given, although the field effect draws 300 as 256 and treats -1 as 0.05.
    const auto field = ReadRecordText<BlobFieldParams>(R"({"blobCount": "300", "bounds": -1})", "test");
    EXPECT_EQ(field->BlobCount, 300);
    EXPECT_EQ(field->Bounds, -1.0f);
    const auto bar = ReadRecordText<TwisterBarParams>(R"({"barCount": 20, "depthDimming": 3.65})", "test");
    EXPECT_EQ(bar->BarCount, 20);
    EXPECT_EQ(bar->DepthDimming, 3.65f);
}

TEST(BlobParamsJsonTest, TextFormListsEveryMemberInOrder) {
    const std::string text = Records::ToString(BlobTextParams{});
    // rfind with start position 0 can only match at the very beginning, so comparing its result to
    // 0 checks for a prefix. Bools print as True or False and floats in short form, such as 0.62.
    EXPECT_EQ(text.rfind("BlobTextParams { Text = BLOB, FontName = Arial, Bold = True, FontSize = 0.62, ", 0), 0u)
        << text;
    EXPECT_NE(text.find("FovDegrees = 55 }"), std::string::npos) << text;
    // The same prefix check is used for the blob field, and the suffix check confirms that the
    // last declared member closes the text.
    EXPECT_EQ(Records::ToString(BlobFieldParams{}).rfind("BlobFieldParams { BlobCount = 12, BaseRadius = 0.2, ", 0), 0u);
    EXPECT_NE(Records::ToString(BlobFieldParams{}).find("Additive = False }"), std::string::npos);
    // NaN members compare equal; the hash agrees with equality.
    BlobText2DParams a, b;
    a.X = b.X = std::numeric_limits<float>::quiet_NaN();
    // Plain float comparison would make NaN unequal to itself. The record equality here must count
    // it as equal.
    EXPECT_TRUE(a == b);
    EXPECT_EQ(Records::Hash(a), Records::Hash(b));
}

} // namespace BlobParamsJsonTestFile
