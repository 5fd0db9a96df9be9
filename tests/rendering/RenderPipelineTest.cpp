/*
 * Drives RenderPipeline end to end with fake effects plugged into its Instances() set. The fake
 * sources fill their target or record the EffectContext they were given; the fake modifiers
 * invert, fill, shift rows or mix with the previous frame. Layered frames go through
 * ClearRenderTargetAssignments and then RenderFrame with a FrameState; the single-effect path goes
 * through RenderFrame with an EffectContext. The tests then read FeedbackBuffer,
 * PreviousFinalFrame, LayerHistory and TargetBuffers, and compare them byte for byte with pictures
 * rebuilt from PatternPixel, HalfSum and a saturating add, also with the thread pool on and off.
 */
#include "pipeline/RenderPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rendering/Blob2DFieldMotion.h"
#include "rendering/BlendModes.h"
#include "rendering/ParallelRender.h"
#include "support/TestFrames.h"

namespace RenderPipelineTestFile {

using namespace Orvanti::Rendering;
using namespace Orvanti::Core;
using Orvanti::Core::Effects::Params::BlobMaskParams;
using Orvanti::Core::Effects::Params::StripMaskParams;
using Orvanti::Core::Effects::Params::StripOrder;
using Orvanti::Core::Effects::Params::StripOrientation;
using Orvanti::Sequencing::SequencerState;

namespace {

// What a fake effect saw in its last calls.
struct Seen {
    int Calls = 0;
    // These start at −1, a value no clamped level takes, so an effect that was never called can be
    // told apart from one that saw 0.
    float Flash = -1.0f;
    float Raymarch = -1.0f, Scale = -1.0f;
    // These pointers are compared with the pipeline's own buffers to show which buffer an effect
    // was handed.
    const FrameBuffer* Input = nullptr;
    const FrameBuffer* Previous = nullptr;
    // Refilled from ctx.RenderedTargets on every call, so it holds the names seen by the last call
    // only.
    std::vector<std::string> Targets;
    // One entry per Apply call with the source's size, so a cropped run shows up as several short
    // heights.
    std::vector<std::pair<int, int>> Sizes;
};

class FillSource final : public Orvanti::Effects::Sources::ISourceEffect {
public:
    FillSource(uint32_t colour, Seen& seen) : colour_(colour), seen_(seen) {}
    // Records the context before filling, so tests can check what the pipeline passed to this
    // layer.
    void Render(const EffectContext& ctx, FrameBuffer& target) override {
        ++seen_.Calls;
        seen_.Flash = ctx.State.FlashIntensity;
        seen_.Raymarch = ctx.RaymarchQuality;
        seen_.Scale = ctx.ResolutionScale;
        seen_.Input = ctx.InputTexture;
        seen_.Previous = ctx.PreviousFrame;
        seen_.Targets.clear();
        if (ctx.RenderedTargets)
            for (const auto& n : *ctx.RenderedTargets) seen_.Targets.push_back(n);
        std::fill(target.Pixels.begin(), target.Pixels.end(), colour_);
    }

private:
    uint32_t colour_;
    Seen& seen_;
};

// Draws the top half of its target only, and says whether it covers the target as told.
class TopHalfSource final : public Orvanti::Effects::Sources::ISourceEffect {
public:
    TopHalfSource(uint32_t colour, bool covers) : colour_(colour), covers_(covers) {}
    // The answer decides whether the target is cleared first. Returning true while drawing only
    // the top half lets the stale lower half show.
    bool CoversTarget(const EffectContext&, const FrameBuffer&) const override { return covers_; }
    void Render(const EffectContext&, FrameBuffer& target) override {
        for (int y = 0; y < target.Height / 2; ++y) std::fill(target.Row(y), target.Row(y) + target.Width, colour_);
    }

private:
    uint32_t colour_;
    bool covers_;
};

// Pixel-local: inverts the colour channels, keeps alpha.
class InvertModifier final : public Orvanti::Effects::Modifiers::IModifierEffect {
public:
    explicit InvertModifier(Seen& seen) : seen_(seen) {}
    void Apply(const EffectContext& ctx, const FrameBuffer& source, FrameBuffer& destination) override {
        ++seen_.Calls;
        seen_.Flash = ctx.State.FlashIntensity;
        seen_.Previous = ctx.PreviousFrame;
        seen_.Sizes.emplace_back(source.Width, source.Height);
        // XOR with 0x00FFFFFF flips the colour bytes and keeps alpha: 0xFFC8C8C8 becomes
        // 0xFF373737, each 200 becoming 55.
        for (size_t i = 0; i < source.PixelCount(); ++i) destination.Pixels[i] = source.Pixels[i] ^ 0x00FFFFFFu;
    }

private:
    Seen& seen_;
};

class SolidModifier final : public Orvanti::Effects::Modifiers::IModifierEffect {
public:
    explicit SolidModifier(uint32_t colour) : colour_(colour) {}
    void Apply(const EffectContext&, const FrameBuffer&, FrameBuffer& destination) override {
        std::fill(destination.Pixels.begin(), destination.Pixels.end(), colour_);
    }

private:
    uint32_t colour_;
};

// A different picture every frame: pixel i at frame f.
uint32_t PatternPixel(size_t i, int frame) {
    return 0xFF000000u | ((static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(frame) * 40503u) & 0xFFFFFFu);
}

class PatternSource final : public Orvanti::Effects::Sources::ISourceEffect {
public:
    void Render(const EffectContext& ctx, FrameBuffer& target) override {
        // lround(Time × 60) turns the tests' Time = f/60 back into frame f despite rounding in the
        // division.
        const int frame = static_cast<int>(std::lround(ctx.Time * 60.0f));
        for (size_t i = 0; i < target.PixelCount(); ++i) target.Pixels[i] = PatternPixel(i, frame);
    }
};

// Writes even rows only (shifted three pixels left), so whatever was in the rest shows.
class EvenRowsShift final : public Orvanti::Effects::Modifiers::IModifierEffect {
public:
    void Apply(const EffectContext&, const FrameBuffer& source, FrameBuffer& destination) override {
        // Odd rows of the destination are left untouched. They therefore show whatever that buffer
        // held before, which reveals whether a stage starts from opaque black.
        for (int y = 0; y < source.Height; y += 2)
            for (int x = 0; x < source.Width; ++x) destination.Row(y)[x] = source.Row(y)[(x + 3) % source.Width];
    }
};

// Each byte is halved before adding, so no carry crosses into the next byte. Alpha halves too:
// 0xFF with 0xFF gives 0xFE, and HalfSum(0xFF204060, 0) = 0x7F102030.
uint32_t HalfSum(uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu); }

// Half a colour plus half of the previous finished frame.
class MixPreviousSource final : public Orvanti::Effects::Sources::ISourceEffect {
public:
    explicit MixPreviousSource(uint32_t colour) : colour_(colour) {}
    void Render(const EffectContext& ctx, FrameBuffer& target) override {
        for (size_t i = 0; i < target.PixelCount(); ++i)
            target.Pixels[i] = HalfSum(colour_, ctx.PreviousFrame->Pixels[i]);
    }

private:
    uint32_t colour_;
};

// Half of the input plus half of the previous finished frame.
class MixWithPrevious final : public Orvanti::Effects::Modifiers::IModifierEffect {
public:
    void Apply(const EffectContext& ctx, const FrameBuffer& source, FrameBuffer& destination) override {
        for (size_t i = 0; i < source.PixelCount(); ++i)
            destination.Pixels[i] = HalfSum(source.Pixels[i], ctx.PreviousFrame->Pixels[i]);
    }
};

// The 120 rows divide evenly into the 12 strip slots used below, 10 rows each.
constexpr int kW = 40, kH = 120;

struct Fixture {
    RenderPipeline pipeline{kW, kH};
    Seen a, b, modifier;
    Fixture() {
        // The two kinds get distinguishable fills and separate Seen records, so each test can tell
        // which source ran.
        pipeline.Instances().SetSource(SourceEffectKind::TestPattern, std::make_unique<FillSource>(0xFFC8C8C8, a));
        pipeline.Instances().SetSource(SourceEffectKind::RadialGradient, std::make_unique<FillSource>(0xFF204060, b));
    }
    void PlugModifier(LayerModifierKind kind) {
        pipeline.Instances().SetModifier(kind, std::make_unique<InvertModifier>(modifier));
    }
    void Render(std::vector<EffectLayer> layers, GlobalFrameParams params = {}, float time = 1.0f) {
        FrameState frame;
        frame.Layers = std::make_shared<const std::vector<EffectLayer>>(std::move(layers));
        frame.FrameParams = params;
        frame.Time = time;
        // Render-target assignments are cleared before every frame; the layered tests that skip
        // this fixture do the same by hand.
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, SequencerState{});
    }
    // Reads the finished frame from FeedbackBuffer in row-major order.
    uint32_t Pixel(int x, int y) const { return pipeline.FeedbackBuffer.Pixels[static_cast<size_t>(y) * kW + x]; }
};

EffectLayer Layer(SourceEffectKind kind, float opacity = 1.0f) {
    EffectLayer l;
    l.Kind = kind;
    l.Opacity = opacity;
    return l;
}

ModifierList Mods(std::vector<LayerModifier> m) { return std::make_shared<const std::vector<LayerModifier>>(std::move(m)); }

LayerModifier Mod(LayerModifierKind kind, float opacity = 1.0f) {
    LayerModifier m;
    m.Kind = kind;
    m.Opacity = opacity;
    return m;
}

} // namespace

TEST(RenderPipeline, OpacityThresholdSkipsLayersButNotTheirHistorySlot) {
    Fixture f;
    f.PlugModifier(LayerModifierKind::Feedback);
    EffectLayer faint = Layer(SourceEffectKind::TestPattern, 0.001f);
    EffectLayer visible = Layer(SourceEffectKind::RadialGradient, 0.0011f);
    visible.Modifiers = Mods({Mod(LayerModifierKind::Feedback)});
    f.Render({faint, visible});
    // 0.001 is skipped and 0.0011 is drawn, so the opacity cut-off lies between them.
    EXPECT_EQ(f.a.Calls, 0);
    EXPECT_EQ(f.b.Calls, 1);
    // The skipped layer took index 0, so the drawn one reads and fills history slot 1.
    EXPECT_EQ(f.modifier.Previous, &f.pipeline.LayerHistory[1]);
    // Slot 1 holds the chain's result, the inverted gradient 0xFF204060 ^ 0x00FFFFFF = 0xFFDFBF9F.
    // Slot 0 keeps its zero start.
    EXPECT_EQ(f.pipeline.LayerHistory[1].Pixels[0], 0xFF204060u ^ 0x00FFFFFFu);
    EXPECT_EQ(f.pipeline.LayerHistory[0].Pixels[0], 0u);
}

TEST(RenderPipeline, NinthScreenLayerKeepsNoHistory) {
    Fixture f;
    f.PlugModifier(LayerModifierKind::Feedback);
    // Eight invisible layers take history slots 0 to 7 and leave none for the ninth. Its feedback
    // modifier therefore falls back to PreviousFinalFrame.
    std::vector<EffectLayer> layers(8, Layer(SourceEffectKind::TestPattern, 0.0f));
    EffectLayer ninth = Layer(SourceEffectKind::RadialGradient);
    ninth.Modifiers = Mods({Mod(LayerModifierKind::Feedback)});
    layers.push_back(ninth);
    f.Render(layers);
    EXPECT_EQ(f.modifier.Previous, &f.pipeline.PreviousFinalFrame);
    for (const auto& h : f.pipeline.LayerHistory) EXPECT_EQ(h.Pixels[0], 0u);
}

TEST(RenderPipeline, MaskAtZeroOpacitySkipsTheSource) {
    Fixture f;
    EffectLayer masked = Layer(SourceEffectKind::TestPattern);
    masked.Mask = BlobMaskParams{};
    masked.Mask->Opacity = 0.0f;
    masked.Mask->OutlineWidth = 2.0f;
    f.Render({masked});
    // At mask opacity 0 the source is never called and the frame stays opaque black, despite the
    // outline width.
    EXPECT_EQ(f.a.Calls, 0);
    EXPECT_TRUE(std::all_of(f.pipeline.FeedbackBuffer.Pixels.begin(), f.pipeline.FeedbackBuffer.Pixels.end(),
                            [](uint32_t p) { return p == 0xFF000000u; }));
}

TEST(RenderPipeline, RenderTargetSlotsAndNames) {
    Fixture f;
    auto target = [](const char* name, SourceEffectKind kind = SourceEffectKind::RadialGradient) {
        EffectLayer l = Layer(kind);
        l.RenderTarget = name;
        return l;
    };
    // "Tex" and "tex" share a slot; the target layer is never composited; screen layers get it as input.
    f.Render({target("Tex"), target("tex"), Layer(SourceEffectKind::TestPattern, 0.0011f)});
    // Both target layers render into the same slot, so the gradient source runs twice, and the
    // slot keeps the first spelling of the name.
    EXPECT_EQ(f.b.Calls, 2);
    EXPECT_EQ(f.pipeline.TargetName(0), std::optional<std::string_view>("Tex"));
    EXPECT_FALSE(f.pipeline.TargetName(1).has_value());
    // The faint screen layer is handed slot 0 as its InputTexture.
    EXPECT_EQ(f.a.Input, &f.pipeline.TargetBuffers[0]);
    EXPECT_EQ(f.a.Targets, std::vector<std::string>{"Tex"});
    EXPECT_EQ(f.pipeline.TargetBuffers[0].Pixels[0], 0xFF204060u);

    // Nine distinct names: the ninth layer is not rendered but its name still counts as rendered.
    Fixture g;
    std::vector<EffectLayer> layers;
    for (int i = 0; i < 9; ++i) layers.push_back(target(("t" + std::to_string(i)).c_str()));
    EffectLayer gpu = target("gpu");
    gpu.UseGpu = true;
    EffectLayer faint = target("faint");
    faint.Opacity = 0.001f;
    layers.push_back(gpu);
    layers.push_back(faint);
    layers.push_back(Layer(SourceEffectKind::TestPattern));
    g.Render(layers);
    // Only t0 to t7 get one of the eight slots, so the gradient runs 8 times and t8 has no buffer.
    // Lookups ignore case, as "T7" and "T8" show.
    EXPECT_EQ(g.b.Calls, 8);
    EXPECT_EQ(g.pipeline.GetRenderTarget("t8"), nullptr);
    EXPECT_EQ(g.pipeline.GetRenderTarget("T7"), &g.pipeline.TargetBuffers[7]);
    EXPECT_EQ(g.a.Targets.size(), 9u);
    EXPECT_TRUE(g.pipeline.RenderedTargets().count("T8"));
    // Target layers drawn on the GPU or skipped for low opacity are not listed as rendered.
    EXPECT_FALSE(g.pipeline.RenderedTargets().count("gpu"));
    EXPECT_FALSE(g.pipeline.RenderedTargets().count("faint"));
    EXPECT_EQ(g.a.Input, nullptr); // no "tex" this frame
    // Only the screen layer reached the frame (Additive over black).
    EXPECT_EQ(g.Pixel(0, 0), 0xFFC8C8C8u);
}

TEST(RenderPipeline, FaintLayersRenderAtLowerQuality) {
    struct Case {
        float opacity, raymarch, scale, expectRaymarch, expectScale;
    } cases[] = {
        {0.4f, 1.0f, 1.0f, 0.75f, 0.8703704f},
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {0.8f, 0.6f, 0.9f, 0.6f, 0.9f},
        {0.0011f, 1.0f, 1.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        // Full opacity keeps the requested quality, and so does 0.8 with (0.6, 0.9). Opacity 0.4
        // lowers (1, 1) to (0.75, about 0.870), and 0.0011 lowers it to (0.5, 0.5).
        const auto q = RenderPipeline::LayerQuality(c.opacity, c.raymarch, c.scale);
        EXPECT_NEAR(q.Raymarch, c.expectRaymarch, 1e-3f) << c.opacity;
        EXPECT_NEAR(q.Scale, c.expectScale, 1e-3f) << c.opacity;
    }
    Fixture f;
    // The same reduced values must reach the source through its EffectContext.
    f.Render({Layer(SourceEffectKind::TestPattern, 0.4f)});
    EXPECT_NEAR(f.a.Raymarch, 0.75f, 1e-5f);
    EXPECT_NEAR(f.a.Scale, 0.8703704f, 1e-4f);
}

TEST(RenderPipeline, FlashLevelsReachLayersAndModifiers) {
    struct Case {
        float frameFlash, layerPulse, modifierPulse, expectLayer, expectModifier;
    } cases[] = {
        {0.8f, 0.3f, 0.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.2f, 0.1f, 0.3f, 0.3f, 0.6f},
        {0.0f, -0.5f, 0.2f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.PlugModifier(LayerModifierKind::Kaleidoscope);
        f.pipeline.Instances().SetModifier(LayerModifierKind::Glitcher, nullptr);
        EffectLayer l = Layer(SourceEffectKind::TestPattern);
        l.PulseIntensity = c.layerPulse;
        LayerModifier m = Mod(LayerModifierKind::Kaleidoscope);
        m.PulseIntensity = c.modifierPulse;
        l.Modifiers = Mods({m});
        GlobalFrameParams p;
        p.FlashIntensity = c.frameFlash;
        f.Render({l}, p);
        // The layer sees the frame flash plus its own pulse, clamped to [0, 1]: 0.8 + 0.3 gives 1,
        // and 0 − 0.5 gives 0. The modifier expectations match its pulse added to the unclamped
        // layer sum. For example, 0 − 0.5 + 0.2 = −0.3 clamps to 0, and 0.2 + 0.1 + 0.3 = 0.6.
        EXPECT_NEAR(f.a.Flash, c.expectLayer, 1e-6f) << c.frameFlash << " " << c.layerPulse;
        EXPECT_NEAR(f.modifier.Flash, c.expectModifier, 1e-6f) << c.modifierPulse;
    }
}

// A named namespace: the record's binding function stays declared only (never read from JSON).
namespace RenderPipelineTestRecords {
struct FakeBloomParams {
    float Strength = 0.6f;
    float Radius = 6.0f;
};
ORVANTI_RECORD(FakeBloomParams, Strength, Radius)
} // namespace RenderPipelineTestRecords
using RenderPipelineTestRecords::FakeBloomParams;

TEST(RenderPipeline, NoOpModifierRules) {
    Fixture f;
    const auto bloom = Orvanti::Core::Effects::Params::MakeParams(FakeBloomParams{});
    // Before the record types exist nothing can be "exactly" their record: always skipped.
    EXPECT_TRUE(f.pipeline.IsModifierNoOp(LayerModifierKind::Posterize, bloom));
    EXPECT_TRUE(f.pipeline.IsModifierNoOp(LayerModifierKind::Contour, nullptr));
    EXPECT_TRUE(f.pipeline.IsModifierNoOp(LayerModifierKind::Bloom, nullptr));
    // Kaleidoscope and Warp are not no-ops even with null params.
    EXPECT_FALSE(f.pipeline.IsModifierNoOp(LayerModifierKind::Kaleidoscope, nullptr));
    EXPECT_FALSE(f.pipeline.IsModifierNoOp(LayerModifierKind::Warp, nullptr));
    // Registers a Bloom instance with a no-op rule as the fourth argument, and from then on the
    // rule decides. Default params (Strength 0.6, Radius 6) run; Radius 0 or null params are
    // skipped.
    f.pipeline.Instances().SetModifier(LayerModifierKind::Bloom, std::make_unique<SolidModifier>(0xFF010203), nullptr,
                                       [](const EffectSet::ParamsPtr& p) {
                                           const auto* r = Orvanti::Core::Effects::Params::ParamsAs<FakeBloomParams>(p);
                                           return !r || r->Strength <= 0.0005f || r->Radius <= 0.0f;
                                       });
    EXPECT_FALSE(f.pipeline.IsModifierNoOp(LayerModifierKind::Bloom, bloom));
    EXPECT_TRUE(f.pipeline.IsModifierNoOp(LayerModifierKind::Bloom,
                                          Orvanti::Core::Effects::Params::MakeParams(FakeBloomParams{0.6f, 0.0f})));
    EXPECT_TRUE(f.pipeline.IsModifierNoOp(LayerModifierKind::Bloom, nullptr));
}

TEST(RenderPipeline, ModifierChainOpacityAndSkips) {
    struct Case {
        const char* what;
        LayerModifier modifier;
        uint32_t expected;
    } cases[] = {
        // 200 and its inverse 55 mixed half and half: trunc(127.5) = 127.
        {"half opacity mixes input and output", Mod(LayerModifierKind::Kaleidoscope, 0.5f), 0xFF7F7F7F},
        {"full opacity replaces", Mod(LayerModifierKind::Kaleidoscope), 0xFF373737},
        {"zero opacity is skipped", Mod(LayerModifierKind::Kaleidoscope, 0.0f), 0xFFC8C8C8},
        {"unknown kind leaves the layer", Mod(static_cast<LayerModifierKind>(42)), 0xFFC8C8C8},
        {"missing instance passes through", Mod(LayerModifierKind::Glitcher), 0xFFC8C8C8},
        {"no-op posterize is skipped", Mod(LayerModifierKind::Posterize), 0xFFC8C8C8},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.PlugModifier(LayerModifierKind::Kaleidoscope);
        // Glitcher is unplugged, so its case exercises a kind that has no instance.
        f.pipeline.Instances().SetModifier(LayerModifierKind::Glitcher, nullptr);
        EffectLayer l = Layer(SourceEffectKind::TestPattern);
        l.Modifiers = Mods({c.modifier});
        f.Render({l});
        EXPECT_EQ(f.Pixel(3, 3), c.expected) << c.what;
    }
}

TEST(RenderPipeline, PostEffectsPickSinglePassOrCombined) {
    struct Case {
        const char* what;
        GlobalFrameParams params;
        uint32_t centre;
    } cases[] = {
        {"flash alone, unscaled", {0.1f, 0.0f, 0.0f, 0.0f}, 0xFF191919},
        // Combined: scale max(1, 120/200) = 1; pixel (20, 60) sits half a pixel off the centre,
        // v = 1 − 0.5 × 0.5/3920.5 < 1, so 25 × v truncates to 24.
        {"flash and vignette combined", {0.1f, 0.0f, 0.5f, 0.0f}, 0xFF181818},
        {"inactive levels do nothing", {0.001f, 0.001f, 0.001f, 0.0f}, 0xFF000000},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Render({}, c.params);
        // Pixel (20, 60) of the 40×120 frame. With no layers the composite is opaque black, so the
        // value comes from the post effects alone; flash alone gives trunc(0.1 × 255) = 25 = 0x19.
        EXPECT_EQ(f.pipeline.FeedbackBuffer.Pixels[60 * kW + 20], c.centre) << c.what;
    }
    // Vignette alone darkens the corners only.
    Fixture v;
    v.Render({Layer(SourceEffectKind::TestPattern)}, {0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(v.Pixel(0, 0), 0xFF000000u);
    // Combined pass on a 400-row frame: flash trunc(0.1 × 255 × 2) = 51 in the centre.
    RenderPipeline tall(41, 401);
    FrameState frame;
    frame.FrameParams = {0.1f, 0.0f, 0.5f, 0.0f};
    tall.RenderFrame(frame, 1.0f / 60.0f, SequencerState{});
    EXPECT_EQ(tall.FeedbackBuffer.Pixels[200 * 41 + 20], 0xFF333333u);
}

TEST(RenderPipeline, SingleEffectOutputStages) {
    struct Case {
        int outputStage;
        uint32_t expected;
    } cases[] = {{0, 0xFFC8C8C8}, {1, 0xFF373737}, {2, 0xFF00FF00}};
    for (const Case& c : cases) {
        Fixture f;
        f.PlugModifier(LayerModifierKind::Warp);
        f.pipeline.Instances().SetModifier(LayerModifierKind::Feedback, std::make_unique<SolidModifier>(0xFF00FF00));
        SequencerState state;
        state.SelectedKind = static_cast<int>(SourceEffectKind::TestPattern);
        state.OutputStage = c.outputStage;
        state.WarpEnabled = true;
        state.FeedbackEnabled = true;
        // The single-effect path takes an EffectContext: SelectedKind picks the source, and the
        // two flags switch the global stages on.
        const EffectContext ctx{.Time = 0.5f, .DeltaTime = 1.0f / 60.0f, .State = state};
        f.pipeline.RenderFrame(ctx);
        EXPECT_EQ(f.Pixel(5, 5), c.expected) << c.outputStage;
        // The shown stage is also kept as the next previous frame.
        EXPECT_EQ(f.pipeline.PreviousFinalFrame.Pixels[5], c.expected);
    }
    // Missing warp and feedback instances pass the frame on.
    Fixture g;
    g.pipeline.Instances().SetModifier(LayerModifierKind::Warp, nullptr);
    g.pipeline.Instances().SetModifier(LayerModifierKind::Feedback, nullptr);
    SequencerState state;
    state.SelectedKind = static_cast<int>(SourceEffectKind::TestPattern);
    state.WarpEnabled = state.FeedbackEnabled = true;
    g.pipeline.RenderFrame(EffectContext{.Time = 0.5f, .DeltaTime = 1.0f / 60.0f, .State = state});
    EXPECT_EQ(g.Pixel(5, 5), 0xFFC8C8C8u);
}

// A source that leaves pixels alone gets a cleared target every time: transparent for a
// screen layer, opaque black for a render target and for the single-effect composite, even
// when the buffer last held another layer. One that says it covers its target is not
// cleared (here it breaks that promise, so last contents show through).
TEST(RenderPipeline, TargetsAreClearedUnlessTheSourceCoversThem) {
    constexpr uint32_t kTop = 0xFF102030;
    const uint32_t kUnder = 0xFFC8C8C8; // the fixture's test-pattern fill
    for (bool covers : {false, true}) {
        SCOPED_TRACE(covers ? "covering" : "not covering");
        Fixture f;
        f.pipeline.Instances().SetSource(SourceEffectKind::LineField, std::make_unique<TopHalfSource>(kTop, covers));
        EffectLayer target = Layer(SourceEffectKind::LineField);
        target.RenderTarget = "tex";
        for (int frame = 0; frame < 2; ++frame)
            f.Render({Layer(SourceEffectKind::TestPattern), Layer(SourceEffectKind::LineField), target});
        // Uncleared, the layer buffer still holds the first layer's picture, added a second time.
        EXPECT_EQ(f.Pixel(3, 5), 0xFFD8E8F8u);
        // In the lower half, a cleared transparent layer adds nothing over the 0xC8 pattern. An
        // uncleared one adds the stale 0xC8 again, and 200 + 200 saturates to 0xFF.
        EXPECT_EQ(f.Pixel(3, kH - 5), covers ? 0xFFFFFFFFu : kUnder);
        const FrameBuffer& tex = *f.pipeline.GetRenderTarget("tex");
        EXPECT_EQ(tex.Pixels[5 * kW + 3], kTop);
        // In the target buffer, an uncleared lower half still shows the pattern fill, and a
        // cleared one is opaque black.
        EXPECT_EQ(tex.Pixels[(kH - 5) * kW + 3], covers ? kUnder : 0xFF000000u) << "render target";

        SequencerState state;
        state.SelectedKind = static_cast<int>(SourceEffectKind::LineField);
        f.pipeline.RenderFrame(EffectContext{.Time = 0.5f, .DeltaTime = 1.0f / 60.0f, .State = state});
        EXPECT_EQ(f.Pixel(3, 5), kTop);
        // The lower half is checked only in the cleared case, since otherwise it depends on what
        // the buffer held last.
        if (!covers) EXPECT_EQ(f.Pixel(3, kH - 5), 0xFF000000u) << "single-effect composite";
    }
}

// Without post effects and stages the last drawn layer's composite is also written into the
// previous frame. Whichever layer that is (a later one faint, masked to nothing, or on the
// GPU), layers before it still read last frame's picture, and the previous frame ends equal
// to the finished one. Layers add at full opacity, so the reference is a saturating add.
TEST(RenderPipeline, PreviousFrameIsTheFinishedFrameWhicheverLayerIsLast) {
    const auto saturatingAdd = [](uint32_t a, uint32_t b) {
        uint32_t out = 0xFF000000u;
        // Example: 0xC8 + 0x60 = 0x128 clamps to 0xFF.
        for (int sh = 0; sh < 24; sh += 8) out |= std::min(((a >> sh) & 255u) + ((b >> sh) & 255u), 255u) << sh;
        return out;
    };
    EffectLayer pattern = Layer(SourceEffectKind::TestPattern);
    EffectLayer mixed = Layer(SourceEffectKind::RadialGradient);
    EffectLayer faint = Layer(SourceEffectKind::RadialGradient, 0.001f);
    EffectLayer masked = Layer(SourceEffectKind::RadialGradient);
    masked.Mask = BlobMaskParams{};
    masked.Mask->Opacity = 0.0f;
    EffectLayer gpu = Layer(SourceEffectKind::RadialGradient);
    gpu.UseGpu = true;
    struct Case {
        const char* what;
        std::vector<EffectLayer> layers;
        std::vector<bool> drawnMixed; // per drawn CPU layer: pattern (false) or the mixed gradient (true)
    } cases[] = {
        {"mixed layer last", {pattern, mixed}, {false, true}},
        {"mixed layer first", {mixed, pattern}, {true, false}},
        {"faint layer after", {mixed, pattern, faint}, {true, false}},
        {"masked-out layer after", {pattern, mixed, masked}, {false, true}},
        {"GPU layer after", {pattern, mixed, gpu}, {false, true}},
    };
    // A GPU layer may read the previous frame too: this one keeps what it saw.
    struct PreviousReadingGpuHost final : IGpuLayerHost {
        std::vector<uint32_t>* Seen = nullptr;
        void RenderLayer(const EffectLayer&, const EffectContext& ctx, int, int) override {
            *Seen = ctx.PreviousFrame->Pixels;
        }
        bool Present(const FrameBuffer&, int, int, LayerBlendMode, float) override { return true; }
        void Dispose() override {}
    };
    const size_t n = static_cast<size_t>(kW) * kH;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderPipeline pipeline(kW, kH);
        pipeline.Instances().SetSource(SourceEffectKind::TestPattern, std::make_unique<PatternSource>());
        pipeline.Instances().SetSource(SourceEffectKind::RadialGradient, std::make_unique<MixPreviousSource>(0xFF204060));
        std::vector<uint32_t> gpuSaw;
        // The factory hands each host a pointer to gpuSaw. gpuSaw stays empty unless a GPU layer
        // is drawn, and that gates the check below.
        pipeline.GpuLayerHostFactory = [&gpuSaw] {
            auto host = std::make_unique<PreviousReadingGpuHost>();
            host->Seen = &gpuSaw;
            return host;
        };
        FrameState frame;
        frame.Layers = std::make_shared<const std::vector<EffectLayer>>(c.layers);
        // The pipeline's previous frame is expected to start as zero pixels, which the first
        // frame's mixed layer reads.
        std::vector<uint32_t> previous(n, 0u);
        for (int f = 0; f < 3; ++f) {
            std::vector<uint32_t> expected(n, 0xFF000000u);
            for (bool isMixed : c.drawnMixed)
                for (size_t i = 0; i < n; ++i)
                    expected[i] = saturatingAdd(expected[i], isMixed ? HalfSum(0xFF204060u, previous[i]) : PatternPixel(i, f));
            frame.Time = static_cast<float>(f) / 60.0f;
            pipeline.ClearRenderTargetAssignments();
            pipeline.RenderFrame(frame, 1.0f / 60.0f, SequencerState{});
            ASSERT_EQ(pipeline.FeedbackBuffer.Pixels, expected) << "frame " << f;
            // The previous frame must end equal to the finished frame even when the last layer
            // drew nothing.
            ASSERT_EQ(pipeline.PreviousFinalFrame.Pixels, expected) << "frame " << f;
            if (!gpuSaw.empty()) ASSERT_EQ(gpuSaw, previous) << "frame " << f;
            previous = expected;
        }
    }
}

// Warp and feedback switched on and off from frame to frame, on the pool and on one thread,
// against the stages written out plainly: a stage that is on starts from opaque black, one
// that is off passes its input on, and the chosen output is also the next previous frame.
TEST(RenderPipeline, GlobalStagesFollowThePlainReferenceAcrossToggles) {
    struct Step {
        bool warp, feedback;
        int outputStage;
    } steps[] = {{true, true, 2},  {false, false, 2}, {true, false, 2}, {false, true, 2}, {true, true, 1},
                 {false, true, 1}, {true, false, 0},  {false, false, 1}, {true, true, 2}};
    const size_t n = static_cast<size_t>(kW) * kH;
    for (bool parallel : {true, false}) {
        // Sets the pool switch for this pass, so the same steps run both on the pool and on one
        // thread.
        TestFrames::ScopedValue<std::atomic<bool>> pool(ParallelRender::UseParallel, parallel);
        RenderPipeline pipeline(kW, kH);
        pipeline.Instances().SetSource(SourceEffectKind::TestPattern, std::make_unique<PatternSource>());
        pipeline.Instances().SetModifier(LayerModifierKind::Warp, std::make_unique<EvenRowsShift>());
        pipeline.Instances().SetModifier(LayerModifierKind::Feedback, std::make_unique<MixWithPrevious>());
        std::vector<uint32_t> previous(n, 0u);
        for (int frame = 0; frame < static_cast<int>(std::size(steps)); ++frame) {
            const Step& s = steps[frame];
            // In the reference, warped starts opaque black, so its odd rows stay black when the
            // warp is on; feedback mixes with the previous output.
            std::vector<uint32_t> composite(n), warped(n, 0xFF000000u), final(n);
            for (size_t i = 0; i < n; ++i) composite[i] = PatternPixel(i, frame);
            if (s.warp) {
                for (int y = 0; y < kH; y += 2)
                    for (int x = 0; x < kW; ++x) warped[y * kW + x] = composite[y * kW + (x + 3) % kW];
            } else {
                warped = composite;
            }
            for (size_t i = 0; i < n; ++i) final[i] = s.feedback ? HalfSum(warped[i], previous[i]) : warped[i];
            // Output stage 0, 1 or 2 picks composite, warped or final, and that choice becomes the
            // next frame's previous.
            const std::vector<uint32_t>& out = s.outputStage == 0 ? composite : s.outputStage == 1 ? warped : final;

            SequencerState state;
            state.SelectedKind = static_cast<int>(SourceEffectKind::TestPattern);
            state.WarpEnabled = s.warp;
            state.FeedbackEnabled = s.feedback;
            state.OutputStage = s.outputStage;
            pipeline.RenderFrame(EffectContext{.Time = static_cast<float>(frame) / 60.0f, .DeltaTime = 1.0f / 60.0f,
                                               .PreviousFrame = &pipeline.PreviousFinalFrame, .State = state});
            EXPECT_EQ(pipeline.FeedbackBuffer.Pixels, out) << "frame " << frame << " parallel " << parallel;
            EXPECT_EQ(pipeline.PreviousFinalFrame.Pixels, out) << "frame " << frame << " parallel " << parallel;
            previous = out;
        }
    }
}

// The layered path gives the same bytes on the pool as on one thread, render targets and
// layer history included; an empty scene after a busy one is plain opaque black, and the
// flash and the feedback stage still see a black composite, not last frame's.
TEST(RenderPipeline, LayeredFramesMatchOneThreadAndEmptySceneIsBlack) {
    struct Run {
        std::vector<uint32_t> Final, Previous, Target, History;
    };
    auto run = [](bool parallel, bool stages) {
        TestFrames::ScopedValue<std::atomic<bool>> pool(ParallelRender::UseParallel, parallel);
        RenderPipeline pipeline(kW, kH);
        pipeline.Instances().SetSource(SourceEffectKind::TestPattern, std::make_unique<PatternSource>());
        pipeline.Instances().SetModifier(LayerModifierKind::Warp, std::make_unique<EvenRowsShift>());
        pipeline.Instances().SetModifier(LayerModifierKind::Feedback, std::make_unique<MixWithPrevious>());
        EffectLayer target = Layer(SourceEffectKind::TestPattern);
        target.RenderTarget = "tex";
        EffectLayer screen = Layer(SourceEffectKind::TestPattern, 0.7f);
        screen.BlendMode = LayerBlendMode::Over;
        screen.Modifiers = Mods({Mod(LayerModifierKind::Feedback)});
        FrameState frame;
        frame.Layers = std::make_shared<const std::vector<EffectLayer>>(std::vector<EffectLayer>{target, screen});
        frame.FrameParams = {0.2f, 0.3f, 0.4f, 0.0f};
        SequencerState state;
        state.WarpEnabled = state.FeedbackEnabled = stages;
        for (int i = 0; i < 3; ++i) {
            frame.Time = static_cast<float>(i) / 60.0f;
            pipeline.ClearRenderTargetAssignments();
            pipeline.RenderFrame(frame, 1.0f / 60.0f, state);
        }
        Run r{pipeline.FeedbackBuffer.Pixels, pipeline.PreviousFinalFrame.Pixels,
              pipeline.GetRenderTarget("tex")->Pixels, pipeline.LayerHistory[0].Pixels};
        // Then nothing at all, with the stages off.
        pipeline.ClearRenderTargetAssignments();
        // An empty scene with all stages off must leave both the output and the previous frame
        // opaque black, not last frame's picture.
        pipeline.RenderFrame(FrameState{}, 1.0f / 60.0f, SequencerState{});
        const auto black = [](const FrameBuffer& b) {
            return std::all_of(b.Pixels.begin(), b.Pixels.end(), [](uint32_t p) { return p == 0xFF000000u; });
        };
        EXPECT_TRUE(black(pipeline.FeedbackBuffer));
        EXPECT_TRUE(black(pipeline.PreviousFinalFrame));
        // An empty scene still gets the flash, and feedback reads the black composite.
        FrameState flashed;
        flashed.FrameParams.FlashIntensity = 0.5f;
        pipeline.RenderFrame(flashed, 1.0f / 60.0f, SequencerState{});
        FrameBuffer expected(kW, kH);
        std::fill(expected.Pixels.begin(), expected.Pixels.end(), 0xFF000000u);
        // The static ApplyFlash on an opaque black frame is the reference for a flashed empty
        // scene.
        RenderPipeline::ApplyFlash(expected, 0.5f);
        EXPECT_EQ(pipeline.FeedbackBuffer.Pixels, expected.Pixels);
        EXPECT_FALSE(black(pipeline.FeedbackBuffer));
        SequencerState feedbackOnly;
        feedbackOnly.FeedbackEnabled = true;
        pipeline.RenderFrame(FrameState{}, 1.0f / 60.0f, feedbackOnly);
        // With feedback on and nothing drawn, the composite is black and the previous frame is the
        // flashed one. Each pixel is therefore HalfSum(0xFF000000, flashed).
        for (uint32_t& p : expected.Pixels) p = HalfSum(0xFF000000u, p);
        EXPECT_EQ(pipeline.FeedbackBuffer.Pixels, expected.Pixels);
        return r;
    };
    for (bool stages : {false, true}) {
        // Each run builds its own pipeline, so the pooled and serial runs start from the same
        // state.
        const Run pooled = run(true, stages), serial = run(false, stages);
        EXPECT_EQ(pooled.Final, serial.Final) << stages;
        EXPECT_EQ(pooled.Previous, serial.Previous) << stages;
        EXPECT_EQ(pooled.Target, serial.Target) << stages;
        EXPECT_EQ(pooled.History, serial.History) << stages;
        // A non-black result keeps the pooled-versus-serial comparison meaningful.
        EXPECT_NE(pooled.Final, std::vector<uint32_t>(pooled.Final.size(), 0xFF000000u)) << stages;
    }
}

TEST(RenderPipeline, TelemetryFoldRule) {
    StageTiming t;
    // The first sample is taken as is and the peak starts at 0. Later samples move Ms a tenth of
    // the way: 10 + (20 − 10) × 0.1 = 11, then 11 + (0 − 11) × 0.1 = 9.9, while the peak keeps 11.
    t.AddSample(10.0);
    EXPECT_EQ(t.Ms, 10.0);
    EXPECT_EQ(t.PeakMs, 0.0);
    t.AddSample(20.0);
    EXPECT_DOUBLE_EQ(t.Ms, 11.0);
    EXPECT_DOUBLE_EQ(t.PeakMs, 11.0);
    t.AddSample(0.0);
    EXPECT_DOUBLE_EQ(t.Ms, 9.9);
    EXPECT_DOUBLE_EQ(t.PeakMs, 11.0);

    Fixture f;
    f.Render({Layer(SourceEffectKind::TestPattern)});
    // After one frame, the entry at index 1 and the Clear stage hold positive times, and the peak
    // is still 0.
    EXPECT_GT(f.pipeline.Timings.Sources[1].Ms, 0.0);
    EXPECT_EQ(f.pipeline.Timings.Sources[1].PeakMs, 0.0);
    EXPECT_GT(f.pipeline.Timings.Stages[static_cast<int>(PipelineStage::Clear)].Ms, 0.0);
    EXPECT_EQ(f.pipeline.Timings.Sources.size(), 35u); // kinds 35..41 have no entry
}

TEST(RenderPipeline, PooledBuffersAreBoundedAt64Sizes) {
    Fixture f;
    RenderPipeline::BufferPool pool;
    FrameBuffer& first = f.pipeline.Pooled(pool, 4, 3);
    first.Pixels[0] = 7;
    EXPECT_EQ(&f.pipeline.Pooled(pool, 4, 3), &first);
    EXPECT_EQ(first.Pixels[0], 7u); // returned as left, not cleared
    for (int i = 1; i < 64; ++i) f.pipeline.Pooled(pool, 4, 3 + i);
    // Sixty-four distinct sizes fill the pool. The sixty-fifth, 99×1, empties it and starts again
    // with one entry.
    EXPECT_EQ(pool.size(), 64u);
    FrameBuffer& fresh = f.pipeline.Pooled(pool, 99, 1);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(fresh.Width, 99);
}

TEST(RenderPipeline, MaskCropEnvironmentRule) {
    EXPECT_TRUE(RenderPipeline::MaskCropFromEnvironment(nullptr));
    EXPECT_FALSE(RenderPipeline::MaskCropFromEnvironment("1"));
    // Only the exact string "1" turns cropping off. Null, empty and near misses such as " 1" or
    // "11" leave it on.
    for (const char* v : {"true", "0", "1 ", " 1", "11", ""}) EXPECT_TRUE(RenderPipeline::MaskCropFromEnvironment(v)) << v;
}

namespace {

// Horizontal strips in slots 0, 1, 2 of 12 over 120 rows: runs [1, 9), [11, 19), [21, 29).
StripMaskParams ThreeStrips() {
    StripMaskParams m;
    // 12 slots over 120 rows make 10-row slots, and each strip's 8-row run sits one row in from
    // its slot's edges.
    m.Slots = 12;
    m.Count = 3.0f;
    m.Order = StripOrder::Forward;
    m.LifetimeSteps = 1.0f;
    m.Attack = 0.0f;
    m.Release = 0.0f;
    m.PeriodSeconds = 1.0f;
    return m;
}

// The modifier's call sizes and the finished frame of one masked render.
struct MaskedRun {
    std::vector<std::pair<int, int>> sizes;
    std::vector<uint32_t> pixels;
};

MaskedRun RenderMasked(LayerModifierKind kind, StripMaskParams mask, float opacity = 1.0f, bool crop = true) {
    Fixture f;
    f.PlugModifier(kind);
    EffectLayer l = Layer(SourceEffectKind::TestPattern);
    LayerModifier m = Mod(kind, opacity);
    m.Mask = mask;
    l.Modifiers = Mods({m});
    {
        // The braces end the scoped crop setting right after the render.
        const TestFrames::ScopedValue<bool> cropping(RenderPipeline::MaskCropEnabled, crop);
        f.Render({l}, {}, 0.5f);
    }
    return {f.modifier.Sizes, f.pipeline.FeedbackBuffer.Pixels};
}

} // namespace

TEST(RenderPipeline, MaskedModifierCropsOnlyWhereAllowed) {
    const StripMaskParams three = ThreeStrips();
    using P = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        LayerModifierKind kind;
        StripMaskParams mask;
        bool crop;
        P sizes;
    } cases[] = {
        {"colour grading runs on the strips' rows", LayerModifierKind::ColorGrading, three, true, P{{40, 8}, {40, 8}, {40, 8}}},
        {"contour gains a row each side", LayerModifierKind::Contour, three, true, P{{40, 10}, {40, 10}, {40, 10}}},
        {"posterize crops too", LayerModifierKind::Posterize, three, true, P{{40, 8}, {40, 8}, {40, 8}}},
        {"other kinds run whole", LayerModifierKind::Kaleidoscope, three, true, P{{40, 120}}},
        {"switched off by the environment", LayerModifierKind::ColorGrading, three, false, P{{40, 120}}},
    };
    for (const Case& c : cases) {
        // Posterize and Contour need a no-op rule saying "not a no-op" to run at all.
        Fixture f;
        f.pipeline.Instances().SetModifier(c.kind, std::make_unique<InvertModifier>(f.modifier), nullptr,
                                           [](const EffectSet::ParamsPtr&) { return false; });
        EffectLayer l = Layer(SourceEffectKind::TestPattern);
        LayerModifier m = Mod(c.kind);
        m.Mask = c.mask;
        l.Modifiers = Mods({m});
        {
            const TestFrames::ScopedValue<bool> cropping(RenderPipeline::MaskCropEnabled, c.crop);
            f.Render({l}, {}, 0.5f);
        }
        // Cropped runs give one 40×8 call per strip, or 40×10 for Contour. Uncropped runs give a
        // single 40×120 call.
        EXPECT_EQ(f.modifier.Sizes, c.sizes) << c.what;
        EXPECT_EQ(f.Pixel(3, 0), 0xFFC8C8C8u) << c.what; // outside the strips
        // Row 5 lies inside the first run [1, 9) at weight 1, so the pixel is fully inverted. Row
        // 0 is outside every strip.
        EXPECT_EQ(f.Pixel(3, 5), 0xFF373737u) << c.what; // strip centre, weight 1
    }
    StripMaskParams both = three;
    both.Orientation = StripOrientation::Both;
    // Strips in both orientations, and 12 strips filling every slot, both run on the whole frame.
    EXPECT_EQ(RenderMasked(LayerModifierKind::ColorGrading, both).sizes, (P{{40, 120}}));
    StripMaskParams wide = three;
    wide.Count = 12.0f;
    EXPECT_EQ(RenderMasked(LayerModifierKind::ColorGrading, wide).sizes, (P{{40, 120}}));
}

TEST(RenderPipeline, CroppedAndWholeMaskedModifiersAgree) {
    StripMaskParams m = ThreeStrips();
    m.Feather = 0.6f;
    // Feathered edges at opacity 0.7 must blend identically whether the modifier ran on crops or
    // on the whole frame. The vertical case with 4 slots covers the other orientation.
    EXPECT_EQ(RenderMasked(LayerModifierKind::ColorGrading, m, 0.7f, true).pixels,
              RenderMasked(LayerModifierKind::ColorGrading, m, 0.7f, false).pixels);
    m.Orientation = StripOrientation::Vertical;
    m.Slots = 4;
    EXPECT_EQ(RenderMasked(LayerModifierKind::ColorGrading, m, 0.7f, true).pixels,
              RenderMasked(LayerModifierKind::ColorGrading, m, 0.7f, false).pixels);
}

TEST(RenderPipeline, MaskedModifierEdgeCases) {
    StripMaskParams none = ThreeStrips();
    none.Count = 0.0f;
    const MaskedRun zero = RenderMasked(LayerModifierKind::ColorGrading, none);
    // With zero strips the modifier is never called and the layer is left untouched.
    EXPECT_TRUE(zero.sizes.empty());
    EXPECT_EQ(zero.pixels[5 * kW], 0xFFC8C8C8u);

    StripMaskParams thin = ThreeStrips();
    thin.RegionX0 = 0.5f;
    thin.RegionX1 = 0.51f; // 0.4 pixels wide
    const MaskedRun narrow = RenderMasked(LayerModifierKind::ColorGrading, thin);
    // A region under one pixel wide leads to no call at all.
    EXPECT_TRUE(narrow.sizes.empty());

    // Opacity 0.5 at strip weight 1: weight 128 of each, (128 × 55 + 128 × 200) >> 8 = 127.
    StripMaskParams solid = ThreeStrips();
    solid.Thickness = 1.0f;
    solid.Feather = 0.0f;
    EXPECT_EQ(RenderMasked(LayerModifierKind::Kaleidoscope, solid, 0.5f).pixels[5 * kW + 3], 0xFF7F7F7Fu);

    // Vertical strips confined to the top right: nothing left of 0.55 W or below 0.45 H.
    StripMaskParams corner = ThreeStrips();
    corner.Orientation = StripOrientation::Vertical;
    corner.Slots = 3;
    corner.Thickness = 1.0f;
    corner.Feather = 0.0f;
    corner.RegionX0 = 0.55f;
    corner.RegionX1 = 1.0f;
    corner.RegionY0 = 0.0f;
    corner.RegionY1 = 0.45f;
    // Region x 0.55..1 starts at column 22, and y 0..0.45 ends before row 54. So (10, 10) lies
    // left of the region, (30, 10) inside a strip, and (30, 100) below it.
    const MaskedRun c = RenderMasked(LayerModifierKind::Kaleidoscope, corner);
    EXPECT_EQ(c.pixels[10 * kW + 10], 0xFFC8C8C8u);
    EXPECT_EQ(c.pixels[10 * kW + 30], 0xFF373737u);
    EXPECT_EQ(c.pixels[100 * kW + 30], 0xFFC8C8C8u);
}

TEST(RenderPipeline, BlobMaskRoundsCountAndScalesCoverage) {
    struct Case {
        float blobCount;
        int emitted;
        float layerOpacity, maskOpacity;
    } cases[] = {{2.5f, 2, 1.0f, 1.0f}, {3.5f, 4, 1.0f, 1.0f}, {1000.0f, 256, 1.0f, 1.0f}, {5.0f, 5, 0.5f, 0.5f}};
    // 2.5 blobs give 2, 3.5 give 4, and 1000 clamps to 256. Coverage scales by layer times mask
    // opacity, 0.5 × 0.5 = 0.25.
    for (const Case& c : cases) {
        Fixture f;
        EffectLayer l = Layer(SourceEffectKind::TestPattern, c.layerOpacity);
        l.Mask = BlobMaskParams{};
        l.Mask->BlobCount = c.blobCount;
        l.Mask->Opacity = c.maskOpacity;
        l.ClipLocalSeconds = 2.0f;
        // ClipLocalSeconds 2, not frame time 7, drives the blob motion, as the hand-driven
        // emission at time 2 shows.
        f.Render({l}, {}, 7.0f);
        // Expected: the renderer driven by hand at clip time 2 with the rounded count.
        Orvanti::Effects::Sources::Blob2DRenderer r;
        r.Begin(kW, kH);
        const BlobMaskParams& m = *l.Mask;
        Orvanti::Effects::Sources::Blob2DFieldMotion::Emit(r, c.emitted, m.BaseRadius, m.RadiusVariation, m.Speed,
                                                          m.SpeedVariation, m.Bounds, m.Seed, 2.0f, kW, kH);
        FrameBuffer expected(kW, kH);
        std::fill(expected.Pixels.begin(), expected.Pixels.end(), 0xFF000000u);
        FrameBuffer layer(kW, kH);
        std::fill(layer.Pixels.begin(), layer.Pixels.end(), 0xFFC8C8C8u);
        r.CompositeMask(expected, layer, m.Threshold, m.EdgeSoftness, c.layerOpacity * c.maskOpacity);
        EXPECT_EQ(f.pipeline.FeedbackBuffer.Pixels, expected.Pixels) << c.blobCount;
    }
}

TEST(RenderPipeline, BlobMaskOutlineOnTransparentLayer) {
    Fixture f;
    f.pipeline.Instances().SetSource(SourceEffectKind::TestPattern, std::make_unique<FillSource>(0x00FFFFFF, f.a));
    EffectLayer l = Layer(SourceEffectKind::TestPattern);
    l.Mask = BlobMaskParams{};
    l.Mask->OutlineWidth = 2.0f;
    f.Render({l});
    const auto& px = f.pipeline.FeedbackBuffer.Pixels;
    // Counts pixels of the finished frame that have any colour bit set.
    const auto lit = std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0x00FFFFFFu) != 0; });
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, static_cast<long>(px.size()) / 2); // a band, not a fill
}

namespace {
class CountingPresenter final : public IFramePresenter {
public:
    int Calls = 0;
    bool Throw = false;
    // The count rises even when the call throws, so a test can check that the presenter was
    // reached.
    void Present(const FrameBuffer&, int, int) override {
        ++Calls;
        if (Throw) throw std::runtime_error("present failed");
    }
};

class FakeGpuHost final : public IGpuLayerHost {
public:
    int Layers = 0, Presents = 0;
    void RenderLayer(const EffectLayer&, const EffectContext& ctx, int width, int height) override {
        ++Layers;
        EXPECT_EQ(width, kW);
        EXPECT_EQ(height, kH);
        EXPECT_EQ(ctx.State.FlashIntensity, 0.0f); // GPU layers get the default state
    }
    bool Present(const FrameBuffer&, int, int, LayerBlendMode mode, float opacity) override {
        ++Presents;
        // The host must receive the layer's blend mode and opacity unchanged at present time.
        EXPECT_EQ(mode, LayerBlendMode::Screen);
        EXPECT_FLOAT_EQ(opacity, 0.6f);
        return true;
    }
    void Dispose() override {}
};
} // namespace

TEST(RenderPipeline, SourceSelectionFallsBackToParticles) {
    Fixture f;
    Seen particles;
    f.pipeline.Instances().SetSource(SourceEffectKind::Particles, std::make_unique<FillSource>(0xFF010101, particles));
    // Particles is the fallback: ShaderToy, kind 42 and kind −1 all resolve to its instance, while
    // a plugged kind resolves to its own.
    auto* p = f.pipeline.SelectSource(SourceEffectKind::Particles);
    EXPECT_EQ(f.pipeline.SelectSource(SourceEffectKind::ShaderToy), p);
    EXPECT_EQ(f.pipeline.SelectSource(static_cast<SourceEffectKind>(42)), p);
    EXPECT_EQ(f.pipeline.SelectSource(static_cast<SourceEffectKind>(-1)), p);
    EXPECT_NE(f.pipeline.SelectSource(SourceEffectKind::TestPattern), p);
    f.pipeline.Instances().SetSource(SourceEffectKind::TextureStudio, nullptr); // unplugged: renders nothing
    // An unplugged kind gets no source and no fallback, so the frame stays opaque black.
    EXPECT_EQ(f.pipeline.SelectSource(SourceEffectKind::TextureStudio), nullptr);
    f.Render({Layer(SourceEffectKind::TextureStudio)});
    EXPECT_EQ(f.Pixel(1, 1), 0xFF000000u);
    f.Render({Layer(SourceEffectKind::ShaderToy)});
    EXPECT_EQ(particles.Calls, 1);
}

TEST(RenderPipeline, GpuLayersGoToTheHostAndPresentOverTheFrame) {
    Fixture f;
    CountingPresenter presenter;
    f.pipeline.PresentFrame(presenter, 800, 600);
    // With no GPU layer drawn, the CPU frame goes to the presenter.
    EXPECT_EQ(presenter.Calls, 1);
    FakeGpuHost* host = nullptr;
    // host is set only if the pipeline calls the factory, which the ASSERT below requires.
    f.pipeline.GpuLayerHostFactory = [&host] {
        auto h = std::make_unique<FakeGpuHost>();
        host = h.get();
        return h;
    };
    EffectLayer gpu = Layer(SourceEffectKind::TestPattern, 0.6f);
    gpu.UseGpu = true;
    gpu.BlendMode = LayerBlendMode::Screen;
    f.Render({gpu});
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Layers, 1);
    EXPECT_EQ(f.a.Calls, 0);                  // no CPU source
    EXPECT_EQ(f.Pixel(1, 1), 0xFF000000u);    // and no composite
    EXPECT_TRUE(f.pipeline.GpuLayerDrawn);
    f.pipeline.PresentFrame(presenter, 800, 600);
    EXPECT_EQ(host->Presents, 1);
    // After a GPU layer, presenting goes to the host instead, so the presenter count stays at 1.
    EXPECT_EQ(presenter.Calls, 1);
    f.Render({});
    // A frame without GPU layers clears the flag again.
    EXPECT_FALSE(f.pipeline.GpuLayerDrawn);
}

TEST(RenderPipeline, PresentIsTimedEvenWhenItFails) {
    Fixture f;
    CountingPresenter presenter;
    presenter.Throw = true;
    EXPECT_THROW(f.pipeline.PresentFrame(presenter, 10, 10), std::runtime_error);
    EXPECT_GT(f.pipeline.Timings.Stages[static_cast<int>(PipelineStage::Present)].Ms, 0.0);
}

TEST(RenderPipeline, EmptyAndOddSizedFramesRenderEverything) {
    // A 0×0, a 1×1 and an odd 3×70 frame each run a blob-masked layer with an outline, a
    // strip-masked modifier and all three post effects at 0.5.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{3, 70}}) {
        RenderPipeline p(w, h);
        Seen seen;
        p.Instances().SetSource(SourceEffectKind::TestPattern, std::make_unique<FillSource>(0xFF808080, seen));
        p.Instances().SetModifier(LayerModifierKind::ColorGrading, std::make_unique<InvertModifier>(seen));
        EffectLayer masked = Layer(SourceEffectKind::TestPattern);
        masked.Mask = BlobMaskParams{};
        masked.Mask->OutlineWidth = 1.0f;
        EffectLayer stripped = Layer(SourceEffectKind::TestPattern);
        LayerModifier m = Mod(LayerModifierKind::ColorGrading);
        m.Mask = StripMaskParams{};
        stripped.Modifiers = Mods({m});
        FrameState frame;
        frame.Layers = std::make_shared<const std::vector<EffectLayer>>(std::vector<EffectLayer>{masked, stripped});
        frame.FrameParams = {0.5f, 0.5f, 0.5f, 0.0f};
        frame.Time = 1.0f;
        EXPECT_NO_THROW(p.RenderFrame(frame, 1.0f / 60.0f, SequencerState{})) << w << "x" << h;
    }
}

// Each layer's history is its chain's result of the frame before, frame after frame, whichever
// working buffer the chain ended in (one modifier ends in the scratch buffer, two in the layer
// buffer), masked or not; the frame is the results composited in order.
TEST(RenderPipeline, LayerHistoryFollowsEachChainOverFrames) {
    RenderPipeline pipeline(kW, kH);
    Seen seen;
    pipeline.Instances().SetSource(SourceEffectKind::TestPattern, std::make_unique<PatternSource>());
    pipeline.Instances().SetSource(SourceEffectKind::RadialGradient, std::make_unique<FillSource>(0xFF204060, seen));
    pipeline.Instances().SetModifier(LayerModifierKind::Feedback, std::make_unique<MixWithPrevious>());
    pipeline.Instances().SetModifier(LayerModifierKind::Kaleidoscope, std::make_unique<InvertModifier>(seen));
    EffectLayer pattern = Layer(SourceEffectKind::TestPattern);
    pattern.Modifiers = Mods({Mod(LayerModifierKind::Feedback)});
    EffectLayer inverted = Layer(SourceEffectKind::RadialGradient, 0.6f);
    inverted.BlendMode = LayerBlendMode::Over;
    inverted.Modifiers = Mods({Mod(LayerModifierKind::Feedback), Mod(LayerModifierKind::Kaleidoscope)});
    EffectLayer masked = Layer(SourceEffectKind::TestPattern);
    masked.Mask = BlobMaskParams{};
    masked.Modifiers = Mods({Mod(LayerModifierKind::Kaleidoscope), Mod(LayerModifierKind::Feedback)});
    FrameState frame;
    frame.Layers = std::make_shared<const std::vector<EffectLayer>>(std::vector<EffectLayer>{pattern, inverted, masked});

    // References for the three history slots, starting from the zero pixels the slots hold before
    // the first frame.
    std::vector<uint32_t> h0(kW * kH, 0u), h1(kW * kH, 0u), h2(kW * kH, 0u);
    for (int f = 0; f < 4; ++f) {
        frame.Time = static_cast<float>(f) / 60.0f;
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, SequencerState{});
        for (size_t i = 0; i < h0.size(); ++i) {
            // Slot 0 is feedback over the pattern. Slot 1 is feedback then invert, so the
            // inversion comes last. Slot 2 is invert first and then feedback, and the masked layer
            // follows it just the same.
            h0[i] = HalfSum(PatternPixel(i, f), h0[i]);
            h1[i] = HalfSum(0xFF204060u, h1[i]) ^ 0x00FFFFFFu;
            h2[i] = HalfSum(PatternPixel(i, f) ^ 0x00FFFFFFu, h2[i]);
        }
        ASSERT_EQ(pipeline.LayerHistory[0].Pixels, h0) << "frame " << f;
        ASSERT_EQ(pipeline.LayerHistory[1].Pixels, h1) << "frame " << f;
        ASSERT_EQ(pipeline.LayerHistory[2].Pixels, h2) << "frame " << f;
        if (f == 3) {
            // Without the masked layer, the frame is the two results laid on black.
            frame.Layers = std::make_shared<const std::vector<EffectLayer>>(std::vector<EffectLayer>{pattern, inverted});
            frame.Time = 4.0f / 60.0f;
            // An extra frame, without ClearRenderTargetAssignments and with the masked layer
            // dropped. The expected frame composites both chain results over opaque black with
            // each layer's blend mode and opacity.
            pipeline.RenderFrame(frame, 1.0f / 60.0f, SequencerState{});
            FrameBuffer expected(kW, kH), r0(kW, kH), r1(kW, kH);
            std::fill(expected.Pixels.begin(), expected.Pixels.end(), 0xFF000000u);
            for (size_t i = 0; i < h0.size(); ++i) {
                r0.Pixels[i] = HalfSum(PatternPixel(i, 4), h0[i]);
                r1.Pixels[i] = HalfSum(0xFF204060u, h1[i]) ^ 0x00FFFFFFu;
            }
            BlendModes::Composite(expected, r0, 1.0f, pattern.BlendMode, RenderPipeline::UseSimd);
            BlendModes::Composite(expected, r1, 0.6f, LayerBlendMode::Over, RenderPipeline::UseSimd);
            EXPECT_EQ(pipeline.FeedbackBuffer.Pixels, expected.Pixels);
            EXPECT_EQ(pipeline.LayerHistory[0].Pixels, r0.Pixels);
            EXPECT_EQ(pipeline.LayerHistory[1].Pixels, r1.Pixels);
        }
    }
}

} // namespace RenderPipelineTestFile
