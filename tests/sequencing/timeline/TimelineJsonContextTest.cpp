/*
 * Exercises the JSON binding registry behind timeline records: lookup by name and by type, the
 * per-member metadata of each binding, and generic reading and writing. A local enum and two
 * records are declared with the binding macros and compiled here, and the default context then
 * finds ProbeParams as well. The round-trip test writes each registered record, changes its
 * values, reads it, writes it to text and reads it again, and requires the two reads to be equal.
 */
#include "core/json/RecordBindingBuilder.h"
#include "core/json/TimelineJsonContext.h"

#include <gtest/gtest.h>

#include <random>

#include "core/frame/SourceEffectKind.h"
#include "core/frame/BlobMaskParams.h"
#include "sequencing/timeline/TimelineData.h"

namespace TimelineJsonContextTestFile {

using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Core::Effects::Params::BlobMaskParams;
using Orvanti::Core::Effects::Params::ParamsAs;

namespace JsonContextTestRecords {
// The names are registered with ORVANTI_ENUM, and a binding writes an enum member as its name, as
// the Light default shows.
enum class Shade : int32_t { Dark = 0, Light = 1 };
ORVANTI_ENUM(Shade, Dark, Light)
struct Nested {
    float A = 0.5f;
    std::vector<float> Weights{1.0f, 2.0f};
};
ORVANTI_RECORD(Nested, A, Weights)
struct ProbeParams {
    float Speed = 1.0f;
    int32_t Count = 3;
    bool Enabled = false;
    std::string Label = "probe";
    Shade Tone = Shade::Light;
    std::optional<float> Limit;
    std::optional<int32_t> Steps;
    std::vector<int32_t> Ids;
    Nested Inner;
    std::shared_ptr<const Nested> Shared;
};
// Members are indexed in this argument order, so Members[4] is Tone, Members[8] is Inner and
// Members[9] is Shared, which the member-list test relies on.
ORVANTI_RECORD(ProbeParams, Speed, Count, Enabled, Label, Tone, Limit, Steps, Ids, Inner, Shared)
} // namespace JsonContextTestRecords

// The bindings of the records above, compiled in this file only.
namespace JsonContextTestRecords {
ORVANTI_JSON_RECORD(ProbeParams)
} // namespace JsonContextTestRecords

using JsonContextTestRecords::ProbeParams;

TEST(TimelineJsonContextTest, RegisteredRecordsAreFoundAndOthersAreNot) {
    auto& ctx = TimelineJsonContext::Default();
    const char* names[] = {"TimelineData", "ClipData", "ClipModifierData", "EnvelopeData", "EventData",
                           "ForEachData",  "SwitcherData", "BlobMaskParams", "StripMaskParams", "ProbeParams"};
    for (const char* name : names) {
        const RecordBinding* b = ctx.GetTypeInfo(name);
        ASSERT_NE(b, nullptr) << name;
        // Looking up a binding by its own Type returns the same binding object.
        EXPECT_EQ(ctx.GetTypeInfo(b->Type), b);
    }
    EXPECT_EQ(ctx.GetTypeInfo(std::type_index(typeid(ProbeParams))), &BindingOf<ProbeParams>());
    // Enums and plain types have no record binding, whether looked up by type or by name.
    EXPECT_EQ(ctx.GetTypeInfo(std::type_index(typeid(SourceEffectKind))), nullptr);
    EXPECT_EQ(ctx.GetTypeInfo(std::type_index(typeid(int))), nullptr);
    EXPECT_EQ(ctx.GetTypeInfo("SourceEffectKind"), nullptr);
}

TEST(TimelineJsonContextTest, MemberListsCarryJsonNamesTypesAndDefaults) {
    const RecordBinding& clip = BindingOf<ClipData>();
    // These counts and indices pin the member order of each binding, so adding or reordering
    // members of a record changes what these checks expect.
    ASSERT_EQ(clip.Members.size(), 18u);
    EXPECT_EQ(clip.Members[14].JsonName, "$include");
    EXPECT_EQ(clip.Members[15].JsonName, "$forEach");
    EXPECT_EQ(clip.Members[3].JsonName, "effect");
    EXPECT_EQ(clip.Members[3].Default, json::value("Particles"));
    // FindMember matches names in any case, including the $ names, and returns the member index,
    // or -1 for a name that is not a member.
    EXPECT_EQ(clip.FindMember("$INCLUDE"), 14);
    EXPECT_EQ(clip.FindMember("sourceDirectory"), -1);

    const RecordBinding& probe = BindingOf<ProbeParams>();
    EXPECT_TRUE(probe.IsIntMember("COUNT"));
    EXPECT_FALSE(probe.IsIntMember("steps")); // optional ints are not rounded as ints
    EXPECT_TRUE(probe.IsBoolMember("enabled"));
    EXPECT_FALSE(probe.IsBoolMember("speed"));
    EXPECT_EQ(probe.Members[4].Type, JsonValueType::Enum);
    EXPECT_EQ(probe.Members[4].Default, json::value("Light"));
    EXPECT_EQ(probe.Members[8].Type, JsonValueType::Record);
    EXPECT_TRUE(probe.Members[9].Optional);

    // Member 4 of SwitcherData defaults to the array [0].
    EXPECT_EQ(BindingOf<SwitcherData>().Members[4].Default, json::value(json::array{0}));
    EXPECT_EQ(BindingOf<EnvelopeData>().Members.size(), 14u);
    EXPECT_EQ(BindingOf<EventData>().Members.size(), 5u);
    EXPECT_EQ(BindingOf<ForEachData>().Members.size(), 8u);
    EXPECT_EQ(BindingOf<SwitcherData>().Members.size(), 13u);
    EXPECT_EQ(BindingOf<ClipModifierData>().Members.size(), 6u);
    EXPECT_EQ(BindingOf<TimelineData>().Members.size(), 5u);
}

namespace {
// Replaces every scalar in a written record by a value unlike its default, recursing into
// nested objects and arrays, so a round trip exercises every member.
void Scramble(json::value& v, std::mt19937& rng) {
    // Floats are drawn from -1000 to 1000, ints from -50000 to 49999, and bools are flipped.
    // Strings, nulls and other kinds stay as written. A float widened to double is exact, so a
    // float member reads it back unchanged.
    std::uniform_real_distribution<float> f(-1000.0f, 1000.0f);
    switch (v.kind()) {
    case json::kind::double_: v = static_cast<double>(f(rng)); break;
    case json::kind::int64: v = static_cast<int64_t>(rng() % 100000) - 50000; break;
    case json::kind::bool_: v = !v.get_bool(); break;
    case json::kind::array:
        for (auto& e : v.get_array()) Scramble(e, rng);
        break;
    case json::kind::object:
        for (auto& m : v.get_object()) Scramble(m.value(), rng);
        break;
    default: break;
    }
}
} // namespace

TEST(TimelineJsonContextTest, EveryRegisteredRecordRoundTripsThroughTextExactly) {
    // A fixed seed gives the same scrambled values on each run.
    std::mt19937 rng(7);
    for (const RecordBinding* b : TimelineJsonContext::Default().RegisteredRecords()) {
        for (int round = 0; round < 20; ++round) {
            json::object obj;
            // Each round starts from a default instance written by its own binding.
            b->WriteParams(*b->CreateDefault(), obj, WriteContext{TimelineJsonOptions(), {}, true});
            json::value tree(std::move(obj));
            Scramble(tree, rng);
            const ParamsPtr first = b->ReadParams(tree, TimelineJsonOptions());
            ASSERT_NE(first, nullptr) << b->Name;
            json::object again;
            // The second write goes through the type-erased writer and then through text, so the
            // comparison covers formatting and parsing as well as the binding.
            ASSERT_TRUE(WriteParamsObject(*first, again, WriteContext{TimelineJsonOptions(), {}, true}));
            const std::string text = ToJsonText(json::value(std::move(again)));
            const ParamsPtr second = b->ReadParams(ParseJson(text, TimelineJsonOptions(), b->Name), TimelineJsonOptions());
            ASSERT_NE(second, nullptr);
            EXPECT_TRUE(first->Equals(*second)) << b->Name << "\n" << text;
        }
    }
    // A record with optional, shared and nested members set.
    ProbeParams p;
    p.Limit = 0.3f;
    p.Steps = -2;
    p.Ids = {5, 6, 7};
    // The value 1e-20f checks that a very small float survives the text form exactly.
    p.Inner.Weights = {0.1f, 1e-20f};
    // A Shared value with empty Weights differs from the Nested default of {1, 2}.
    p.Shared = std::make_shared<const JsonContextTestRecords::Nested>(JsonContextTestRecords::Nested{3.25f, {}});
    p.Tone = JsonContextTestRecords::Shade::Dark;
    const std::string text = WriteRecordText(p);
    EXPECT_EQ(ReadRecordText<ProbeParams>(text, "p"), p) << text;
    // An empty object reads as the default record.
    EXPECT_EQ(*ReadRecordText<ProbeParams>("{}", "p"), ProbeParams{});
}

TEST(TimelineJsonContextTest, TypeErasedReadGivesTheRecordsOwnType) {
    const RecordBinding& b = BindingOf<BlobMaskParams>();
    // The count is written as a JSON integer and read into a float member, and the returned
    // pointer has the record's own type.
    const ParamsPtr p = ReadParamsObject(b, ParseJson(R"({"blobCount": 7, "id": "m"})", TimelineJsonOptions()));
    const BlobMaskParams* mask = ParamsAs<BlobMaskParams>(p);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->BlobCount, 7.0f);
    EXPECT_EQ(mask->Id, "m");
    // A null JSON value reads as a null pointer.
    EXPECT_EQ(ReadParamsObject(b, json::value(nullptr)), nullptr);
}

} // namespace TimelineJsonContextTestFile
