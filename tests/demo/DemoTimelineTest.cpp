// The embedded show: demo.json and its scenes read from the copies compiled into the
// player (the assets root points at an empty folder). Every name in them must mean
// something, because the reader falls back silently (a misspelt effect plays Particles,
// an unknown key is skipped); the show must end with the soundtrack, never go black
// except on the beat left dark before the first drop, and render in every section.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/TimelineJsonContext.h"
#include "platform/AssetLoader.h"
#include "core/frame/LayerModifierKind.h"
#include "app/ServiceWiring.h"
#include "pipeline/EffectCatalog.h"
#include "core/frame/SourceEffectKind.h"
#include "core/Numeric.h"
#include "effects/sources/bitmap/BitmapParams.h"
#include "core/frame/BlobMaskParams.h"
#include "pipeline/RenderPipeline.h"
#include "core/frame/StripMaskParams.h"
#include "core/frame/SequencerState.h"
#include "sequencing/timeline/KindRecordTable.h"
#include "core/json/SceneJson.h"
#include "sequencing/timeline/TimelineSequencer.h"
#include "support/ScopedAssetsRoot.h"
#include "support/TempDir.h"

namespace DemoTimelineTestFile {

using namespace Orvanti;
using namespace Orvanti::Sequencing::Timeline;
using Core::Effects::Params::BlobMaskParams;
using Core::Effects::Params::StripMaskParams;

namespace {

constexpr float kBar = 12.0f / 7.0f; // 140 BPM, four beats a bar
constexpr float kBeat = kBar / 4.0f;

struct Section {
    const char* Name;
    float Start;
    float End;
};
// The soundtrack's sections in bars; the show ends with the tail at 167.57 s.
constexpr std::array<Section, 7> kSections{{
    {"intro", 0 * kBar, 16 * kBar},
    {"build 1", 16 * kBar, 24 * kBar},
    {"drop 1", 24 * kBar, 40 * kBar},
    {"breakdown", 40 * kBar, 52 * kBar},
    {"build 2", 52 * kBar, 56 * kBar},
    {"drop 2", 56 * kBar, 80 * kBar},
    {"outro", 80 * kBar, 96 * kBar + 3.0f},
}};

class DemoTimelineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WireServices(); }

    void SetUp() override {
        TimelineServices services;
        services.ReadAllText = [](const std::string& path) { return Core::AssetLoader::ReadAllText(path); };
        services.AssetExists = [](const std::string& path) { return Core::AssetLoader::Exists(path); };
        services.Warning = [this](const std::string& line) { warnings.push_back(line); };
        sequencer = std::make_unique<TimelineSequencer>(std::move(services));
        sequencer->Load((emptyRoot.Path() / "demo.json").string());
    }

    Testing::TempDir emptyRoot;
    Testing::ScopedAssetsRoot root{emptyRoot.Str()};
    std::vector<std::string> warnings;
    std::unique_ptr<TimelineSequencer> sequencer;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return Core::Num::ToLowerAscii(a) == Core::Num::ToLowerAscii(b);
}

bool OneOf(std::string_view value, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return EqualsIgnoreCase(value, n); });
}

// Every key of a params or mask object must be a member of its record.
void ExpectKeysOf(const RecordBinding* record, const json::value& object, const std::string& where) {
    ASSERT_TRUE(object.is_object()) << where;
    for (const auto& kv : object.as_object()) {
        ASSERT_NE(record, nullptr) << where << ": no record takes '" << kv.key() << "'";
        EXPECT_GE(record->FindMember(kv.key()), 0) << where << ": " << record->Name << " has no '" << kv.key() << "'";
    }
}

// The film grain soft-lit over the whole show: it only textures what lies below it.
bool IsGrainOverlay(const Core::EffectLayer& l) {
    return l.Kind == SourceEffectKind::Bitmap && l.BlendMode == Core::LayerBlendMode::SoftLight;
}

// The screen layers that actually show (render-target layers feed others), the grain aside.
int VisibleScreenLayers(const Core::FrameState& frame) {
    return static_cast<int>(std::count_if(frame.Layers->begin(), frame.Layers->end(), [](const Core::EffectLayer& l) {
        return l.Opacity > Rendering::RenderPipeline::kSkipOpacity && !l.RenderTarget && !IsGrainOverlay(l);
    }));
}

} // namespace

TEST_F(DemoTimelineTest, EveryNameAndKeyInTheShowMeansSomething) {
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    const KindRecordTable& kinds = DefaultKindRecords();
    const RecordBinding& blobMask = BindingOf<BlobMaskParams>();
    const RecordBinding& stripMask = BindingOf<StripMaskParams>();
    std::vector<std::string> clipIds, modifierIds;

    ASSERT_FALSE(sequencer->Clips().empty());
    for (const auto& parsed : sequencer->Clips()) {
        const ClipData& clip = parsed.Clip;
        const std::string where = clip.Effect + " at " + std::to_string(clip.StartTime) + " s";
        SourceEffectKind kind{};
        ASSERT_TRUE(Detail::TryEnumFromName(clip.Effect, kind)) << where;
        EXPECT_TRUE(OneOf(clip.BlendMode, {"Over", "Additive", "Multiply", "Screen", "SoftLight"})) << where;
        EXPECT_GT(clip.EndTime, clip.StartTime) << where;
        const RecordBinding* effectRecord = kinds.ForEffect(kind);
        // forEach copies carry "text", "x" and "y"; only kinds with a record read params.
        if (clip.Params && effectRecord != nullptr) ExpectKeysOf(effectRecord, *clip.Params, where);
        if (clip.Mask) ExpectKeysOf(&blobMask, *clip.Mask, where + " mask");
        if (clip.Id) clipIds.push_back(*clip.Id);

        // Envelope addresses: the layer, a modifier of the clip, a strip mask or the blob mask.
        std::vector<std::pair<std::string, const RecordBinding*>> targets;
        if (clip.Mask && clip.Mask->as_object().contains("id"))
            targets.emplace_back(std::string(clip.Mask->at("id").as_string()), &blobMask);
        for (const ClipModifierData& m : clip.Modifiers.value_or(std::vector<ClipModifierData>{})) {
            Core::LayerModifierKind modifierKind{};
            ASSERT_TRUE(Detail::TryEnumFromName(m.Type, modifierKind)) << where << ": " << m.Type;
            const RecordBinding* modifierRecord = kinds.ForModifier(modifierKind);
            if (m.Params) ExpectKeysOf(modifierRecord, *m.Params, where + " " + m.Type);
            if (m.Mask) {
                ExpectKeysOf(&stripMask, *m.Mask, where + " " + m.Type + " mask");
                if (m.Mask->as_object().contains("id"))
                    targets.emplace_back(std::string(m.Mask->at("id").as_string()), &stripMask);
            }
            if (m.Id) {
                targets.emplace_back(*m.Id, modifierRecord);
                modifierIds.push_back(*m.Id);
            }
        }
        for (const EnvelopeData& e : clip.Envelopes.value_or(std::vector<EnvelopeData>{})) {
            const std::string at = where + " envelope '" + e.Param + "'";
            EXPECT_TRUE(OneOf(e.Curve, {"Linear", "EaseIn", "EaseOut", "EaseInOut", "Bell", "SinePulse", "Triangle"}))
                << at;
            EXPECT_TRUE(OneOf(e.TimeUnit, {"Normalized", "Seconds"})) << at;
            EXPECT_TRUE(!e.Anchor || OneOf(*e.Anchor, {"Start", "End", "Span"})) << at;
            if (!e.ModifierId) {
                EXPECT_TRUE(EqualsIgnoreCase(e.Param, "opacity") ||
                            (effectRecord != nullptr && effectRecord->FindMember(e.Param) >= 0))
                    << at;
                continue;
            }
            bool reaches = false;
            for (const auto& [id, record] : targets)
                if (EqualsIgnoreCase(id, *e.ModifierId))
                    reaches = reaches || EqualsIgnoreCase(e.Param, "opacity") ||
                              (record != nullptr && record->FindMember(e.Param) >= 0);
            EXPECT_TRUE(reaches) << at << " on '" << *e.ModifierId << "'";
        }
    }

    const TimelineData& data = *sequencer->Data();
    for (const SwitcherData& s : data.Switchers) {
        for (const std::string& id : s.Clips)
            EXPECT_GE(TimelineSequencer::IndexOfIgnoreCase(clipIds, id), 0) << "switcher names '" << id << "'";
        for (int slot : s.Pattern) EXPECT_TRUE(slot >= 0 && slot < static_cast<int>(s.Clips.size()));
        // A pattern slot without a target entry would draw to the screen instead.
        if (s.Targets) {
            EXPECT_GE(s.Targets->size(), s.Pattern.size());
        }
    }
    for (const EventData& e : data.Events) {
        EXPECT_TRUE(OneOf(e.Type, {"Flash", "Bloom", "Vignette", "Ripple"})) << e.Type;
        if (e.Target && e.Target->rfind("modifier:", 0) == 0) {
            EXPECT_GE(TimelineSequencer::IndexOfIgnoreCase(modifierIds, e.Target->substr(9)), 0) << *e.Target;
        }
    }
}

// Every effect and every modifier the player has must be seen in the show: drawn on the
// screen, into a render target or on the GPU, at a visible opacity at some moment. A
// switcher slot that never comes up, or an envelope that never lifts a layer, does not
// count. Two kinds that are still being written wait for their registration: once a
// build registers them, they must appear too.
TEST_F(DemoTimelineTest, EveryEffectAndModifierKindIsSeenSomewhere) {
    const auto& catalog = Rendering::EffectCatalog();
    auto awaited = [&](SourceEffectKind kind) {
        const bool pending = kind == SourceEffectKind::AlienLifeform || kind == SourceEffectKind::TubeWeave;
        return pending && catalog.Source(kind).Create == nullptr && catalog.Source(kind).Record == nullptr;
    };
    std::array<bool, kSourceEffectKindCount> seen{};
    std::array<bool, Core::kLayerModifierKindCount> seenModifier{};
    const float duration = sequencer->Duration();
    for (int i = 0; static_cast<float>(i) / 20.0f < duration; ++i) {
        const Core::FrameState frame = sequencer->BuildFrameState(static_cast<float>(i) / 20.0f);
        for (const Core::EffectLayer& layer : *frame.Layers) {
            if (layer.Opacity <= Rendering::RenderPipeline::kSkipOpacity) continue;
            seen.at(static_cast<size_t>(layer.Kind)) = true;
            if (layer.UseGpu) continue; // a GPU layer skips its modifier chain
            for (const Core::LayerModifier& m : *layer.Modifiers)
                if (m.Opacity > 0.001f) seenModifier.at(static_cast<size_t>(m.Kind)) = true;
        }
    }
    for (size_t k = 0; k < kSourceEffectKindCount; ++k) {
        const auto kind = static_cast<SourceEffectKind>(k);
        if (!awaited(kind)) {
            EXPECT_TRUE(seen[k]) << Core::Records::EnumName(kind) << " never shows";
        }
    }
    for (size_t k = 0; k < Core::kLayerModifierKindCount; ++k)
        EXPECT_TRUE(seenModifier[k]) << Core::Records::EnumName(static_cast<Core::LayerModifierKind>(k))
                                     << " never applies";
}

// The show is cut to the music: every clip comes and goes on a beat, and the switchers
// start on a bar and cut on whole beats. A time typed one digit off shows up here.
TEST_F(DemoTimelineTest, ClipsAndCutsLandOnTheBeat) {
    auto onGrid = [](float seconds, float grid) {
        const float n = std::nearbyint(seconds / grid);
        return std::fabs(seconds - n * grid) < 2e-3f;
    };
    for (const auto& parsed : sequencer->Clips()) {
        const ClipData& clip = parsed.Clip;
        EXPECT_TRUE(onGrid(clip.StartTime, kBeat)) << clip.Effect << " starts at " << clip.StartTime;
        EXPECT_TRUE(onGrid(clip.EndTime, kBeat)) << clip.Effect << " ends at " << clip.EndTime;
    }
    for (const SwitcherData& s : sequencer->Data()->Switchers) {
        EXPECT_TRUE(onGrid(s.StartTime, kBar)) << s.StartTime;
        EXPECT_TRUE(onGrid(s.EndTime, kBar)) << s.EndTime;
        EXPECT_TRUE(onGrid(s.PeriodSeconds, kBeat)) << s.PeriodSeconds;
    }
}

TEST_F(DemoTimelineTest, ShowEndsWithTheSoundtrackItNames) {
    EXPECT_NEAR(sequencer->Duration(), kSections.back().End, 1e-3f);
    const auto audio = sequencer->ResolveAudio();
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(std::filesystem::path(*audio).filename(), "Fenwuzz.mp3");
    EXPECT_TRUE(Core::AssetLoader::Exists("Fenwuzz.mp3"));
}

// The title card fades in from black, so second 0 is dark by design.
TEST_F(DemoTimelineTest, EverySecondShowsSomethingExceptTheBeatBeforeTheDrop) {
    const float gapStart = 24 * kBar - kBeat;
    const float gapEnd = 24 * kBar;
    const int seconds = static_cast<int>(std::floor(sequencer->Duration()));
    for (int s = 0; s <= seconds; ++s) {
        const float t = static_cast<float>(s);
        Core::FrameState frame;
        ASSERT_NO_THROW(frame = sequencer->BuildFrameState(t)) << t;
        EXPECT_EQ(frame.Time, t);
        const bool inGap = t >= gapStart && t < gapEnd;
        if (inGap) {
            EXPECT_EQ(VisibleScreenLayers(frame), 0) << t;
        } else if (s > 0) {
            EXPECT_GT(VisibleScreenLayers(frame), 0) << t;
        }
    }
    EXPECT_TRUE(sequencer->BuildFrameState(sequencer->Duration() + 0.01f).Layers->empty());
}

TEST_F(DemoTimelineTest, StillGrainLiesOnTopOfEverySecond) {
    const int seconds = static_cast<int>(std::floor(sequencer->Duration()));
    for (int s = 0; s <= seconds; ++s) {
        const Core::FrameState frame = sequencer->BuildFrameState(static_cast<float>(s));
        ASSERT_FALSE(frame.Layers->empty()) << s;
        const Core::EffectLayer& top = frame.Layers->back();
        ASSERT_TRUE(IsGrainOverlay(top)) << s;
        EXPECT_EQ(std::count_if(frame.Layers->begin(), frame.Layers->end(), IsGrainOverlay), 1) << s;
        EXPECT_FLOAT_EQ(top.Opacity, 0.5f) << s;
        const auto* grain = Core::Effects::Params::ParamsAs<Core::Effects::Params::BitmapParams>(top.Params);
        ASSERT_NE(grain, nullptr) << s;
        EXPECT_TRUE(grain->FilePath.ends_with("images/grain.png")) << grain->FilePath;
        EXPECT_EQ(grain->ScaleMode, Core::Effects::Params::BitmapScaleMode::Tile);
        EXPECT_EQ(grain->Opacity, 1.0f);
        EXPECT_EQ(grain->GrainJitter, 0.0f);
    }
}

TEST_F(DemoTimelineTest, OneFramePerSectionRendersThroughThePipeline) {
    constexpr int kW = 160, kH = 90;
    Rendering::RenderPipeline pipeline(kW, kH);
    const Sequencing::SequencerState state;
    for (const Section& section : kSections) {
        // A few frames running up to the middle, so feedback and history have a past.
        const float middle = 0.5f * (section.Start + section.End);
        for (int k = 2; k >= 0; --k) {
            pipeline.ClearRenderTargetAssignments();
            const Core::FrameState frame = sequencer->BuildFrameState(middle - static_cast<float>(k) / 60.0f);
            ASSERT_NO_THROW(pipeline.RenderFrame(frame, 1.0f / 60.0f, state)) << section.Name;
        }
        const auto& pixels = pipeline.FeedbackBuffer.Pixels;
        const bool lit = std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0x00FFFFFFu) != 0; });
        EXPECT_TRUE(lit) << section.Name << " at " << middle << " s is black";
    }
}

} // namespace DemoTimelineTestFile
