// Fuzzes the whole path of a scene file: loading (includes, $forEach, params, envelopes,
// masks, modifiers), the warm-up render of every clip, and frame evaluation plus a render
// at a few times of the show. The input is the root file; "\n----\n" splits off more files
// the root can include as "1.json", "2.json", … Nothing is read from disk but fonts and
// the embedded assets.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/PipelineClipRenderer.h"
#include "app/ServiceWiring.h"
#include "pipeline/RenderPipeline.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace {

using Orvanti::Sequencing::Timeline::TimelineSequencer;
using Orvanti::Sequencing::Timeline::TimelineServices;

constexpr int kWidth = 32;
constexpr int kHeight = 18;

std::vector<std::string> SplitFiles(std::string_view text) {
    std::vector<std::string> files;
    constexpr std::string_view kSeparator = "\n----\n";
    while (true) {
        const size_t at = text.find(kSeparator);
        files.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + kSeparator.size());
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvanti::WireServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> files = SplitFiles({reinterpret_cast<const char*>(data), size});
    TimelineServices services;
    services.ReadAllText = [&files](const std::string& path) -> std::string {
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string name = i == 0 ? "/fuzz/scene.json" : "/fuzz/" + std::to_string(i) + ".json";
            if (path == name) return files[i];
        }
        throw std::runtime_error("no such file: " + path);
    };
    services.AssetExists = [](const std::string&) { return false; };
    services.Warning = [](const std::string&) {};
    services.Info = [](const std::string&) {};
    services.FullPath = [](const std::string& path) { return path; };

    TimelineSequencer sequencer(std::move(services));
    try {
        sequencer.Load("/fuzz/scene.json");
    } catch (const std::exception&) {
        return 0; // refusing a broken scene with an exception is the expected answer
    }
    Orvanti::Rendering::RenderPipeline pipeline(kWidth, kHeight);
    try {
        Orvanti::PipelineClipRenderer renderer(pipeline);
        sequencer.WarmupClips(renderer, kWidth, kHeight);
    } catch (const std::exception&) {
        return 0;
    }
    const float duration = sequencer.Duration();
    const float times[] = {0.0f, 0.37f * duration, 0.5f * duration, duration - 0.01f, duration, 1.5f};
    for (const float t : times) {
        if (!std::isfinite(t)) continue;
        const Orvanti::Core::FrameState frame = sequencer.BuildFrameState(t);
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, Orvanti::Rendering::RenderPipeline::DefaultState);
    }
    pipeline.Dispose();
    return 0;
}
