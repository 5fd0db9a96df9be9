/*
 * Puts a CPU frame on screen with three GL objects: a texture sized to the source, a program that
 * scales a quad by the letterbox factors, and a quad whose texture origin is at the top. The
 * constructor builds the texture first and the program second. SetSourceSize replaces the texture
 * when the size changes. Present clears the view to black, uploads the frame into the existing
 * texture and draws the quad. Dispose releases everything once, and the destructor calls it.
 */
#include "rendering/OpenGlPresenter.h"

#include <epoxy/gl.h>

#include "rendering/gpu/ShaderProgram.h"

namespace Orvanti::Rendering {

namespace {

// The quad's corners are multiplied by uScale about the clip-space origin, so a factor below 1 on
// one axis shrinks the picture toward the centre and leaves the cleared black bars around it.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
uniform vec2 uScale;
out vec2 vTexCoord;
void main() {
    gl_Position = vec4(aPosition * uScale, 0.0, 1.0);
    vTexCoord = aTexCoord;
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D uTexture;
out vec4 FragColor;
void main() {
    FragColor = texture(uTexture, vTexCoord);
}
)";

} // namespace

OpenGlPresenter::OpenGlPresenter(int width, int height) {
    Texture = CreateTexture(width, height);
    try {
        Program = CreateShaderProgram();
    } catch (...) {
        // No destructor runs for a constructor that throws, so without this delete the texture
        // made just before would leak.
        glDeleteTextures(1, &Texture);
        throw;
    }
    // The uniform locations are looked up once here and reused by Present on every frame.
    ScaleLocation = glGetUniformLocation(Program, "uScale");
    TextureLocation = glGetUniformLocation(Program, "uTexture");
    Quad = Gpu::FullscreenQuad::Create(Gpu::FullscreenQuad::TexCoordOrigin::Top); // texture row 0 is the frame's top
    SourceWidthPx = width;
    SourceHeightPx = height;
}

OpenGlPresenter::~OpenGlPresenter() { Dispose(); }

void OpenGlPresenter::SetSourceSize(int width, int height) {
    // At the same size the texture and its storage are kept as they are.
    if (width == SourceWidthPx && height == SourceHeightPx) return;
    // The new texture gets storage at the new size, which Present's sub-image upload relies on.
    glDeleteTextures(1, &Texture);
    Texture = CreateTexture(width, height);
    SourceWidthPx = width;
    SourceHeightPx = height;
}

// Example: a 320×200 frame (aspect 1.6) in a 1920×1080 view (aspect about 1.778) takes the first
// branch, giving X = 1.6 / 1.778 = 0.9 and Y = 1, so the picture is 1728 pixels wide with equal
// bars on both sides.
LetterboxScale OpenGlPresenter::ComputeLetterboxScale(int frameWidth, int frameHeight, int viewWidth, int viewHeight) {
    const float viewAspect = static_cast<float>(viewWidth) / static_cast<float>(viewHeight);
    const float frameAspect = static_cast<float>(frameWidth) / static_cast<float>(frameHeight);
    if (viewAspect > frameAspect) return {frameAspect / viewAspect, 1.0f}; // bars left and right
    return {1.0f, viewAspect / frameAspect};                               // bars above and below
}

void OpenGlPresenter::Present(const FrameBuffer& frame, int viewWidth, int viewHeight) {
    // Minimised windows report a 0-pixel framebuffer; the aspect would divide by zero.
    if (viewWidth <= 0 || viewHeight <= 0) return;
    glViewport(0, 0, viewWidth, viewHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    glBindTexture(GL_TEXTURE_2D, Texture);
    // The upload size comes from the frame and not from the texture, which is why the texture must
    // already match through SetSourceSize.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.Width, frame.Height, GL_BGRA, GL_UNSIGNED_BYTE, frame.Data());

    const LetterboxScale scale = ComputeLetterboxScale(frame.Width, frame.Height, viewWidth, viewHeight);
    glUseProgram(Program);
    glUniform2f(ScaleLocation, scale.X, scale.Y);
    glUniform1i(TextureLocation, 0);
    // uTexture reads from unit 0, so the texture is bound again after GL_TEXTURE0 is selected; the
    // bind before the upload went to whatever unit was active then.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture);
    Quad.Draw();
    // The program is unbound so that GL code running afterwards does not inherit it.
    glUseProgram(0);
}

void OpenGlPresenter::Dispose() {
    // The flag stops a second release when Dispose is called before the destructor.
    if (Disposed) return;
    Disposed = true;
    Quad.Dispose();
    glDeleteProgram(Program);
    glDeleteTextures(1, &Texture);
}

unsigned int OpenGlPresenter::CreateTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Nearest filtering keeps source pixels as hard blocks when the frame is scaled up, and
    // clamping stops edge texels from pulling in the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The storage is allocated with no data; Present fills it on every frame.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

unsigned int OpenGlPresenter::CreateShaderProgram() {
    return Gpu::ShaderProgram::Build(kVertexShader, kFragmentShader,
                                     {"OpenGL VertexShader compilation failed: ",
                                      "OpenGL FragmentShader compilation failed: ", "OpenGL program link failed: "});
}

} // namespace Orvanti::Rendering
