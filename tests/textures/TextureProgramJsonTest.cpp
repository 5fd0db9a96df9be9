/*
 * Checks the JSON binding of texture programs against boost::json trees and text. Readers accept
 * comments, trailing commas, keys in other cases, and quoted numbers and booleans. They keep
 * explicit nulls as nulls, fill absent keys with defaults, and throw on ill-typed values. The
 * writer emits every member in declaration order. Reading back reproduces values but not
 * shared-pointer identity, so equality fails while ContentHash agrees. A probe record holding a
 * program pointer exercises the boxed-params path used for envelope rewriting, and procedural
 * texture params must write back byte for byte.
 */
#include "core/json/RecordBindingBuilder.h"
#include "textures/TextureProgramJson.h"
#include "core/json/TimelineJsonContext.h"
#include "textures/TextureProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/SceneJson.h"
#include "textures/ProceduralTextureParams.h"
#include "textures/TextureProgramRunner.h"

namespace TextureProgramJsonTestFile {

using namespace Orvanti::Core::Textures::TextureStudio;
using Orvanti::Core::Textures::ProceduralTextureParams;
namespace Scene = Orvanti::Sequencing::Timeline;
namespace json = boost::json;

namespace TextureJsonProbe {
// A parameter record holding a program the way effect records do.
struct ProgramHolderParams {
    // Defaults to 1, so the envelope test can see the rewritten 2 arrive.
    float Speed = 1.0f;
    TextureProgramPtr TextureProgram;
};
// Lists both members so the JSON binding below can read and write them, Speed under the key
// "speed".
ORVANTI_RECORD(ProgramHolderParams, Speed, TextureProgram)
} // namespace TextureJsonProbe

// The bindings of the records above, compiled in this file only.
namespace TextureJsonProbe {
ORVANTI_JSON_RECORD(ProgramHolderParams)
} // namespace TextureJsonProbe

namespace {
// Uses EXPECT rather than ASSERT, so a failed read is reported yet the caller still gets a default
// program to inspect; ill-typed input throws instead of returning empty.
TextureProgram Read(std::string_view text) {
    auto program = Scene::ReadRecordText<TextureProgram>(text, "test");
    EXPECT_TRUE(program.has_value());
    return program.value_or(TextureProgram{});
}
// Deliberately loose input: a line comment, trailing commas, an upper-case "OP" key, the rotate
// angle as the string "30", uniform as "FALSE", a null element, and an op whose name and text are
// explicit nulls.
const char* kShortForm = R"({
    // scene files may comment
    "size": 128, "layers": 3, "output": 0,
    "ops": [
        {"op": "fractalPlasma", "layer": 0, "factor": 5, "seed": 11},
        {"OP": "hsv", "rotate": "30", "uniform": "FALSE"},
        null,
        {"op": null, "kernel": [1, -0.0, 2.5], "text": null},
    ],
})";
} // namespace

TEST(TextureProgramJsonTest, AbsentKeysKeepDefaults) {
    // With only ops given, size, layers and output fall back to 256, 4 and 0, and the op equals
    // one built from defaults with just its name set.
    const TextureProgram onlyOps = Read(R"({"ops": [{"op": "hsv"}]})");
    EXPECT_EQ(onlyOps.Size, 256);
    EXPECT_EQ(onlyOps.Layers, 4);
    EXPECT_EQ(onlyOps.Output, 0);
    ASSERT_TRUE(onlyOps.Ops);
    TextureOp hsv;
    hsv.Op = "hsv";
    EXPECT_TRUE((*onlyOps.Ops)[0] == hsv);
    // An empty object leaves Ops null rather than an empty list.
    EXPECT_FALSE(Read("{}").Ops);
}

TEST(TextureProgramJsonTest, ShortFormReadsAndNullsStayNull) {
    const TextureProgram p = Read(kShortForm);
    EXPECT_EQ(p.Size, 128);
    EXPECT_EQ(p.Layers, 3);
    ASSERT_EQ(p.Ops->size(), 4u);
    const auto& ops = *p.Ops;
    EXPECT_EQ(ops[0]->Factor, 5);
    EXPECT_EQ(ops[0]->Seed, 11);
    EXPECT_EQ(ops[1]->Op, "hsv");
    // The quoted "30" is converted to a float.
    EXPECT_EQ(ops[1]->Rotate, 30.0f);
    EXPECT_FALSE(ops[1]->Uniform);
    EXPECT_FALSE(ops[2].has_value());
    // An explicit null keeps the optional empty instead of restoring the member default.
    EXPECT_FALSE(ops[3]->Op.has_value());
    EXPECT_FALSE(ops[3]->Text.has_value());
    ASSERT_TRUE(ops[3]->Kernel);
    // EXPECT_EQ treats -0.0 and 0.0 as equal; the sign is checked with signbit in the envelope
    // test.
    EXPECT_EQ(*ops[3]->Kernel, (std::vector<float>{1.0f, -0.0f, 2.5f}));
    EXPECT_FALSE(ops[0]->Kernel);
}

TEST(TextureProgramJsonTest, WriterEmitsEveryKeyInOrderAndRoundTrips) {
    const TextureProgram p = Read(kShortForm);
    const json::object written = Scene::WriteRecord(p);
    std::vector<std::string> keys;
    for (const auto& kv : written) keys.emplace_back(kv.key());
    // Program keys come out in member order, with no extras.
    EXPECT_EQ(keys, (std::vector<std::string>{"size", "layers", "output", "ops"}));
    const json::array& ops = written.at("ops").as_array();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_TRUE(ops[2].is_null());
    const char* expectedKeys[] = {
        "op",       "layer",      "target",   "source",        "channel",      "mode",   "freqX", "freqY",
        "shiftX",   "shiftY",     "factor",   "count",         "mul",          "seed",   "strength",
        "uniform",  "singleColor", "alpha",   "lightning",     "rotate",       "sat",    "amount", "radius",
        "nrX",      "nrY",        "ampX",     "ampY",          "repX",         "repY",   "value", "angle",
        "kernel",   "div",        "adder",    "colorR",        "colorG",       "colorB", "posX",  "posY",
        "brushSize", "brushHardness", "brushOpacity", "x1",    "y1",           "x2",     "y2",    "text",
        "fontName", "fontSize"};
    const json::object& first = ops[0].as_object();
    // All 49 op members are written, defaults included, matching the binding's member count
    // checked below.
    ASSERT_EQ(first.size(), 49u);
    size_t i = 0;
    for (const auto& kv : first) EXPECT_EQ(kv.key(), expectedKeys[i++]);
    EXPECT_TRUE(first.at("kernel").is_null());
    // A default text is written as an empty string, whereas op 3's explicit null is written as
    // null, so the two stay distinct in a round trip.
    EXPECT_EQ(first.at("text").as_string(), "");
    EXPECT_TRUE(ops[3].as_object().at("op").is_null());
    EXPECT_TRUE(ops[3].as_object().at("text").is_null());

    // Text round trip: every member reproduced, identity not.
    const TextureProgram back = Read(Scene::WriteRecordText(p));
    // Re-reading allocates a new ops list, and program equality compares that list by pointer.
    EXPECT_FALSE(back == p);
    ASSERT_EQ(back.Ops->size(), p.Ops->size());
    // Only the first three elements are compared whole; op 3 holds a kernel, which compares by
    // identity, so its values are compared directly on the next line.
    for (size_t k = 0; k < 3; ++k) EXPECT_TRUE((*back.Ops)[k] == (*p.Ops)[k]) << k;
    EXPECT_EQ(*(*back.Ops)[3]->Kernel, *(*p.Ops)[3]->Kernel);
    EXPECT_EQ(TextureProgramRunner::ContentHash(back), TextureProgramRunner::ContentHash(p));
}

TEST(TextureProgramJsonTest, SeparateReadsAreUnequalButHashAlike) {
    const TextureProgram a = Read(kShortForm), b = Read(kShortForm);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE((*a.Ops)[0] == (*b.Ops)[0]);
    EXPECT_FALSE((*a.Ops)[3] == (*b.Ops)[3]); // kernels compare by identity
    EXPECT_EQ(TextureProgramRunner::ContentHash(a), TextureProgramRunner::ContentHash(b));
    const char* noOps = R"({"size": 64, "layers": 2, "output": 1, "ops": null})";
    EXPECT_TRUE(Read(noOps) == Read(noOps));
    // A missing ops key and an explicit null give the same program, and two null lists compare
    // equal.
    EXPECT_TRUE(Read(R"({"size": 64})") == Read(R"({"size": 64, "ops": null})"));
}

TEST(TextureProgramJsonTest, WrongValueTypesFailTheRead) {
    // Each of these throws JsonReadError rather than yielding an empty optional: a string size, an
    // object for ops, an object kernel, an array layer, and a number in place of an op.
    for (const char* text : {R"({"size": "big"})", R"({"ops": {}})", R"({"ops": [{"kernel": {}}]})",
                             R"({"ops": [{"layer": [1]}]})", R"({"ops": [3]})"})
        EXPECT_THROW(Scene::ReadRecordText<TextureProgram>(text, "test"), Scene::JsonReadError) << text;
}

TEST(TextureProgramJsonTest, ProceduralParamsWriterFormReadsBackExactly) {
    const std::string sceneForm =
        R"({"style":"SwirlVortex","seed":0,"frequency":2.8262997,"warpStrength":1.7880001,"octaves":8,)"
        R"("colorSpeed":0.445,"contrast":1.1976001,"brightness":1.173,"saturation":0.639,"time":15.000001})";
    const auto record = ProceduralTextureParams::FromJson(sceneForm);
    ASSERT_TRUE(record);
    // The writer reproduces the scene text exactly, including key order and the spelling of each
    // float.
    EXPECT_EQ(Scene::WriteRecordText(*record), sceneForm);
    // A negative seed, a float just below 0.3 and a non-default style must survive text and come
    // back equal.
    ProceduralTextureParams odd;
    odd.Seed = -77;
    odd.Frequency = 0.29999998f;
    odd.Style = Orvanti::Core::Textures::TextureStyleVariant::NeonCellular;
    const auto back = ProceduralTextureParams::FromJson(Scene::WriteRecordText(odd));
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == odd);
    // Ten members for procedural params and 49 per op, the same 49 keys listed above.
    EXPECT_EQ(Scene::BindingOf<ProceduralTextureParams>().Members.size(), 10u);
    EXPECT_EQ(Scene::BindingOf<TextureOp>().Members.size(), 49u);
}

TEST(TextureProgramJsonTest, EnvelopeRewriteKeepsContentHashButNotIdentity) {
    using TextureJsonProbe::ProgramHolderParams;
    ProgramHolderParams holder;
    holder.TextureProgram = std::make_shared<const TextureProgram>(Read(kShortForm));
    const auto boxed = Orvanti::Core::Effects::Params::MakeParams(holder);
    // Write the boxed record to an in-memory tree and read it back, as envelope patching does.
    json::object tree;
    // Writes through the boxed params interface rather than the typed record; the call reports
    // success as a bool.
    ASSERT_TRUE(Scene::WriteParamsObject(*boxed, tree, Scene::WriteContext{Scene::TimelineJsonOptions(), {}, false}));
    // Edits the tree between write and read, so reading back 2 shows the tree is what gets parsed.
    tree["speed"] = 2.0;
    const auto reread = Scene::ReadParamsObject(Scene::BindingOf<ProgramHolderParams>(), json::value(tree));
    const auto* back = Orvanti::Core::Effects::Params::ParamsAs<ProgramHolderParams>(reread);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Speed, 2.0f);
    ASSERT_TRUE(back->TextureProgram);
    // The program is rebuilt from the tree, so it differs from the holder's by pointer while its
    // hash still matches.
    EXPECT_FALSE(*back->TextureProgram == *holder.TextureProgram);
    EXPECT_FALSE(*back == holder);
    EXPECT_EQ(TextureProgramRunner::ContentHash(*back->TextureProgram),
              TextureProgramRunner::ContentHash(*holder.TextureProgram));
    // The in-memory path keeps op 3's -0.0 kernel entry negative.
    EXPECT_TRUE(std::signbit((*(*back->TextureProgram->Ops)[3]->Kernel)[1])); // exact floats in memory
    ProgramHolderParams none;
    // A holder with a null program round-trips to an equal holder.
    EXPECT_TRUE(*Scene::ReadRecord<ProgramHolderParams>(json::value(Scene::WriteRecord(none))) == none);
}

} // namespace TextureProgramJsonTestFile
