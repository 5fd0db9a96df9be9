/*
 * Runs the demo's engine on the main thread and loads timelines on one background thread. Tick
 * drains actions queued from any thread, advances the sequencer in fixed 1/60 s steps, hands over
 * a pending procedural texture and renders a frame into the main or the double-resolution
 * pipeline. UiLoadTimelineAsync starts Loader, which parses the timeline, loads its soundtrack and
 * warms its clips through the main pipeline, publishing status, progress and text through atomics;
 * it installs nothing itself but queues Install for a later Tick. While a load runs the main
 * pipeline is neither rendered nor given textures, and Dispose and the destructor stop and join
 * the loader before anything is released.
 */
#include "app/DemoHost.h"

#include <chrono>
#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <optional>
#include <utility>

#include "platform/AssetLoader.h"
#include "app/OpenGlFramePresenter.h"
#include "app/PipelineClipRenderer.h"
#include "app/ProceduralTextureHandOver.h"
#include "app/ServiceWiring.h"
#include "core/Numeric.h"
#include "core/StopRequest.h"
#include "effects/modifiers/BloomParams.h"
#include "effects/modifiers/PosterizeParams.h"
#include "effects/sources/metaballs/BlobTunnelParams.h"
#include "effects/sources/blobs/BlobTextParams.h"
#include "rendering/ParallelRender.h"
#include "pipeline/GpuLayerHost.h"
#include "textures/ProceduralTextureGenerator.h"

namespace Orvanti {

using Core::Effects::Params::ParamsPtr;
using Rendering::RenderPipeline;

namespace {

// Status texts of the loading screen, one per loading stage. Literals, so the render
// callback can read the current one without a lock while the load task moves on.
constexpr const char* kTextParsing = "sampling the field";
// The loading screen reads these through LoadStatusText while Loader moves from one stage to the
// next.
constexpr const char* kTextSoundtrack = "priming the soundtrack";
constexpr const char* kTextWarmup = "marching the cubes";
constexpr const char* kTextDone = "finding the isosurface";

// Progress runs 0 at start, 0.05 after parsing, 0.4 at warm-up start, then 0.4 + 0.6 × fraction
// (0.7 halfway), and 1.0 when warm-up ends.
constexpr float kProgressParsed = 0.05f;
constexpr float kProgressWarmupStart = 0.4f;
constexpr float kProgressWarmupSpan = 0.6f;
// The frame rate is recomputed after at least this many seconds of frames.
constexpr double kFpsWindowSeconds = 1.0;

double SteadySeconds() {
    // The epoch is fixed on the first call, so the values only mean something as differences.
    static const auto epoch = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
}

// Fills only the services left empty, so a test can replace any one and keep the defaults for the
// rest.
DemoHostServices WithDefaults(DemoHostServices s) {
    if (!s.WallClock) s.WallClock = SteadySeconds;
    if (!s.MakeTimeline) {
        s.MakeTimeline = [] {
            return std::make_unique<Sequencing::Timeline::TimelineSequencer>(AssetTimelineServices());
        };
    }
    if (!s.MakeAudioPlayer) s.MakeAudioPlayer = [] { return std::make_unique<Orvanti::Audio::AudioPlayer>(); };
    if (!s.AudioExists) s.AudioExists = [](const std::string& path) { return Core::AssetLoader::Exists(path); };
    if (!s.ErrorLine) s.ErrorLine = [](const std::string& line) { std::cerr << line << std::endl; };
    return s;
}

} // namespace

DemoHost::DemoHost(int width, int height, DemoHostServices services)
    : Pipeline(width, height), Services(WithDefaults(std::move(services))), RenderWidth(width), RenderHeight(height) {
    // Sets the baseline so the first Tick measures time from construction rather than from zero.
    LastWallSeconds = WallSeconds();
    FpsWindowStart = LastWallSeconds;
    // GPU layers are installed on the main pipeline here; the double pipeline gets them when it is
    // created.
    Rendering::Gpu::InstallGpuLayers(Pipeline);
}

DemoHost::~DemoHost() {
    // Stops a load still in flight at its next check, then waits for it so the thread never
    // outlives the host.
    LoadStopRequested.store(true, std::memory_order_release);
    JoinLoader();
}

// ---- Tick ----------------------------------------------------------------------------

void DemoHost::Enqueue(Action action) {
    std::lock_guard<std::mutex> lock(QueueLock);
    MainThreadQueue.push_back(std::move(action));
}

void DemoHost::RunQueuedActions() {
    while (true) {
        Action action;
        {
            std::lock_guard<std::mutex> lock(QueueLock);
            if (MainThreadQueue.empty()) return;
            // Popped under the lock so producers on other threads never see a half-changed queue.
            action = std::move(MainThreadQueue.front());
            MainThreadQueue.pop_front();
        }
        action(); // outside the lock: an action may queue another, which runs in this drain too
    }
}

void DemoHost::Tick() {
    RunQueuedActions();

    const double now = WallSeconds();
    // A clamp to 0 to 0.25 s keeps a stall from demanding a burst of catch-up steps, and keeps a
    // clock that jumps back from going negative.
    const double dt = Core::Num::Clamp(now - LastWallSeconds, 0.0, kMaxTickSeconds);
    LastWallSeconds = now;
    Accumulator += dt;
    Quality.Update(static_cast<float>(dt * 1000.0));

    // Double 1/60 for the bookkeeping, float 1/60 for the step itself; what the step limit
    // leaves behind is carried to the next Tick.
    for (int steps = 0; Accumulator >= kStepSeconds && steps < kMaxStepsPerTick; ++steps) {
        // Example: a 0.05 s tick adds 0.05 and runs three steps, leaving a remainder near zero; at
        // most 17 steps run per tick and any excess waits in Accumulator.
        AdvanceSimulation(kStepSecondsF);
        Accumulator -= kStepSeconds;
    }

    // Retries a texture that could not be handed over while a load was running.
    HandOverPendingTexture();
    RenderCurrentFrame();

    ++FrameCount;
    // Example: 61 frames over 1.016 s gives about 60.0 fps; the window then restarts with zero
    // frames.
    const double fpsSeconds = WallSeconds() - FpsWindowStart;
    if (fpsSeconds >= kFpsWindowSeconds) {
        FpsValue = static_cast<float>(FrameCount / fpsSeconds);
        FrameCount = 0;
        FpsWindowStart = WallSeconds();
    }
}

void DemoHost::AdvanceSimulation(float step) {
    SimTime += step;
    // The sequencer gets the absolute simulation time and the step; its state drives the next
    // render.
    Sequencer->Update(SimTime, step);
    CurrentState = Sequencer->GetState();
}

RenderPipeline& DemoHost::PresentingPipeline() {
    if (CurrentState.DoubleResolution) {
        if (!DoublePipeline) {
            // Created once, the first time the state asks for double resolution, at twice the
            // width and height, and kept afterwards.
            DoublePipeline = std::make_unique<RenderPipeline>(2 * RenderWidth, 2 * RenderHeight);
            Rendering::Gpu::InstallGpuLayers(*DoublePipeline);
        }
        return *DoublePipeline;
    }
    return Pipeline;
}

void DemoHost::RenderCurrentFrame() {
    // The main pipeline can be skipped below; the double pipeline is not the one Loader warms.
    RenderPipeline& pipeline = PresentingPipeline();
    // The load task's warm-up renders through the main pipeline's effect instances; an
    // instance must never render on two threads at once. The loading screen covers the gap.
    if (&pipeline == &Pipeline && IsLoadRunning()) return;

    // The quality governor, fed the tick's frame time, sets both the raymarch quality and the
    // resolution scale.
    pipeline.RaymarchQuality = Quality.RaymarchQuality();
    pipeline.ResolutionScale = Quality.ResolutionScale();

    if (HasInstalledTimeline()) {
        // The audio clock when the soundtrack output is open, otherwise SimTime.
        const float t = TimelineCurrentTime();
        pipeline.ClearRenderTargetAssignments();
        // The timeline builds the frame for time t; the manual modifier records then go to the
        // pipeline with it.
        const Core::FrameState frame = Timeline->BuildFrameState(t);
        SetManualModifierRecords(pipeline);
        pipeline.RenderFrame(frame, kStepSecondsF, CurrentState);
    } else {
        SetManualModifierRecords(pipeline);
        pipeline.ClearRenderTargetAssignments();
        // Without a timeline the selected kind's manual record feeds a single source effect at
        // SimTime.
        const Rendering::EffectContext context{.Time = SimTime, .DeltaTime = kStepSecondsF,
                                               .PreviousFrame = &pipeline.PreviousFinalFrame, .State = CurrentState,
                                               .Params = BuildParamsForKind(static_cast<SourceEffectKind>(CurrentState.SelectedKind))};
        pipeline.RenderFrame(context);
    }
    // Counts only frames rendered here, so skipped frames during a load are absent from it.
    ++RenderedFrames;
}

namespace {
// The slot's record again when nothing changed, so a steady manual setting allocates nothing.
template <class T>
const ParamsPtr& Refreshed(ParamsPtr& slot, const T& record) {
    // A slot that is empty or holds another record type yields null here and is replaced.
    const T* current = Core::Effects::Params::ParamsAs<T>(slot);
    if (current == nullptr || !Core::Records::Equals(*current, record)) slot = Core::Effects::Params::MakeParams(record);
    return slot;
}
} // namespace

void DemoHost::SetManualModifierRecords(RenderPipeline& pipeline) {
    Core::Effects::Params::PosterizeParams posterize;
    posterize.Bands = Manual.PosterizeBands;
    posterize.Mix = Manual.PosterizeMix;
    Core::Effects::Params::BloomParams bloom;
    bloom.Strength = Manual.BloomStrength;
    // A radius of 2.9 becomes 2 and of -1.5 becomes -1.
    bloom.Radius = Core::Num::ToInt(Manual.BloomRadius); // truncated toward zero
    bloom.Threshold = Manual.BloomThreshold;
    std::array<ParamsPtr, 7>& r = ManualModifierRecords;
    // The slot order matches the seven modifiers listed at ManualModifierRecords.
    pipeline.SetModifierParams(Refreshed(r[0], Manual.BuildKaleidoscopeParams()),
                               Refreshed(r[1], Manual.BuildColorGradingParams()),
                               Refreshed(r[2], Manual.BuildDistortionMapParams()),
                               Refreshed(r[3], Manual.BuildGlitcherParams()), Refreshed(r[4], posterize),
                               Refreshed(r[5], Manual.BuildContourParams()), Refreshed(r[6], bloom));
}

// Each call builds a new record except for BlobTunnel, which returns the same shared one every
// time.
ParamsPtr DemoHost::BuildParamsForKind(SourceEffectKind kind) const {
    // One row per kind whose manual builder exists (ManualSequencer.h). BlobTunnel gives one
    // shared record of its defaults, BlobText a new one, BlockTovrel none (the effect draws
    // its defaults).
    // TestPattern, RadialGradient, LineField, Sperm, CityFlythrough, PsychedelicTexture
    // and ShaderToy take no record; Bitmap and TextureStudio have no manual builder and
    // show their record's defaults.
    using Core::Effects::Params::MakeParams;
    switch (kind) {
    case SourceEffectKind::Tunnel: return MakeParams(Manual.BuildTunnelParams());
    case SourceEffectKind::RotoZoom: return MakeParams(Manual.BuildRotoZoomParams());
    case SourceEffectKind::PolarWarp: return MakeParams(Manual.BuildPolarWarpParams());
    case SourceEffectKind::VortexTunnel: return MakeParams(Manual.BuildVortexTunnelParams());
    case SourceEffectKind::Twister: return MakeParams(Manual.BuildTwisterParams());
    case SourceEffectKind::DanceFigure: return MakeParams(Manual.BuildDanceFigureParams());
    case SourceEffectKind::DancingWoman: return MakeParams(Manual.BuildDancingWomanParams());
    case SourceEffectKind::MountainLandscape: return MakeParams(Manual.BuildMountainLandscapeParams());
    case SourceEffectKind::VoxelLandscape: return MakeParams(Manual.BuildVoxelLandscapeParams());
    case SourceEffectKind::BumpMap: return MakeParams(Manual.BuildBumpMapParams());
    case SourceEffectKind::CannabisLeaf: return MakeParams(Manual.BuildCannabisLeafParams());
    case SourceEffectKind::MetaballsMC: return MakeParams(Manual.BuildMetaballParams());
    case SourceEffectKind::BlobTunnel: {
        // The shared default instance: no manual builder exists for the tunnel.
        using Core::Effects::Params::BlobTunnelParams;
        // Built once on first use and handed out to every caller from then on.
        static const ParamsPtr shared = MakeParams(Core::Effects::Params::DefaultOf<BlobTunnelParams>());
        return shared;
    }
    case SourceEffectKind::TwisterBar: return MakeParams(Manual.BuildTwisterBarParams());
    case SourceEffectKind::BlobText2D: return MakeParams(Manual.BuildBlobText2DParams());
    case SourceEffectKind::BlobField: return MakeParams(Manual.BuildBlobFieldParams());
    case SourceEffectKind::BlobText:
        return MakeParams(Core::Effects::Params::DefaultOf<Core::Effects::Params::BlobTextParams>());
    case SourceEffectKind::Particles: return MakeParams(Manual.BuildParticleParams());
    case SourceEffectKind::VectorBalls: return MakeParams(Manual.BuildVectorBallsParams());
    case SourceEffectKind::TentacleSphere: return MakeParams(Manual.BuildTentacleSphereParams());
    case SourceEffectKind::PictureInPicture: return MakeParams(Manual.BuildPipParams());
    case SourceEffectKind::InfiniteStructure: return MakeParams(Manual.BuildInfiniteStructureParams());
    case SourceEffectKind::AlienLifeform: return MakeParams(Manual.BuildAlienLifeformParams());
    case SourceEffectKind::FloorCeiling: return MakeParams(Manual.BuildFloorCeilingParams());
    case SourceEffectKind::TubeWeave: return MakeParams(Manual.BuildTubeWeaveParams());
    case SourceEffectKind::FaceRelief: return MakeParams(Manual.BuildFaceReliefParams());
    case SourceEffectKind::ObjMesh: return MakeParams(Manual.BuildObjMeshParams());
    case SourceEffectKind::Emblo: return MakeParams(Manual.BuildEmbloParams());
    case SourceEffectKind::TubeMesh: return MakeParams(Manual.BuildTubeMeshParams());
    case SourceEffectKind::MorphSurface: return MakeParams(Manual.BuildMorphSurfaceParams());
    case SourceEffectKind::CubeExplosion: return MakeParams(Manual.BuildCubeExplosionParams());
    case SourceEffectKind::BlockTovrel: return nullptr; // no manual controls: the effect uses its default
    case SourceEffectKind::Text: return MakeParams(Manual.BuildTextParams());
    // Kinds without a row get no record.
    default:
        return nullptr;
    }
}

// ---- frame and clock -----------------------------------------------------------------

bool DemoHost::HasInstalledTimeline() const { return Timeline && Timeline->Data() != nullptr; }

namespace {
bool IsOpen(Orvanti::Audio::AudioPlayer* audio) {
    // A player whose output is missing or closed counts as absent for clocks and state.
    return audio != nullptr && audio->Output() != nullptr && audio->Output()->IsOpen();
}
} // namespace

// An open soundtrack sets the show clock, so picture follows sound; otherwise the fixed-step clock
// does.
float DemoHost::TimelineCurrentTime() const { return IsOpen(Audio.get()) ? Audio->CurrentTime() : SimTime; }

float DemoHost::TimelineTotalTime() const {
    // With an open soundtrack its length, not the clips' end, is the total time.
    if (IsOpen(Audio.get())) return static_cast<float>(Audio->Duration());
    return TimelineDuration();
}

float DemoHost::TimelineDuration() const {
    // Capped at kLastSimSecond, the point where SimTime stops advancing; 0 without a timeline.
    return Timeline ? std::fmin(Timeline->Duration(), kLastSimSecond) : 0.0f;
}

SoundtrackState DemoHost::Soundtrack() const {
    if (!IsOpen(Audio.get())) return SoundtrackState::Stopped;
    Orvanti::Audio::WaveOut& out = *Audio->Output();
    // Paused is checked first, so a paused output reports Paused whatever Playing says.
    if (out.Paused()) return SoundtrackState::Paused;
    return out.Playing() ? SoundtrackState::Playing : SoundtrackState::Stopped;
}

const Rendering::FrameBuffer& DemoHost::CurrentFrame() const {
    // Falls back to the main pipeline until the double one exists, matching PresentFrame.
    if (CurrentState.DoubleResolution && DoublePipeline) return DoublePipeline->FeedbackBuffer;
    return Pipeline.FeedbackBuffer;
}

void DemoHost::PresentFrame(Rendering::OpenGlPresenter& presenter, int viewWidth, int viewHeight) {
    OpenGlFramePresenter bridge(presenter);
    // The same choice as CurrentFrame, so the presented frame is the one the window sized its
    // source to.
    RenderPipeline& pipeline = CurrentState.DoubleResolution && DoublePipeline ? *DoublePipeline : Pipeline;
    pipeline.PresentFrame(bridge, viewWidth, viewHeight);
}

ProfilingInput DemoHost::Profiling() const {
    ProfilingInput in;
    in.Width = RenderWidth;
    in.Height = RenderHeight;
    in.Fps = FpsValue;
    in.UseSimd = RenderPipeline::UseSimd.load();
    in.UseParallel = Rendering::ParallelRender::UseParallel.load();
    in.LogicalProcessors = Rendering::ParallelRender::ProcessorCount();
    in.Quality = Quality;
    // Stage and source timings come from the main pipeline only.
    in.Stages = Pipeline.Timings.Stages;
    in.Sources = Pipeline.Timings.Sources;
    return in;
}

// ---- procedural texture (key P) ------------------------------------------------------

void DemoHost::UiGenerateProceduralTexture() {
    const Core::Textures::ProceduralTextureParams record = Manual.BuildProceduralTextureParams();
    // Generated at once on the main thread from the manual record, at the render size.
    PendingTexture =
        Core::Textures::ProceduralTextureGenerator::GenerateNew(record, record.Time, RenderWidth, RenderHeight);
    // Handed over now unless a load is running; Tick then retries every frame.
    HandOverPendingTexture();
}

void DemoHost::HandOverPendingTexture() {
    // Only the main pipeline's instance, and never while the warm-up may be using it.
    if (PendingTexture.empty() || IsLoadRunning()) return;
    HandProceduralTexture(Pipeline, std::move(PendingTexture), RenderWidth, RenderHeight);
    // Cleared after the move so the buffer is certainly empty and the next Tick skips it.
    PendingTexture.clear();
}

// ---- background load -----------------------------------------------------------------

void DemoHost::UiLoadTimelineAsync(const std::string& path) {
    // One warm-up at a time over the main pipeline.
    JoinLoader();
    // Status, progress and text are set before the thread starts, so the first render after this
    // call already shows stage 1.
    LoadStatusTextValue.store(kTextParsing, std::memory_order_release);
    LoadProgressValue.store(0.0f, std::memory_order_release);
    SetLoadStatus(1);
    // Raised before the thread exists, so a Tick right after this call already keeps off the main
    // pipeline.
    LoadRunning.store(true, std::memory_order_release);
    try {
        // The path is copied into the thread, so the caller's string may go away.
        LoadThread = std::thread([this, path] { Loader(path); });
    } catch (...) {
        LoadRunning.store(false, std::memory_order_release);
        // If the thread cannot start, status 6 and a cleared LoadRunning leave the host as after a
        // failed load, and the error goes to the caller.
        SetLoadStatus(6);
        throw;
    }
}

void DemoHost::Loader(std::string path) {
    struct Loaded {
        std::unique_ptr<TimelineSequencer> Timeline;
        std::unique_ptr<AudioPlayer> Audio;
    };
    // Shared so the queued install action keeps the results alive after this function returns.
    auto loaded = std::make_shared<Loaded>();
    // The Requested() checks below are how this load notices LoadStopRequested, raised by Dispose
    // and the destructor.
    const Core::StopRequest::Scope stopScope(LoadStopRequested);
    // The host is going away: nothing is installed and nothing is said.
    const auto Abandon = [&] {
        if (loaded->Audio) loaded->Audio->DisposePlayback();
        loaded->Audio.reset();
        // No status change and no message: the host is going away; this path returns before the
        // LoadRunning store at the end.
        LoadRunning.store(false, std::memory_order_release);
    };
    try {
        loaded->Timeline = Services.MakeTimeline();
        loaded->Timeline->Load(path);
        // Checked after each stage, so a stop waits at most for the stage in progress.
        if (Core::StopRequest::Requested()) return Abandon();
        LoadProgressValue.store(kProgressParsed, std::memory_order_release);
        LoadStatusTextValue.store(kTextSoundtrack, std::memory_order_release);
        SetLoadStatus(2);

        const std::optional<std::string> audioPath = loaded->Timeline->ResolveAudio();
        // A missing or empty soundtrack path simply loads no sound.
        if (audioPath && !audioPath->empty()) LoadSoundtrack(*audioPath, loaded->Audio);
        if (Core::StopRequest::Requested()) return Abandon();
        // The show ends at the end of its clips or of its soundtrack; with neither it would
        // show black for ever.
        if (!(loaded->Timeline->Duration() > 0.0f) && !loaded->Audio)
            throw Sequencing::Timeline::TimelineLoadError(
                "Timeline zonder einde (geen clip die na 0 s eindigt, geen soundtrack): " + path);
        // The negated test also throws for a NaN duration, and the failure is reported through the
        // catch below.
        LoadProgressValue.store(kProgressWarmupStart, std::memory_order_release);
        LoadStatusTextValue.store(kTextWarmup, std::memory_order_release);
        SetLoadStatus(3);

        // The warm-up renders through the main pipeline, which is why Tick skips it while
        // LoadRunning is set.
        PipelineClipRenderer renderer(Pipeline);
        loaded->Timeline->WarmupClips(renderer, RenderWidth, RenderHeight, [this](float fraction) {
            LoadProgressValue.store(kProgressWarmupStart + kProgressWarmupSpan * fraction, std::memory_order_release);
        });
        if (Core::StopRequest::Requested()) return Abandon();
        LoadProgressValue.store(1.0f, std::memory_order_release);
        LoadStatusTextValue.store(kTextDone, std::memory_order_release);
        SetLoadStatus(4);

        // Installation runs on the main thread in the next Tick's drain; the status stays 4 until
        // then.
        Enqueue([this, loaded] { Install(std::move(loaded->Timeline), std::move(loaded->Audio)); });
    } catch (...) {
        std::string kind = "unknown", message;
        try {
            // Rethrown only to sort it: a std::exception yields its type and message, anything
            // else just its type, if the runtime can name it.
            throw;
        } catch (const std::exception& e) {
            kind = ShortTypeName(typeid(e));
            message = e.what();
        } catch (...) {
            if (const std::type_info* type = abi::__cxa_current_exception_type()) kind = ShortTypeName(*type);
        }
        // A soundtrack decoded before the failure is released at once.
        if (loaded->Audio) loaded->Audio->DisposePlayback();
        loaded->Audio.reset();
        Services.ErrorLine("[loader] async load mislukt: " + kind + ": " + message);
        // Status 6 ends the loading screen with nothing installed; LoadRunning is cleared below.
        SetLoadStatus(6);
    }
    // Cleared last, after every write to the main pipeline is done.
    LoadRunning.store(false, std::memory_order_release);
}

void DemoHost::LoadSoundtrack(const std::string& path, std::unique_ptr<AudioPlayer>& audio) {
    constexpr const char* kSilent = " \u2014 de show speelt zonder geluid";
    // A missing file makes no player; the caller's pointer stays empty.
    if (!Services.AudioExists(path)) {
        Services.ErrorLine("[audio] soundtrack niet gevonden: " + path + kSilent);
        return;
    }
    audio = Services.MakeAudioPlayer();
    try {
        audio->Load(path);
    } catch (const std::exception& e) {
        // An unreadable file drops the player, so the show counts as silent.
        audio.reset();
        Services.ErrorLine("[audio] soundtrack onleesbaar: " + path + " (" + e.what() + ")" + kSilent);
    }
}

void DemoHost::Install(std::unique_ptr<TimelineSequencer> timeline, std::unique_ptr<AudioPlayer> audio) {
    Timeline = std::move(timeline);
    // The old soundtrack's playback is released before the new player replaces it.
    if (Audio) Audio->DisposePlayback();
    Audio = std::move(audio);
    // The simulation clock starts at the timeline's offset, the same offset UiPlayTimeline seeks
    // the audio to.
    SimTime = Timeline && Timeline->Data() ? Timeline->Data()->TimeOffset : 0.0f;
    // Status 5 tells the loading screen the show is ready to finish.
    SetLoadStatus(5);
}

void DemoHost::UiPlayTimeline() {
    // Queued, so a play requested after the load queued its install runs after the install has
    // happened.
    Enqueue([this] {
        // A silent show needs nothing here: its clock is SimTime, which already advances.
        if (!Audio) return;
        const float offset = Timeline && Timeline->Data() ? Timeline->Data()->TimeOffset : 0.0f;
        Orvanti::Audio::WaveOut* out = Audio->Output();
        // Active means the output is playing or paused; only an idle output is sought to the
        // offset, so a repeated call does not jump back.
        const bool active = out != nullptr && ((out->Playing() && !out->Paused()) || out->Paused());
        if (out) out->Play();
        if (offset > 0.0f && !active) Audio->Seek(offset);
    });
}

void DemoHost::WaitForLoad() { JoinLoader(); }

void DemoHost::JoinLoader() {
    // Joinable only while a started thread has not yet been joined, so repeated calls return at
    // once.
    if (LoadThread.joinable()) LoadThread.join();
}

void DemoHost::Dispose() {
    // Only the first call does anything; later ones return at once.
    if (Disposed) return;
    Disposed = true;
    // A warm-up still running holds the main pipeline: it is asked to stop at its next
    // safe point and has finished before anything goes.
    LoadStopRequested.store(true, std::memory_order_release);
    JoinLoader();
    if (Audio) Audio->DisposePlayback();
    Pipeline.Dispose();
    // The double pipeline exists only if double resolution was ever asked for.
    if (DoublePipeline) DoublePipeline->Dispose();
}

std::string DemoHost::ShortTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Falls back to the raw name when demangling fails; free accepts the null result.
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // The last "::" outside template arguments starts the unqualified name.
    size_t start = 0;
    int depth = 0;
    // Example: "ns::Foo<ns::Bar>" sets start to 4 at the first "::" and ignores the one inside the
    // angle brackets, giving "Foo<ns::Bar>".
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        else if (name[i] == '>') --depth;
        else if (depth == 0 && name[i] == ':' && name[i + 1] == ':') start = i + 2;
    }
    // A name with no "::" outside template arguments is returned whole.
    return name.substr(start);
}

} // namespace Orvanti
