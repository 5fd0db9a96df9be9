// One instance of every CPU source effect and layer modifier, owned by a render pipeline
// and kept for its life. Slots are filled from the plug-in table (EffectCatalog); an empty
// source slot renders nothing and an empty modifier slot passes its frame through.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "core/frame/LayerModifierKind.h"
#include "core/frame/SourceEffectKind.h"
#include "core/IEffectParams.h"
#include "effects/modifiers/IModifierEffect.h"
#include "effects/sources/ISourceEffect.h"
#include "core/frame/SequencerState.h"

namespace Orvanti::Rendering {

class EffectSet {
public:
    static constexpr int kSourceKinds = static_cast<int>(kSourceEffectKindCount);
    static constexpr int kModifierKinds = static_cast<int>(Core::kLayerModifierKindCount);

    using ParamsPtr = Core::Effects::Params::ParamsPtr;
    // True when a modifier with this record would change nothing (checks the record type too).
    using NoOpRule = bool (*)(const ParamsPtr& params);

    EffectSet(int width, int height);
    ~EffectSet();
    EffectSet(const EffectSet&) = delete;
    EffectSet& operator=(const EffectSet&) = delete;

    Effects::Sources::ISourceEffect* Source(SourceEffectKind kind) const;
    Effects::Modifiers::IModifierEffect* Modifier(Core::LayerModifierKind kind) const;
    NoOpRule NoOpRuleOf(Core::LayerModifierKind kind) const;
    // The record the single-effect path starts with for this modifier (null for most).
    ParamsPtr ManualDefault(Core::LayerModifierKind kind) const;
    // A layer keeps its chain output for the next frame when a modifier reads it back:
    // always for Feedback, for others when their plugged-in rule says so (data-mosh glitch).
    bool KeepsHistory(Core::LayerModifierKind kind, const ParamsPtr& params) const;

    // Render-target name a picture-in-picture layer shows; "pip" while its kind has no hook.
    std::string_view PictureInPictureSourceTarget(const ParamsPtr& params) const;
    // The cannabis leaf's one-shot step/reset flags, applied after a single-effect render.
    void ApplyCannabisLeafSteps(const Sequencing::SequencerState& state) const;

    void Dispose();

    // Replaces a slot directly; for tests and tools that bring their own instances.
    void SetSource(SourceEffectKind kind, std::unique_ptr<Effects::Sources::ISourceEffect> instance);
    void SetModifier(Core::LayerModifierKind kind, std::unique_ptr<Effects::Modifiers::IModifierEffect> instance,
                     ParamsPtr manualDefault = nullptr, NoOpRule isNoOp = nullptr, NoOpRule needsHistory = nullptr);

private:
    struct ModifierSlot {
        std::unique_ptr<Effects::Modifiers::IModifierEffect> Instance;
        ParamsPtr ManualDefault;
        NoOpRule IsNoOp = nullptr;
        NoOpRule NeedsHistory = nullptr; // same shape: a predicate on the record
    };

    std::array<std::unique_ptr<Effects::Sources::ISourceEffect>, kSourceKinds> sources_{};
    std::array<ModifierSlot, kModifierKinds> modifiers_{};
    std::array<bool, kSourceKinds> fromCatalog_{};
    bool disposed_ = false;
};

} // namespace Orvanti::Rendering
