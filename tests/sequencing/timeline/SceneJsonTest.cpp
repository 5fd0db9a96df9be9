/*
 * Checks the scene JSON reader and writer on timeline records. The reader is lenient: it accepts
 * comments, trailing commas, numbers written as strings, keys and enum names in any case, loose
 * booleans, and nulls that stand for declared defaults. Errors carry the file name, the JSON path
 * and the line and column, and nesting is limited to a depth of 64. Floats are written in their
 * shortest form and read back bit for bit. GeneratedSerializerOptions gives a stricter set that
 * takes only literals and numbers.
 */
#include "core/json/SceneJson.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/frame/BlobMaskParams.h"
#include "core/frame/StripMaskParams.h"
#include "sequencing/timeline/TimelineData.h"
#include "core/json/TimelineJsonContext.h"

namespace SceneJsonTestFile {

using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Core::Effects::Params::BlobMaskParams;
using Orvanti::Core::Effects::Params::StripMaskParams;
using Orvanti::Core::Effects::Params::StripOrder;

namespace {

// Reads under the name "test.json" and fails the test when no value comes back, as for the text
// "null"; in that case it returns a default T.
template <class T>
T Read(std::string_view text) {
    auto r = ReadRecordText<T>(text, "test.json");
    EXPECT_TRUE(r.has_value());
    return r.value_or(T{});
}

// Returns the what() text of a JsonReadError thrown by f, or "<no error>" if nothing is thrown;
// any other exception passes through.
std::string ErrorOf(auto&& f) {
    try {
        f();
    } catch (const JsonReadError& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(SceneJsonTest, CommentsAndTrailingCommasReadAsIfAbsent) {
    const TimelineData plain = Read<TimelineData>(R"({"timeOffset": 2, "clips": [{"startTime": 1}, {"endTime": 3}]})");
    const char* variants[] = {
        R"({"timeOffset": 2, // line comment
            "clips": [{"startTime": 1,}, /* block */ {"endTime": 3},],})",
        R"(/* lead */ {"timeOffset": /* inside */ 2, "clips": [{"startTime": 1}, {"endTime": 3}]} // tail)",
    };
    // Every commented or comma-trailing variant must read equal to the plain text.
    for (const char* text : variants) EXPECT_EQ(Read<TimelineData>(text), plain) << text;
}

TEST(SceneJsonTest, NestingDepthSixtyFourPassesAndSixtyFiveFails) {
    auto nested = [](int depth) {
        // The record's object is depth 1, the params value adds the rest.
        std::string inner = "0";
        // Depth n is the record's object plus n - 1 arrays; for example, nested(3) is {"params":
        // [[0]]}.
        for (int i = 1; i < depth; ++i) inner = "[" + inner + "]";
        return "{\"params\": " + inner + "}";
    };
    EXPECT_NO_THROW(Read<ClipData>(nested(64)));
    // One level past the limit throws, and the message names the file and a line and column.
    const std::string error = ErrorOf([&] { (void)ReadRecordText<ClipData>(nested(65), "deep.json"); });
    EXPECT_NE(error.find("deep.json: "), std::string::npos) << error;
    EXPECT_NE(error.find("line 1, column"), std::string::npos) << error;
}

TEST(SceneJsonTest, LenientBoolTable) {
    struct Case {
        const char* json;
        bool value;
        const char* error; // null: reads
    } cases[] = {
        {"true", true, nullptr},     {"false", false, nullptr},      {"1", true, nullptr},
        {"0.5", true, nullptr},      {"0.4999", false, nullptr},     {"0", false, nullptr},
        {"-3", false, nullptr},      {"\"TRUE\"", true, nullptr},    {"\" true \"", true, nullptr},
        {"\"False\"", false, nullptr},
        {"\"yes\"", false, "String 'yes' was not recognized as a valid Boolean."},
        {"\" maybe \"", false, "String ' maybe ' was not recognized as a valid Boolean."},
        {"null", false, "Onverwacht token voor bool: Null"},
        {"{}", false, "Onverwacht token voor bool: StartObject"},
        {"[]", false, "Onverwacht token voor bool: StartArray"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("{\"useGpu\": ") + c.json + "}";
        if (c.error == nullptr) {
            EXPECT_EQ(Read<ClipData>(text).UseGpu, c.value) << c.json;
        } else {
            try {
                (void)ReadRecordText<ClipData>(text, "b.json");
                ADD_FAILURE() << "no error for " << c.json;
            } catch (const JsonReadError& e) {
                EXPECT_EQ(e.Message(), c.error);
                EXPECT_EQ(e.Where(), "$.useGpu");
                // what() has the form "file: message at path".
                EXPECT_EQ(std::string(e.what()), std::string("b.json: ") + c.error + " at $.useGpu");
            }
        }
    }
    // The registry's strict set takes only the literals.
    EXPECT_THROW((void)ReadRecordText<ClipData>(R"({"useGpu": 1})", "x", GeneratedSerializerOptions()), JsonReadError);
}

TEST(SceneJsonTest, EnumerationsByNameAnyCaseOrNumberAndWrittenAsNames) {
    struct Case {
        const char* json;
        int32_t value;
    } cases[] = {{"\"random\"", 0}, {"\"Random\"", 0}, {"0", 0},      {"\"PINGPONG\"", 3},
                 {"\"backward\"", 2}, {"\"3\"", 3},    {"17", 17}};
    for (const Case& c : cases) {
        const auto mask = Read<StripMaskParams>(std::string("{\"order\": ") + c.json + "}");
        EXPECT_EQ(static_cast<int32_t>(mask.Order), c.value) << c.json;
        const std::string text = WriteRecordText(mask);
        // Values up to 3 are written as names and 17 as a bare number; either way the written text
        // reads back equal.
        const bool named = c.value <= 3;
        EXPECT_NE(text.find(named ? "\"order\":\"" : "\"order\":17"), std::string::npos) << text;
        EXPECT_EQ(Read<StripMaskParams>(text), mask);
    }
    // An unknown name throws instead of falling back to a default.
    EXPECT_THROW(Read<StripMaskParams>(R"({"order": "Sideways"})"), JsonReadError);
    // Strict set: numbers only, written as numbers.
    EXPECT_THROW((void)ReadRecordText<StripMaskParams>(R"({"order": "Random"})", "x", GeneratedSerializerOptions()),
                 JsonReadError);
    StripMaskParams m;
    m.Order = StripOrder::Backward;
    // The strict writer writes Backward as its number, 2, the same value that "backward" reads as
    // above.
    EXPECT_NE(ToJsonText(json::value(WriteRecord(m, GeneratedSerializerOptions()))).find("\"order\":2"),
              std::string::npos);
}

TEST(SceneJsonTest, NumbersFromStringsKeysInAnyCaseUnknownKeysSkipped) {
    // Key case does not matter, numbers are read from trimmed strings, 0.25e1 is 2.5, and the
    // "_comment" key and the unknown nested object are skipped.
    const auto mask = Read<BlobMaskParams>(R"({
        "BLOBCOUNT": "3", "seed": "-7", "speed": " 2.5 ", "_comment": "remark",
        "unknown": {"deep": [1, {"x": null}], "more": true}, "threshold": 0.25e1})");
    BlobMaskParams expected;
    expected.BlobCount = 3;
    expected.Seed = -7;
    expected.Speed = 2.5f;
    expected.Threshold = 2.5f;
    EXPECT_EQ(mask, expected);

    // The $INCLUDE and $foreach keys also match in any case; ForEach's Param is absent here and
    // takes the default "text".
    const ClipData clip = Read<ClipData>(R"({"StartTime": "1.5", "$INCLUDE": "a.json", "renderTargetUntil": "4",
                                             "$foreach": {"values": "a,b", "seed": "9"}})");
    EXPECT_EQ(clip.StartTime, 1.5f);
    EXPECT_EQ(clip.Include, "a.json");
    EXPECT_EQ(clip.RenderTargetUntil, 4.0f);
    ASSERT_TRUE(clip.ForEach.has_value());
    EXPECT_EQ(clip.ForEach->Seed, 9);
    EXPECT_EQ(clip.ForEach->Param, "text");

    // The later of two keys differing only in case wins.
    EXPECT_EQ(Read<ClipData>(R"({"opacity": 0.25, "Opacity": 0.75})").Opacity, 0.75f);
}

TEST(SceneJsonTest, EmptyObjectGivesDefaultsAndNullGivesNone) {
    // An empty object gives the same record as default construction.
    EXPECT_EQ(Read<TimelineData>("{}"), TimelineData{});
    const ClipData clip = Read<ClipData>("{}");
    EXPECT_EQ(clip.Effect, "Particles");
    EXPECT_EQ(clip.BlendMode, "Over");
    EXPECT_EQ(clip.Opacity, 1.0f);
    EXPECT_FALSE(clip.Params.has_value());
    EXPECT_EQ(Read<SwitcherData>("{}").Pattern, std::vector<int32_t>{0});
    // A top-level null gives no record rather than a default one.
    EXPECT_FALSE(ReadRecordText<TimelineData>("null", "n.json").has_value());
}

TEST(SceneJsonTest, ExplicitNullsTakeTheDeclaredDefaults) {
    const ClipData clip = Read<ClipData>(R"({"startTime": null, "effect": null, "blendMode": null, "params": null,
        "envelopes": null, "renderTargetUntil": null, "opacity": null})");
    // An explicit null for a member gives the same result as leaving the member out.
    EXPECT_EQ(clip, ClipData{});
    const SwitcherData sw = Read<SwitcherData>(R"({"clips": null, "pattern": null, "transitionCurve": null,
        "periodSeconds": null, "targets": ["tex", null]})");
    EXPECT_EQ(sw.Pattern, std::vector<int32_t>{0});
    EXPECT_EQ(sw.TransitionCurve, "Linear");
    EXPECT_EQ(sw.PeriodSeconds, 1.0f);
    ASSERT_TRUE(sw.Targets.has_value());
    EXPECT_EQ(sw.Targets->at(0), "tex");
    // A null inside the optional-string list stays none, while a null in the clips list becomes a
    // default ClipData.
    EXPECT_FALSE(sw.Targets->at(1).has_value());
    const TimelineData t = Read<TimelineData>(R"({"clips": [null, {"effect": "Tunnel"}], "events": null})");
    ASSERT_EQ(t.Clips.size(), 2u);
    EXPECT_EQ(t.Clips[0], ClipData{});
    EXPECT_EQ(t.Clips[1].Effect, "Tunnel");
    EXPECT_EQ(Read<EnvelopeData>(R"({"param": null, "curve": null, "timeUnit": null, "anchor": null})"), EnvelopeData{});
    EXPECT_EQ(Read<StripMaskParams>(R"({"order": null, "slots": null})"), StripMaskParams{});
}

TEST(SceneJsonTest, ValuesOfTheWrongKindFailWithFileAndPath) {
    struct Case {
        const char* json;
        const char* where;
    } cases[] = {
        {R"({"clips": [{}, {"startTime": "soon"}]})", "$.clips[1].startTime"},
        {R"({"clips": [{"blendMode": 3}]})", "$.clips[0].blendMode"},
        {R"({"clips": {}})", "$.clips"},
        {R"({"switchers": [{"pattern": [0, 1.5]}]})", "$.switchers[0].pattern[1]"},
        {R"({"switchers": [{"pattern": [4294967296]}]})", "$.switchers[0].pattern[0]"},
        {R"({"clips": [{"$forEach": 3}]})", "$.clips[0].$forEach"},
        {R"({"audio": {}})", "$.audio"},
    };
    // Each wrong kind must report its own path: 1.5 and 4294967296 (2^32, beyond int32) are
    // refused as pattern elements, and an object where a list is expected is refused too.
    for (const Case& c : cases) {
        try {
            (void)ReadRecordText<TimelineData>(c.json, "scenes/x.json");
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const JsonReadError& e) {
            EXPECT_EQ(e.Where(), c.where) << c.json;
            EXPECT_EQ(e.Source(), "scenes/x.json");
            // The message stays on a single line.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
    // An unclosed object, a missing value, a missing comma, content after the value and empty text
    // must each give a "malformed JSON" message with a line number.
    const char* malformed[] = {"{", R"({"a": })", "{\n  \"a\": 1\n  \"b\": 2}", "[1] 2", ""};
    for (const char* text : malformed) {
        const std::string error = ErrorOf([&] { (void)ReadRecordText<TimelineData>(text, "bad.json"); });
        EXPECT_EQ(error.rfind("bad.json: malformed JSON", 0), 0u) << error;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
    EXPECT_NE(ErrorOf([] { (void)ReadRecordText<TimelineData>("{\n  \"a\": 1\n  \"b\": 2}", "f"); }).find("line 3, column 3"),
              std::string::npos);
}

TEST(SceneJsonTest, FloatsWriteShortestAndReadBackExactly) {
    // A fixed seed makes the 20,000 random bit patterns the same on every run.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<uint32_t> bits;
    int checked = 0;
    while (checked < 20000) {
        const uint32_t b = bits(rng);
        float f;
        std::memcpy(&f, &b, 4);
        // Infinities and NaNs are skipped here; NaN is checked on its own at the end.
        if (!std::isfinite(f)) continue;
        ++checked;
        ClipData c;
        c.Opacity = f;
        const std::string text = WriteRecordText(c);
        const ClipData back = Read<ClipData>(text);
        // A bitwise compare also catches a lost sign on -0 and any change in the last bit.
        ASSERT_EQ(std::memcmp(&back.Opacity, &f, 4), 0) << text;
    }
    ClipData c;
    c.Opacity = 0.1f;
    c.StartTime = 1e30f;
    const std::string text = WriteRecordText(c);
    // The shortest form that reads back exactly is used, so 0.1f is written as "0.1" and 1e30 as
    // "1e+30".
    EXPECT_NE(text.find("\"opacity\":0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"startTime\":1e+30,"), std::string::npos) << text;
    c.Opacity = std::numeric_limits<float>::quiet_NaN();
    // NaN reads back as NaN; its bits are not compared.
    EXPECT_TRUE(std::isnan(Read<ClipData>(WriteRecordText(c)).Opacity));
}

TEST(SceneJsonTest, CamelCaseNames) {
    struct Case {
        const char* member;
        const char* json;
    } cases[] = {{"StartTime", "startTime"}, {"StartT", "startT"}, {"UseGpu", "useGpu"}, {"ColorAR", "colorAR"},
                 {"UVScale", "uvScale"},     {"ID", "id"},         {"X", "x"},           {"already", "already"}};
    // A leading run of capitals is lowered up to the last capital before lowercase letters, so
    // "UVScale" becomes "uvScale"; "ColorAR" lowers only its first letter, and "ID" becomes "id".
    for (const Case& c : cases) EXPECT_EQ(CamelCaseName(c.member), c.json);
}

TEST(SceneJsonTest, WriterEmitsEveryMemberInDeclaredOrderWithNullForNone) {
    ClipData c;
    c.Include = "a.json";
    // Every member is written in declared order, absent optionals as null, and Include under the
    // key "$include".
    EXPECT_EQ(WriteRecordText(c),
              R"({"startTime":0,"endTime":0,"duration":null,"effect":"Particles","opacity":1,"blendMode":"Over",)"
              R"("useGpu":false,"params":null,"envelopes":null,"modifiers":null,"mask":null,"renderTarget":null,)"
              R"("renderTargetUntil":null,"id":null,"$include":"a.json","$forEach":null,"offset":0,"loop":false})");
}

} // namespace SceneJsonTestFile
