#include "rendering/gpu/ShaderTrial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "effects/sources/gpu/ShaderToyGpuSourceEffect.h"
#include "effects/sources/gpu/ShaderToyParams.h"
#include "support/GpuGlFixture.h"
#include "support/ScopedAssetsRoot.h"
#include "support/TempDir.h"

namespace ShaderTrialTestFile {

using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::ShaderToyParams;
using Orvanti::Effects::Sources::Gpu::ShaderToyGpuSourceEffect;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::Gpu::GpuFramebuffer;
using Orvanti::Rendering::Gpu::ShaderTrial;
using Orvanti::Testing::ReadBottomUp;

namespace {

// The test binary is no player: every trial in it (through any effect or host) runs the
// player built beside it.
const bool kTrialsRunThePlayer = [] {
    ShaderTrial::UseExecutable(TOVREL_EXE_PATH);
    return true;
}();

constexpr const char* kRed = "void mainImage(out vec4 c, in vec2 f) { c = vec4(1.0, 0.0, 0.0, 1.0); }";

// One expression of 20,000 terms: deep enough to overflow a recursive compiler's stack.
std::string HugeExpression() {
    std::string body = "void mainImage(out vec4 c, in vec2 f) { float v = f.x";
    for (int i = 0; i < 20000; ++i) body += " + f.y";
    return body + "; c = vec4(v); }";
}

// A million-element local array: a compiler that unrolls or scalarises it never ends.
constexpr const char* kBigArray = "void mainImage(out vec4 c, in vec2 f) {\n"
                                  "    float big[1000000];\n"
                                  "    for (int i = 0; i < 1000000; ++i) big[i] = f.x * float(i);\n"
                                  "    c = vec4(big[int(f.y) % 1000000]);\n"
                                  "}\n";

// Never leaves its loop while iTime is 0, as in the trial. A software driver may cut a
// loop off after 65,535 rounds; at the show's full size that still takes minutes a frame.
constexpr const char* kEndless = "void mainImage(out vec4 c, in vec2 f) {\n"
                                 "    float x = f.x;\n"
                                 "    for (int i = 0; i >= 0; i += int(iTime)) x = fract(x * 1.5 + sin(x));\n"
                                 "    c = vec4(x);\n"
                                 "}\n";

class ShaderTrialGlTest : public Orvanti::Testing::GpuGlFixture {
protected:
    void SetUp() override {
        GpuGlFixture::SetUp();
        if (IsSkipped()) return;
        Root = std::make_unique<Orvanti::Testing::ScopedAssetsRoot>(Dir.Str());
        Fb = std::make_unique<GpuFramebuffer>(64, 32);
    }
    void TearDown() override {
        Fb.reset();
        Root.reset();
    }
    // One frame of `path`; what it printed.
    std::string RenderCapturing(ShaderToyGpuSourceEffect& effect, const std::string& path) {
        testing::internal::CaptureStderr();
        effect.Render(EffectContext{.Time = 1.0f, .DeltaTime = 1.0f / 60.0f,
                                    .Params = MakeParams(ShaderToyParams{path}), .IsLayered = true},
                      *Fb);
        return testing::internal::GetCapturedStderr();
    }

    Orvanti::Testing::TempDir Dir;
    std::unique_ptr<Orvanti::Testing::ScopedAssetsRoot> Root;
    std::unique_ptr<GpuFramebuffer> Fb;
};

} // namespace

TEST_F(ShaderTrialGlTest, HostileShadersCostOneLineEachAndTheShowGoesOn) {
    // Short, so a hang costs the test seconds, yet long enough for a sane shader's trial
    // in a sanitizer build on a busy machine.
    ShaderToyGpuSourceEffect effect(std::chrono::milliseconds(5000));
    Fb = std::make_unique<GpuFramebuffer>(1280, 720); // the trial draws at the layer's size
    Dir.Write("shaders/red.glsl", kRed);
    ASSERT_EQ(RenderCapturing(effect, "shaders/red.glsl"), "");
    ASSERT_EQ(ReadBottomUp(*Fb)[0], 0xFFFF0000u);

    struct Case {
        const char* Path;
        std::string Text;
    };
    const Case cases[] = {
        {"shaders/huge-expression.glsl", HugeExpression()},
        {"shaders/big-array.glsl", kBigArray},
        {"shaders/endless.glsl", kEndless},
    };
    for (const Case& c : cases) {
        Dir.Write(c.Path, c.Text);
        const int trialsBefore = effect.Trial().TrialsRun();
        for (int frame = 0; frame < 2; ++frame) {
            const std::string err = RenderCapturing(effect, c.Path);
            const std::string start = std::string("[ShaderToy] Failed to load/compile '") + c.Path + "': ";
            EXPECT_EQ(err.rfind(start, 0), 0u) << err;
            EXPECT_TRUE(err.size() > start.size() + 1 && err.find('\n') == err.size() - 1) << c.Path << ": " << err;
            EXPECT_FALSE(effect.HasProgram()) << c.Path;
        }
        // The second frame repeats the cached verdict without a second child.
        EXPECT_EQ(effect.Trial().TrialsRun(), trialsBefore + 1) << c.Path;
        // Nothing was drawn over the last good picture.
        EXPECT_EQ(ReadBottomUp(*Fb)[0], 0xFFFF0000u) << c.Path;
    }

    Dir.Write("shaders/green.glsl", "void mainImage(out vec4 c, in vec2 f) { c = vec4(0.0, 1.0, 0.0, 1.0); }");
    EXPECT_EQ(RenderCapturing(effect, "shaders/green.glsl"), "");
    EXPECT_EQ(ReadBottomUp(*Fb)[0], 0xFF00FF00u);
}

TEST_F(ShaderTrialGlTest, WhereNoTrialCanRunTheShaderIsBuiltUntriedWithOneLine) {
    ShaderTrial::UseExecutable("/nonexistent/tovrel");
    ShaderToyGpuSourceEffect effect;
    Dir.Write("shaders/red.glsl", kRed);
    const std::string err = RenderCapturing(effect, "shaders/red.glsl");
    ShaderTrial::UseExecutable(TOVREL_EXE_PATH);
    EXPECT_EQ(err, "[ShaderToy] Shaders run untried: could not run /nonexistent/tovrel\n");
    EXPECT_EQ(ReadBottomUp(*Fb)[0], 0xFFFF0000u);
}

TEST(ShaderTrialTest, VerdictsAreKeptPerText) {
    ShaderTrial trial("probe", std::chrono::milliseconds(30000));
    const std::string vertex = ShaderToyGpuSourceEffect::VertexText;
    const std::string good = ShaderToyGpuSourceEffect::BuildFragmentText(kRed);
    const std::string bad = ShaderToyGpuSourceEffect::BuildFragmentText("void mainImage(out vec4 c, in vec2 f) { c = nope; }");
    const ShaderTrial::Verdict first = trial.Judge(vertex, good, 8, 8);
    if (first.Result == ShaderTrial::Outcome::Unavailable) GTEST_SKIP() << first.Message;
    EXPECT_EQ(first.Result, ShaderTrial::Outcome::Passed) << first.Message;
    const ShaderTrial::Verdict refused = trial.Judge(vertex, bad, 8, 8);
    EXPECT_EQ(refused.Result, ShaderTrial::Outcome::Refused);
    EXPECT_EQ(refused.Message.rfind("Shader compile failed [probe.frag]: ", 0), 0u) << refused.Message;
    // Again, and at another size: no new child.
    EXPECT_EQ(trial.Judge(vertex, good, 640, 360).Result, ShaderTrial::Outcome::Passed);
    EXPECT_EQ(trial.Judge(vertex, bad, 8, 8).Result, ShaderTrial::Outcome::Refused);
    EXPECT_EQ(trial.TrialsRun(), 2);
}

} // namespace ShaderTrialTestFile
