// The engine behind the window: owns the render pipeline (and the double-resolution one),
// the manual sequencer, the installed timeline and soundtrack, the quality governor and
// the fixed-step clock. Each Tick runs queued main-thread work, advances 1/60 s steps and
// renders the next CPU frame; a timeline loads on one background thread meanwhile.
// Not here: the window, key mapping, the loading screen and presenting to GL.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "app/IDemoHost.h"
#include "app/audio/AudioPlayer.h"
#include "rendering/AdaptiveQuality.h"
#include "pipeline/RenderPipeline.h"
#include "sequencing/ManualSequencer.h"
#include "core/frame/SequencerState.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace Orvanti {

// Everything the host reaches outside itself, replaceable so tests can drive it exactly.
struct DemoHostServices {
    // Monotonic seconds for Tick and the frame-rate window; default the steady clock.
    std::function<double()> WallClock;
    // A fresh sequencer for each load; default one reading through the asset lookup.
    std::function<std::unique_ptr<Sequencing::Timeline::TimelineSequencer>()> MakeTimeline;
    // A fresh soundtrack player; default the SDL output with its silent fallback.
    std::function<std::unique_ptr<Orvanti::Audio::AudioPlayer>()> MakeAudioPlayer;
    // Whether the timeline's soundtrack path exists; default AssetLoader::Exists.
    std::function<bool(const std::string& path)> AudioExists;
    // One diagnostic line for standard error.
    std::function<void(const std::string& line)> ErrorLine;
};

class DemoHost final : public IDemoHost {
public:
    using Action = std::function<void()>;
    using AudioPlayer = Orvanti::Audio::AudioPlayer;
    using TimelineSequencer = Sequencing::Timeline::TimelineSequencer;

    static constexpr double kStepSeconds = 1.0 / 60.0;
    static constexpr float kStepSecondsF = 1.0f / 60.0f;
    static constexpr int kMaxStepsPerTick = 17;
    static constexpr double kMaxTickSeconds = 0.25;
    // 2^19 s (six days): from here half the spacing of floats exceeds the step, so SimTime
    // stands still. A silent show whose clips end later ends here.
    static constexpr float kLastSimSecond = 524288.0f;

    DemoHost(int width, int height, DemoHostServices services = {});
    ~DemoHost() override;
    DemoHost(const DemoHost&) = delete;
    DemoHost& operator=(const DemoHost&) = delete;

    // ---- IDemoHost ------------------------------------------------------------------
    int Width() const override { return RenderWidth; }
    int Height() const override { return RenderHeight; }
    void Tick() override;
    void UiLoadTimelineAsync(const std::string& path) override;
    void UiPlayTimeline() override;
    void UiGenerateProceduralTexture() override;
    void OnManualKey(int code) override { Manual.OnKeyPressed(code); }
    bool HasInstalledTimeline() const override;
    float TimelineCurrentTime() const override;
    float TimelineTotalTime() const override;
    float TimelineDuration() const override;
    SoundtrackState Soundtrack() const override;
    int LoadStatus() const override { return LoadStatusValue.load(std::memory_order_acquire); }
    void SetLoadStatus(int status) override { LoadStatusValue.store(status, std::memory_order_release); }
    float LoadProgress() const override { return LoadProgressValue.load(std::memory_order_acquire); }
    std::string_view LoadStatusText() const override { return LoadStatusTextValue.load(std::memory_order_acquire); }
    float Fps() const override { return FpsValue; }
    const Rendering::FrameBuffer& CurrentFrame() const override;
    void PresentFrame(Rendering::OpenGlPresenter& presenter, int viewWidth, int viewHeight) override;
    ProfilingInput Profiling() const override;
    void Dispose() override;

    // ---- the steps of Tick ----------------------------------------------------------
    void AdvanceSimulation(float step);
    void RenderCurrentFrame();
    // The manual record for a kind; none for kinds without a record (or whose record
    // does not exist yet).
    Core::Effects::Params::ParamsPtr BuildParamsForKind(SourceEffectKind kind) const;
    // Any thread may queue; only Tick runs them, oldest first.
    void Enqueue(Action action);
    // Blocks until a running load has finished (its installation is still queued).
    void WaitForLoad();
    bool IsLoadRunning() const { return LoadRunning.load(std::memory_order_acquire); }
    // The pipeline that renders and presents this frame.
    Rendering::RenderPipeline& PresentingPipeline();

    // "Orvanti::Core::AssetNotFoundError" → "AssetNotFoundError".
    static std::string ShortTypeName(const std::type_info& type);

    // ---- state (main thread unless noted) -------------------------------------------
    Rendering::RenderPipeline Pipeline;
    std::unique_ptr<Rendering::RenderPipeline> DoublePipeline;
    Sequencing::ManualSequencer Manual;
    Sequencing::ISequencer* Sequencer = &Manual;
    Sequencing::SequencerState CurrentState;
    std::unique_ptr<TimelineSequencer> Timeline;
    std::unique_ptr<AudioPlayer> Audio;
    Rendering::AdaptiveQuality Quality;
    double LastWallSeconds = 0.0;
    double Accumulator = 0.0;
    float SimTime = 0.0f;
    int FrameCount = 0;
    // Frames actually rendered on the main thread (none while a load warms the pipeline).
    int64_t RenderedFrames = 0;

private:
    void RunQueuedActions();
    void Loader(std::string path);
    // A missing or unreadable soundtrack costs one line; the show then runs without sound.
    void LoadSoundtrack(const std::string& path, std::unique_ptr<AudioPlayer>& audio);
    void Install(std::unique_ptr<TimelineSequencer> timeline, std::unique_ptr<AudioPlayer> audio);
    void SetManualModifierRecords(Rendering::RenderPipeline& pipeline);
    void HandOverPendingTexture();
    void JoinLoader();
    double WallSeconds() const { return Services.WallClock(); }

    DemoHostServices Services;
    const int RenderWidth;
    const int RenderHeight;

    std::mutex QueueLock; // held only to push or pop one action
    std::deque<Action> MainThreadQueue;

    // Written by the load task, read by the render callback.
    std::atomic<int> LoadStatusValue{0};
    std::atomic<float> LoadProgressValue{0.0f};
    std::atomic<const char*> LoadStatusTextValue{""}; // always one of the fixed status literals
    std::atomic<bool> LoadRunning{false};
    // Raised by Dispose: a running load gives up at its next safe point instead of being
    // waited for to the end (a texture program can take long).
    std::atomic<bool> LoadStopRequested{false};
    std::thread LoadThread;

    double FpsWindowStart = 0.0;
    float FpsValue = 0.0f;

    // Kaleidoscope, ColorGrading, DistortionMap, Glitcher, Posterize, Contour, Bloom.
    std::array<Core::Effects::Params::ParamsPtr, 7> ManualModifierRecords;

    // Generated while a load warmed the main pipeline; handed to the effect afterwards.
    std::vector<uint32_t> PendingTexture;
    bool Disposed = false;
};

} // namespace Orvanti
