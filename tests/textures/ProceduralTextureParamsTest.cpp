/*
 * Runs ProceduralTextureParams::FromJson over a table of inputs to fix how strict it is. Only a
 * JSON object parses, and keys match case-sensitively in lower camel case. Unknown keys are
 * skipped whatever they hold. Wrong value types, fractions for integers, out-of-range numbers,
 * comments, trailing commas and truncated text reject the whole input. Each accepted case must
 * equal a default record with only the named fields changed.
 */
#include "textures/ProceduralTextureParams.h"

#include <gtest/gtest.h>

#include <string>

namespace ProceduralTextureParamsTestFile {

using namespace Orvanti::Core::Textures;

TEST(ProceduralTextureParamsTest, StrictFromJsonCases) {
    const ProceduralTextureParams defaults;
    struct Case {
        std::string json;
        bool parses;
        ProceduralTextureParams expected;
    };
    // with starts from a default record and applies one edit, so each expected value differs from
    // the defaults only in the fields its lambda sets.
    auto with = [](auto f) {
        ProceduralTextureParams p;
        f(p);
        return p;
    };
    // Style takes either a number, even 9, which no named style has, or an exact name; unknown or
    // wrongly cased names fail. Negative octaves and saturation pass through unchanged, so the
    // parser does no clamping.
    const Case cases[] = {
        {"", false, {}},
        {"   \n\t", false, {}},
        {"null", false, {}},
        {"{}", true, defaults},
        {"[]", false, {}},
        {"42", false, {}},
        {R"({"Style":"FractalDream"})", true, defaults}, // wrong case: ignored
        {R"({"style":3})", true, with([](auto& p) { p.Style = TextureStyleVariant::FractalDream; })},
        {R"({"style":"NeonCellular"})", true, with([](auto& p) { p.Style = TextureStyleVariant::NeonCellular; })},
        {R"({"style":9})", true, with([](auto& p) { p.Style = TextureStyleVariant(9); })},
        {R"({"style":"Bogus"})", false, {}},
        {R"({"style":"neoncellular"})", false, {}},
        {R"({"octaves":"4"})", false, {}},
        {R"({"octaves":4,})", false, {}},
        {R"({/*c*/"octaves":4})", false, {}},
        {"{\"octaves\":4 // c\n}", false, {}},
        {R"({"octaves":4.5})", false, {}},
        {R"({"seed":3000000000})", false, {}},
        {R"({"seed":null})", false, {}},
        {R"({"frequency":1e300})", false, {}},
        {R"({"seed":1,"whatever":[1,2,{"x":3}]})", true, with([](auto& p) { p.Seed = 1; })},
        {R"({"octaves":-3,"saturation":-2})", true, with([](auto& p) { p.Octaves = -3; p.Saturation = -2; })},
        {"{\"seed\":", false, {}},
        {R"({"style":"SwirlVortex","seed":0,"frequency":2.8262997,"warpStrength":1.7880001,"octaves":8,"colorSpeed":0.445,"contrast":1.1976001,"brightness":1.173,"saturation":0.639,"time":15.000001})",
         true, with([](auto& p) {
             // Many-digit float literals must come back as the same floats the literals name.
             p.Style = TextureStyleVariant::SwirlVortex;
             p.Frequency = 2.8262997f;
             p.WarpStrength = 1.7880001f;
             p.Octaves = 8;
             p.ColorSpeed = 0.445f;
             p.Contrast = 1.1976001f;
             p.Brightness = 1.173f;
             p.Saturation = 0.639f;
             p.Time = 15.000001f;
         })},
        {"{ \"time\" : 2 ,\n \"seed\" : -5 }", true, with([](auto& p) { p.Time = 2; p.Seed = -5; })},
        {"{\"seed\":-5,\"time\":2}", true, with([](auto& p) { p.Time = 2; p.Seed = -5; })},
    };
    // r is an optional, and empty means the text was rejected. On a mismatch, ToString of the
    // parsed record shows which field differs.
    for (const Case& c : cases) {
        const auto r = ProceduralTextureParams::FromJson(c.json);
        ASSERT_EQ(r.has_value(), c.parses) << c.json;
        if (r) {
            EXPECT_TRUE(*r == c.expected) << c.json << " -> " << Orvanti::Core::Records::ToString(*r);
        }
    }
}

} // namespace ProceduralTextureParamsTestFile
