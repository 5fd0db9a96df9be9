// Runs a user shader file written as mainImage(out vec4 fragColor, in vec2 fragCoord):
// the file is wrapped between a fixed header of uniforms and a footer with main(), and
// rebuilt when the layer's path changes or the file is rewritten on disk (looked at no
// more than once a second), so a shader can be edited while the show plays. A file that
// fails to load, compile or link prints one line and draws nothing; the show goes on and
// the build is tried again next frame. Each new file text is first tried away from the
// show (ShaderTrial) and built here only when that passed, so a shader that crashes or
// stalls the driver costs one line, not the player. A few recent programs stay built, so
// alternating clips do not rebuild. GL thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/RecentCache.h"
#include "rendering/gpu/FullscreenQuad.h"
#include "rendering/gpu/IGpuSourceEffect.h"
#include "rendering/gpu/ShaderProgram.h"
#include "rendering/gpu/ShaderTrial.h"

namespace Orvanti::Effects::Sources::Gpu {

class ShaderToyGpuSourceEffect final : public Rendering::Gpu::IGpuSourceEffect {
public:
    // Builds the quad only; the first Render builds the program.
    explicit ShaderToyGpuSourceEffect(std::chrono::milliseconds trialTimeLimit = Rendering::Gpu::ShaderTrial::kDefaultTimeLimit);
    ~ShaderToyGpuSourceEffect() override { Dispose(); }
    ShaderToyGpuSourceEffect(const ShaderToyGpuSourceEffect&) = delete;
    ShaderToyGpuSourceEffect& operator=(const ShaderToyGpuSourceEffect&) = delete;

    void Render(const Rendering::EffectContext& context, Rendering::Gpu::GpuFramebuffer& target) override;
    // Builds or rebuilds the program when needed, trying new text at width × height
    // first; on failure writes "[ShaderToy] Failed to load/compile '" + path + "': " +
    // message to standard error.
    void EnsureProgram(std::string_view path, int width, int height);
    // The same for a path given as null: no program, and the failure line with an empty path.
    void EnsureProgram(std::nullopt_t);
    // Idempotent.
    void Dispose();

    bool HasProgram() const { return current_ != nullptr; }
    // Programs built in this instance's life (each after its trial).
    int ProgramsBuilt() const { return programsBuilt_; }
    const Rendering::Gpu::ShaderTrial& Trial() const { return trial_; }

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
    // Clips alternating between a few shader files build each once.
    static constexpr size_t kProgramCacheSize = 4;

private:
    struct Built {
        std::unique_ptr<Rendering::Gpu::ShaderProgram> Program;
        // The file's write time at the build; none when it was not on disk (embedded).
        std::optional<std::filesystem::file_time_type> WriteTime;
        // Monotonic, so a wall-clock jump can neither stall nor hurry the check.
        std::chrono::steady_clock::time_point LastCheck{};
    };

    std::unique_ptr<Rendering::Gpu::ShaderProgram> Build(std::string_view path, int width, int height);
    static void ReportFailure(std::string_view path, std::string_view message);

    // Built programs by path in lower case (paths compare ignoring case).
    Core::RecentCache<Built, kProgramCacheSize> programs_;
    Built* current_ = nullptr;  // in programs_; null when the requested path failed
    std::string programPath_;   // the path of current_ as last asked for; empty at first
    Rendering::Gpu::FullscreenQuad quad_;
    Rendering::Gpu::ShaderTrial trial_;
    bool toldUntried_ = false;  // the line that trials cannot run is said once
    int programsBuilt_ = 0;
    int32_t frameCounter_ = 0;  // iFrame: restarts at 0 with every build and every switch of program
};

} // namespace Orvanti::Effects::Sources::Gpu
