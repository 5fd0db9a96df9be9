/*
 * Drives whole-frame evaluation of TimelineSequencer from small timeline JSON written into a scene
 * folder. Each test loads a root document, calls BuildFrameState at chosen times and inspects the
 * frame's global params and its layer list. In that list, layers follow clip order and a clip
 * outside its window has no layer. The tests cover event pulses, clip windows and loops,
 * placeholder layers, switcher cross-fades and end behaviour, and envelopes that reach opacity,
 * params, modifiers and masks. Since a frame depends only on the time asked for, one sequencer is
 * queried repeatedly and out of order.
 */
#include <gtest/gtest.h>

#include "support/TimelineTestSupport.h"

namespace TimelineFrameEvaluationTestFile {

using namespace TimelineTest;
using Orvanti::Core::FrameState;
using Orvanti::Core::Effects::Params::ParamsAs;

namespace {
// Writes the text as root.json and loads it. The Recorder is local, so whatever it collects is
// dropped and a bad document shows up only as failed expectations.
TimelineSequencer FromText(const SceneFolder& dir, const std::string& root) {
    Recorder rec;
    return LoadTimeline(dir.Write("root.json", root), rec);
}

// Returns the first layer of the given kind, or null when the frame has none.
const Orvanti::Core::EffectLayer* LayerOf(const FrameState& f, SourceEffectKind kind) {
    for (const auto& l : *f.Layers)
        if (l.Kind == kind) return &l;
    return nullptr;
}
} // namespace

// A default-constructed sequencer still echoes the time, with no layers and default global params.
TEST(TimelineFrameEvaluationTest, NothingLoadedGivesAnEmptyFrame) {
    const FrameState f = TimelineSequencer().BuildFrameState(3.5f);
    EXPECT_EQ(f.Time, 3.5f);
    EXPECT_TRUE(f.Layers->empty());
    EXPECT_EQ(f.FrameParams, Orvanti::Core::GlobalFrameParams{});
}

TEST(TimelineFrameEvaluationTest, EventsDecayLinearlyAndCombineByMaximum) {
    SceneFolder dir;
    const auto seq = FromText(dir, R"({"clips": [{"endTime": 100}, {"endTime": 100}, {"endTime": 100,
          "modifiers": [{"id": "K"}, {"id": "other"}, {}]}],
        "events": [{"time": 10, "type": "Flash", "value": 0.6},
                   {"time": 10.1, "type": "flash", "value": 0.2, "target": "global"},
                   {"time": 20, "type": "Flash", "target": "LAYER: 1 "},
                   {"time": 20, "type": "Flash", "target": "layer:16"},
                   {"time": 20, "type": "Flash", "target": "layer:x"},
                   {"time": 30, "type": "FLASH", "target": "modifier:k", "value": 0.5, "decay": 1},
                   {"time": 40, "type": "Bloom", "value": 2, "decay": 2, "target": "layer:0"},
                   {"time": 40, "type": "vignette", "value": 0.5},
                   {"time": 40, "type": "Ripple", "decay": 0},
                   {"time": 40, "type": "Sparkle"}]})");
    struct Case {
        // Expected global values at time t. The Bloom event names layer:0 yet still drives the
        // global BloomBoost, and with value 2 and decay 2 it halves to 1 one second later. The
        // Ripple event with zero decay never shows.
        float t, flash, bloom, vignette, ripple;
    } cases[] = {
        {9.99f, 0, 0, 0, 0},     {10.0f, 0.6f, 0, 0, 0}, {10.175f, 0.3f, 0, 0, 0}, {10.5f, 0, 0, 0, 0},
        {10.1f, (1 - 0.1f / 0.35f) * 0.6f, 0, 0, 0}, // the larger of two, not the sum
        {41.0f, 0, 1.0f, 0, 0},  {40.0f, 0, 2.0f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        const FrameState f = seq.BuildFrameState(c.t);
        EXPECT_NEAR(f.FrameParams.FlashIntensity, c.flash, 1e-5f) << c.t;
        EXPECT_NEAR(f.FrameParams.BloomBoost, c.bloom, 1e-5f) << c.t;
        EXPECT_NEAR(f.FrameParams.Vignette, c.vignette, 1e-5f) << c.t;
        EXPECT_EQ(f.FrameParams.RipplePulse, c.ripple) << c.t;
    }
    // A layer-targeted flash raises only that layer's PulseIntensity, here layer 1 from the spaced
    // target, and leaves the global flash at 0.
    const FrameState layerPulse = seq.BuildFrameState(20.0f);
    EXPECT_EQ(layerPulse.FrameParams.FlashIntensity, 0.0f);
    EXPECT_EQ((*layerPulse.Layers)[0].PulseIntensity, 0.0f);
    EXPECT_EQ((*layerPulse.Layers)[1].PulseIntensity, 1.0f);
    EXPECT_EQ((*layerPulse.Layers)[2].PulseIntensity, 0.0f);

    // Half a second into the modifier flash with value 0.5 and decay 1 the pulse is 0.5 × (1 −
    // 0.5) = 0.25. Only the modifier whose id matches k in any case gets it.
    const FrameState modPulse = seq.BuildFrameState(30.5f);
    const auto& mods = *(*modPulse.Layers)[2].Modifiers;
    EXPECT_FLOAT_EQ(mods[0].PulseIntensity, 0.25f);
    EXPECT_EQ(mods[1].PulseIntensity, 0.0f);
    EXPECT_EQ(mods[2].PulseIntensity, 0.0f);
    EXPECT_EQ((*seq.BuildFrameState(29.0f).Layers)[2].Modifiers, seq.Clips()[2].Modifiers); // shared when untouched
}

// The Tunnel window runs from 5 s inclusive to 8 s exclusive, and its local time counts from its
// start. The switcher names the Text clip as both l and L, matching its id L in any case.
TEST(TimelineFrameEvaluationTest, ClipWindowsLoopsAndPlaceholders) {
    SceneFolder dir;
    const auto seq = FromText(dir, R"({"clips": [
        {"effect": "Tunnel", "startTime": 5, "endTime": 8, "blendMode": "screen", "renderTarget": "tex",
         "renderTargetUntil": 7, "useGpu": true},
        {"effect": "Text", "startTime": 0, "endTime": 2, "id": "L", "loop": true},
        {"effect": "Bitmap", "startTime": 0, "endTime": 2, "loop": true},
        {"effect": "BlobField", "startTime": 0, "endTime": 100, "opacity": 0.0005},
        {"effect": "Sperm", "startTime": 0, "endTime": 100}],
        "switchers": [{"startTime": 0, "endTime": 20, "clips": ["l"], "alwaysActive": ["L"]}]})");
    struct Case {
        float t;
        bool visible;
        float local;
    } window[] = {{4.999f, false, 0}, {5.0f, true, 0}, {6.0f, true, 1.0f}, {7.999f, true, 2.999f}, {8.0f, false, 0}};
    for (const Case& c : window) {
        const FrameState f = seq.BuildFrameState(c.t);
        const auto* l = LayerOf(f, SourceEffectKind::Tunnel);
        ASSERT_EQ(l != nullptr, c.visible) << c.t;
        if (l) {
            EXPECT_NEAR(l->ClipLocalSeconds, c.local, 1e-4f) << c.t;
        }
    }
    const auto f6 = seq.BuildFrameState(6.0f);
    const auto* tunnel = LayerOf(f6, SourceEffectKind::Tunnel);
    EXPECT_EQ(tunnel->RenderTarget, "tex");
    EXPECT_EQ(tunnel->BlendMode, Orvanti::Core::LayerBlendMode::Screen);
    EXPECT_TRUE(tunnel->UseGpu);
    // At 7 s renderTargetUntil has been reached, so the Tunnel has no render target.
    EXPECT_FALSE(LayerOf(seq.BuildFrameState(7.0f), SourceEffectKind::Tunnel)->RenderTarget.has_value());

    // Loop with id and a switcher: alive until 20 s, local time wraps every 2 s.
    for (float t : {2.5f, 7.0f, 19.9f}) {
        const FrameState f = seq.BuildFrameState(t);
        const auto* l = LayerOf(f, SourceEffectKind::Text);
        ASSERT_NE(l, nullptr) << t;
        EXPECT_NEAR(l->ClipLocalSeconds, std::fmod(t, 2.0f), 1e-4f) << t;
    }
    EXPECT_EQ(LayerOf(seq.BuildFrameState(20.0f), SourceEffectKind::Text), nullptr);
    EXPECT_EQ(LayerOf(seq.BuildFrameState(2.5f), SourceEffectKind::Bitmap), nullptr); // no id: loop changes nothing

    // The nearly invisible clip keeps its layer number as a placeholder.
    const auto f1 = seq.BuildFrameState(1.0f);
    // At 1 s the Tunnel is outside its window and has no layer, leaving Text, Bitmap, the
    // BlobField placeholder and Sperm.
    ASSERT_EQ(f1.Layers->size(), 4u);
    const auto& placeholder = (*f1.Layers)[2];
    EXPECT_EQ(placeholder.Kind, SourceEffectKind::BlobField);
    // The placeholder keeps its kind, but its opacity is forced to 0 and its blend mode and
    // modifiers are reset.
    EXPECT_EQ(placeholder.Opacity, 0.0f);
    EXPECT_EQ(placeholder.BlendMode, Orvanti::Core::LayerBlendMode::Over);
    EXPECT_EQ(placeholder.Modifiers, Orvanti::Core::EmptyModifiers());
    EXPECT_EQ((*f1.Layers)[3].Kind, SourceEffectKind::Sperm);
    // Frame evaluation is a pure function of the time.
    EXPECT_EQ(*seq.BuildFrameState(6.0f).Layers, *f6.Layers);
}

TEST(TimelineFrameEvaluationTest, SwitcherCrossFadesTargetsAndBackground) {
    // Collects layer opacities in layer order; with the clips below, index 0 is a and index 1 is
    // b.
    auto opacities = [](const TimelineSequencer& seq, float t) {
        const auto f = seq.BuildFrameState(t);
        std::vector<float> out;
        for (const auto& l : *f.Layers) out.push_back(l.Opacity);
        return out;
    };
    const std::string clips = R"("clips": [{"effect": "Tunnel", "id": "a", "endTime": 100},
                                           {"effect": "Text", "id": "B", "endTime": 100}])";
    // The switcher names A and b match the clip ids a and B in any case. Each step lasts 2 s, and
    // a change fades over 0.5 s.
    const std::string base = R"("startTime": 0, "endTime": 50, "clips": ["A", "b"], "periodSeconds": 2,
                                "transitionDuration": 0.5)";
    SceneFolder dir;
    const auto fade = FromText(dir, "{" + clips + R"(, "switchers": [{)" + base + R"(, "pattern": [0, 1]}]})");
    struct Case {
        // Each step change at 2 s and 4 s starts a 0.5 s fade, so at 4.125 s a is back in by 0.125
        // / 0.5 = 0.25 and b is out to 0.75. The first step is at full opacity from the start, as
        // the 0.1 s case shows.
        float t, a, b;
    } cases[] = {{1.0f, 1, 0}, {2.25f, 0.5f, 0.5f}, {3.0f, 0, 1}, {4.125f, 0.25f, 0.75f}, {0.1f, 1, 0}};
    for (const Case& c : cases) {
        const auto o = opacities(fade, c.t);
        EXPECT_NEAR(o[0], c.a, 1e-5f) << c.t;
        EXPECT_NEAR(o[1], c.b, 1e-5f) << c.t;
    }
    // An empty pattern shows only the first clip, even at 3 s where the two-step pattern had
    // switched.
    const auto single = FromText(dir, "{" + clips + R"(, "switchers": [{)" + base + R"(, "pattern": []}]})");
    EXPECT_EQ(opacities(single, 3.0f), (std::vector<float>{1, 0}));

    // Per-step targets: step 0 renders to the screen and step 1 to the texture tex.
    const auto targets =
        FromText(dir, "{" + clips + R"(, "switchers": [{)" + base + R"(, "pattern": [0, 1], "targets": ["screen", "tex"]}]})");
    const auto f3 = targets.BuildFrameState(3.0f);
    EXPECT_EQ((*f3.Layers)[0].Opacity, 0.0f);
    EXPECT_EQ((*f3.Layers)[1].RenderTarget, "tex");
    const auto f225 = targets.BuildFrameState(2.25f); // b fades in on its target, a fades out to the screen
    EXPECT_EQ((*f225.Layers)[1].RenderTarget, "tex");
    EXPECT_FALSE((*f225.Layers)[0].RenderTarget.has_value());

    // With keepLastFullscreenAsBackground, the last screen step stays at full opacity on the
    // screen while a texture step plays.
    const auto background = FromText(dir, "{" + clips + R"(, "switchers": [{)" + base +
                                              R"(, "pattern": [0, 1], "targets": ["screen", "tex"],
                                                   "keepLastFullscreenAsBackground": true}]})");
    EXPECT_EQ(opacities(background, 3.0f), (std::vector<float>{1, 1}));
    EXPECT_EQ(opacities(background, 2.25f)[0], 1.0f);
    EXPECT_FALSE((*background.BuildFrameState(3.0f).Layers)[0].RenderTarget.has_value());

    // Step helpers in isolation.
    SwitcherData s;
    s.Pattern = {0, 1, 2};
    // Targets repeat with the step index, so step 5 uses entry 2. A missing entry, or SCREEN in
    // any case, counts as fullscreen.
    s.Targets = std::vector<std::optional<std::string>>{"tex", std::nullopt, "SCREEN"};
    EXPECT_FALSE(TimelineSequencer::IsFullscreenStep(s, 0));
    EXPECT_TRUE(TimelineSequencer::IsFullscreenStep(s, 1));
    EXPECT_TRUE(TimelineSequencer::IsFullscreenStep(s, 5));
    // The search starts at the given step and walks back with wrap-around, so from step 0, which
    // renders to tex, it finds step 2.
    EXPECT_EQ(TimelineSequencer::FindLastFullscreenStep(s, 0), 2);
    s.Targets = std::vector<std::optional<std::string>>{"tex", "t2", "t3"};
    // With no fullscreen step anywhere the result is -1.
    EXPECT_EQ(TimelineSequencer::FindLastFullscreenStep(s, 1), -1);
    s.Targets.reset();
    // Without targets every step is fullscreen, so the given step itself is returned.
    EXPECT_EQ(TimelineSequencer::FindLastFullscreenStep(s, 1), 1);
}

TEST(TimelineFrameEvaluationTest, SwitcherEndBehaviour) {
    SceneFolder dir;
    const std::string clips = R"("clips": [{"effect": "Tunnel", "id": "a", "endTime": 100},
                                           {"effect": "Text", "id": "b", "endTime": 100, "opacity": 0.8},
                                           {"effect": "Bitmap", "id": "c", "endTime": 100}])";
    // Clips that are not kept fade out over the last second. The kept clip, named B and matched in
    // any case, fades in towards its own opacity of 0.8, so half way it is at 0.4.
    const auto seq = FromText(dir, "{" + clips + R"(, "switchers": [{"startTime": 0, "endTime": 10, "clips": ["a", "b"],
        "alwaysActive": ["c"], "endClipsAtEndTime": true, "keepClipAtEnd": "B", "endTransitionDuration": 1}]})");
    auto layers = [&](float t) { return *seq.BuildFrameState(t).Layers; };
    // Before the end fade: a shown (pattern [0]), b hidden, c always active.
    EXPECT_EQ(layers(5)[0].Opacity, 1.0f);
    EXPECT_EQ(layers(5)[1].Opacity, 0.0f);
    EXPECT_EQ(layers(5)[2].Opacity, 1.0f);
    // Half-way through the end fade: a and c fade out, b comes in towards its own opacity.
    EXPECT_NEAR(layers(9.5f)[0].Opacity, 0.5f, 1e-5f);
    EXPECT_NEAR(layers(9.5f)[1].Opacity, 0.4f, 1e-5f);
    EXPECT_NEAR(layers(9.5f)[2].Opacity, 0.5f, 1e-5f);
    // After the end: a and c are placeholders, b keeps its own opacity.
    EXPECT_EQ(layers(10)[0].Opacity, 0.0f);
    EXPECT_EQ(layers(10)[1].Opacity, 0.8f);
    EXPECT_EQ(layers(10)[2].Opacity, 0.0f);
    // A clip ended by the switcher is left as a placeholder with no params.
    EXPECT_EQ(layers(10)[0].Params, nullptr);
}

TEST(TimelineFrameEvaluationTest, EnvelopesDriveOpacityParamsModifiersAndMasks) {
    SceneFolder dir;
    // The clip runs from 10 s to 20 s, so 12.5 s is progress 0.25 and local time 2.5 s. Envelopes
    // without a modifierId act on the clip itself, and a modifierId names a modifier id or a mask
    // id, matched in any case.
    const auto seq = FromText(dir, R"({"clips": [{"effect": "Tunnel", "startTime": 10, "endTime": 20,
        "params": {"speed": 1, "count": 3},
        "mask": {"id": "blob", "opacity": 1},
        "modifiers": [{"type": "Bloom", "id": "glow", "opacity": 0.5, "params": {"amount": 1},
                       "mask": {"id": "strips", "count": 3}},
                      {"type": "Bloom", "params": {"amount": 1}, "mask": {"id": "strips2"}}],
        "envelopes": [
            {"param": "Opacity", "from": 0, "to": 1},
            {"param": "speed", "from": 0, "to": 20},
            {"param": "Speed", "from": 100, "to": 200, "startT": 2, "endT": 4, "timeUnit": "seconds"},
            {"param": "count", "from": 0, "to": 5},
            {"param": "nothing", "from": 0, "to": 5},
            {"modifierId": "GLOW", "param": "opacity", "from": 1, "to": 0},
            {"modifierId": "glow", "param": "amount", "from": 0, "to": 8},
            {"modifierId": "strips", "param": "count", "from": 3, "to": 7},
            {"modifierId": "strips2", "param": "opacity", "from": 0, "to": 1},
            {"modifierId": "blob", "param": "opacity", "from": 1, "to": 0}]}]})");
    const auto f = seq.BuildFrameState(12.5f); // progress 0.25
    const auto& l = (*f.Layers)[0];
    EXPECT_FLOAT_EQ(l.Opacity, 0.25f);
    const auto* p = ParamsAs<ProbeEffectParams>(l.Params);
    ASSERT_NE(p, nullptr);
    // The seconds envelope, with a 2 s to 4 s window, is at (2.5 − 2) / 2 = 0.25 and gives 125
    // instead of the earlier envelope's 5.
    EXPECT_FLOAT_EQ(p->Speed, 125.0f); // the later envelope wins while it applies
    EXPECT_EQ(p->Count, 1);            // 1.25 rounds to 1
    const auto& mods = *l.Modifiers;
    // The modifier's own opacity of 0.5 is scaled by the envelope value 1 − 0.25.
    EXPECT_FLOAT_EQ(mods[0].Opacity, 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(ParamsAs<ProbeModifierParams>(mods[0].Params)->Amount, 2.0f);
    // The modifier's mask answers to its own id, strips, and gets 3 + 0.25 × 4 = 4.
    EXPECT_FLOAT_EQ(mods[0].Mask->Count, 4.0f);
    EXPECT_EQ(mods[1], (*seq.Clips()[0].Modifiers)[1]); // no id, and "opacity" never reaches a strip mask
    // The layer mask, id blob, goes from 1 towards 0 and is at 0.75 at this progress.
    EXPECT_FLOAT_EQ(l.Mask->Opacity, 0.75f);
    // Before the seconds envelope starts the earlier one shows again.
    EXPECT_FLOAT_EQ(ParamsAs<ProbeEffectParams>((*seq.BuildFrameState(11.0f).Layers)[0].Params)->Speed, 2.0f);
    // The parsed record is never changed.
    EXPECT_EQ(ParamsAs<ProbeEffectParams>(seq.Clips()[0].Params)->Speed, 1.0f);
}

} // namespace TimelineFrameEvaluationTestFile
