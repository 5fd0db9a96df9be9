// Runs a user shader file written as mainImage(out vec4 fragColor, in vec2 fragCoord):
// the file is wrapped between a fixed header of uniforms and a footer with main(), and
// rebuilt when the layer's path changes or the file is rewritten on disk (looked at no
// more than once a second), so a shader can be edited while the show plays. A file that
// fails to load, compile or link prints one line and draws nothing; the show goes on and
// the build is tried again next frame. GL thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rendering/gpu/FullscreenQuad.h"
#include "rendering/gpu/IGpuSourceEffect.h"
#include "rendering/gpu/ShaderProgram.h"

namespace Orvanti::Effects::Sources::Gpu {

class ShaderToyGpuSourceEffect final : public Rendering::Gpu::IGpuSourceEffect {
public:
    // Builds the quad only; the first Render builds the program.
    ShaderToyGpuSourceEffect();
    ~ShaderToyGpuSourceEffect() override { Dispose(); }
    ShaderToyGpuSourceEffect(const ShaderToyGpuSourceEffect&) = delete;
    ShaderToyGpuSourceEffect& operator=(const ShaderToyGpuSourceEffect&) = delete;

    void Render(const Rendering::EffectContext& context, Rendering::Gpu::GpuFramebuffer& target) override;
    // Builds or rebuilds the program when needed; on failure writes
    // "[ShaderToy] Failed to load/compile '" + path + "': " + message to standard error.
    void EnsureProgram(std::string_view path);
    // Idempotent.
    void Dispose();

    bool HasProgram() const { return program_ != nullptr; }

    // Header + file text + footer: file line n is line n + 9 of the compiled text.
    static std::string BuildFragmentText(std::string_view fileText);
    // Where the change check looks: a rooted path as it is, else the assets root joined
    // with the path, every '\' turned into '/' (the only separator here).
    static std::filesystem::path DiskPath(std::string_view path);

    static const char* const VertexText;
    static const std::string_view Header;
    static const std::string_view Footer;
    static constexpr std::chrono::milliseconds kChangeCheckInterval{1000};
    // A shader is text of a few kilobytes; anything larger is refused before it is read.
    static constexpr uintmax_t kMaxShaderBytes = 1u << 20;

private:
    std::unique_ptr<Rendering::Gpu::ShaderProgram> Build(std::string_view path) const;

    std::unique_ptr<Rendering::Gpu::ShaderProgram> program_;
    std::string programPath_;       // the path the program was built from; empty at first
    Rendering::Gpu::FullscreenQuad quad_;
    int32_t frameCounter_ = 0;      // iFrame: restarts at 0 with every successful build
    // The file's write time at the last build; none when it was not on disk (embedded).
    std::optional<std::filesystem::file_time_type> recordedWriteTime_;
    // Monotonic, so a wall-clock jump can neither stall nor hurry the check.
    std::chrono::steady_clock::time_point lastCheck_{};
};

} // namespace Orvanti::Effects::Sources::Gpu
