// Picture-in-picture: the settled window by hand (border, coverage, content mapping), border
// widths and the minimum size, the three progress sources, the auto-show states per source
// name, and records that must not write outside the window or the frame.
#include "core/json/TimelineJsonContext.h"
#include "effects/sources/pip/PictureInPictureSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "rendering/EffectContext.h"
#include "pipeline/EffectSet.h"
#include "rendering/ParallelRender.h"
#include "support/TestNumbers.h"

namespace PictureInPictureSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::TargetNameSet;
using Phase = PictureInPictureSourceEffect::PipPhase;

namespace {

using TestNumbers::kNaN;
constexpr uint32_t kMarker = 0x11223344u;

struct Frame {
    float Time = 0.0f;
    float ClipLocal = kNaN;
    float PipProgress = 0.0f;
    bool PipClosing = false;
    const FrameBuffer* Input = nullptr;
    const TargetNameSet* Rendered = nullptr;
};

EffectContext Ctx(const PictureInPictureParams& p, const Frame& f) {
    Orvanti::Sequencing::SequencerState state;
    state.PipProgress = f.PipProgress;
    state.PipClosing = f.PipClosing;
    return EffectContext{.Time = f.Time, .DeltaTime = 1.0f / 60, .PreviousFrame = nullptr, .State = state, .Params = MakeParams(p), .FrameParams = std::nullopt, .IsLayered = true, .ClipLocalSeconds = f.ClipLocal, .InputTexture = f.Input, .RenderedTargets = f.Rendered, .ModifierId = std::nullopt, .RaymarchQuality = 1, .ResolutionScale = 1};
}

// A 10×10 source whose pixel (x, y) has red x, green y, blue 0x80 and alpha 0x40 (dropped).
FrameBuffer Source() {
    FrameBuffer src(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) src.Pixels[y * 10 + x] = 0x40000080u | uint32_t(x) << 16 | uint32_t(y) << 8;
    return src;
}

// A 50×40 window at (10, 8) in a 100×80 frame, border (255, 127, 0).
PictureInPictureParams Settled() {
    PictureInPictureParams p;
    p.X = 0.1f;
    p.Y = 0.1f;
    p.Width = 0.5f;
    p.Height = 0.5f;
    p.BorderR = 1.0f;
    p.BorderG = 0.5f;
    p.BorderB = 0.0f;
    return p;
}

FrameBuffer Draw(PictureInPictureSourceEffect& effect, const PictureInPictureParams& p, Frame f, int w = 100, int h = 80) {
    static const FrameBuffer src = Source();
    if (f.Input == nullptr) f.Input = &src;
    FrameBuffer target(w, h);
    target.Pixels.assign(target.Pixels.size(), kMarker);
    effect.Render(Ctx(p, f), target);
    return target;
}
FrameBuffer Draw(const PictureInPictureParams& p, Frame f, int w = 100, int h = 80) {
    PictureInPictureSourceEffect effect;
    return Draw(effect, p, f, w, h);
}

uint32_t At(const FrameBuffer& fb, int x, int y) { return fb.Pixels[size_t(y) * fb.Width + x]; }

int Touched(const FrameBuffer& fb) {
    int n = 0;
    for (uint32_t px : fb.Pixels) n += px != kMarker;
    return n;
}

} // namespace

TEST(PictureInPictureSourceEffectTest, SettledWindowByHand) {
    const FrameBuffer fb = Draw(Settled(), Frame{.ClipLocal = 5.0f});
    const uint32_t half = 127u << 24 | 0xFF7F00u, full = 0xFFFF7F00u;
    struct Case { int x, y; uint32_t expected; };
    const Case cases[] = {
        {9, 20, kMarker},  {10, 20, half},  {11, 20, full},   // left edge: d = 0 is half covered
        {59, 20, half},    {60, 20, kMarker},                  // right edge at u = 49
        {30, 7, kMarker},  {30, 8, half},   {30, 9, full},     // top edge
        {30, 47, half},    {30, 48, kMarker},                  // bottom edge at v = 39
        {10, 8, half},                                          // corner
        // content: u − 2 over 46 columns of the 10-wide source, alpha 255, source alpha dropped
        {12, 10, 0xFF000080u}, {17, 10, 0xFF010080u}, {57, 45, 0xFF090980u},
    };
    for (const Case& c : cases) EXPECT_EQ(At(fb, c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(Touched(fb), 50 * 40); // writes the window only, never clears
}

TEST(PictureInPictureSourceEffectTest, BorderWidthsAndMinimumWindow) {
    struct Case { float width; int fullBorderPixels; };
    const Case cases[] = {{0.5f, 0}, {1.0f, 0}, {2.9f, 1}, {5.0f, 4}, {-3.0f, 0}, {kNaN, 0}, {1e20f, 0}};
    for (const Case& c : cases) {
        PictureInPictureParams p = Settled();
        p.BorderWidth = c.width;
        const FrameBuffer fb = Draw(p, Frame{.ClipLocal = 5.0f});
        // Along the middle row: u = 0 is the half-covered rim, then b − 1 full border pixels.
        int full = 0;
        for (int x = 11; x < 40; ++x) full += At(fb, x, 28) == 0xFFFF7F00u;
        EXPECT_EQ(full, c.fullBorderPixels) << c.width;
        EXPECT_EQ(At(fb, 11 + c.fullBorderPixels, 28) >> 24, 0xFFu) << c.width; // content begins
    }
    // A window narrower than 4 pixels is 4×4: a rim of 12 half-covered pixels round 2×2 content.
    PictureInPictureParams tiny = Settled();
    tiny.Width = 0.01f;
    tiny.Height = 0.01f;
    tiny.BorderWidth = 0.5f;
    const FrameBuffer fb = Draw(tiny, Frame{.ClipLocal = 5.0f});
    EXPECT_EQ(Touched(fb), 16);
    int rim = 0;
    for (uint32_t px : fb.Pixels) rim += px == (127u << 24 | 0xFF7F00u);
    EXPECT_EQ(rim, 12);
}

TEST(PictureInPictureSourceEffectTest, ProgressFromClipTimeOrManualState) {
    const FrameBuffer settled = Draw(Settled(), Frame{.ClipLocal = 5.0f});
    // Clip-local ramp over RollInDuration, then it stays.
    EXPECT_EQ(Touched(Draw(Settled(), Frame{.ClipLocal = 0.0f})), 0);
    EXPECT_EQ(Draw(Settled(), Frame{.ClipLocal = 1.2f}).Pixels, settled.Pixels);
    EXPECT_NE(Draw(Settled(), Frame{.ClipLocal = 0.6f}).Pixels, settled.Pixels);
    // A roll-in of no length shows the settled window at once.
    PictureInPictureParams instant = Settled();
    instant.RollInDuration = 0.0f;
    EXPECT_EQ(Draw(instant, Frame{.ClipLocal = 0.0f}).Pixels, settled.Pixels);
    // Manual mode (no clip time): the sequencer's progress, unclamped below as above.
    EXPECT_EQ(Draw(Settled(), Frame{.PipProgress = 1.0f}).Pixels, settled.Pixels);
    EXPECT_EQ(Touched(Draw(Settled(), Frame{.PipProgress = 0.0f})), 0);
    EXPECT_EQ(Touched(Draw(Settled(), Frame{.PipProgress = -1.0f})), 0);
    // Without an input texture nothing is drawn.
    PictureInPictureSourceEffect effect;
    FrameBuffer target(100, 80);
    target.Pixels.assign(target.Pixels.size(), kMarker);
    effect.Render(Ctx(Settled(), Frame{.ClipLocal = 5.0f}), target);
    EXPECT_EQ(Touched(target), 0);
}

TEST(PictureInPictureSourceEffectTest, SettledWindowIgnoresWobbleAndTurn) {
    PictureInPictureParams wild = Settled();
    wild.WobbleAmplitude = 40.0f;
    wild.RollRevolutions = 3.3f;
    wild.Rotation = PipRotation::CounterClockwise;
    EXPECT_EQ(Draw(wild, Frame{.Time = 7.0f, .PipProgress = 1.0f}).Pixels,
              Draw(Settled(), Frame{.PipProgress = 1.0f}).Pixels);
    // Mid-roll the turn follows the rotation sign and switches off with the roll flags.
    const FrameBuffer cw = Draw(wild, Frame{.PipProgress = 0.5f});
    wild.Rotation = PipRotation::Clockwise;
    EXPECT_NE(Draw(wild, Frame{.PipProgress = 0.5f}).Pixels, cw.Pixels);
    wild.RollOnEntry = false;
    wild.WobbleAmplitude = 0.0f;
    const FrameBuffer straight = Draw(wild, Frame{.PipProgress = 0.5f});
    wild.RollOnExit = false;
    wild.RollOnEntry = true;
    EXPECT_EQ(Draw(wild, Frame{.PipProgress = 0.5f, .PipClosing = true}).Pixels, straight.Pixels);
}

TEST(PictureInPictureSourceEffectTest, AutoShowStatesFollowTheSource) {
    PictureInPictureParams p = Settled();
    p.AutoShowOnSource = true;
    PictureInPictureSourceEffect effect;
    const TargetNameSet with{"PiP"}, without{"other"};
    struct Step { float time; const TargetNameSet* rendered; Phase phase; float from, to; bool drawn; };
    const Step steps[] = {
        {1.0f, &without, Phase::Hidden, 0.0f, 0.0f, false},   // absent on the first render
        {10.0f, &with, Phase::Entering, 0.0f, 1.0f, false},   // progress 0 on the first present frame
        {10.6f, &with, Phase::Entering, 0.0f, 1.0f, true},    // half way
        {11.5f, &with, Phase::Shown, 0.0f, 1.0f, true},
        {12.0f, &without, Phase::Leaving, 1.0f, 0.0f, true},  // leaves over FadeOutDuration
        {12.7f, &without, Phase::Hidden, 1.0f, 0.0f, false},
        {20.0f, &with, Phase::Entering, 0.0f, 1.0f, false},
        {20.6f, nullptr, Phase::Leaving, 0.5f, 0.0f, true},   // reversal starts from the current progress
    };
    for (const Step& s : steps) {
        const FrameBuffer fb = Draw(effect, p, Frame{.Time = s.time, .Rendered = s.rendered});
        const auto& state = effect.States.at("pip");
        EXPECT_EQ(state.Phase, s.phase) << s.time;
        EXPECT_NEAR(state.FromProgress, s.from, 1e-5f) << s.time;
        EXPECT_NEAR(state.ToProgress, s.to, 1e-5f) << s.time;
        EXPECT_EQ(Touched(fb) > 0, s.drawn) << s.time;
    }
    EXPECT_NEAR(PictureInPictureSourceEffect::SampleAutoProgress(p, effect.States.at("pip"), 20.9f), 0.25f, 1e-5f);

    // "PIP" finds the same rendered target but keeps its own state; AlwaysShow needs no target.
    PictureInPictureParams upper = p;
    upper.SourceTarget = "PIP";
    Draw(effect, upper, Frame{.Time = 30.0f, .Rendered = &with});
    EXPECT_EQ(effect.States.size(), 2u);
    EXPECT_EQ(effect.States.at("PIP").Phase, Phase::Entering);
    PictureInPictureParams always = p;
    always.SourceTarget.reset(); // absent counts as "pip"
    always.AlwaysShow = true;
    always.RollInDuration = 0.0f; // no length: fully shown on the first present frame
    PictureInPictureSourceEffect fresh;
    const FrameBuffer fb = Draw(fresh, always, Frame{.Time = 3.0f});
    EXPECT_EQ(fb.Pixels, Draw(Settled(), Frame{.ClipLocal = 5.0f}).Pixels);
    EXPECT_EQ(fresh.States.count("pip"), 1u);
}

TEST(PictureInPictureSourceEffectTest, LeavingRunsWithoutAnInputTexture) {
    PictureInPictureParams p = Settled();
    p.AutoShowOnSource = true;
    PictureInPictureSourceEffect effect;
    const TargetNameSet with{"pip"};
    Draw(effect, p, Frame{.Time = 0.0f, .Rendered = &with});
    Draw(effect, p, Frame{.Time = 2.0f, .Rendered = &with});
    FrameBuffer target(100, 80);
    target.Pixels.assign(target.Pixels.size(), kMarker);
    effect.Render(Ctx(p, Frame{.Time = 3.0f}), target); // source gone, no texture
    EXPECT_EQ(effect.States.at("pip").Phase, Phase::Leaving);
    EXPECT_EQ(Touched(target), 0);
    effect.Render(Ctx(p, Frame{.Time = 3.7f}), target);
    EXPECT_EQ(effect.States.at("pip").Phase, Phase::Hidden);
}

TEST(PictureInPictureSourceEffectTest, HostileRecordsStayInTheFrame) {
    const float values[] = {kNaN, std::numeric_limits<float>::infinity(), -1e30f, 1e30f, 0.0f, -1.0f};
    for (float v : values) {
        for (int member = 0; member < 8; ++member) {
            PictureInPictureParams p = Settled();
            float* fields[] = {&p.X, &p.Y, &p.Width, &p.Height, &p.WobbleAmplitude, &p.WobbleFrequency,
                               &p.RollRevolutions, &p.ContentFadeInStart};
            *fields[member] = v;
            for (float progress : {0.3f, 1.0f, v}) {
                const FrameBuffer fb = Draw(p, Frame{.Time = 1.0f, .PipProgress = progress}, 64, 48);
                EXPECT_EQ(fb.Pixels.size(), 64u * 48u);
            }
        }
    }
}

TEST(PictureInPictureSourceEffectTest, SceneJsonAndTheSourceTargetHook) {
    const auto read = ReadRecordText<PictureInPictureParams>("{}", "test");
    EXPECT_TRUE(*read == PictureInPictureParams{});
    EXPECT_EQ(*read->SourceTarget, "pip");
    const auto p = ReadRecordText<PictureInPictureParams>(
        R"({"sourceTarget": null, "direction": 2, "rotation": "CounterClockwise", "autoShowOnSource": 1})", "test");
    EXPECT_FALSE(p->SourceTarget.has_value());
    EXPECT_EQ(p->Direction, PipDirection::Top);
    EXPECT_EQ(p->Rotation, PipRotation::CounterClockwise);
    EXPECT_TRUE(p->AutoShowOnSource);
    EXPECT_TRUE(*ReadRecordText<PictureInPictureParams>(WriteRecordText(*p), "test") == *p);

    Orvanti::Rendering::EffectSet set(64, 48);
    PictureInPictureParams tv;
    tv.SourceTarget = "tv";
    EXPECT_EQ(set.PictureInPictureSourceTarget(MakeParams(tv)), "tv");
    EXPECT_EQ(set.PictureInPictureSourceTarget(MakeParams(*p)), "pip");
    EXPECT_EQ(set.PictureInPictureSourceTarget(nullptr), "pip");
}

TEST(PictureInPictureSourceEffectTest, BandsOnThePoolDrawTheSinglePassWindow) {
    PictureInPictureParams p = Settled();
    p.Width = 0.9f;
    p.Height = 0.9f;
    p.ContentFadeInStart = 0.2f; // turned, wobbling and with content
    const bool was = Orvanti::Rendering::ParallelRender::UseParallel.exchange(false);
    const FrameBuffer serial = Draw(p, Frame{.Time = 1.3f, .PipProgress = 0.6f}, 320, 200);
    Orvanti::Rendering::ParallelRender::UseParallel = true;
    const FrameBuffer parallel = Draw(p, Frame{.Time = 1.3f, .PipProgress = 0.6f}, 320, 200);
    Orvanti::Rendering::ParallelRender::UseParallel = was;
    EXPECT_EQ(serial.Pixels, parallel.Pixels);
    EXPECT_GT(Touched(serial), 100 * 100);
}

} // namespace PictureInPictureSourceEffectTestFile
