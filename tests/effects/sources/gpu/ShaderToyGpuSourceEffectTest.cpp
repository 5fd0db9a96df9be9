/*
 * Tests the ShaderToy GPU source effect. It wraps a shader body in a fixed header and footer,
 * resolves paths under the assets root, reads its params from JSON and feeds the render context
 * into uniforms. The GL fixture writes shader files into a temporary assets root and renders into
 * a 2 × 1 framebuffer. kRedFrame and kGreenFrame write iFrame into one channel, so the bottom-left
 * pixel tells whether a program started afresh (count back to 0) or was kept. Further tests cover
 * load and compile failures, reloading a rewritten file, and keeping one program per path across
 * alternating clips.
 */
#include "core/json/TimelineJsonContext.h"
#include "effects/sources/gpu/ShaderToyGpuSourceEffect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "effects/sources/gpu/ShaderToyParams.h"
#include "support/GpuGlFixture.h"
#include "support/ScopedAssetsRoot.h"
#include "support/TempDir.h"
#include "support/TestNumbers.h"

namespace ShaderToyGpuSourceEffectTestFile {

using Orvanti::Core::GlobalFrameParams;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::ParamsPtr;
using Orvanti::Core::Effects::Params::ShaderToyParams;
using Orvanti::Effects::Sources::Gpu::ShaderToyGpuSourceEffect;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::Gpu::GpuFramebuffer;
using Orvanti::Testing::Channel;
using Orvanti::Testing::ReadBottomUp;
namespace fs = std::filesystem;

namespace {
using TestNumbers::kNaN;

// Writes iFrame into red (or green), so a rebuild shows as a count starting again at 0.
constexpr const char* kRedFrame = "void mainImage(out vec4 c, in vec2 f) { c = vec4(float(iFrame) / 255.0, 0.0, 0.0, 1.0); }";
// Same as kRedFrame but counting in green, so a switch of file also shows in which channel counts.
constexpr const char* kGreenFrame =
    "void mainImage(out vec4 c, in vec2 f) { c = vec4(0.0, float(iFrame) / 255.0, 0.0, 1.0); }";

class ShaderToyGpuSourceEffectGlTest : public Orvanti::Testing::GpuGlFixture {
protected:
    // The defaults are a NaN clip time (unset), a default GlobalFrameParams and zero state flash;
    // IsLayered is always true.
    static EffectContext Context(ParamsPtr params, float time = 1.0f, float clipLocal = kNaN,
                                 std::optional<GlobalFrameParams> frame = GlobalFrameParams{}, float stateFlash = 0.0f) {
        Orvanti::Sequencing::SequencerState state;
        state.FlashIntensity = stateFlash;
        return EffectContext{.Time = time, .DeltaTime = 1.0f / 60.0f, .State = state, .Params = std::move(params),
                             .FrameParams = frame, .IsLayered = true, .ClipLocalSeconds = clipLocal};
    }
    // Wraps a path in ShaderToyParams the way a scene's params would carry it.
    static ParamsPtr Path(const std::string& path) { return MakeParams(ShaderToyParams{path}); }
    // Renders one frame and returns the bottom-left pixel.
    uint32_t RenderPixel(ShaderToyGpuSourceEffect& effect, const std::string& path) {
        effect.Render(Context(Path(path)), *Fb);
        return ReadBottomUp(*Fb)[0];
    }

    void SetUp() override {
        GpuGlFixture::SetUp();
        // When the fixture skips for lack of GL, Root and Fb stay null, and resetting a null
        // unique_ptr in TearDown does nothing.
        if (IsSkipped()) return;
        Root = std::make_unique<Orvanti::Testing::ScopedAssetsRoot>(Dir.Str());
        Fb = std::make_unique<GpuFramebuffer>(2, 1);
    }
    void TearDown() override {
        // The framebuffer and then the assets-root override are released in the reverse order of
        // SetUp.
        Fb.reset();
        Root.reset();
    }

    // Dir is declared before Root and Fb, so it is destroyed after them and the temporary
    // directory outlives both.
    Orvanti::Testing::TempDir Dir;
    std::unique_ptr<Orvanti::Testing::ScopedAssetsRoot> Root;
    std::unique_ptr<GpuFramebuffer> Fb;
};
} // namespace

// The header is nine CRLF-ended lines: version 330 core, the uniforms and the output. The body
// sits verbatim between header and footer, even when it is empty.
TEST(ShaderToyGpuSourceEffectTest, FragmentTextIsHeaderFileFooterExactly) {
    const std::string header = "#version 330 core\r\n"
                               "uniform vec3  iResolution;\r\n"
                               "uniform float iTime;\r\n"
                               "uniform float iTimeDelta;\r\n"
                               "uniform int   iFrame;\r\n"
                               "uniform float uClipLocal;\r\n"
                               "uniform float uFlashPulse;\r\n"
                               "uniform float uBeat;\r\n"
                               "out vec4 FragColor;\r\n";
    // The footer's leading CRLF ends the body's last line, and main passes gl_FragCoord.xy to
    // mainImage.
    const std::string footer = "\r\nvoid main() { mainImage(FragColor, gl_FragCoord.xy); }";
    EXPECT_EQ(ShaderToyGpuSourceEffect::BuildFragmentText("BODY"), header + "BODY" + footer);
    EXPECT_EQ(ShaderToyGpuSourceEffect::BuildFragmentText(""), header + footer);
}

TEST(ShaderToyGpuSourceEffectTest, DiskPathUsesForwardSlashesUnderTheAssetsRoot) {
    Orvanti::Testing::TempDir dir;
    Orvanti::Testing::ScopedAssetsRoot root(dir.Str());
    // Backslashes become forward slashes and the path is joined under the assets root; an absolute
    // path comes back unchanged.
    EXPECT_EQ(ShaderToyGpuSourceEffect::DiskPath("shaders\\sub\\a.glsl"), dir.Path() / "shaders/sub/a.glsl");
    EXPECT_EQ(ShaderToyGpuSourceEffect::DiskPath("shaders/a.glsl"), dir.Path() / "shaders/a.glsl");
    EXPECT_EQ(ShaderToyGpuSourceEffect::DiskPath("/opt/x.glsl"), fs::path("/opt/x.glsl"));
}

TEST(ShaderToyGpuSourceEffectTest, ParamsReadShaderPathKeepTheTemplateWhenMissingAndNullAsNone) {
    using Orvanti::Sequencing::Timeline::ReadRecordText;
    using Orvanti::Sequencing::Timeline::WriteRecordText;
    struct Case {
        const char* Json;
        std::optional<std::string> Path;
    };
    // The first case shows the key matches regardless of letter case. A missing key keeps the
    // template path, and an explicit null reads as no path.
    const Case cases[] = {
        {R"({"ShaderPATH": "shaders\\mine.glsl"})", "shaders\\mine.glsl"},
        {R"({"other": 1})", "shaders/shadertoy-template.glsl"},
        {R"({"shaderPath": null})", std::nullopt}, // the value read, not the template
    };
    for (const Case& c : cases) {
        const auto read = ReadRecordText<ShaderToyParams>(c.Json, "t");
        ASSERT_TRUE(read.has_value()) << c.Json;
        EXPECT_EQ(read->ShaderPath, c.Path) << c.Json;
    }
    // Writing emits the camelCase key with null, so a null path survives a round trip.
    EXPECT_EQ(WriteRecordText(ShaderToyParams{std::nullopt}), R"({"shaderPath":null})");
}

TEST_F(ShaderToyGpuSourceEffectGlTest, UniformsCarryTheContext) {
    // The probe shader shows time values in pixel 0 (f.x < 1) and resolution and beat in pixel 1,
    // each scaled to fit 0..1.
    Dir.Write("shaders/probe.glsl", "void mainImage(out vec4 c, in vec2 f)\n"
                                    "{\n"
                                    "    if (f.x < 1.0) c = vec4(iTime / 10.0, iTimeDelta * 10.0, uClipLocal / 10.0, uFlashPulse);\n"
                                    "    else c = vec4(iResolution.x / 255.0, iResolution.y / 255.0, iResolution.z, uBeat + 0.5);\n"
                                    "}\n");
    struct Case {
        float Time, Delta, ClipLocal;
        std::optional<GlobalFrameParams> Frame;
        float StateFlash;
        double R, G, B, A; // expected first pixel, 0..1
    };
    GlobalFrameParams flashing;
    flashing.FlashIntensity = 0.6f;
    // Case 1: iTime 5 / 10 = 0.5, delta 0.05 × 10 = 0.5, clip 2.5 / 10 = 0.25, and flash 0.6 from
    // the frame params rather than the state's 0.2. Case 2: 0.2, 0.3, NaN clip time as 0, and with
    // no frame params the flash comes from the state.
    const Case cases[] = {
        {5.0f, 0.05f, 2.5f, flashing, 0.2f, 0.5, 0.5, 0.25, 0.6},
        {2.0f, 0.03f, kNaN, std::nullopt, 0.2f, 0.2, 0.3, 0.0, 0.2}, // unset clip time is 0, flash from the state
    };
    ShaderToyGpuSourceEffect effect;
    for (const Case& c : cases) {
        const EffectContext context{.Time = c.Time, .DeltaTime = c.Delta,
                                    .State = [&] { Orvanti::Sequencing::SequencerState s; s.FlashIntensity = c.StateFlash; return s; }(),
                                    .Params = Path("shaders/probe.glsl"), .FrameParams = c.Frame, .IsLayered = true,
                                    .ClipLocalSeconds = c.ClipLocal};
        effect.Render(context, *Fb);
        const std::vector<uint32_t> px = ReadBottomUp(*Fb);
        EXPECT_NEAR(Channel(px[0], 16), c.R * 255.0, 1.0);
        EXPECT_NEAR(Channel(px[0], 8), c.G * 255.0, 1.0);
        EXPECT_NEAR(Channel(px[0], 0), c.B * 255.0, 1.0);
        EXPECT_NEAR(Channel(px[0], 24), c.A * 255.0, 1.0);
        // With a 2 × 1 framebuffer, iResolution.x / 255 × 255 reads back as 2.
        EXPECT_EQ(Channel(px[1], 16), 2);   // iResolution.x
        EXPECT_EQ(Channel(px[1], 8), 1);    // iResolution.y
        EXPECT_EQ(Channel(px[1], 0), 255);  // iResolution.z = 1
        // uBeat + 0.5 with beat 0 gives 0.5, about 127.5 out of 255.
        EXPECT_NEAR(Channel(px[1], 24), 127.5, 1.0); // uBeat = 0
    }
}

// Null params select the embedded template. A flash of 0.4 multiplies each channel by 1.2, capped
// at 1.0 by fmin.
TEST_F(ShaderToyGpuSourceEffectGlTest, WithoutParamsTheEmbeddedTemplateDrawsItsGradient) {
    Fb = std::make_unique<GpuFramebuffer>(16, 8);
    ShaderToyGpuSourceEffect effect;
    struct Case {
        float Flash;
        double Gain;
    };
    for (const Case c : {Case{0.0f, 1.0}, Case{0.4f, 1.2}}) {
        GlobalFrameParams frame;
        frame.FlashIntensity = c.Flash;
        testing::internal::CaptureStderr();
        effect.Render(Context(nullptr, 4.0f, kNaN, frame), *Fb);
        // The template must compile without printing anything.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        GpuFramebuffer& fb = *Fb;
        const std::vector<uint32_t> px = ReadBottomUp(fb);
        for (int j = 0; j < fb.Height; ++j) {
            for (int x = 0; x < fb.Width; ++x) {
                const double u = (x + 0.5) / fb.Width, v = (j + 0.5) / fb.Height, t = 4.0;
                const double want[3] = {0.5 + 0.5 * std::sin(t * 0.7 + u * 6.2832),
                                        0.5 + 0.5 * std::sin(t * 1.1 + v * 6.2832 + 2.094),
                                        0.5 + 0.5 * std::sin(t * 0.9 + (u + v) * 6.2832 + 4.189)};
                const uint32_t p = px[static_cast<size_t>(j * fb.Width + x)];
                // 16 - 8 × ch maps ch 0, 1 and 2 to the red, green and blue shifts.
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(Channel(p, 16 - 8 * ch), std::fmin(want[ch] * c.Gain, 1.0) * 255.0, 1.0)
                        << x << "," << j << " ch " << ch << " flash " << c.Flash;
                ASSERT_EQ(Channel(p, 24), 255);
            }
        }
    }
}

TEST_F(ShaderToyGpuSourceEffectGlTest, FailuresPrintTheLineEveryFrameUntilTheFileIsFixed) {
    ShaderToyGpuSourceEffect effect;
    Dir.Write("shaders/good.glsl", kRedFrame);
    // The first frame of a new program shows iFrame 0; the second shows red 1, i.e. 0xFF010000.
    EXPECT_EQ(RenderPixel(effect, "shaders/good.glsl"), 0xFF000000u);
    EXPECT_EQ(RenderPixel(effect, "shaders/good.glsl"), 0xFF010000u);

    // The error sits on line 3 of the file: the compiler counts it as line 12.
    Dir.Write("shaders/broken.glsl", "void mainImage(out vec4 c, in vec2 f)\r\n{\r\n    c = vec4(undefinedThing);\r\n}\r\n");
    // Two frames in a row: the failure is printed on every frame, not just the first.
    for (int frame = 0; frame < 2; ++frame) {
        testing::internal::CaptureStderr();
        // The framebuffer keeps the last good picture.
        EXPECT_EQ(RenderPixel(effect, "shaders/broken.glsl"), 0xFF010000u);
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind(prefix, 0) == 0 tests that err starts with the prefix.
        EXPECT_EQ(err.rfind("[ShaderToy] Failed to load/compile 'shaders/broken.glsl': Shader compile failed "
                            "[shadertoy.frag]: ",
                            0),
                  0u)
            << err;
        EXPECT_NE(err.find("0:12("), std::string::npos) << err;
        EXPECT_TRUE(err.ends_with("\n") && !err.ends_with("\n\n")) << err; // the driver's log, no blank line
        // After a failed build no program is held, even though the earlier good one drew the
        // picture still shown.
        EXPECT_FALSE(effect.HasProgram());
    }
    // Rewriting the file makes it a new program, so iFrame starts again at 0.
    Dir.Write("shaders/broken.glsl", kRedFrame); // repaired: picked up on the next frame
    EXPECT_EQ(RenderPixel(effect, "shaders/broken.glsl"), 0xFF000000u);

    struct Case {
        std::optional<std::string> Path;
        std::string Message;
    };
    // One byte over kMaxShaderBytes, which the expected message gives as 1048577 > 1048576.
    Dir.Write("shaders/huge.glsl", std::string(ShaderToyGpuSourceEffect::kMaxShaderBytes + 1, ' '));
    const Case cases[] = {
        {"shaders/none.glsl", "Asset niet gevonden (disk noch resource): shaders/none.glsl"},
        {std::nullopt, "shaderPath is null"}, // a scene's "shaderPath": null
        {"", "Asset niet gevonden (disk noch resource): "},
        {"shaders/huge.glsl", "Shader-bestand te groot: 1048577 > 1048576 bytes"},
        {"/dev/zero", "Asset niet gevonden (disk noch resource): /dev/zero"},
        // Its own main and a second iTime: both clash with what the player supplies.
        {"shaders/clash.glsl", "Shader compile failed [shadertoy.frag]: "},
    };
    Dir.Write("shaders/clash.glsl", "uniform float iTime;\nvoid mainImage(out vec4 c, in vec2 f) { c = vec4(1.0); }\n");
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        effect.Render(Context(MakeParams(ShaderToyParams{c.Path})), *Fb);
        const std::string err = testing::internal::GetCapturedStderr();
        // value_or("") because a null path prints as empty quotes.
        const std::string line = "[ShaderToy] Failed to load/compile '" + c.Path.value_or("") + "': " + c.Message;
        // Messages ending in a space are followed by the driver's log, whose text varies, so only
        // the prefix is compared. Every other message must be the whole of stderr plus one
        // newline.
        if (c.Message.back() == ' ') EXPECT_EQ(err.rfind(line, 0), 0u) << err;
        else EXPECT_EQ(err, line + "\n");
    }
}

TEST_F(ShaderToyGpuSourceEffectGlTest, ByteOrderMarkAndBackslashesAreAccepted) {
    // The byte-order mark is prepended, and the file is then asked for with a backslash path; both
    // must load with nothing printed.
    Dir.Write("shaders/bom.glsl", std::string("\xEF\xBB\xBF") + kRedFrame);
    ShaderToyGpuSourceEffect effect;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RenderPixel(effect, "shaders\\bom.glsl"), 0xFF000000u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ShaderToyGpuSourceEffectGlTest, OnlyARealPathChangeRebuilds) {
    Dir.Write("shaders/frame.glsl", kRedFrame);
    Dir.Write("shaders/other.glsl", kGreenFrame);
    ShaderToyGpuSourceEffect effect;
    EXPECT_EQ(RenderPixel(effect, "shaders/frame.glsl"), 0xFF000000u);
    EXPECT_EQ(RenderPixel(effect, "shaders/frame.glsl"), 0xFF010000u);
    // The path compares without regard to letter case, so the program is kept and iFrame goes on
    // to 2.
    EXPECT_EQ(RenderPixel(effect, "SHADERS/Frame.GLSL"), 0xFF020000u); // same path in other letters
    EXPECT_EQ(RenderPixel(effect, "shaders/other.glsl"), 0xFF000000u); // new path: iFrame from 0
}

TEST_F(ShaderToyGpuSourceEffectGlTest, RewritingTheFileRebuildsWithinASecond) {
    const fs::path file = Dir.Write("shaders/live.glsl", kRedFrame);
    ShaderToyGpuSourceEffect effect;
    EXPECT_EQ(RenderPixel(effect, "shaders\\live.glsl"), 0xFF000000u);
    EXPECT_EQ(RenderPixel(effect, "shaders\\live.glsl"), 0xFF010000u);
    const fs::file_time_type before = fs::last_write_time(file);
    Dir.Write("shaders/live.glsl", kGreenFrame);
    fs::last_write_time(file, before + std::chrono::seconds(2)); // distinct even on coarse clocks
    // Sleeping past kChangeCheckInterval lets the next render check the file's time and find it
    // changed.
    std::this_thread::sleep_for(ShaderToyGpuSourceEffect::kChangeCheckInterval + std::chrono::milliseconds(100));
    EXPECT_EQ(RenderPixel(effect, "shaders\\live.glsl"), 0xFF000000u); // green, iFrame back at 0
    // 0xFF000100 is green 1: the reloaded program's second frame.
    EXPECT_EQ(RenderPixel(effect, "shaders\\live.glsl"), 0xFF000100u);
}

TEST_F(ShaderToyGpuSourceEffectGlTest, ClipsAlternatingBetweenShadersBuildEachOnce) {
    Dir.Write("shaders/red.glsl", kRedFrame);
    Dir.Write("shaders/green.glsl", kGreenFrame);
    ShaderToyGpuSourceEffect effect;
    for (int round = 0; round < 3; ++round) {
        // Each switch starts iFrame at 0, as a build would; the next frame counts on.
        EXPECT_EQ(RenderPixel(effect, "shaders/red.glsl"), 0xFF000000u) << round;
        EXPECT_EQ(RenderPixel(effect, "shaders/red.glsl"), 0xFF010000u) << round;
        EXPECT_EQ(RenderPixel(effect, "shaders/green.glsl"), 0xFF000000u) << round;
    }
    // Nine renders over three rounds build only two programs, so each path's program is kept while
    // the other is drawn and reused on return.
    EXPECT_EQ(effect.ProgramsBuilt(), 2);
    EXPECT_EQ(effect.Trial().TrialsRun(), 2);
}

} // namespace ShaderToyGpuSourceEffectTestFile
