/*
 * Composites full-window textures onto the screen framebuffer. BeginFrameToScreen binds and clears
 * it. Each DrawLayer call then sets a blend function from the layer's mode, runs one shader that
 * multiplies every texel by the clamped opacity, and draws the shared quad. Layers stack in call
 * order, so BeginFrameToScreen comes first in a frame.
 */
#include "rendering/gpu/GpuCompositor.h"

#include <epoxy/gl.h>

#include "core/Numeric.h"

namespace Orvanti::Rendering::Gpu {

namespace {
// uFlipY mirrors v, so a texture uploaded top row first appears upright on the bottom-origin quad.
constexpr const char* kVertexShader = "#version 330 core\n"
                                      "layout (location = 0) in vec2 aPosition;\n"
                                      "layout (location = 1) in vec2 aTexCoord;\n"
                                      "uniform int uFlipY;\n"
                                      "out vec2 vTexCoord;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    gl_Position = vec4(aPosition, 0.0, 1.0);\n"
                                      "    vTexCoord = uFlipY != 0 ? vec2(aTexCoord.x, 1.0 - aTexCoord.y) : aTexCoord;\n"
                                      "}";

// Opacity scales alpha too, so (1, 1 − src alpha) blends src × o + dst × (1 − a × o) in one pass.
constexpr const char* kFragmentShader = "#version 330 core\n"
                                        "in vec2 vTexCoord;\n"
                                        "uniform sampler2D uTexture;\n"
                                        "uniform float uOpacity;\n"
                                        "out vec4 FragColor;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    FragColor = texture(uTexture, vTexCoord) * uOpacity;\n"
                                        "}";
} // namespace

// Members are built in declaration order, so program_ exists before the three uniform locations
// are looked up in it.
GpuCompositor::GpuCompositor(unsigned int screenFramebuffer)
    : screenFramebuffer_(screenFramebuffer),
      program_("composite", kVertexShader, kFragmentShader),
      quad_(FullscreenQuad::Create()),
      opacityLocation_(program_.UniformLocation("uOpacity")),
      flipYLocation_(program_.UniformLocation("uFlipY")),
      textureLocation_(program_.UniformLocation("uTexture")) {}

void GpuCompositor::BeginFrameToScreen(int width, int height) const {
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
    glViewport(0, 0, width, height);
    // Alpha 1 keeps the window opaque whatever alpha the layers carry.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

GpuCompositor::BlendFactors GpuCompositor::FactorsFor(Core::LayerBlendMode mode) {
    using Core::LayerBlendMode;
    // Any mode not listed falls to Over. For example, texel (0.8, 0, 0, 0.8) at opacity 0.5
    // becomes (0.4, 0, 0, 0.4), so red ends as 0.4 + d × 0.6.
    switch (mode) {
    // Result = src × opacity + destination, with no dependence on alpha.
    case LayerBlendMode::Additive: return {GL_ONE, GL_ONE};
    // d × (1 − a·o) + d × s·o: the CPU photo blend d·(1 − a) + a·(d × s) with premultiplied s.
    case LayerBlendMode::Multiply: return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    // s·o + d × (1 − s·o): the CPU screen d + a·s·(1 − d) with premultiplied s.
    case LayerBlendMode::Screen: return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    // SoftLight is quadratic in the destination: no fixed-function form, so Over.
    default: return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void GpuCompositor::DrawLayer(const GpuTexture& texture, Core::LayerBlendMode blendMode, float opacity, bool flipY) {
    glEnable(GL_BLEND);
    const BlendFactors factors = FactorsFor(blendMode);
    glBlendFunc(factors.Source, factors.Destination);
    glUseProgram(program_.Handle);
    // Clamping keeps the blend factors within 0..1, so opacity 1.4 draws as 1 and −0.2 draws as 0.
    glUniform1f(opacityLocation_, Core::Num::Clamp01(opacity));
    glUniform1i(flipYLocation_, flipY ? 1 : 0);
    // The sampler reads unit 0, the unit the texture is bound to on the next line.
    glUniform1i(textureLocation_, 0);
    texture.Bind(0);
    quad_.Draw();
    // Blending is switched off again, so later GL work in the frame does not inherit this blend
    // function.
    glDisable(GL_BLEND);
}

void GpuCompositor::Dispose() {
    // Both parts are idempotent, so the destructor's second Dispose does nothing.
    quad_.Dispose();
    program_.Dispose();
}

} // namespace Orvanti::Rendering::Gpu
