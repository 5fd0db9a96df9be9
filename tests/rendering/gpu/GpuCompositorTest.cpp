/*
 * Checks the GPU compositor and its helpers against an offscreen GL target that the fixture
 * provides. Each blend mode and opacity is drawn over a ground texture, read back, and compared
 * with a CPU formula. Other tests cover the factors FactorsFor returns, texture upload size
 * checks, framebuffer creation, viewport and binding, shader error messages, and cached uniform
 * lookups. Several tests call Dispose twice, so a second release must be harmless after the handle
 * is zeroed.
 */
#include "rendering/gpu/GpuCompositor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rendering/gpu/GpuFramebuffer.h"
#include "support/GpuGlFixture.h"
#include "rendering/gpu/ShaderProgram.h"

namespace GpuCompositorTestFile {

using Orvanti::Core::LayerBlendMode;
using Orvanti::Platform::OffscreenTarget;
using namespace Orvanti::Rendering::Gpu;
using Orvanti::Testing::BoundFramebuffer;
using Orvanti::Testing::Channel;

namespace {
// An empty subclass lets TEST_F use the fixture's GL context under a name local to this file.
class GpuCompositorGlTest : public Orvanti::Testing::GpuGlFixture {};

struct Rgba {
    double R, G, B, A;
};
// Splits a packed ARGB word into channels scaled to 0..1, using the shift passed to Channel: 16
// for red, 8 for green, 0 for blue, 24 for alpha.
Rgba Unpack(uint32_t p) {
    return {Channel(p, 16) / 255.0, Channel(p, 8) / 255.0, Channel(p, 0) / 255.0, Channel(p, 24) / 255.0};
}

// The blend by hand, texels taken as premultiplied and opacity clamped to 0..1.
double Expected(LayerBlendMode mode, double s, double sa, double d, double opacity) {
    // Clamping makes 1.7 act as 1 and −0.2 act as 0. At opacity 0 every branch returns d: for
    // example, Multiply gives d·0 + d·(1 − 0).
    const double o = std::fmin(std::fmax(opacity, 0.0), 1.0);
    // Source colour and alpha are both scaled by opacity, so a premultiplied texel fades as a
    // whole.
    const double so = s * o, ao = sa * o;
    switch (mode) {
    // Saturates at 1. Worked example: s = 0xCC/255 = 0.8 at opacity 0.5 adds 0.4 to d = 0x20/255 ≈
    // 0.125, giving ≈ 0.525.
    case LayerBlendMode::Additive: return std::fmin(so + d, 1.0);
    case LayerBlendMode::Multiply: return d * so + d * (1.0 - ao);   // lerp(d, d·s, o) for opaque s
    case LayerBlendMode::Screen: return so + d * (1.0 - so);         // lerp(d, 1 − (1 − s)(1 − d), o)
    default: return so + d * (1.0 - ao);                             // Over; SoftLight too
    }
}
} // namespace

TEST_F(GpuCompositorGlTest, EveryBlendModeAndOpacityReadsBackAsWorkedOut) {
    // Four screen colours under four layer texels (the last one half transparent, premultiplied).
    const std::vector<uint32_t> ground = {0xFF204080u, 0xFFFFFFFFu, 0xFF000000u, 0xFF806040u};
    // The last texel has alpha 0x80 ≈ 0.502 and channels already premultiplied, so Over at opacity
    // 1 gives s + d·(1 − 0.502).
    const std::vector<uint32_t> layer = {0xFFCC6633u, 0xFF4080C0u, 0xFFFFFFFFu, 0x80402010u};
    struct Case {
        LayerBlendMode Mode;
        float Opacity;
    };
    // Opacities above 1 and below 0 exercise the clamp that Expected mirrors.
    const Case cases[] = {
        {LayerBlendMode::Over, 0.5f},     {LayerBlendMode::Over, 1.0f},     {LayerBlendMode::Over, 1.7f},
        {LayerBlendMode::Over, -0.2f},    {LayerBlendMode::Additive, 0.5f}, {LayerBlendMode::Additive, -0.2f},
        {LayerBlendMode::Multiply, 0.5f}, {LayerBlendMode::Multiply, 1.0f}, {LayerBlendMode::Screen, 0.5f},
        {LayerBlendMode::Screen, 1.0f},   {LayerBlendMode::SoftLight, 0.5f},
    };
    OffscreenTarget screen(4, 1);
    // The compositor is handed whatever framebuffer is bound once the target exists, and treats it
    // as the screen.
    GpuCompositor compositor(BoundFramebuffer());
    GpuTexture groundTexture(4, 1), layerTexture(4, 1);
    groundTexture.UploadFromArgb(ground);
    layerTexture.UploadFromArgb(layer);
    for (const Case& c : cases) {
        // Each case restarts the frame and redraws the ground, so no result carries into the next
        // case.
        compositor.BeginFrameToScreen(4, 1);
        compositor.DrawLayer(groundTexture, LayerBlendMode::Over, 1.0f, true);
        compositor.DrawLayer(layerTexture, c.Mode, c.Opacity, false);
        const std::vector<uint32_t> got = screen.ReadPixelsArgb();
        for (size_t i = 0; i < 4; ++i) {
            const Rgba s = Unpack(layer[i]), d = Unpack(ground[i]), r = Unpack(got[i]);
            const double want[3] = {Expected(c.Mode, s.R, s.A, d.R, c.Opacity),
                                    Expected(c.Mode, s.G, s.A, d.G, c.Opacity),
                                    Expected(c.Mode, s.B, s.A, d.B, c.Opacity)};
            const double have[3] = {r.R, r.G, r.B};
            // The tolerance of one 8-bit step absorbs rounding in the GPU blend and the readback.
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(have[ch], want[ch], 1.0 / 255.0 + 1e-9)
                    << "mode " << static_cast<int>(c.Mode) << " opacity " << c.Opacity << " texel " << i << " ch " << ch;
        }
        EXPECT_FALSE(glIsEnabled(GL_BLEND)); // blending only inside the layer draw
    }
}

TEST_F(GpuCompositorGlTest, MultiplyAndScreenDoNotFallBackToOver) {
    // Guards the mended fault: these two once blended with whatever function was left.
    const auto over = GpuCompositor::FactorsFor(LayerBlendMode::Over);
    const auto multiply = GpuCompositor::FactorsFor(LayerBlendMode::Multiply);
    const auto screen = GpuCompositor::FactorsFor(LayerBlendMode::Screen);
    EXPECT_EQ(multiply.Source, static_cast<unsigned>(GL_DST_COLOR));
    EXPECT_EQ(screen.Destination, static_cast<unsigned>(GL_ONE_MINUS_SRC_COLOR));
    // SoftLight must share Over's factors, which is why Expected's default branch serves both.
    EXPECT_EQ(GpuCompositor::FactorsFor(LayerBlendMode::SoftLight).Source, over.Source);
    EXPECT_EQ(GpuCompositor::FactorsFor(LayerBlendMode::SoftLight).Destination, over.Destination);
}

TEST_F(GpuCompositorGlTest, UploadNeedsAWholeFrame) {
    GpuTexture texture(1280, 720);
    // This buffer is one pixel short of 1280 × 720 = 921600, so the upload must throw
    // invalid_argument with both counts in its message.
    std::vector<uint32_t> pixels(1280u * 720u - 1u, 0xFF000000u);
    try {
        texture.UploadFromArgb(pixels);
        FAIL() << "a short buffer was uploaded";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Pixel-buffer te klein: 921599 < 921600");
    }
    // Starting from −1 proves the query wrote a value. After the failed upload, no texture may
    // remain bound.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    pixels.push_back(0xFF000000u);
    EXPECT_NO_THROW(texture.UploadFromArgb(pixels));
    pixels.push_back(0xFF000000u); // extra values are ignored
    EXPECT_NO_THROW(texture.UploadFromArgb(pixels));
    // Dispose zeroes Handle, and the second call must then do nothing harmful.
    texture.Dispose();
    EXPECT_EQ(texture.Handle, 0u);
    texture.Dispose();
}

TEST_F(GpuCompositorGlTest, NewFramebufferIsClearAndOwnsItsViewport) {
    OffscreenTarget screen(16, 8);
    const unsigned int screenName = BoundFramebuffer();
    GpuFramebuffer fb(5, 3);
    // A new framebuffer must read back as transparent black, alpha included.
    for (uint32_t p : Orvanti::Testing::ReadBottomUp(fb)) EXPECT_EQ(p, 0x00000000u);
    // Binding sets the viewport to the framebuffer's own 5 × 3. BeginFrameToScreen must then
    // restore 16 × 8 and rebind the screen name.
    fb.Bind();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 5);
    EXPECT_EQ(viewport[3], 3);
    GpuCompositor compositor(screenName);
    compositor.BeginFrameToScreen(16, 8);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 8);
    EXPECT_EQ(BoundFramebuffer(), screenName);
    fb.Dispose();
    EXPECT_EQ(fb.Handle, 0u);
    EXPECT_EQ(fb.Texture.Handle, 0u);
    fb.Dispose();
}

// The constructor must throw for a 0 × 0 size and leave framebuffer 0 bound, not the half-made
// one.
TEST_F(GpuCompositorGlTest, IncompleteFramebufferFailsAndLeavesNothingBound) {
    try {
        GpuFramebuffer empty(0, 0);
        FAIL() << "a 0 x 0 framebuffer was complete";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("FBO incomplete: Framebuffer", 0), 0u) << e.what();
    }
    EXPECT_EQ(BoundFramebuffer(), 0u);
}

TEST_F(GpuCompositorGlTest, ShaderFailuresNameTheStageAndProgram) {
    const char* vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }";
    struct Case {
        const char* Vertex;
        const char* Fragment;
        const char* Prefix;
    };
    const Case cases[] = {
        {"#version 330 core\nvoid main() { nonsense }", "#version 330 core\nvoid main() {}",
         "Shader compile failed [probe.vert]: "},
        {vertex, "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(missing); }",
         "Shader compile failed [probe.frag]: "},
        // Declared, never defined: compiles, fails to link.
        {vertex, "#version 330 core\nout vec4 c;\nvec4 f();\nvoid main() { c = f(); }", "Shader link failed [probe]: "},
    };
    // Each message must start with a prefix naming the failing stage, or the program for a link
    // failure. Text after the prefix shows the driver log was appended.
    for (const Case& c : cases) {
        try {
            ShaderProgram program("probe", c.Vertex, c.Fragment);
            ADD_FAILURE() << "built: " << c.Prefix;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(c.Prefix, 0), 0u) << message;
            EXPECT_GT(message.size(), std::string(c.Prefix).size()) << "no driver log";
        }
    }
}

TEST_F(GpuCompositorGlTest, UniformLookupsAreCachedIncludingMisses) {
    ShaderProgram program("probe", "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }",
                          "#version 330 core\nuniform float uUsed;\nout vec4 c;\nvoid main() { c = vec4(uUsed); }");
    // A real location is zero or more. A name the program lacks gives −1, and that miss is cached
    // just like a hit.
    const int used = program.UniformLocation("uUsed");
    EXPECT_GE(used, 0);
    EXPECT_EQ(program.UniformLocation("uMissing"), -1);
    // Once cached, a released program still answers from the cache.
    program.Dispose();
    EXPECT_EQ(program.Handle, 0u);
    // With Handle zeroed, both names still answer with their earlier results, so these lookups
    // never reach GL.
    EXPECT_EQ(program.UniformLocation("uUsed"), used);
    EXPECT_EQ(program.UniformLocation("uMissing"), -1);
    program.Dispose();
}

} // namespace GpuCompositorTestFile
