// Every source effect, every modifier and both masks, with each number of its record set in
// turn to what a downloaded scene may hold (NaN, ±∞, 0, −1, huge values, huge counts) and
// drawn at 1 × 1, an odd size and a large size (2560 × 1440 in Release, 640 × 360 under the
// sanitizers). Members come from the JSON registry, so a new
// effect or member is swept without an edit here. The test passes when nothing crashes, the
// sanitizers stay silent and no frame runs past a generous bound (a hang, not slowness).
#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Record.h"
#include "core/frame/BlobMaskParams.h"
#include "core/frame/StripMaskParams.h"
#include "core/json/TimelineJsonContext.h"
#include "pipeline/EffectCatalog.h"
#include "pipeline/RenderPipeline.h"
#include "support/HangWatchdog.h"

namespace HostileRecordSweepTestFile {

namespace {

namespace json = boost::json;
using namespace Orvanti;
using Core::LayerModifierKind;
using Core::Effects::Params::ParamsPtr;
using Rendering::EffectContext;
using Rendering::FrameBuffer;
using Sequencing::Timeline::JsonValueType;
using Sequencing::Timeline::RecordBinding;

// A hang never ends, so the bound can be generous.
#if defined(__SANITIZE_ADDRESS__)
#define TOVREL_SWEEP_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVREL_SWEEP_INSTRUMENTED 1
#endif
#endif
#ifdef TOVREL_SWEEP_INSTRUMENTED
// Instrumented code runs many times slower: the woven tube took more than 150 s a
// frame at 640 × 360 with every number huge.
constexpr std::chrono::seconds kFrameBound{150};
#else
constexpr std::chrono::seconds kFrameBound{20};
#endif

// Small frames take every hostile value in every member (two frames at the odd size, so
// state stepped between frames is stepped once). The large frame, where only sizes and
// counts go wrong that small ones do not show, takes one frame each of the defaults and of
// records with every number huge at once (a full sweep there would cost many minutes under
// the sanitizers).
struct Size {
    int Width;
    int Height;
    int Frames;
    bool Large;
};
#ifdef TOVREL_SWEEP_INSTRUMENTED
// Under the sanitizers the ray-marched kinds take minutes a frame at 2560 × 1440; the
// Release pass draws that size, this one a quarter HD frame.
constexpr Size kSizes[] = {{1, 1, 1, false}, {33, 17, 2, false}, {640, 360, 1, true}};
#else
constexpr Size kSizes[] = {{1, 1, 1, false}, {33, 17, 2, false}, {2560, 1440, 1, true}};
#endif

struct Hostile {
    const char* Label;
    json::value Value;
};

// Scene text reads "NaN" and "Infinity" strings as numbers, so a file can carry them.
std::vector<Hostile> FloatValues() {
    return {{"NaN", "NaN"}, {"+inf", "Infinity"}, {"-inf", "-Infinity"}, {"0", 0.0},
            {"-1", -1.0},   {"1e30", 1e30}, {"-1e30", -1e30}};
}
std::vector<Hostile> IntValues() {
    return {{"0", 0},
            {"-1", -1},
            {"1e6", 1000000},
            {"int max", std::numeric_limits<int32_t>::max()},
            {"int min", std::numeric_limits<int32_t>::min()}};
}

struct Variant {
    std::string Label;
    ParamsPtr Params;
};

// Null when the loader refuses the value (an integer outside a narrow member's range):
// such a file never reaches an effect.
ParamsPtr Read(const RecordBinding& binding, json::object object) {
    try {
        return binding.ReadParams(json::value(std::move(object)), Sequencing::Timeline::TimelineJsonOptions());
    } catch (const Sequencing::Timeline::JsonReadError&) {
        return nullptr;
    }
}

// The default record, then one record per numeric member and hostile value.
std::vector<Variant> Variants(const RecordBinding& binding) {
    std::vector<Variant> out{{"defaults", binding.CreateDefault()}};
    for (const auto& member : binding.Members) {
        std::vector<Hostile> values;
        if (member.Type == JsonValueType::Float) values = FloatValues();
        else if (member.Type == JsonValueType::Int) values = IntValues();
        for (const Hostile& v : values) {
            if (ParamsPtr params = Read(binding, {{member.JsonName, v.Value}}))
                out.push_back({member.JsonName + " = " + v.Label, std::move(params)});
        }
    }
    return out;
}

// The default record, then records with every integer at a huge count (1e6, then the
// largest int the member takes) and every float at 1e30.
std::vector<Variant> HugeVariants(const RecordBinding& binding) {
    std::vector<Variant> out{{"defaults", binding.CreateDefault()}};
    const std::pair<const char*, json::value> counts[] = {{"every int 1e6", 1000000},
                                                          {"every int max", std::numeric_limits<int32_t>::max()}};
    for (const auto& [label, count] : counts) {
        json::object object;
        for (const auto& member : binding.Members) {
            const json::value value = member.Type == JsonValueType::Int     ? count
                                      : member.Type == JsonValueType::Float ? json::value(1e30)
                                                                            : json::value();
            if (!value.is_null() && Read(binding, {{member.JsonName, value}})) object[member.JsonName] = value;
        }
        out.push_back({label + std::string(", every float 1e30"), Read(binding, std::move(object))});
    }
    return out;
}

std::vector<Variant> VariantsFor(const RecordBinding& binding, Size size) {
#ifdef TOVREL_SWEEP_INSTRUMENTED
    // Every-number-huge records at a large size cost the ray marchers minutes a frame when
    // instrumented; they are drawn large in the Release pass and member by member small here.
    if (size.Large) return {{"defaults", binding.CreateDefault()}};
#endif
    return size.Large ? HugeVariants(binding) : Variants(binding);
}

// Buffers of one size: the target, the previous frame and an input picture.
struct Canvas {
    explicit Canvas(Size s) : Target(s.Width, s.Height), Previous(s.Width, s.Height), Input(s.Width, s.Height) {
        for (size_t i = 0; i < Input.PixelCount(); ++i) {
            Input.Pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
            Previous.Pixels[i] = Input.Pixels[i] ^ 0x00FF00FFu;
        }
    }
    FrameBuffer Target, Previous, Input;
    Rendering::TargetNameSet Targets{"tex", "pip"};
};

template <class Draw>
void DrawFrames(Testing::HangWatchdog& watchdog, Size size, const std::string& what, Draw draw) {
    const float times[] = {1.25f, 1.25f + 1.0f / 60.0f};
    for (int i = 0; i < size.Frames; ++i) {
        watchdog.Arm(what);
        draw(times[i]);
        watchdog.Disarm();
    }
}

// A source that says it covers its target draws every pixel without reading any first: a
// twin instance, stepped through the same frames onto targets filled differently, must give
// the same frames.
struct CoverageCheck {
    Effects::Sources::ISourceEffect* Twin = nullptr;  // null: the kind never says it covers
    FrameBuffer* TwinTarget = nullptr;

    void Render(Effects::Sources::ISourceEffect& effect, const EffectContext& context, FrameBuffer& target,
                const std::string& what) const {
        const bool covers = effect.CoversTarget(context, target);
        if (covers) std::fill(target.Pixels.begin(), target.Pixels.end(), 0x5AC3E10Fu);
        effect.Render(context, target);
        if (Twin == nullptr) return;
        std::fill(TwinTarget->Pixels.begin(), TwinTarget->Pixels.end(), 0xA53C1EF0u);
        Twin->Render(context, *TwinTarget);
        if (!covers) return;
        size_t differing = 0;
        for (size_t i = 0; i < target.PixelCount(); ++i) differing += target.Pixels[i] != TwinTarget->Pixels[i];
        EXPECT_EQ(differing, 0u) << what << ": pixels left from before the frame";
    }
};

std::string Describe(const std::string& kind, Size s, const Variant& v) {
    return kind + " at " + std::to_string(s.Width) + "x" + std::to_string(s.Height) + " with " + v.Label;
}

class SourceSweep : public ::testing::TestWithParam<size_t> {};

TEST_P(SourceSweep, SurvivesHostileNumbersAtEverySize) {
    const auto kind = static_cast<SourceEffectKind>(GetParam());
    const Effects::SourceRegistration& entry = Rendering::EffectCatalog().Source(kind);
    if (entry.Create == nullptr) GTEST_SKIP() << "drawn on the GPU only";
    Testing::HangWatchdog watchdog(kFrameBound);
    for (const Size size : kSizes) {
        const std::vector<Variant> variants =
            entry.Record ? VariantsFor(*entry.Record, size) : std::vector<Variant>{{"no record", nullptr}};
        Canvas canvas(size);
        const auto effect = entry.Create(size.Width, size.Height);
        const EffectContext asLayer{.IsLayered = true}, alone{};
        std::unique_ptr<Effects::Sources::ISourceEffect> twin;
        if (effect->CoversTarget(asLayer, canvas.Target) || effect->CoversTarget(alone, canvas.Target))
            twin = entry.Create(size.Width, size.Height);
        FrameBuffer twinTarget(size.Width, size.Height);
        const CoverageCheck check{twin.get(), &twinTarget};
        for (const Variant& v : variants) {
            DrawFrames(watchdog, size, Describe(Core::Records::EnumName(kind), size, v), [&](float t) {
                const EffectContext context{.Time = t, .PreviousFrame = &canvas.Previous, .Params = v.Params,
                                            .FrameParams = Core::GlobalFrameParams{}, .IsLayered = true,
                                            .ClipLocalSeconds = t - 1.0f, .InputTexture = &canvas.Input,
                                            .RenderedTargets = &canvas.Targets};
                const std::string what = Describe(Core::Records::EnumName(kind), size, v);
                check.Render(*effect, context, canvas.Target, what);
                if (&v != &variants.front()) return;
                // The single-effect path asks too, for a frame that is not a layer.
                const EffectContext single{.Time = t, .PreviousFrame = &canvas.Previous, .Params = v.Params,
                                           .ClipLocalSeconds = t - 1.0f, .InputTexture = &canvas.Input};
                check.Render(*effect, single, canvas.Target, what + " (not a layer)");
            });
        }
        if (entry.Dispose) entry.Dispose(*effect);
        if (twin && entry.Dispose) entry.Dispose(*twin);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SourceSweep, ::testing::Range<size_t>(0, kSourceEffectKindCount),
                         [](const auto& info) { return Core::Records::EnumName(static_cast<SourceEffectKind>(info.param)); });

class ModifierSweep : public ::testing::TestWithParam<size_t> {};

TEST_P(ModifierSweep, SurvivesHostileNumbersAtEverySize) {
    const auto kind = static_cast<LayerModifierKind>(GetParam());
    const Effects::ModifierRegistration& entry = Rendering::EffectCatalog().Modifier(kind);
    ASSERT_NE(entry.Create, nullptr);
    ASSERT_NE(entry.Record, nullptr);
    Testing::HangWatchdog watchdog(kFrameBound);
    for (const Size size : kSizes) {
        const std::vector<Variant> variants = VariantsFor(*entry.Record, size);
        Canvas canvas(size);
        const auto modifier = entry.Create();
        for (const Variant& v : variants) {
            DrawFrames(watchdog, size, Describe(Core::Records::EnumName(kind), size, v), [&](float t) {
                const EffectContext context{.Time = t, .PreviousFrame = &canvas.Previous, .Params = v.Params,
                                            .FrameParams = Core::GlobalFrameParams{}, .IsLayered = true,
                                            .ClipLocalSeconds = t - 1.0f, .ModifierId = "sweep"};
                modifier->Apply(context, canvas.Input, canvas.Target);
            });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ModifierSweep, ::testing::Range<size_t>(0, Core::kLayerModifierKindCount),
                         [](const auto& info) { return Core::Records::EnumName(static_cast<LayerModifierKind>(info.param)); });

// Masks act inside the pipeline: a test-pattern layer composited through a blob mask, and
// a colour-grading modifier limited to a strip mask.
TEST(MaskSweep, SurvivesHostileNumbersAtEverySize) {
    using Core::Effects::Params::BlobMaskParams;
    using Core::Effects::Params::StripMaskParams;
    Testing::HangWatchdog watchdog(kFrameBound);
    for (const Size size : kSizes) {
        const auto blobVariants = VariantsFor(Sequencing::Timeline::BindingOf<BlobMaskParams>(), size);
        const auto stripVariants = VariantsFor(Sequencing::Timeline::BindingOf<StripMaskParams>(), size);
        Rendering::RenderPipeline pipeline(size.Width, size.Height);
        auto draw = [&](const Core::EffectLayer& layer, float t) {
            Core::FrameState frame;
            frame.Layers = std::make_shared<const std::vector<Core::EffectLayer>>(1, layer);
            frame.Time = t;
            pipeline.ClearRenderTargetAssignments();
            pipeline.RenderFrame(frame, 1.0f / 60.0f, Rendering::RenderPipeline::DefaultState);
        };
        for (const Variant& v : blobVariants) {
            Core::EffectLayer layer;
            layer.Kind = SourceEffectKind::TestPattern;
            layer.Mask = *Core::Effects::Params::ParamsAs<BlobMaskParams>(v.Params);
            DrawFrames(watchdog, size, Describe("blob mask", size, v), [&](float t) { draw(layer, t); });
        }
        for (const Variant& v : stripVariants) {
            Core::LayerModifier modifier;
            modifier.Kind = LayerModifierKind::ColorGrading;
            modifier.Mask = *Core::Effects::Params::ParamsAs<StripMaskParams>(v.Params);
            Core::EffectLayer layer;
            layer.Kind = SourceEffectKind::TestPattern;
            layer.Modifiers = std::make_shared<const std::vector<Core::LayerModifier>>(1, modifier);
            DrawFrames(watchdog, size, Describe("strip mask", size, v), [&](float t) { draw(layer, t); });
        }
        pipeline.Dispose();
    }
}

} // namespace

} // namespace HostileRecordSweepTestFile
