// Scene JSON binding of the metaball and blob tunnel records: defaults, keys, enumerations
// by name or number, stored-as-given values, texture program reading, round trip, NaN equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/sources/metaballs/BlobTunnelParams.h"
#include "effects/sources/metaballs/MetaballParams.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"

namespace MetaballRecordsJsonTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
namespace Records = Orvanti::Core::Records;

namespace {

// Builds the expected JSON key for each member in declaration order by lowering only the first
// character, so "GridResolution" becomes "gridResolution". The arithmetic assumes each member name
// starts with an uppercase ASCII letter.
template <class T>
std::vector<std::string> CamelCasedMembers(const T& record) {
    std::vector<std::string> names;
    Records::ForEachMember(record, [&](std::string_view name, const auto&) {
        std::string key(name);
        key[0] = static_cast<char>(key[0] - 'A' + 'a');
        names.push_back(key);
    });
    return names;
}

// Checks a record's whole binding. An empty object reads back as the defaults. Writing `changed`
// gives exactly memberCount keys, in member order and camel-cased. The written text reads back
// equal to `changed`. The binding registered in the default timeline context has the same member
// count. Pass a record that differs from its defaults, or the round trip proves nothing.
template <class T>
void ExpectBindingShape(const T& changed, size_t memberCount) {
    const auto empty = ReadRecordText<T>("{}", "test");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(*empty == T{}) << "empty object gives the defaults";
    // Both T{} and DefaultOf<T>() are checked, so the reader's defaults must agree with
    // value-initialisation.
    EXPECT_TRUE(*empty == DefaultOf<T>());

    const json::object written = WriteRecord(changed);
    const std::vector<std::string> keys = CamelCasedMembers(changed);
    ASSERT_EQ(keys.size(), memberCount);
    ASSERT_EQ(written.size(), memberCount);
    size_t i = 0;
    // This pairs keys by position, so it relies on the written object keeping insertion order; a
    // reordered writer fails here even if every key is present.
    for (const auto& kv : written) EXPECT_EQ(std::string(kv.key()), keys[i++]);

    const auto back = ReadRecordText<T>(ToJsonText(json::value(written)), "test");
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == changed) << Records::ToString(changed);

    // The binding is looked up under the record's type name, so it is the one scene files resolve
    // against.
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(std::string(Records::TypeName<T>()));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->Members.size(), memberCount);
}

} // namespace

TEST(MetaballRecordsJsonTest, RecordsBindEveryMemberInOrderAndRoundTrip) {
    MetaballParams metaball;
    // Several values are changed, including enums, a string, a bool and a negative float, so the
    // round trip exercises each kind of value.
    metaball.GridResolution = 48;
    metaball.TextureMode = SurfaceTextureMode::Checker;
    metaball.EnvBlendMode = SurfaceEnvBlendMode::Overlay;
    metaball.ProceduralTextureJson = R"({"style":"SwirlVortex","seed":7})";
    metaball.WireframeEnabled = true;
    metaball.WireframeThickness = 3;
    metaball.CameraZ = -1.25f;
    metaball.RippleMode = RippleMode::MultiSource;
    metaball.RippleDirZ = -0.5f;
    // MetaballParams binds 33 members; adding or removing one must update this count.
    ExpectBindingShape(metaball, 33);

    BlobTunnelParams tunnel;
    tunnel.Speed = 20.2f;
    tunnel.BallsPerRing = 14;
    tunnel.GridResolution = 100;
    tunnel.BgB = 0.3f;
    // BlobTunnelParams binds 31 members.
    ExpectBindingShape(tunnel, 31);
}

TEST(MetaballRecordsJsonTest, EnumerationsReadByNameInAnyCaseOrByNumberAndWriteNames) {
    // The key is matched without regard to case ("RIPPLEMODE"), and the value is matched by name
    // in any case or by its number; 1 is PlaneWave.
    const char* spellings[] = {R"({"rippleMode": "PlaneWave"})", R"({"rippleMode": "planewave"})",
                               R"({"RIPPLEMODE": "PLANEWAVE"})", R"({"rippleMode": 1})"};
    for (const char* text : spellings) {
        const auto r = ReadRecordText<MetaballParams>(text, "test");
        ASSERT_TRUE(r.has_value()) << text;
        EXPECT_EQ(r->RippleMode, RippleMode::PlaneWave) << text;
    }
    const auto modes = ReadRecordText<MetaballParams>(R"({"textureMode": "uvgradient", "envBlendMode": 2})", "test");
    // "uvgradient" reads by name, and envBlendMode 2 reads as Screen.
    EXPECT_EQ(modes->TextureMode, SurfaceTextureMode::UVGradient);
    EXPECT_EQ(modes->EnvBlendMode, SurfaceEnvBlendMode::Screen);

    MetaballParams p;
    p.RippleMode = RippleMode::MultiSource;
    p.TextureMode = SurfaceTextureMode::Baked;
    const json::object written = WriteRecord(p);
    EXPECT_EQ(written.at("rippleMode").as_string(), "MultiSource");
    EXPECT_EQ(written.at("textureMode").as_string(), "Baked");
    // Enums are always written as names, even ones left at their default, as EnvBlendMode is here.
    EXPECT_EQ(written.at("envBlendMode").as_string(), "Linear");
}

TEST(MetaballRecordsJsonTest, ValuesAreStoredAsGivenForTheEffectToClamp) {
    // Nothing is clamped or rejected. A string "true" reads as a bool, "-1.5" reads as a float,
    // zero threshold is kept and the unknown key is skipped without failing the read.
    const auto r = ReadRecordText<MetaballParams>(
        R"({"gridResolution": 100, "threshold": 0, "wireframeEnabled": "true", "cameraZ": "-1.5", "unknown": 4})",
        "test");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->GridResolution, 100);
    EXPECT_EQ(r->Threshold, 0.0f);
    EXPECT_TRUE(r->WireframeEnabled);
    EXPECT_EQ(r->CameraZ, -1.5f);

    // Small or zero tunnel values are kept as given; any limit is left to the effect.
    const auto t = ReadRecordText<BlobTunnelParams>(R"({"ballsPerRing": 2, "sliceSpacing": 0, "viewDistance": 1})",
                                                    "test");
    EXPECT_EQ(t->BallsPerRing, 2);
    EXPECT_EQ(t->SliceSpacing, 0.0f);
    EXPECT_EQ(t->ViewDistance, 1.0f);
}

TEST(MetaballRecordsJsonTest, TextureProgramNullOrAbsentGivesNoneAndAnObjectGivesANewProgram) {
    // Both an explicit null and an absent key leave TextureProgram as nullptr.
    EXPECT_EQ(ReadRecordText<MetaballParams>(R"({"textureProgram": null})", "test")->TextureProgram, nullptr);
    EXPECT_EQ(ReadRecordText<MetaballParams>("{}", "test")->TextureProgram, nullptr);

    const auto withProgram =
        ReadRecordText<MetaballParams>(R"({"textureProgram": {"size": 64, "layers": 2, "ops": [{"op": "hsv"}]}})", "test");
    ASSERT_NE(withProgram->TextureProgram, nullptr);
    EXPECT_EQ(withProgram->TextureProgram->Size, 64);
    EXPECT_EQ(withProgram->TextureProgram->Layers, 2);
    // Read again, the operation list is another array: the records differ.
    const auto again = ReadRecordText<MetaballParams>(ToJsonText(json::value(WriteRecord(*withProgram))), "test");
    EXPECT_FALSE(*again == *withProgram);
    // A record without a program writes textureProgram as JSON null, not as an absent key.
    EXPECT_EQ(WriteRecord(MetaballParams{}).at("textureProgram").kind(), json::kind::null);
}

TEST(MetaballRecordsJsonTest, NanInTheSameMemberCompareEqualAndHashAlike) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MetaballParams a, b;
    // Equality treats NaN in the same member as equal, and the hash agrees with it; a different
    // value in another member still makes the records unequal.
    a.CameraZ = nan, b.CameraZ = nan;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(Records::Hash(a), Records::Hash(b));
    b.RippleSpeed = 3.0f;
    EXPECT_FALSE(a == b);

    BlobTunnelParams c, d;
    c.Speed = nan, d.Speed = nan;
    EXPECT_TRUE(c == d);
    const std::string text = Records::ToString(BlobTunnelParams{});
    // ToString starts with the type name and an opening brace and lists members as "Name = value";
    // the default tunnel GridResolution is 46.
    EXPECT_EQ(text.rfind("BlobTunnelParams {", 0), 0u) << text;
    EXPECT_NE(text.find("GridResolution = 46"), std::string::npos) << text;
}

} // namespace MetaballRecordsJsonTestFile
