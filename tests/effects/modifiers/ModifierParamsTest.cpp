// The six modifier records in the scene registry: keys, defaults from "{}", lenient
// reading and a write → read round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/TimelineJsonContext.h"
#include "effects/modifiers/BloomParams.h"
#include "effects/modifiers/ColorGradingParams.h"
#include "effects/modifiers/ContourParams.h"
#include "effects/modifiers/GlitcherParams.h"
#include "effects/modifiers/KaleidoscopeParams.h"
#include "effects/modifiers/PosterizeParams.h"

namespace ModifierParamsTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

namespace {

// Checks one record type T from several sides: the registry entry found by T's type name, its
// member count and JSON names in declaration order, "{}" reading to T{}, a write then read of
// changed giving changed back, and "null" giving no value. An ASSERT failing here returns from
// this helper only, so the test goes on to the next type.
template <class T>
void ExpectBinding(const std::vector<std::string>& keys, const T& changed) {
    // Failures inside the helper then carry the record's type name, so a failure can be traced to
    // one of the six calls.
    SCOPED_TRACE(std::string(Orvanti::Core::Records::TypeName<T>()));
    const RecordBinding* b = TimelineJsonContext::Default().GetTypeInfo(Orvanti::Core::Records::TypeName<T>());
    ASSERT_NE(b, nullptr);
    // Checked before the loop so that Members[i] is never indexed past its end.
    ASSERT_EQ(b->Members.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(b->Members[i].JsonName, keys[i]);
    EXPECT_EQ(*ReadRecordText<T>("{}", "test"), T{});
    // Without this check, a reader that dropped every key would still pass the round trip below,
    // because writing and reading defaults gives defaults.
    EXPECT_FALSE(changed == T{});
    EXPECT_EQ(*ReadRecordText<T>(WriteRecordText(changed), "test"), changed);
    // "null" is valid JSON but not an object, so the reader reports no value instead of falling
    // back to defaults.
    EXPECT_FALSE(ReadRecordText<T>("null", "test").has_value());
}

} // namespace

TEST(ModifierParamsTest, KeysDefaultsAndRoundTrip) {
    // The second braced list builds the record in declaration order, so its values line up with
    // the keys above it.
    ExpectBinding<ColorGradingParams>(
        {"exposure", "contrast", "saturation", "hueRotation", "shadowR", "shadowG", "shadowB", "highlightR",
         "highlightG", "highlightB", "temperature", "tint", "vignetteStrength", "vignetteRadius", "flashBoost"},
        {0.5f, 1.2f, 0.8f, 30.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, -0.7f, 0.8f, 0.9f, 0.5f, 0.1f});
    // Bloom's radius is given as the integer 12; its declared default is 6.
    ExpectBinding<BloomParams>({"strength", "radius", "threshold"}, {0.9f, 12, 0.1f});
    ExpectBinding<ContourParams>({"amount", "boost", "colorR", "colorG", "colorB"}, {0.5f, 2.0f, 0.1f, 0.2f, 0.3f});
    ExpectBinding<PosterizeParams>({"bands", "mix"}, {7, 0.25f});
    ExpectBinding<KaleidoscopeParams>(
        {"sectors", "centerX", "centerY", "rotation", "rotationSpeed", "scale", "flashRotBurst"},
        {9, 0.1f, 0.2f, 0.3f, -0.4f, 2.5f, 0.6f});
    ExpectBinding<GlitcherParams>({"mode", "strength", "frequency", "blockSize", "chromaShift", "bitDepth", "seed"},
                                  {4, 0.7f, 2.0f, 20.0f, 6.0f, 5.0f, 1.5f});
}

// Pins the default member initialisers that the "{}" reads above fall back to.
TEST(ModifierParamsTest, DeclaredDefaults) {
    const ColorGradingParams g;
    EXPECT_EQ(g.Contrast, 1.0f);
    EXPECT_EQ(g.VignetteRadius, 0.75f);
    EXPECT_EQ(g.FlashBoost, 0.3f);
    // The expected value is wrapped in parentheses because the commas inside its braces would
    // otherwise split the macro arguments.
    EXPECT_EQ(BloomParams{}, (BloomParams{0.6f, 6, 0.35f}));
    EXPECT_EQ(ContourParams{}, (ContourParams{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(PosterizeParams{}, (PosterizeParams{4, 1.0f}));
    EXPECT_EQ(KaleidoscopeParams{}, (KaleidoscopeParams{6, 0.5f, 0.5f, 0.0f, 0.08f, 1.0f, 0.3f}));
    EXPECT_EQ(GlitcherParams{}, (GlitcherParams{0, 0.5f, 4.0f, 12.0f, 4.0f, 3.0f, 0.0f}));
}

TEST(ModifierParamsTest, SceneReadingIsLenient) {
    // Keys in any case, numbers inside strings, unknown keys ignored.
    const auto k = ReadRecordText<KaleidoscopeParams>(R"({"SECTORS": "3", "Scale": 2, "bogus": true})", "test");
    // "SECTORS" still matches the key "sectors", and the string "3" is read as the number 3.
    EXPECT_EQ(k->Sectors, 3);
    EXPECT_EQ(k->Scale, 2.0f);
    // CenterX is absent from the text, so it keeps its declared default of 0.5.
    EXPECT_EQ(k->CenterX, 0.5f);
    // "bitdepth" matches "bitDepth" whatever its case, and 2.5 is kept as a fraction.
    const auto g = ReadRecordText<GlitcherParams>(R"({"mode": 5, "bitdepth": 2.5})", "test");
    EXPECT_EQ(g->Mode, 5);
    EXPECT_EQ(g->BitDepth, 2.5f);
}

} // namespace ModifierParamsTestFile
