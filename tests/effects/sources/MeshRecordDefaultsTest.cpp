// The shared default instances of the face-relief, Emblo and OBJ-mesh records, member by
// member against the records' tables (copied here by hand, in declared order), and equal to
// a record read from an empty object.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>

#include "core/json/TimelineJsonContext.h"
#include "effects/sources/emblo/EmbloParams.h"
#include "effects/sources/facerelief/FaceReliefParams.h"
#include "effects/sources/objmesh/ObjMeshParams.h"

namespace MeshRecordDefaultsTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
namespace json = boost::json;

namespace {

// The face-relief table lists every key in the record's declared order, with the default value the
// written record must show.
constexpr const char* kFaceReliefTable = R"({
    "faceTexturePath": "", "depthMapPath": "", "depthMapPath2": "", "depthMorph": 0,
    "gridResolutionX": 64, "gridResolutionY": 64, "depthScale": 0.35, "revealProgress": 1,
    "yawDegrees": 0, "pitchDegrees": 0, "rollDegrees": 0, "lightX": 0.6, "lightY": 1.2, "lightZ": -2,
    "ambientLight": 0.25, "diffuseStrength": 0.9, "specularStrength": 0.25, "specularPower": 18,
    "fogStrength": 0, "glowStrength": 0.12, "ditherStrength": 0.04, "noiseStrength": 0, "contrast": 1.05,
    "brightness": 0, "faceScale": 1, "faceOffsetX": 0, "faceOffsetY": 0, "cameraZ": -2.5, "fovDegrees": 55})";

// The Emblo table is compared the same way. Whole numbers such as ringSectors 32 still go through
// the float comparison in SameValue.
constexpr const char* kEmbloTable = R"({
    "screenX": 0.12, "screenY": 0.85, "scale": 0.18, "ringRadius": 1, "ringThickness": 0.1,
    "letterScale": 0.62, "letterDepth": 0.18, "ringSectors": 32, "ringTubeSectors": 8, "letterBounceY": 0,
    "ringFollowSpring": 60, "ringFollowDamping": 9, "rotateX": 0, "rotateY": 0, "rotateZ": 0,
    "colorR": 0.95, "colorG": 0.95, "colorB": 0.95, "ambient": 0.3, "diffuse": 0.8, "specular": 0.6,
    "shininess": 32, "lightX": 0.5, "lightY": -1, "lightZ": -0.8, "cameraZ": -3.5, "fovDegrees": 50})";

// The OBJ-mesh table. textureMode is its only string value and is matched either as "Solid" or as
// the number 0.
constexpr const char* kObjMeshTable = R"({
    "objPath": "", "texturePath": "", "scale": 1, "offsetY": 0, "rotSpeedX": 0, "rotSpeedY": 0.5,
    "rotSpeedZ": 0, "colorR": 0.6, "colorG": 0.8, "colorB": 1, "ambient": 0.15, "diffuse": 0.85,
    "specular": 0.6, "specularPower": 24, "lightX": 1.2, "lightY": 1.5, "lightZ": -2, "cameraZ": -3,
    "fovDegrees": 65, "textureMode": "Solid", "envBlend": 0, "textureFreqU": 4, "textureFreqV": 4,
    "twoSided": false, "wireframe": false, "wireframeOverlay": false, "butterflySpawnRate": 0,
    "butterflySpawnX": 0, "butterflySpawnY": 0, "butterflySpawnZ": 0, "butterflySpeed": 0.6,
    "butterflyLifetime": 2.5, "butterflyGravity": 0.08, "butterflySize": 1, "butterflyColor": 0})";

// Numbers compare as the float the member holds; an enumeration may come back by number.
bool SameValue(const json::value& written, const json::value& table) {
    // Both sides are rounded to float, so a member holding the float nearest 0.35 still equals the
    // table's 0.35, however many digits the writer emits.
    if (table.is_number() && written.is_number())
        return static_cast<float>(written.to_number<double>()) == static_cast<float>(table.to_number<double>());
    // A table string against a written integer means an enumeration came back by number. Only
    // "Solid" as 0 is accepted, since textureMode is the only string in these tables.
    if (table.is_string() && written.is_int64()) return table.as_string() == "Solid" && written.as_int64() == 0;
    // Anything else, such as strings against strings or booleans, must match exactly.
    return written == table;
}

// Checks three things for one record type: there is a single shared default, reading "{}" gives
// that default, and the written default matches the table key by key and in order.
template <class T>
void ExpectDefaultIsTheTable(const char* table) {
    SCOPED_TRACE(std::string(Orvanti::Core::Records::TypeName<T>()));
    // Two calls returning the same address show that Default() hands out one instance.
    EXPECT_EQ(&T::Default(), &T::Default()); // one shared instance
    EXPECT_TRUE(*ReadRecordText<T>("{}", "test") == T::Default());

    // The written and expected objects are walked side by side, so a missing, extra or reordered
    // member fails the key comparison.
    const json::object written = json::parse(WriteRecordText(T::Default())).as_object();
    const json::object expected = json::parse(table).as_object();
    // A fatal check on equal sizes keeps w inside written while the loop walks expected.
    ASSERT_EQ(written.size(), expected.size());
    auto w = written.begin();
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(w->key(), key);
        EXPECT_TRUE(SameValue(w->value(), value)) << key << ": " << json::serialize(w->value()) << ", table "
                                                  << json::serialize(value);
        ++w;
    }
}

} // namespace

// Checks each of the three mesh records against the table kept above for it.
TEST(MeshRecordDefaultsTest, DefaultHoldsEveryMemberOfTheTable) {
    ExpectDefaultIsTheTable<FaceReliefParams>(kFaceReliefTable);
    ExpectDefaultIsTheTable<EmbloParams>(kEmbloTable);
    ExpectDefaultIsTheTable<ObjMeshParams>(kObjMeshTable);
}

} // namespace MeshRecordDefaultsTestFile
