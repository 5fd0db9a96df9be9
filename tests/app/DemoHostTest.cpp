/*
 * Drives DemoHost through a HostRig that replaces its wall clock, error sink and audio device, so
 * each test moves time by hand and reads the host's fields directly. Probe effects and modifiers
 * are plugged into the render pipeline to record the contexts, parameter records and threads they
 * are called with. Timeline tests write JSON to a temporary directory and load it with
 * UiLoadTimelineAsync. They then wait for the load task with WaitForLoad, and one further Tick
 * installs the result. The tests cover fixed-step timing, the action queue, load stages and error
 * lines, show-end rules, and stopping a load with Dispose.
 */
#include "app/DemoHost.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/AssetLoader.h"
#include "app/WindowTitle.h"
#include "effects/modifiers/BloomParams.h"
#include "effects/modifiers/PosterizeParams.h"
#include "platform/SilentAudioDevice.h"
#include "support/TempDir.h"
#include "textures/TextureProgramRunner.h"

namespace DemoHostTestFile {

using namespace Orvanti;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

namespace {

// The host is built at 32×18, so the double-resolution test expects its presented frame at 64×36.
constexpr int kW = 32;
constexpr int kH = 18;
// A one-second stereo tone; tests that load it expect the soundtrack length, about 1 s, to bound
// the show.
const std::string kToneMp3 = std::string(TOVREL_SOURCE_DIR) + "/tests/fixtures/audio/sine440-stereo-44k-1s.mp3";

// Counts steps and keeps what the host handed to the sequencer.
class CountingSequencer final : public Sequencing::ISequencer {
public:
    // Only records what it receives and advances nothing, so tests can count steps without a real
    // timeline.
    void Update(float time, float deltaTime) override {
        ++Updates;
        LastTime = time;
        LastDelta = deltaTime;
    }
    // Returns a default state; the tests here read only the counters.
    Sequencing::SequencerState GetState() override { return {}; }
    int Updates = 0;
    float LastTime = 0.0f;
    float LastDelta = 0.0f;
};

// A source effect that remembers its calls; Hook runs inside Render.
class ProbeEffect final : public Effects::Sources::ISourceEffect {
public:
    // Hook runs before the thread is counted, so a blocking hook also delays the count.
    void Render(const EffectContext& context, FrameBuffer& target) override {
        if (Hook) Hook(context, target);
        // Renders from the load task's warm-up are counted in OtherThreadRenders.
        if (std::this_thread::get_id() == MainThread) ++MainThreadRenders;
        else ++OtherThreadRenders;
    }
    std::function<void(const EffectContext&, FrameBuffer&)> Hook;
    // Captured when the probe is constructed, so PlugProbe must be called from the test thread for
    // MainThreadRenders to mean renders from Tick.
    std::thread::id MainThread = std::this_thread::get_id();
    // Atomic because the load task renders while the test thread reads these counters.
    std::atomic<int> MainThreadRenders{0};
    std::atomic<int> OtherThreadRenders{0};
};

// The pipeline takes ownership; the returned reference stays usable only while the pipeline keeps
// this instance.
ProbeEffect& PlugProbe(Rendering::RenderPipeline& pipeline, SourceEffectKind kind) {
    auto probe = std::make_unique<ProbeEffect>();
    ProbeEffect& ref = *probe;
    pipeline.Instances().SetSource(kind, std::move(probe));
    return ref;
}

// A host on a clock the test moves; the soundtrack plays on a silent device whose clock
// the test moves too.
struct HostRig {
    // Fake wall clock in seconds, read by the host through WallClock; only TickAfter and direct
    // writes move it.
    double Now = 100.0;
    // Shared so that the silent device's clock lambda, copied into the factory, reads the value
    // the test changes, as the play test does when it adds 0.2 s.
    std::shared_ptr<double> AudioNow = std::make_shared<double>(0.0);
    // Every line the host reports through ErrorLine, in the order reported.
    std::vector<std::string> Errors;
    std::unique_ptr<DemoHost> Host;

    // Timeline and audio factories passed in are kept, while WallClock and ErrorLine are always
    // replaced with the rig's own.
    explicit HostRig(DemoHostServices services = {}) {
        services.WallClock = [this] { return Now; };
        if (!services.MakeTimeline)
            services.MakeTimeline = [] { return std::make_unique<Sequencing::Timeline::TimelineSequencer>(); };
        if (!services.MakeAudioPlayer) {
            // Copied into the lambdas, so each holds the clock by shared ownership instead of
            // capturing this.
            std::shared_ptr<double> audioNow = AudioNow;
            services.MakeAudioPlayer = [audioNow] {
                auto open = [audioNow](const Platform::AudioFormat& format) {
                    Platform::AudioDeviceOpenResult r;
                    r.Device = std::make_unique<Platform::SilentAudioDevice>(format, [audioNow] { return *audioNow; });
                    return r;
                };
                auto materialize = [](const std::string& path) { return Core::AssetLoader::MaterializeToFile(path); };
                return std::make_unique<Audio::AudioPlayer>(open, materialize);
            };
        }
        services.ErrorLine = [this](const std::string& line) { Errors.push_back(line); };
        Host = std::make_unique<DemoHost>(kW, kH, std::move(services));
    }
    // Disposes before the host is destroyed; the last test shows Dispose also stops a load task
    // that is still running.
    ~HostRig() { Host->Dispose(); }

    // Advances the fake clock and runs one Tick; a negative value moves the clock backwards.
    void TickAfter(double seconds) {
        Now += seconds;
        Host->Tick();
    }
    // Loads synchronously: start, wait for the task, then the Tick that installs.
    void Load(const std::string& path) {
        Host->UiLoadTimelineAsync(path);
        Host->WaitForLoad();
        // Adds no wall time, so installing does not step the simulation; the load test sees
        // SimTime exactly at the offset afterwards.
        TickAfter(0.0);
    }
};

// Builds a timeline document: extra `"audio": "x",` with one clip gives `{ "audio": "x", "clips":
// [clip] }`, so extra must end with its own comma.
std::string Timeline(const std::string& extra, const std::string& clips) {
    return "{ " + extra + " \"clips\": [" + clips + "] }";
}

} // namespace

// Wall time per Tick becomes fixed 1/60 s steps after a clamp to 0.25 s; this test traces the step
// count, the carried remainder and the float SimTime.
TEST(DemoHostTest, StepsFollowClampedWallTimeAndCarryTheRemainder) {
    HostRig rig;
    CountingSequencer counter;
    rig.Host->Sequencer = &counter;

    // A one-second stall counts as 0.25 s: 15 steps and only a rounding remainder.
    rig.TickAfter(1.0);
    // 0.25 s × 60 steps per second = 15 steps.
    EXPECT_EQ(counter.Updates, 15);
    EXPECT_GE(rig.Host->Accumulator, 0.0);
    // Only the floating-point residue of 0.25 − 15/60 may remain.
    EXPECT_LT(rig.Host->Accumulator, 1e-9);
    EXPECT_EQ(counter.LastDelta, 1.0f / 60.0f);
    EXPECT_EQ(counter.LastTime, rig.Host->SimTime);

    // 20/60 s waiting: 17 steps now, 3/60 s carried into the next Tick.
    counter.Updates = 0;
    // Writing the accumulator directly creates a 20-step backlog that the 0.25 s clamp on elapsed
    // time does not touch.
    rig.Host->Accumulator = 20.0 / 60.0;
    rig.TickAfter(0.0);
    // Only 17 of the 20 pending steps run in one Tick, leaving 3/60 s in the accumulator.
    EXPECT_EQ(counter.Updates, 17);
    EXPECT_NEAR(rig.Host->Accumulator, 3.0 / 60.0, 1e-12);
    rig.TickAfter(0.0);
    // The carried 3/60 s runs on the next Tick with no new time: 17 + 3 = 20.
    EXPECT_EQ(counter.Updates, 20);

    // A clock that goes backwards adds nothing.
    const double carried = rig.Host->Accumulator;
    // Negative elapsed time is dropped, so no steps run and the carried value stays.
    rig.TickAfter(-5.0);
    EXPECT_EQ(counter.Updates, 20);
    EXPECT_EQ(rig.Host->Accumulator, carried);

    // The float step is what SimTime sums.
    float expected = 0.0f;
    // 15 steps from the first Tick plus 20 after it, summed in float the same way the host adds
    // them, so exact equality holds.
    for (int i = 0; i < 15 + 20; ++i) expected += 1.0f / 60.0f;
    EXPECT_EQ(rig.Host->SimTime, expected);
}

// Fps stays 0 until a full second of wall time has passed, then reports the ticks counted in that
// second: four ticks of 0.25 s give 4.
TEST(DemoHostTest, FpsIsZeroInTheFirstSecondThenTicksPerSecond) {
    HostRig rig;
    for (int i = 0; i < 3; ++i) {
        rig.TickAfter(0.25);
        EXPECT_EQ(rig.Host->Fps(), 0.0f);
    }
    rig.TickAfter(0.25);
    EXPECT_EQ(rig.Host->Fps(), 4.0f);
    // FrameCount is back at 0 once the second's rate has been taken.
    EXPECT_EQ(rig.Host->FrameCount, 0);
}

// Actions from any thread wait for the next Tick, and actions enqueued during the drain still run
// in that same Tick, after the earlier ones.
TEST(DemoHostTest, QueuedActionsRunOldestFirstIncludingOnesQueuedMeanwhile) {
    HostRig rig;
    std::string order;
    rig.Host->Enqueue([&] {
        order += "a";
        rig.Host->Enqueue([&] { order += "c"; });
    });
    // Enqueued from another thread and joined before the Tick, so b is queued after a and before
    // the drain starts.
    std::thread([&] { rig.Host->Enqueue([&] { order += "b"; }); }).join();
    EXPECT_EQ(order, "");
    rig.TickAfter(0.0);
    // a runs first and queues c, b was already waiting, and c then runs in the same Tick.
    EXPECT_EQ(order, "abc");
}

// Key 8 selects Tunnel in manual mode, and the hook checks each field of the context built for a
// single-effect frame.
TEST(DemoHostTest, ManualFrameRendersTheSelectedKindWithTheSingleEffectContext) {
    HostRig rig;
    ProbeEffect& probe = PlugProbe(rig.Host->Pipeline, SourceEffectKind::Tunnel);
    bool seen = false;
    probe.Hook = [&](const EffectContext& ctx, FrameBuffer& target) {
        seen = true;
        EXPECT_EQ(ctx.Time, rig.Host->SimTime);
        EXPECT_EQ(ctx.DeltaTime, 1.0f / 60.0f);
        EXPECT_EQ(ctx.PreviousFrame, &rig.Host->Pipeline.PreviousFinalFrame);
        EXPECT_EQ(ctx.State.SelectedKind, static_cast<int>(SourceEffectKind::Tunnel));
        EXPECT_FALSE(ctx.IsLayered);
        EXPECT_FALSE(ctx.FrameParams.has_value());
        // A manual frame carries no clip-local time, so NaN is expected here.
        EXPECT_TRUE(std::isnan(ctx.ClipLocalSeconds));
        EXPECT_EQ(ctx.RaymarchQuality, 1.0f);
        EXPECT_EQ(ctx.ResolutionScale, 1.0f);
        EXPECT_EQ(&target, &rig.Host->Pipeline.CompositeBuffer);
    };
    rig.Host->OnManualKey(8); // Tunnel
    // 1/30 s gives two simulation steps but only one rendered frame.
    rig.TickAfter(1.0 / 30.0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(probe.MainThreadRenders, 1);
    EXPECT_EQ(rig.Host->RenderedFrames, 1);
}

// Keeps the record of every call.
class ProbeModifier final : public Effects::Modifiers::IModifierEffect {
public:
    void Apply(const EffectContext& context, const FrameBuffer& source, FrameBuffer& destination) override {
        // Keeps the record pointer itself, so the test can compare identity across frames.
        Records.push_back(context.Params);
        destination.CopyFrom(source);
    }
    std::vector<Core::Effects::Params::ParamsPtr> Records;
};

// With all seven manual modifiers on, each record must equal its builder's default except where
// manual values feed it, and must be reused while settings do not change.
TEST(DemoHostTest, ManualModifierRecordsComeFromTheBuildersAndTheManualValues) {
    namespace P = Core::Effects::Params;
    using M = Core::LayerModifierKind;
    HostRig rig;
    std::array<ProbeModifier*, 7> probes{};
    const M kinds[] = {M::Kaleidoscope, M::ColorGrading, M::DistortionMap, M::Glitcher,
                       M::Posterize,    M::Contour,      M::Bloom};
    for (size_t i = 0; i < 7; ++i) {
        auto probe = std::make_unique<ProbeModifier>();
        probes[i] = probe.get();
        // Posterize, contour and bloom run only with a no-op rule; this one never skips.
        rig.Host->Pipeline.Instances().SetModifier(kinds[i], std::move(probe), nullptr,
                                                   [](const Core::Effects::Params::ParamsPtr&) { return false; });
    }
    // Turns every legacy switch on so all seven modifiers run.
    rig.Host->Manual.State.LegacyModifierSwitches.fill(true);
    rig.Host->Manual.ContourBlock.ColorR = 0.25f; // not a member the manual contour takes
    // Expected later as radius 6, the manual value cut to a whole number.
    rig.Host->Manual.BloomRadius = 6.9f;
    // The extra 1e-9 keeps float rounding of 1/60 from leaving this first Tick without a step.
    rig.TickAfter(1.0 / 60.0 + 1e-9);
    // With that tiny surplus carried, this 1/60 s yields exactly one more frame, so each probe
    // ends with two records.
    rig.TickAfter(1.0 / 60.0);
    for (ProbeModifier* p : probes) ASSERT_EQ(p->Records.size(), 2u);

    EXPECT_TRUE(P::ParamsEqual(probes[0]->Records[0], P::MakeParams(P::KaleidoscopeParams{})));
    EXPECT_TRUE(P::ParamsEqual(probes[1]->Records[0], P::MakeParams(P::ColorGradingParams{})));
    EXPECT_TRUE(P::ParamsEqual(probes[2]->Records[0], P::MakeParams(P::DistortionMapParams{})));
    EXPECT_TRUE(P::ParamsEqual(probes[3]->Records[0], P::MakeParams(P::GlitcherParams{})));
    EXPECT_TRUE(P::ParamsEqual(probes[4]->Records[0], P::MakeParams(P::PosterizeParams{4, 1.0f})));
    // Equal to the default contour record, which shows the changed ColorR was not passed on.
    EXPECT_TRUE(P::ParamsEqual(probes[5]->Records[0], P::MakeParams(P::ContourParams{})));
    // Bloom is compared with explicit values, and its middle value is the 6.9 radius truncated to
    // 6.
    EXPECT_TRUE(P::ParamsEqual(probes[6]->Records[0], P::MakeParams(P::BloomParams{0.6f, 6, 0.35f})));
    // An unchanged setting hands over the very same record the next frame.
    for (ProbeModifier* p : probes) EXPECT_EQ(p->Records[0].get(), p->Records[1].get());
}

// Kinds whose effect takes no parameter record, and values outside the enum such as −1 and 99, get
// nullptr from BuildParamsForKind.
TEST(DemoHostTest, KindsWithoutRecordGiveNone) {
    HostRig rig;
    for (SourceEffectKind kind :
         {SourceEffectKind::TestPattern, SourceEffectKind::RadialGradient, SourceEffectKind::LineField,
          SourceEffectKind::Sperm, SourceEffectKind::CityFlythrough, SourceEffectKind::PsychedelicTexture,
          SourceEffectKind::ShaderToy, SourceEffectKind::TextureStudio, static_cast<SourceEffectKind>(-1),
          static_cast<SourceEffectKind>(99)})
        EXPECT_EQ(rig.Host->BuildParamsForKind(kind), nullptr) << static_cast<int>(kind);
    // Kinds with a record get exactly that record type.
    namespace P = Orvanti::Core::Effects::Params;
    // ParamsAs gives nullptr for a record of any other type, so a non-null result proves the exact
    // record type.
    EXPECT_NE(P::ParamsAs<P::TunnelParams>(rig.Host->BuildParamsForKind(SourceEffectKind::Tunnel)), nullptr);
    EXPECT_NE(P::ParamsAs<P::VortexTunnelParams>(rig.Host->BuildParamsForKind(SourceEffectKind::VortexTunnel)), nullptr);
    EXPECT_NE(P::ParamsAs<P::TubeMeshParams>(rig.Host->BuildParamsForKind(SourceEffectKind::TubeMesh)), nullptr);
    EXPECT_NE(P::ParamsAs<P::MorphSurfaceParams>(rig.Host->BuildParamsForKind(SourceEffectKind::MorphSurface)), nullptr);
    EXPECT_NE(P::ParamsAs<P::CubeExplosionParams>(rig.Host->BuildParamsForKind(SourceEffectKind::CubeExplosion)), nullptr);
}

// Key 30 turns on double resolution: frames render and present through a separate pipeline at
// twice the size until two seconds pass.
TEST(DemoHostTest, DoubleResolutionRendersAndPresentsThroughItsOwnPipelineForTwoSeconds) {
    HostRig rig;
    ProbeEffect& probe = PlugProbe(rig.Host->Pipeline, SourceEffectKind::Particles);
    rig.Host->OnManualKey(30);
    // One step, so the double pipeline gets created and presents its first frame.
    rig.TickAfter(1.0 / 60.0 + 1e-9);
    ASSERT_NE(rig.Host->DoublePipeline, nullptr);
    const Rendering::RenderPipeline* doubled = rig.Host->DoublePipeline.get();
    EXPECT_EQ(&rig.Host->PresentingPipeline(), doubled);
    EXPECT_EQ(&rig.Host->CurrentFrame(), &doubled->FeedbackBuffer);
    EXPECT_EQ(rig.Host->CurrentFrame().Width, 2 * kW);
    EXPECT_EQ(rig.Host->CurrentFrame().Height, 2 * kH);
    EXPECT_EQ(probe.MainThreadRenders, 0); // the main pipeline's instance stays idle

    for (int i = 0; i < 9; ++i) rig.TickAfter(0.25); // past the two seconds
    EXPECT_FALSE(rig.Host->CurrentState.DoubleResolution);
    EXPECT_EQ(&rig.Host->CurrentFrame(), &rig.Host->Pipeline.FeedbackBuffer);
    EXPECT_GT(probe.MainThreadRenders, 0);
    EXPECT_EQ(rig.Host->DoublePipeline.get(), doubled); // kept for the next time

    // Turning it on again reuses the kept pipeline instead of building another.
    rig.Host->OnManualKey(30);
    rig.TickAfter(1.0 / 60.0 + 1e-9);
    EXPECT_EQ(rig.Host->DoublePipeline.get(), doubled);
    EXPECT_EQ(&rig.Host->CurrentFrame(), &doubled->FeedbackBuffer);
}

// Snapshots status, progress and text at each factory call, at each warm-up render, after
// WaitForLoad and after the installing Tick, then checks all six in order.
TEST(DemoHostTest, LoadPublishesStagesProgressAndTextsThenInstalls) {
    Testing::TempDir dir;
    // Two Tunnel clips give two warm-up renders, and the timeOffset of 2.5 becomes SimTime after
    // install.
    const auto path = dir.Write("show.json", Timeline("\"timeOffset\": 2.5, \"audio\": \"" + kToneMp3 + "\",",
                                                      R"({"startTime": 0, "endTime": 4, "effect": "Tunnel"},
                                                         {"startTime": 1, "endTime": 3, "effect": "Tunnel"})"));
    struct Seen {
        int Status;
        float Progress;
        std::string Text;
    };
    std::vector<Seen> seen;
    // Set once the rig exists; the lambdas read it only when the host calls them during the load.
    DemoHost* host = nullptr;
    // The text is copied into a std::string so each snapshot keeps what it saw at that moment.
    auto note = [&] { seen.push_back({host->LoadStatus(), host->LoadProgress(), std::string(host->LoadStatusText())}); };

    DemoHostServices services;
    services.MakeTimeline = [&] {
        note();
        return std::make_unique<Sequencing::Timeline::TimelineSequencer>();
    };
    services.MakeAudioPlayer = [&] {
        note();
        return std::make_unique<Audio::AudioPlayer>(
            [](const Platform::AudioFormat& f) {
                Platform::AudioDeviceOpenResult r;
                r.Device = std::make_unique<Platform::SilentAudioDevice>(f, [] { return 0.0; });
                return r;
            },
            [](const std::string& p) { return Core::AssetLoader::MaterializeToFile(p); });
    };
    HostRig rig(services);
    host = rig.Host.get();
    ProbeEffect& probe = PlugProbe(rig.Host->Pipeline, SourceEffectKind::Tunnel);
    probe.Hook = [&](const EffectContext&, FrameBuffer&) {
        // Only warm-up renders are noted, since status 3 is the warm-up stage in the expected
        // list.
        if (host->LoadStatus() == 3) note();
    };

    rig.Host->UiLoadTimelineAsync(path.string());
    rig.Host->WaitForLoad();
    // After the task ends but before any Tick, the expected state is status 4 with full progress.
    note();
    rig.TickAfter(0.0);
    // This Tick installs the timeline, so status 5 is expected.
    note();

    // Progress 0.4 and 0.7 are the values seen at the first and second clip's warm-up render.
    const Seen expected[] = {{1, 0.0f, "sampling the field"},     {2, 0.05f, "priming the soundtrack"},
                             {3, 0.4f, "marching the cubes"},      {3, 0.7f, "marching the cubes"},
                             {4, 1.0f, "finding the isosurface"}, {5, 1.0f, "finding the isosurface"}};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].Status, expected[i].Status) << i;
        EXPECT_FLOAT_EQ(seen[i].Progress, expected[i].Progress) << i;
        EXPECT_EQ(seen[i].Text, expected[i].Text) << i;
    }
    EXPECT_EQ(probe.OtherThreadRenders, 2); // the warm-up ran on the load task
    EXPECT_TRUE(rig.Host->HasInstalledTimeline());
    ASSERT_NE(rig.Host->Audio, nullptr);
    // The installed clock starts at the timeOffset of 2.5 s.
    EXPECT_EQ(rig.Host->SimTime, 2.5f);
    EXPECT_TRUE(rig.Errors.empty());
}

// A soundtrack path that does not exist gives one error line and a silent show whose time starts
// at the timeOffset of 3 and moves by simulation steps.
TEST(DemoHostTest, MissingSoundtrackRunsOnSimTimeFromTheOffset) {
    Testing::TempDir dir;
    const auto path = dir.Write("show.json", Timeline(R"("timeOffset": 3, "audio": "nowhere.mp3",)",
                                                      R"({"startTime": 0, "endTime": 10, "effect": "Tunnel"})"));
    HostRig rig;
    rig.Load(path.string());
    ASSERT_TRUE(rig.Host->HasInstalledTimeline());
    EXPECT_EQ(rig.Host->Audio, nullptr);
    // The path in the line is resolved against the folder holding the timeline file.
    EXPECT_EQ(rig.Errors, std::vector<std::string>{"[audio] soundtrack niet gevonden: " + (dir.Path() / "nowhere.mp3").string() +
                                                   " \u2014 de show speelt zonder geluid"});
    EXPECT_EQ(rig.Host->TimelineCurrentTime(), 3.0f);
    EXPECT_EQ(rig.Host->TimelineTotalTime(), 10.0f);
    EXPECT_EQ(rig.Host->Soundtrack(), SoundtrackState::Stopped);

    ProbeEffect& probe = PlugProbe(rig.Host->Pipeline, SourceEffectKind::Tunnel);
    float frameTime = -1.0f;
    probe.Hook = [&](const EffectContext& ctx, FrameBuffer&) { frameTime = ctx.Time; };
    // One 1/60 s step moves both the timeline clock and the rendered context time on from 3.
    rig.TickAfter(1.0 / 60.0 + 1e-9);
    EXPECT_EQ(rig.Host->TimelineCurrentTime(), 3.0f + 1.0f / 60.0f);
    EXPECT_EQ(frameTime, 3.0f + 1.0f / 60.0f);
}

// 20000 'x' bytes named .mp3 fail to decode; only the start and end of the line are fixed because
// the decoder's own message sits between them.
TEST(DemoHostTest, UnreadableSoundtrackIsOneLineAndTheShowPlaysSilently) {
    Testing::TempDir dir;
    const auto noise = dir.Write("noise.mp3", std::string(20000, 'x'));
    const auto path = dir.Write("show.json", Timeline(R"("audio": "noise.mp3",)",
                                                      R"({"startTime": 0, "endTime": 10, "effect": "Tunnel"})"));
    HostRig rig;
    rig.Load(path.string());
    ASSERT_TRUE(rig.Host->HasInstalledTimeline());
    EXPECT_EQ(rig.Host->Audio, nullptr);
    ASSERT_EQ(rig.Errors.size(), 1u);
    const std::string prefix = "[audio] soundtrack onleesbaar: " + noise.string() + " (MP3 decoding failed for ";
    const std::string suffix = ") \u2014 de show speelt zonder geluid";
    EXPECT_EQ(rig.Errors[0].rfind(prefix, 0), 0u) << rig.Errors[0];
    EXPECT_EQ(rig.Errors[0].substr(rig.Errors[0].size() - suffix.size()), suffix);
    EXPECT_EQ(rig.Errors[0].find('\n'), std::string::npos);
    EXPECT_EQ(rig.Host->TimelineTotalTime(), 10.0f);
    // Without audio the timeline runs on simulation time, so half a second moves it forward.
    rig.TickAfter(0.5);
    EXPECT_GT(rig.Host->TimelineCurrentTime(), 0.0f);
}

// Five cases pair clip lists that have or lack a usable end with or without a soundtrack.
TEST(DemoHostTest, ShowsWithoutAnEndAreRefusedWithOneLine) {
    // Without a clip that ends after 0 s and without a soundtrack nothing would ever end the show.
    struct Case {
        const char* Name;
        std::string Extra, Clips;
        bool Loads;
    };
    // A NaN end alone counts as no end, but next to a clip ending at 1 s the show loads.
    const Case cases[] = {
        {"empty clips", "", "", false},
        {"NaN end", "", R"({"endTime": "NaN", "effect": "Tunnel"})", false},
        {"ends at 0", "", R"({"endTime": 0, "effect": "Tunnel"})", false},
        {"empty clips with a soundtrack", "\"audio\": \"" + kToneMp3 + "\",", "", true},
        {"NaN end beside a real one", "", R"({"endTime": "NaN"}, {"endTime": 1, "effect": "Tunnel"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Testing::TempDir dir;
        const auto path = dir.Write("show.json", Timeline(c.Extra, c.Clips));
        HostRig rig;
        rig.Load(path.string());
        EXPECT_EQ(rig.Host->HasInstalledTimeline(), c.Loads);
        if (c.Loads) {
            EXPECT_TRUE(rig.Errors.empty());
            // Each case that loads must get a positive end from ShowEndSeconds.
            EXPECT_GT(ShowEndSeconds(rig.Host->TimelineDuration(), rig.Host->TimelineTotalTime()), 0.0f);
        } else {
            EXPECT_EQ(rig.Errors, std::vector<std::string>{"[loader] async load mislukt: TimelineLoadError: Timeline zonder "
                                                           "einde (geen clip die na 0 s eindigt, geen soundtrack): " +
                                                           path.string()});
        }
    }
    // "clips": null reads as no clips.
    Testing::TempDir dir;
    const auto path = dir.Write("null.json", R"({"clips": null})");
    HostRig rig;
    rig.Load(path.string());
    EXPECT_FALSE(rig.Host->HasInstalledTimeline());
    ASSERT_EQ(rig.Errors.size(), 1u);
    // Only the reason is checked here, not the full line.
    EXPECT_NE(rig.Errors[0].find("Timeline zonder einde"), std::string::npos) << rig.Errors[0];
}

// A missing file, a thrown non-std type and a throwing audio factory each give one loader line
// with the short type name, status 6, and no timeline or audio.
TEST(DemoHostTest, FailedLoadPrintsTheShortTypeNameAndStaysInManualMode) {
    // Not derived from std::exception, so the expected line holds its type name and an empty
    // message.
    struct Weird {};
    struct Case {
        const char* Name;
        std::function<void(DemoHostServices&)> Setup;
        std::string Line;
        // The stage at which the failure happens; 2 marks the soundtrack stage, so that case loads
        // a file with audio to reach it.
        int StageSeenByFailure;
    };
    Testing::TempDir dir;
    const auto withAudio =
        dir.Write("a.json", Timeline("\"audio\": \"" + kToneMp3 + "\",", R"({"startTime": 0, "endTime": 1})"));
    const std::string missing = (dir.Path() / "missing.json").string();
    const Case cases[] = {
        {"missing file", [](DemoHostServices&) {}, "runtime_error: Bestand niet gevonden: " + missing, 1},
        {"not an exception",
         [](DemoHostServices& s) {
             s.MakeTimeline = []() -> std::unique_ptr<Sequencing::Timeline::TimelineSequencer> { throw Weird{}; };
         },
         "Weird: ", 1},
        {"soundtrack", [](DemoHostServices& s) {
             s.MakeAudioPlayer = []() -> std::unique_ptr<Audio::AudioPlayer> { throw std::logic_error("kapot"); };
         },
         "logic_error: kapot", 2},
    };
    for (const Case& c : cases) {
        DemoHostServices services;
        c.Setup(services);
        HostRig rig(services);
        rig.Load(c.StageSeenByFailure == 2 ? withAudio.string() : missing);
        ASSERT_EQ(rig.Errors.size(), 1u) << c.Name;
        EXPECT_EQ(rig.Errors[0], "[loader] async load mislukt: " + c.Line) << c.Name;
        // 6 is the failed-load status in every case.
        EXPECT_EQ(rig.Host->LoadStatus(), 6) << c.Name;
        EXPECT_FALSE(rig.Host->HasInstalledTimeline()) << c.Name;
        EXPECT_EQ(rig.Host->Timeline, nullptr) << c.Name;
        EXPECT_EQ(rig.Host->Audio, nullptr) << c.Name;
        // Manual mode goes on, and nothing would end the show.
        const int64_t before = rig.Host->RenderedFrames;
        rig.TickAfter(1.0 / 60.0);
        // Manual mode still renders one frame per Tick after the failure.
        EXPECT_EQ(rig.Host->RenderedFrames, before + 1) << c.Name;
        // A total time of 0 gives the show no end.
        EXPECT_EQ(rig.Host->TimelineTotalTime(), 0.0f) << c.Name;
    }
}

// The outer type loses its namespaces while template arguments keep theirs as the runtime names
// them, so the vector expectation depends on the platform's demangled spelling.
TEST(DemoHostTest, ShortTypeNameDropsNamespacesButNotTemplateArguments) {
    EXPECT_EQ(DemoHost::ShortTypeName(typeid(Core::AssetNotFoundError)), "AssetNotFoundError");
    EXPECT_EQ(DemoHost::ShortTypeName(typeid(std::runtime_error)), "runtime_error");
    EXPECT_EQ(DemoHost::ShortTypeName(typeid(std::vector<Core::AssetFile>)),
              "vector<Orvanti::Core::AssetFile, std::allocator<Orvanti::Core::AssetFile> >");
    EXPECT_EQ(DemoHost::ShortTypeName(typeid(int)), "int");
}

// With the 1 s tone the soundtrack, not the 3 s timeline, sets the end; without audio the
// timeline's 3 s does.
TEST(DemoHostTest, ShowEndsAtTheShorterOfTimelineAndSoundtrack) {
    Testing::TempDir dir;
    const auto withAudio = dir.Write("a.json", Timeline("\"audio\": \"" + kToneMp3 + "\",",
                                                        R"({"startTime": 0, "endTime": 3, "effect": "Tunnel"})"));
    const auto silent = dir.Write("b.json", Timeline("", R"({"startTime": 0, "endTime": 3, "effect": "Tunnel"})"));
    {
        HostRig rig;
        rig.Load(withAudio.string());
        // With audio loaded, TimelineTotalTime reports the soundtrack's length.
        const float soundtrack = rig.Host->TimelineTotalTime();
        EXPECT_NEAR(soundtrack, 1.0f, 0.1f);
        EXPECT_EQ(rig.Host->TimelineDuration(), 3.0f);
        EXPECT_EQ(ShowEndSeconds(rig.Host->TimelineDuration(), soundtrack), soundtrack);
    }
    {
        HostRig rig;
        rig.Load(silent.string());
        EXPECT_EQ(rig.Host->TimelineTotalTime(), 3.0f);
        EXPECT_EQ(ShowEndSeconds(rig.Host->TimelineDuration(), rig.Host->TimelineTotalTime()), 3.0f);
    }
}

TEST(DemoHostTest, SilentShowsEndWhereverTheClockStartsAndHowEverLateTheirClipsEnd) {
    // The latest offset the loader takes: the clock still moves by 1/60 s (within 0.4 %)
    // and reaches the end of a two-second show.
    {
        Testing::TempDir dir;
        const auto path = dir.Write("late.json", Timeline(R"("timeOffset": 3600,)",
                                                          R"({"startTime": 3600, "endTime": 3602, "effect": "Tunnel"})"));
        HostRig rig;
        rig.Load(path.string());
        ASSERT_TRUE(rig.Host->HasInstalledTimeline());
        const float end = ShowEndSeconds(rig.Host->TimelineDuration(), rig.Host->TimelineTotalTime());
        EXPECT_EQ(end, 3602.0f);
        // Eight 0.25 s ticks give two seconds of steps.
        for (int i = 0; i < 8; ++i) rig.TickAfter(0.25);
        EXPECT_NEAR(rig.Host->TimelineCurrentTime(), 3602.0f, 0.01f);
        EXPECT_GE(rig.Host->TimelineCurrentTime(), end - 0.15f);
    }
    // Clips ending past where the float clock stands still: the show ends there.
    Testing::TempDir dir;
    const auto path = dir.Write("long.json", Timeline("", R"({"startTime": 0, "endTime": 1e7, "effect": "Tunnel"})"));
    HostRig rig;
    rig.Load(path.string());
    ASSERT_TRUE(rig.Host->HasInstalledTimeline());
    // Starts one second before the last second the float clock reaches.
    rig.Host->SimTime = DemoHost::kLastSimSecond - 1.0f;
    for (int i = 0; i < 8; ++i) rig.TickAfter(0.25);
    // Eight ticks of 0.25 s cover twice that second, which shows SimTime clamps at kLastSimSecond
    // instead of passing it.
    EXPECT_EQ(rig.Host->SimTime, DemoHost::kLastSimSecond);
    rig.TickAfter(0.25);
    EXPECT_EQ(rig.Host->SimTime, DemoHost::kLastSimSecond); // stands still
    EXPECT_GE(rig.Host->TimelineCurrentTime(),
              ShowEndSeconds(rig.Host->TimelineDuration(), rig.Host->TimelineTotalTime()) - 0.15f);
}

// Playing seeks the soundtrack to timeOffset only when the offset is positive and the soundtrack
// is not yet playing.
TEST(DemoHostTest, PlaySeeksToAPositiveOffsetOnlyWhenNotYetPlaying) {
    struct Case {
        const char* Offset;
        float Start; // clock right after the play action
    };
    // Start is 0.15 s plus any positive offset: 0.5 gives 0.65, while 0 and −2 stay at 0.15.
    const Case cases[] = {{"0.5", 0.65f}, {"0", 0.15f}, {"-2", 0.15f}};
    for (const Case& c : cases) {
        Testing::TempDir dir;
        const auto path =
            dir.Write("a.json", Timeline(std::string("\"timeOffset\": ") + c.Offset + ", \"audio\": \"" + kToneMp3 +
                                             "\",",
                                         R"({"startTime": 0, "endTime": 3, "effect": "Tunnel"})"));
        HostRig rig;
        rig.Load(path.string());
        ASSERT_NE(rig.Host->Audio, nullptr) << c.Offset;
        EXPECT_NEAR(rig.Host->TimelineCurrentTime(), 0.15f, 1e-4f) << c.Offset; // before playback
        EXPECT_EQ(rig.Host->Soundtrack(), SoundtrackState::Stopped) << c.Offset;

        // UiPlayTimeline only queues; the seek and start happen in the next Tick.
        rig.Host->UiPlayTimeline();
        EXPECT_NEAR(rig.Host->TimelineCurrentTime(), 0.15f, 1e-4f) << c.Offset; // queued, not run yet
        rig.TickAfter(0.0);
        EXPECT_EQ(rig.Host->Soundtrack(), SoundtrackState::Playing) << c.Offset;
        EXPECT_NEAR(rig.Host->TimelineCurrentTime(), c.Start, 1e-3f) << c.Offset;

        *rig.AudioNow += 0.2;
        // After the silent device's clock moves by 0.2 s, the timeline time must follow it by the
        // same 0.2 s.
        EXPECT_NEAR(rig.Host->TimelineCurrentTime(), c.Start + 0.2f, 1e-3f) << c.Offset;
        rig.Host->UiPlayTimeline(); // already playing: no second seek
        rig.TickAfter(0.0);
        EXPECT_NEAR(rig.Host->TimelineCurrentTime(), c.Start + 0.2f, 1e-3f) << c.Offset;
    }
}

// While the load task's warm-up is inside a render, Ticks keep stepping the simulation but render
// no frame from the main pipeline.
TEST(DemoHostTest, MainPipelineRendersNothingWhileTheWarmupUsesIt) {
    Testing::TempDir dir;
    const auto path = dir.Write("show.json", Timeline("", R"({"startTime": 0, "endTime": 5, "effect": "Particles"})"));
    HostRig rig;
    ProbeEffect& probe = PlugProbe(rig.Host->Pipeline, SourceEffectKind::Particles);

    std::mutex m;
    std::condition_variable cv;
    bool entered = false, released = false;
    probe.Hook = [&](const EffectContext&, FrameBuffer&) {
        // Main-thread renders pass straight through, so only the warm-up blocks.
        if (std::this_thread::get_id() == probe.MainThread) return;
        std::unique_lock<std::mutex> lock(m);
        entered = true;
        cv.notify_all();
        // Blocks the load task until release; the 20 s limit stops a failing test from hanging
        // forever.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
    };
    auto release = [&] {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        cv.notify_all();
    };

    rig.Host->UiLoadTimelineAsync(path.string());
    {
        std::unique_lock<std::mutex> lock(m);
        // Waits until the warm-up is inside Render before ticking.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
    }
    const int64_t before = rig.Host->RenderedFrames;
    for (int i = 0; i < 5; ++i) rig.TickAfter(1.0 / 60.0);
    EXPECT_EQ(probe.MainThreadRenders, 0);
    EXPECT_EQ(rig.Host->RenderedFrames, before);
    // Still in the warm-up stage while it is blocked.
    EXPECT_EQ(rig.Host->LoadStatus(), 3);
    EXPECT_GT(rig.Host->SimTime, 0.0f); // the simulation keeps stepping

    release();
    rig.Host->WaitForLoad();
    // With the task done, this Tick installs the timeline and renders one frame.
    rig.TickAfter(1.0 / 60.0);
    EXPECT_TRUE(rig.Host->HasInstalledTimeline());
    EXPECT_EQ(probe.MainThreadRenders, 1);
    EXPECT_EQ(rig.Host->RenderedFrames, before + 1);
}

// Dispose during a warm-up that would take minutes must return within 60 s, leave no load running
// and report no error.
TEST(DemoHostTest, DisposingDuringALongLoadStopsItAtTheNextOperation) {
    namespace Studio = Core::Textures::TextureStudio;
    using Studio::TextureOp;
    constexpr int kClips = 40;
    Testing::TempDir dir;
    std::string clips;
    // 40 identical clips, each getting its own warm-up render.
    for (int i = 0; i < kClips; ++i)
        clips += std::string(i ? "," : "") + R"({"startTime": 0, "endTime": 5, "effect": "Particles"})";
    const auto path = dir.Write("show.json", Timeline("", clips));

    // Every warm-up render runs a program of many medium blurs at the largest size: some
    // seconds each up to the work bound, minutes for the whole load if nothing stops it.
    TextureOp blur;
    blur.Op = "motionblur";
    blur.Radius = 8;
    // A program filled with kMaxOpsPerProgram copies of the blur, making each warm-up render slow.
    const Studio::TextureProgram slow{1024, 1, 0,
                                      std::make_shared<const std::vector<std::optional<TextureOp>>>(
                                          Studio::TextureProgramRunner::kMaxOpsPerProgram, blur)};
    HostRig rig;
    ProbeEffect& probe = PlugProbe(rig.Host->Pipeline, SourceEffectKind::Particles);
    std::atomic<bool> running{false};
    probe.Hook = [&](const EffectContext&, FrameBuffer&) {
        running = true;
        Studio::TextureProgramRunner::Run(slow);
    };
    // Stderr is captured only to keep whatever the cut-short load prints out of the test log, and
    // the captured text is thrown away.
    testing::internal::CaptureStderr();
    // Starts the load; the loop after it waits for the first warm-up render so that Dispose
    // arrives mid-load.
    rig.Host->UiLoadTimelineAsync(path.string());
    while (!running) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Only a hang fails this: the load would otherwise take minutes.
    auto disposed = std::async(std::launch::async, [&] { rig.Host->Dispose(); });
    ASSERT_EQ(disposed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    testing::internal::GetCapturedStderr();
    // Fewer renders than clips shows the load stopped early.
    EXPECT_LT(probe.OtherThreadRenders, kClips);
    EXPECT_FALSE(rig.Host->IsLoadRunning());
    EXPECT_TRUE(rig.Errors.empty()); // abandoning is not an error
}

} // namespace DemoHostTestFile
