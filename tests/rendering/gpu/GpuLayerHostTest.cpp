/*
 * Checks that a GPU layer host draws an effect layer into its own framebuffer and then presents
 * that layer blended over a CPU frame into the screen framebuffer. It also checks that a shader
 * that fails to compile leaves the frame shown unchanged, and that the render pipeline gets its
 * host from a factory when a layer uses the GPU. The GL tests share a fixture that owns a
 * temporary directory, which serves as the assets root, and each test creates an offscreen target
 * as its screen. RenderLayer must run before Present, because Present returns false while nothing
 * has been drawn.
 */
#include "pipeline/GpuLayerHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "effects/sources/gpu/ShaderToyParams.h"
#include "pipeline/RenderPipeline.h"
#include "support/GpuGlFixture.h"
#include "support/ScopedAssetsRoot.h"
#include "support/TempDir.h"

namespace GpuLayerHostTestFile {

using Orvanti::Core::EffectLayer;
using Orvanti::Core::LayerBlendMode;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::ShaderToyParams;
using Orvanti::Platform::OffscreenTarget;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::RenderPipeline;
using Orvanti::Rendering::Gpu::GpuLayerHost;
using Orvanti::Testing::BoundFramebuffer;
using Orvanti::Testing::Channel;

namespace {
class GpuLayerHostGlTest : public Orvanti::Testing::GpuGlFixture {
protected:
    // The layer carries only the shader path, which resolves against the assets root that each
    // test points at the fixture's directory.
    EffectLayer ShaderLayer(const std::string& path) const {
        EffectLayer layer;
        layer.Kind = SourceEffectKind::ShaderToy;
        layer.UseGpu = true;
        layer.Params = MakeParams(ShaderToyParams{path});
        return layer;
    }
    // A fixed time of 1.0 and a 60 Hz step make every render repeatable.
    static EffectContext Context(const EffectLayer& layer) {
        return EffectContext{.Time = 1.0f, .DeltaTime = 1.0f / 60.0f, .Params = layer.Params,
                             .FrameParams = Orvanti::Core::GlobalFrameParams{}, .IsLayered = true};
    }
    // A 2 × 2 frame whose rows differ, so a flipped picture shows.
    static FrameBuffer Frame() {
        FrameBuffer frame(2, 2);
        // Pixels are row-major ARGB with a width of 2, so the first two values form the top row,
        // as the y * width + x indexing elsewhere in these tests assumes.
        frame.Pixels = {0xFF204080u, 0xFF000000u, 0xFFFFFFFFu, 0xFF806040u};
        return frame;
    }
    // Tests write shader files under this directory and use it as the assets root, so the relative
    // paths in layers find them.
    Orvanti::Testing::TempDir Dir;
};
} // namespace

TEST_F(GpuLayerHostGlTest, OverAtHalfOpacityMixesTheLayerIntoTheUprightFrame) {
    Orvanti::Testing::ScopedAssetsRoot root(Dir.Str());
    Dir.Write("shaders/flat.glsl", "void mainImage(out vec4 c, in vec2 f) { c = vec4(0.8, 0.4, 0.2, 1.0); }");
    OffscreenTarget screen(2, 2);
    // The host presents into the framebuffer that is bound when it is made, here the offscreen
    // target's, which is why the screen's pixels show the result.
    GpuLayerHost host(BoundFramebuffer());
    const FrameBuffer frame = Frame();
    EXPECT_FALSE(host.Present(frame, 2, 2, LayerBlendMode::Over, 0.5f)); // nothing drawn yet

    const EffectLayer layer = ShaderLayer("shaders/flat.glsl");
    host.RenderLayer(layer, Context(layer), 2, 2);
    ASSERT_TRUE(host.Present(frame, 2, 2, LayerBlendMode::Over, 0.5f));
    const std::vector<uint32_t> got = screen.ReadPixelsArgb();
    const double layerRgb[3] = {204, 102, 51}; // 0.8, 0.4, 0.2 as bytes
    for (size_t i = 0; i < 4; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            // The shift picks channel ch in ARGB: 0 gives 16 (red), 1 gives 8 (green), 2 gives 0
            // (blue).
            const int shift = 16 - 8 * ch;
            // Over at opacity 0.5 is an even mix: pixel 0's red is 0.5 × 204 + 0.5 × 0x20 (32) =
            // 118.
            const double want = 0.5 * layerRgb[ch] + 0.5 * Channel(frame.Pixels[i], shift);
            // A tolerance of one step per channel absorbs rounding in the GPU blend.
            EXPECT_NEAR(Channel(got[i], shift), want, 1.0) << "pixel " << i << " ch " << ch;
        }
    }
    // Dispose releases the layer framebuffer; the second call below checks that disposing twice is
    // allowed.
    host.Dispose();
    EXPECT_EQ(host.Framebuffer(), nullptr);
    host.Dispose();
}

TEST_F(GpuLayerHostGlTest, BrokenShaderStillPresentsTheFrame) {
    Orvanti::Testing::ScopedAssetsRoot root(Dir.Str());
    Dir.Write("shaders/broken.glsl", "void mainImage(out vec4 c, in vec2 f) { c = vec4(nope); }");
    OffscreenTarget screen(2, 2);
    GpuLayerHost host(BoundFramebuffer());
    const EffectLayer layer = ShaderLayer("shaders/broken.glsl");
    // Stderr is captured so the check can require the failure line to begin with the given text;
    // rfind(prefix, 0) == 0 is a starts-with test.
    testing::internal::CaptureStderr();
    host.RenderLayer(layer, Context(layer), 2, 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[ShaderToy] Failed to load/compile 'shaders/broken.glsl': Shader compile failed [shadertoy.frag]: ",
                        0),
              0u)
        << err;
    const FrameBuffer frame = Frame();
    ASSERT_TRUE(host.Present(frame, 2, 2, LayerBlendMode::Over, 1.0f));
    EXPECT_EQ(screen.ReadPixelsArgb(), frame.Pixels); // the never-drawn framebuffer is clear
}

TEST_F(GpuLayerHostGlTest, PipelineHandsGpuLayersToTheHostAndSkipsTheCpuComposite) {
    OffscreenTarget screen(4, 2);
    RenderPipeline pipeline(4, 2);
    GpuLayerHost* host = nullptr;
    const unsigned int screenName = BoundFramebuffer();
    // The factory records the host it makes so the test can inspect it, while the pipeline keeps
    // ownership through the returned unique_ptr.
    pipeline.GpuLayerHostFactory = [&host, screenName] {
        auto made = std::make_unique<GpuLayerHost>(screenName);
        host = made.get();
        return made;
    };
    EffectLayer gradient;
    gradient.Kind = SourceEffectKind::TestPattern;
    gradient.UseGpu = true;
    gradient.Opacity = 1.0f;
    // Additive blending over the pipeline's black frame leaves the layer's own colours.
    gradient.BlendMode = LayerBlendMode::Additive;
    Orvanti::Core::FrameState state;
    state.Layers = std::make_shared<const std::vector<EffectLayer>>(std::vector<EffectLayer>{gradient});
    // Rendering one GPU layer makes the pipeline call the factory, and the host's framebuffer
    // takes the pipeline's 4 × 2 size.
    pipeline.RenderFrame(state, 1.0f / 60.0f, {});
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->Framebuffer(), nullptr);
    EXPECT_EQ(host->Framebuffer()->Width, 4);
    EXPECT_EQ(host->Framebuffer()->Height, 2);
    // The gradient is opaque; added to the black frame it is the gradient itself.
    const std::vector<uint32_t> drawn = Orvanti::Testing::ReadBottomUp(*host->Framebuffer());
    // FeedbackBuffer is the CPU frame the host blends over.
    ASSERT_TRUE(host->Present(pipeline.FeedbackBuffer, 4, 2, LayerBlendMode::Additive, 1.0f));
    const std::vector<uint32_t> shown = screen.ReadPixelsArgb();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(shown[static_cast<size_t>(y * 4 + x)] & 0xFFFFFFu,
                      drawn[static_cast<size_t>((1 - y) * 4 + x)] & 0xFFFFFFu)
                << x << "," << y;
    pipeline.Dispose();
}

// Needs no GL context, so it uses a plain test rather than the fixture.
TEST(GpuLayerHostTest, InstallGivesThePipelineAFactory) {
    RenderPipeline pipeline(2, 2);
    EXPECT_FALSE(pipeline.GpuLayerHostFactory);
    Orvanti::Rendering::Gpu::InstallGpuLayers(pipeline);
    EXPECT_TRUE(pipeline.GpuLayerHostFactory);
}

} // namespace GpuLayerHostTestFile
