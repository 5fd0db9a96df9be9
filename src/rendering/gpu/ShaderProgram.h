// A named, compiled and linked GLSL program with a cache of uniform locations, so each
// name costs one driver lookup per program for the program's whole life. The name only
// labels failure messages. Not here: setting uniforms (callers use the location
// directly with glUniform*). GL thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Orvanti::Rendering::Gpu {

class ShaderProgram {
public:
    // What a failed build throws: each text is followed by the driver's info log.
    struct FailureMessages {
        std::string VertexCompile;
        std::string FragmentCompile;
        std::string Link;
    };
    // Compiles both stages and links them into a new program handle; on failure throws
    // std::runtime_error with the matching message after deleting every object made so far.
    // Shared with the presenter, which keeps its own wording.
    static unsigned int Build(std::string_view vertexSource, std::string_view fragmentSource,
                              const FailureMessages& messages);

    // Throws std::runtime_error "Shader compile failed [" + name + ".vert" or ".frag" + "]: "
    // + info log, or "Shader link failed [" + name + "]: " + info log; every shader and
    // program object made so far is deleted first.
    ShaderProgram(std::string name, std::string_view vertexSource, std::string_view fragmentSource);
    ~ShaderProgram() { Dispose(); }
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // The cached location; a miss asks the driver once and caches the answer, -1 included.
    int UniformLocation(std::string_view uniformName);
    // Idempotent.
    void Dispose();

    const std::string Name;
    unsigned int Handle = 0; // 0 once released

private:
    static unsigned int Compile(unsigned int stage, std::string_view source, const std::string& failureMessage);

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> uniformLocations_;
};

} // namespace Orvanti::Rendering::Gpu
