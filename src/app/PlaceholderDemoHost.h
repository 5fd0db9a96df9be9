// Stand-in demo host until the real one lands: shows an opaque black frame, counts
// frames per second like the real host, times its presents and ignores key commands
// and timelines. Lets the window, presenter and report run end to end.
#pragma once

#include <array>
#include <chrono>

#include "app/IDemoHost.h"
#include "rendering/AdaptiveQuality.h"
#include "rendering/StageTiming.h"

namespace Orvanti {

class PlaceholderDemoHost final : public IDemoHost {
public:
    PlaceholderDemoHost(int width, int height);

    int Width() const override { return Frame.Width; }
    int Height() const override { return Frame.Height; }
    void Tick() override;
    void UiLoadTimelineAsync(const std::string&) override {}
    void UiPlayTimeline() override {}
    void UiGenerateProceduralTexture() override {}
    void OnManualKey(int) override {}
    bool HasInstalledTimeline() const override { return false; }
    float TimelineCurrentTime() const override { return 0.0f; }
    float TimelineTotalTime() const override { return 0.0f; }
    float TimelineDuration() const override { return 0.0f; }
    SoundtrackState Soundtrack() const override { return SoundtrackState::Stopped; }
    int LoadStatus() const override { return Status; }
    void SetLoadStatus(int status) override { Status = status; }
    float LoadProgress() const override { return 0.0f; }
    std::string_view LoadStatusText() const override { return {}; }
    float Fps() const override { return FramesPerSecond; }
    const Rendering::FrameBuffer& CurrentFrame() const override { return Frame; }
    void PresentFrame(Rendering::OpenGlPresenter& presenter, int viewWidth, int viewHeight) override;
    ProfilingInput Profiling() const override;
    void Dispose() override {}

private:
    using Clock = std::chrono::steady_clock;

    Rendering::FrameBuffer Frame;
    Rendering::AdaptiveQuality Quality;
    std::array<Rendering::StageTiming, Rendering::kPipelineStageCount> Stages{};
    std::array<Rendering::StageTiming, Rendering::kTimedSourceKinds> Sources{};
    int Status = 0;
    Clock::time_point FpsStart = Clock::now();
    int FrameCount = 0;
    float FramesPerSecond = 0.0f;
};

} // namespace Orvanti
