/*
 * Runs a user's mainImage shader file over a full-screen quad. Render resolves the layer's path
 * through EnsureProgram on every frame. EnsureProgram reuses the cached program for that path and
 * looks at the file's write time at most once per interval. On a change or a cache miss it calls
 * Build, which size-checks, reads, wraps and trials the text before compiling it. current_ points
 * into programs_, so it is cleared before that cache changes. frameCounter_ restarts whenever a
 * different program becomes current.
 */
#include "effects/sources/gpu/ShaderToyGpuSourceEffect.h"

#include <epoxy/gl.h>

#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "platform/AssetLoader.h"
#include "core/Numeric.h"
#include "effects/sources/gpu/ShaderToyParams.h"

namespace Orvanti::Effects::Sources::Gpu {

namespace fs = std::filesystem;
using Rendering::Gpu::ShaderProgram;

const char* const ShaderToyGpuSourceEffect::VertexText =
    "#version 330 core\r\n"
    "layout (location = 0) in vec2 aPosition;\r\n"
    "layout (location = 1) in vec2 aTexCoord;\r\n"
    "void main()\r\n"
    "{\r\n"
    "    gl_Position = vec4(aPosition, 0.0, 1.0);\r\n"
    "}";

// The header ends with a line break, so the file's first line starts on a line of its own.
const std::string_view ShaderToyGpuSourceEffect::Header = "#version 330 core\r\n"
                                                          "uniform vec3  iResolution;\r\n"
                                                          "uniform float iTime;\r\n"
                                                          "uniform float iTimeDelta;\r\n"
                                                          "uniform int   iFrame;\r\n"
                                                          "uniform float uClipLocal;\r\n"
                                                          "uniform float uFlashPulse;\r\n"
                                                          "uniform float uBeat;\r\n"
                                                          "out vec4 FragColor;\r\n";

// Starts with a line break, so a file without a final newline still gets main() on its own line;
// fragCoord receives gl_FragCoord.xy, the pixel centre in window coordinates.
const std::string_view ShaderToyGpuSourceEffect::Footer = "\r\nvoid main() { mainImage(FragColor, gl_FragCoord.xy); }";

namespace {
// Errors go to ec instead of throwing; a path that is missing, not a regular file, or whose time
// cannot be read gives no value.
std::optional<fs::file_time_type> WriteTimeOf(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    const fs::file_time_type time = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return time;
}

// Strips only trailing CR and LF, so a message ending in a line break adds no blank line to the
// log: "abc\r\n" becomes "abc".
std::string_view TrimLineEnds(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
} // namespace

ShaderToyGpuSourceEffect::ShaderToyGpuSourceEffect(std::chrono::milliseconds trialTimeLimit)
    : quad_(Rendering::Gpu::FullscreenQuad::Create()), trial_("shadertoy", trialTimeLimit) {}

// Reserves the exact final length, so the text is built with a single allocation.
std::string ShaderToyGpuSourceEffect::BuildFragmentText(std::string_view fileText) {
    std::string text;
    text.reserve(Header.size() + fileText.size() + Footer.size());
    text.append(Header).append(fileText).append(Footer);
    return text;
}

fs::path ShaderToyGpuSourceEffect::DiskPath(std::string_view path) {
    // A leading '/' marks a rooted path; otherwise "shaders\a.glsl" becomes the assets root joined
    // with "shaders/a.glsl".
    if (!path.empty() && path.front() == '/') return fs::path(path);
    std::string relative(path);
    for (char& c : relative)
        if (c == '\\') c = '/';
    return fs::path(Core::AssetLoader::GetAssetsRootDir()) / relative;
}

std::unique_ptr<ShaderProgram> ShaderToyGpuSourceEffect::Build(std::string_view path, int width, int height) {
    // A huge file (or a path someone pointed at a big blob) must not stall the frame loop.
    const fs::path disk = DiskPath(path);
    std::error_code ec;
    // The size check runs only for a regular file, and a failing size query lets the read go
    // ahead; with kMaxShaderBytes = 1u << 20 = 1048576, a file of 1048577 bytes throws.
    if (fs::is_regular_file(disk, ec)) {
        const uintmax_t size = fs::file_size(disk, ec);
        if (!ec && size > kMaxShaderBytes)
            throw std::runtime_error("Shader-bestand te groot: " + Core::Num::FormatInt(static_cast<int64_t>(size)) +
                                     " > " + Core::Num::FormatInt(static_cast<int64_t>(kMaxShaderBytes)) + " bytes");
    }
    // The asset lookup only reads regular files and drops a byte-order mark.
    const std::string fragment = BuildFragmentText(Core::AssetLoader::ReadAllText(path));
    using Outcome = Rendering::Gpu::ShaderTrial::Outcome;
    // The trial runs at the target's own size, so the shader is judged at the resolution it will
    // draw at.
    const Rendering::Gpu::ShaderTrial::Verdict& verdict = trial_.Judge(VertexText, fragment, width, height);
    if (verdict.Result == Outcome::Refused) throw std::runtime_error(verdict.Message);
    // The untried line is printed once per instance; later unavailable trials build silently.
    if (verdict.Result == Outcome::Unavailable && !toldUntried_) {
        // Without a trial the shader is built as it is, unguarded, rather than never shown.
        toldUntried_ = true;
        std::cerr << "[ShaderToy] Shaders run untried: " << TrimLineEnds(verdict.Message) << '\n';
    }
    return std::make_unique<ShaderProgram>("shadertoy", VertexText, fragment);
}

void ShaderToyGpuSourceEffect::EnsureProgram(std::string_view path, int width, int height) {
    // The comparison ignores case, so asking for "Shaders/A.glsl" after "shaders/a.glsl" keeps
    // current_ and skips the cache lookup.
    if (!current_ || !Core::Num::EqualsIgnoreCase(path, programPath_)) {
        // A miss leaves current_ null, which skips the change check below and falls through to a
        // fresh build.
        current_ = programs_.Find(Core::Num::ToLowerAscii(path));
        if (current_) {
            // Another clip's program again: it starts counting frames as a new build does.
            programPath_.assign(path);
            frameCounter_ = 0;
        }
    }
    if (current_) {
        const auto now = std::chrono::steady_clock::now();
        // Between checks the cached program is used as it is: a file saved 200 ms after a check is
        // seen on the first frame at least 1000 ms after that check.
        if (now - current_->LastCheck < kChangeCheckInterval) return;
        current_->LastCheck = now;
        // A failing query counts as no change.
        const auto written = WriteTimeOf(DiskPath(path));
        if (!written || *written == current_->WriteTime) return;
    }

    // current_ may point into the entry about to be erased, so it is cleared first. After a failed
    // build it stays null, so the next frame misses the cache and tries again.
    current_ = nullptr;
    const std::string key = Core::Num::ToLowerAscii(path);
    programs_.Erase(key); // a stale build goes with the file it came from
    std::unique_ptr<ShaderProgram> program;
    try {
        program = Build(path, width, height);
    } catch (const std::exception& e) {
        ReportFailure(path, TrimLineEnds(e.what()));
        return;
    }
    ++programsBuilt_;
    bool added = false;
    Built& slot = programs_.Acquire(key, added); // a full cache drops (and deletes) its oldest program
    slot.Program = std::move(program);
    slot.LastCheck = std::chrono::steady_clock::now();
    // WriteTime stays empty when the path is not a regular file on disk.
    slot.WriteTime = WriteTimeOf(DiskPath(path));
    current_ = &slot;
    programPath_.assign(path);
    frameCounter_ = 0;
}

void ShaderToyGpuSourceEffect::EnsureProgram(std::nullopt_t) {
    // Nothing to read: fails like any other build, and again on every frame it is asked for.
    current_ = nullptr;
    ReportFailure("", "shaderPath is null");
}

void ShaderToyGpuSourceEffect::ReportFailure(std::string_view path, std::string_view message) {
    std::cerr << "[ShaderToy] Failed to load/compile '" << path << "': " << message << '\n';
}

void ShaderToyGpuSourceEffect::Render(const Rendering::EffectContext& context, Rendering::Gpu::GpuFramebuffer& target) {
    const auto& params = context.ParamsOrDefault<Core::Effects::Params::ShaderToyParams>();
    if (params.ShaderPath) EnsureProgram(*params.ShaderPath, target.Width, target.Height);
    else EnsureProgram(std::nullopt);
    if (!current_) return; // the framebuffer keeps what it held

    // A NaN ClipLocalSeconds is sent as 0, so the shader never receives NaN.
    const float clipLocal = std::isnan(context.ClipLocalSeconds) ? 0.0f : context.ClipLocalSeconds;
    // The per-frame parameters, when present, take the place of the shared state's flash value.
    const float flash = context.FrameParams ? context.FrameParams->FlashIntensity : context.State.FlashIntensity;

    target.Bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ShaderProgram& program = *current_->Program;
    glUseProgram(program.Handle);
    // Uniforms the shader never uses have location -1; GL ignores those calls.
    glUniform3f(program.UniformLocation("iResolution"), static_cast<float>(target.Width),
                static_cast<float>(target.Height), 1.0f);
    glUniform1f(program.UniformLocation("iTime"), context.Time);
    glUniform1f(program.UniformLocation("iTimeDelta"), context.DeltaTime);
    glUniform1i(program.UniformLocation("iFrame"), frameCounter_);
    // iFrame is sent before the increment, so the first frame after a build sees 0; WrapAdd keeps
    // the counter from overflowing.
    frameCounter_ = Core::Num::WrapAdd(frameCounter_, 1);
    glUniform1f(program.UniformLocation("uClipLocal"), clipLocal);
    glUniform1f(program.UniformLocation("uFlashPulse"), flash);
    glUniform1f(program.UniformLocation("uBeat"), 0.0f);
    quad_.Draw();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShaderToyGpuSourceEffect::Dispose() {
    quad_.Dispose();
    // Each program is disposed explicitly before Clear. A second Dispose then finds no programs
    // and only disposes the quad again.
    programs_.ForEach([](Built& built) {
        if (built.Program) built.Program->Dispose();
    });
    programs_.Clear();
    current_ = nullptr;
}

} // namespace Orvanti::Effects::Sources::Gpu
