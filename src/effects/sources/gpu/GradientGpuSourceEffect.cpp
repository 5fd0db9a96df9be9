/*
 * Draws the built-in GPU gradient. The constructor compiles the pass-through vertex text and the
 * three-sine fragment text into one program, and creates a full-screen quad. Each Render binds the
 * target, clears it to transparent black, sets the time and size uniforms, draws the quad and
 * rebinds the default framebuffer. Dispose releases the quad and then the program.
 */
#include "effects/sources/gpu/GradientGpuSourceEffect.h"

#include <epoxy/gl.h>

namespace Orvanti::Effects::Sources::Gpu {

// Lines joined by CR LF, no break after the last one.
const char* const GradientGpuSourceEffect::VertexText =
    "#version 330 core\r\n"
    "layout (location = 0) in vec2 aPosition;\r\n"
    "layout (location = 1) in vec2 aTexCoord;\r\n"
    "out vec2 vUv;\r\n"
    "void main()\r\n"
    "{\r\n"
    "    gl_Position = vec4(aPosition, 0.0, 1.0);\r\n"
    "    vUv = aTexCoord;\r\n"
    "}";

// Each channel is 0.5 + 0.5·sin(…), so it stays in 0..1, and the 6.2831 factor gives one full
// period across the texture coordinate. At uTime 0 and p = (0, 0) the colour is r = 0.5, g = 0.5 +
// 0.5·sin(2.094) ≈ 0.93 and b = 0.5 + 0.5·sin(4.188) ≈ 0.07.
const char* const GradientGpuSourceEffect::FragmentText =
    "#version 330 core\r\n"
    "in vec2 vUv;\r\n"
    "uniform float uTime;\r\n"
    "uniform vec2  uResolution;\r\n"
    "out vec4 FragColor;\r\n"
    "void main()\r\n"
    "{\r\n"
    "    vec2 p = vUv;\r\n"
    "    // Drie sinussen met verschillende frequenties + faseverschuiving zodat\r\n"
    "    // de drie kanalen los van elkaar bewegen - duidelijk zichtbaar animeren.\r\n"
    "    float r = 0.5 + 0.5 * sin(uTime * 0.70 + p.x * 6.2831);\r\n"
    "    float g = 0.5 + 0.5 * sin(uTime * 1.10 + p.y * 6.2831 + 2.094);\r\n"
    "    float b = 0.5 + 0.5 * sin(uTime * 0.90 + (p.x + p.y) * 6.2831 + 4.188);\r\n"
    "    FragColor = vec4(r, g, b, 1.0);\r\n"
    "}";

GradientGpuSourceEffect::GradientGpuSourceEffect()
    : program_("gradient-smoketest", VertexText, FragmentText), quad_(Rendering::Gpu::FullscreenQuad::Create()) {}

void GradientGpuSourceEffect::Render(const Rendering::EffectContext& context, Rendering::Gpu::GpuFramebuffer& target) {
    const float t = context.LocalTime();
    target.Bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program_.Handle);
    glUniform1f(program_.UniformLocation("uTime"), t);
    // Declared but unused, so the driver may drop it: a location of -1 sets nothing.
    glUniform2f(program_.UniformLocation("uResolution"), static_cast<float>(target.Width),
                static_cast<float>(target.Height));
    quad_.Draw();
    // Returns GL to the default framebuffer, so later drawing outside this effect does not land in
    // the target.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GradientGpuSourceEffect::Dispose() {
    quad_.Dispose();
    program_.Dispose();
}

} // namespace Orvanti::Effects::Sources::Gpu
