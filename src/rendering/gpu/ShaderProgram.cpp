/*
 * Turns GLSL source into a linked program. Compile makes one shader stage, and Build compiles both
 * stages, links them and deletes the shader objects. A failure throws with the driver's log after
 * deleting what was made. UniformLocation then caches lookups by name for that program handle.
 */
#include "rendering/gpu/ShaderProgram.h"

#include <epoxy/gl.h>

#include <stdexcept>

namespace Orvanti::Rendering::Gpu {

namespace {
// Shaders and programs keep their logs behind the same pair of calls.
using GetParameter = void (*)(GLuint, GLenum, GLint*);
using GetLog = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);
// The reported length counts the terminating NUL while written does not, so the resize drops it. A
// length of 0 yields an empty string.
std::string InfoLog(GLuint name, GetParameter getParameter, GetLog getLog) {
    GLint length = 0;
    getParameter(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
    GLsizei written = 0;
    if (length > 0) getLog(name, length, &written, log.data());
    log.resize(static_cast<size_t>(written));
    return log;
}
} // namespace

ShaderProgram::ShaderProgram(std::string name, std::string_view vertexSource, std::string_view fragmentSource)
    : Name(std::move(name)) {
    // The messages use the member Name because the parameter has already been moved from.
    Handle = Build(vertexSource, fragmentSource,
                   {"Shader compile failed [" + Name + ".vert]: ", "Shader compile failed [" + Name + ".frag]: ",
                    "Shader link failed [" + Name + "]: "});
}

unsigned int ShaderProgram::Build(std::string_view vertexSource, std::string_view fragmentSource,
                                  const FailureMessages& messages) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, messages.VertexCompile);
    GLuint fragment = 0;
    try {
        fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, messages.FragmentCompile);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        const std::string log = InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        throw std::runtime_error(messages.Link + log);
    }
    // A linked program keeps its code, so the shader objects are no longer needed and are detached
    // and deleted.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

unsigned int ShaderProgram::Compile(unsigned int stage, std::string_view source, const std::string& failureMessage) {
    const GLuint shader = glCreateShader(stage);
    const GLchar* text = source.data();
    // Passing the length means the string_view need not be NUL-terminated.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != 0) return shader;
    const std::string log = InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    throw std::runtime_error(failureMessage + log);
}

int ShaderProgram::UniformLocation(std::string_view uniformName) {
    // The transparent hash and equal_to<> let a string_view find a key without building a
    // std::string.
    if (auto it = uniformLocations_.find(uniformName); it != uniformLocations_.end()) return it->second;
    std::string key(uniformName); // the driver wants a terminated name
    const int location = glGetUniformLocation(Handle, key.c_str());
    // A -1 location is cached too. glUniform calls ignore location -1, so a missing uniform costs
    // nothing.
    uniformLocations_.emplace(std::move(key), location);
    return location;
}

void ShaderProgram::Dispose() {
    if (Handle == 0) return;
    glDeleteProgram(Handle);
    Handle = 0;
}

} // namespace Orvanti::Rendering::Gpu
