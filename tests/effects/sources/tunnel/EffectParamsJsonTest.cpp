// Scene JSON binding of the tunnel-family records: keys, defaults, round trip, registry.
#include <gtest/gtest.h>

#include <string>

#include "effects/sources/generators/LineFieldParams.h"
#include "effects/sources/polarwarp/PolarWarpParams.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"

namespace EffectParamsJsonTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

namespace {
// Checks one record type T four ways. "{}" must read back as T{}. Writing `changed` must give keys
// that match the declared members in order. Reading those keys back must give `changed` again. The
// default TimelineJsonContext must hold a binding with the same member count. `changed` should
// differ from the defaults in some members, or the round trip could not tell a read value from a
// defaulted one.
template <class T>
void ExpectConventionalBinding(const T& changed) {
    namespace Records = Orvanti::Core::Records;
    // empty object: every default
    EXPECT_TRUE(*ReadRecordText<T>("{}", "test") == T{}) << Records::TypeName<T>();
    // keys are member names with a lower-case first letter, in declared order
    std::vector<std::string> members;
    // The member names, visited in declared order, give both the expected key list and the
    // expected key count.
    Records::ForEachMember(changed, [&](std::string_view name, const auto&) { members.emplace_back(name); });
    const json::object written = WriteRecord(changed);
    // A size mismatch has to stop the test here, because the loop below indexes `members` by the
    // position of each written key.
    ASSERT_EQ(written.size(), members.size());
    size_t i = 0;
    // The written object is iterated in insertion order, so this also checks that keys come out in
    // declared order.
    for (const auto& kv : written) {
        std::string expected = members[i++];
        // This lower-cases only the first character, by ASCII offset, so it holds only for names
        // that begin with an upper-case letter: "TunnelCount" becomes "tunnelCount".
        expected[0] = static_cast<char>(expected[0] - 'A' + 'a');
        EXPECT_EQ(std::string(kv.key()), expected);
    }
    // round trip
    EXPECT_TRUE(*ReadRecord<T>(json::value(written)) == changed) << Records::TypeName<T>();
    // registered
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(std::string(Records::TypeName<T>()));
    // The lookup uses the same type name the record reports. The assertion keeps the next line
    // from dereferencing a null binding.
    ASSERT_NE(binding, nullptr) << Records::TypeName<T>();
    EXPECT_EQ(binding->Members.size(), members.size());
}
} // namespace

TEST(EffectParamsJsonTest, RecordsBindUnderTheirCamelCasedNames) {
    // Each record gets a few non-default members, so the round trip has real values to carry.
    ExpectConventionalBinding(TunnelParams{.TextureMorph = 2.5f, .TunnelCount = 3, .CenterRadius = 0.2f});
    VortexTunnelParams vortex;
    vortex.VortexCy5 = 0.25f;
    vortex.IsolateFeedback = false;
    vortex.ProceduralTextureJson = "{\"style\":\"LiquidPlasma\"}";
    ExpectConventionalBinding(vortex);
    ExpectConventionalBinding(RotoZoomParams{.TextureType = 2, .UseLayerAsTexture = true});
    ExpectConventionalBinding(PolarWarpParams{.AngularTiles = 5, .ColorMode = 1});
    ExpectConventionalBinding(LineFieldParams{.Turbulence = 0.5f});
}

TEST(EffectParamsJsonTest, SceneKeysMatchWithoutCaseAndUnknownKeysAreSkipped) {
    // One text covers several reader rules. "TUNNELCOUNT" sets TunnelCount because case is
    // ignored. The unknown "speed" is skipped. The string "4" becomes the integer 4. The trailing
    // comma is accepted.
    const auto tunnel = ReadRecordText<TunnelParams>(R"({"TUNNELCOUNT": 3, "speed": 2, "kaleidoscope": "4",})", "test");
    TunnelParams expected;
    expected.TunnelCount = 3;
    expected.Kaleidoscope = 4;
    EXPECT_TRUE(*tunnel == expected);

    // Keys that are absent keep their defaults: IsolateFeedback stays true, ProceduralTextureJson
    // stays empty and TextureProgram stays null.
    const auto vortex = ReadRecordText<VortexTunnelParams>(R"({"vortexCount": 9, "octaves": 7, "feedbackAmount": 2})", "test");
    EXPECT_EQ(vortex->VortexCount, 9);  // stored as read: clamps are the effect's
    EXPECT_EQ(vortex->Octaves, 7);
    EXPECT_EQ(vortex->FeedbackAmount, 2.0f);
    EXPECT_TRUE(vortex->IsolateFeedback);
    EXPECT_EQ(vortex->ProceduralTextureJson, "");
    // This pins the number of keys a default record writes, so adding or removing a member changes
    // this count.
    EXPECT_EQ(WriteRecord(VortexTunnelParams{}).size(), 67u);
    EXPECT_EQ(vortex->TextureProgram, nullptr);

    // A nested object is read into TextureProgram. An empty "ops" array is accepted.
    const auto withProgram = ReadRecordText<VortexTunnelParams>(R"({"textureProgram": {"size": 128, "ops": []}})", "test");
    ASSERT_NE(withProgram->TextureProgram, nullptr);
    EXPECT_EQ(withProgram->TextureProgram->Size, 128);

    // Both a string "TRUE", in any case, and the number 1 read as true for bool members.
    const auto roto = ReadRecordText<RotoZoomParams>(R"({"useLayerAsTexture": "TRUE", "mirrorTiling": 1})", "test");
    EXPECT_TRUE(roto->UseLayerAsTexture);
    EXPECT_TRUE(roto->MirrorTiling);
}

} // namespace EffectParamsJsonTestFile
