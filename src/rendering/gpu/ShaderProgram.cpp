#include "rendering/gpu/ShaderProgram.h"

#include <epoxy/gl.h>

#include <stdexcept>

namespace Orvanti::Rendering::Gpu {

namespace {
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
} // namespace

ShaderProgram::ShaderProgram(std::string name, std::string_view vertexSource, std::string_view fragmentSource)
    : Name(std::move(name)) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, Name + ".vert");
    GLuint fragment = 0;
    try {
        fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, Name + ".frag");
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    Handle = glCreateProgram();
    glAttachShader(Handle, vertex);
    glAttachShader(Handle, fragment);
    glLinkProgram(Handle);
    GLint linked = 0;
    glGetProgramiv(Handle, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        const std::string log = InfoLog(Handle, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(Handle);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        Handle = 0;
        throw std::runtime_error("Shader link failed [" + Name + "]: " + log);
    }
    glDetachShader(Handle, vertex);
    glDetachShader(Handle, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

unsigned int ShaderProgram::Compile(unsigned int stage, std::string_view source, const std::string& label) {
    const GLuint shader = glCreateShader(stage);
    const GLchar* text = source.data();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != 0) return shader;
    const std::string log = InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    throw std::runtime_error("Shader compile failed [" + label + "]: " + log);
}

int ShaderProgram::UniformLocation(std::string_view uniformName) {
    if (auto it = uniformLocations_.find(uniformName); it != uniformLocations_.end()) return it->second;
    std::string key(uniformName); // the driver wants a terminated name
    const int location = glGetUniformLocation(Handle, key.c_str());
    uniformLocations_.emplace(std::move(key), location);
    return location;
}

void ShaderProgram::Dispose() {
    if (Handle == 0) return;
    glDeleteProgram(Handle);
    Handle = 0;
}

} // namespace Orvanti::Rendering::Gpu
