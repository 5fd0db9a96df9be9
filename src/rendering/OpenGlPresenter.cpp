#include "rendering/OpenGlPresenter.h"

#include <epoxy/gl.h>

#include <stdexcept>
#include <string>

namespace Orvanti::Rendering {

namespace {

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

// x, y, u, v: v = 0 at the top edge because texture row 0 is the frame's top row.
constexpr float kQuadVertices[16] = {
    -1.0f, -1.0f, 0.0f, 1.0f,
    1.0f, -1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 0.0f,
    -1.0f, 1.0f, 0.0f, 0.0f,
};
constexpr GLuint kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
constexpr GLsizei kVertexStride = 4 * sizeof(float);

// Shaders and programs keep their logs behind the same pair of calls.
using GetParameter = void (*)(GLuint, GLenum, GLint*);
using GetLog = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);
std::string InfoLog(GLuint name, GetParameter getParameter, GetLog getLog) {
    GLint length = 0;
    getParameter(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
    GLsizei written = 0;
    if (length > 0) getLog(name, length, &written, log.data());
    log.resize(static_cast<size_t>(written));
    return log;
}

const char* StageName(GLenum stage) {
    return stage == GL_VERTEX_SHADER ? "VertexShader" : stage == GL_FRAGMENT_SHADER ? "FragmentShader" : "Shader";
}

} // namespace

OpenGlPresenter::OpenGlPresenter(int width, int height) {
    Texture = CreateTexture(width, height);
    try {
        Program = CreateShaderProgram();
    } catch (...) {
        glDeleteTextures(1, &Texture);
        throw;
    }
    ScaleLocation = glGetUniformLocation(Program, "uScale");
    TextureLocation = glGetUniformLocation(Program, "uTexture");
    CreateFullscreenQuad();
    SourceWidthPx = width;
    SourceHeightPx = height;
}

OpenGlPresenter::~OpenGlPresenter() { Dispose(); }

void OpenGlPresenter::SetSourceSize(int width, int height) {
    if (width == SourceWidthPx && height == SourceHeightPx) return;
    glDeleteTextures(1, &Texture);
    Texture = CreateTexture(width, height);
    SourceWidthPx = width;
    SourceHeightPx = height;
}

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
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.Width, frame.Height, GL_BGRA, GL_UNSIGNED_BYTE, frame.Data());

    const LetterboxScale scale = ComputeLetterboxScale(frame.Width, frame.Height, viewWidth, viewHeight);
    glUseProgram(Program);
    glUniform2f(ScaleLocation, scale.X, scale.Y);
    glUniform1i(TextureLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glBindVertexArray(VertexArray);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glUseProgram(0);
}

void OpenGlPresenter::Dispose() {
    if (Disposed) return;
    Disposed = true;
    glDeleteBuffers(1, &IndexBuffer);
    glDeleteBuffers(1, &VertexBuffer);
    glDeleteVertexArrays(1, &VertexArray);
    glDeleteProgram(Program);
    glDeleteTextures(1, &Texture);
}

unsigned int OpenGlPresenter::CreateTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

unsigned int OpenGlPresenter::CompileShader(unsigned int stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != 0) return shader;
    const std::string log = InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    throw std::runtime_error(std::string("OpenGL ") + StageName(stage) + " compilation failed: " + log);
}

unsigned int OpenGlPresenter::CreateShaderProgram() {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = 0;
    try {
        fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 0) {
        const std::string log = InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        glDeleteProgram(program);
        throw std::runtime_error("OpenGL program link failed: " + log);
    }
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

void OpenGlPresenter::CreateFullscreenQuad() {
    glGenVertexArrays(1, &VertexArray);
    glGenBuffers(1, &VertexBuffer);
    glGenBuffers(1, &IndexBuffer);
    glBindVertexArray(VertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuadVertices, kQuadVertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kQuadIndices, kQuadIndices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kVertexStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kVertexStride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
}

} // namespace Orvanti::Rendering
