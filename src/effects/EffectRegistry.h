// What an effect family tells the player about each of its kinds: how to make the effect,
// which record its `params` read into, and the few hooks some kinds need. Each family
// fills it from its own <Family>Plugin.cpp; the plug-in table (pipeline/EffectCatalog.cpp)
// calls every family once, so a family that is not listed there is missing everywhere.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <type_traits>

#include "core/IEffectParams.h"
#include "core/frame/LayerModifierKind.h"
#include "core/frame/SequencerState.h"
#include "core/frame/SourceEffectKind.h"
#include "core/json/TimelineJsonContext.h"
#include "effects/modifiers/IModifierEffect.h"
#include "effects/sources/ISourceEffect.h"

namespace Orvanti::Effects {

using Core::Effects::Params::ParamsPtr;
using Sequencing::Timeline::RecordBinding;

struct SourceRegistration {
    // Null for a kind drawn only on the GPU: the CPU slot then renders nothing.
    std::unique_ptr<Sources::ISourceEffect> (*Create)(int width, int height) = nullptr;
    // The record the kind's `params` read into; null when the kind takes none.
    const RecordBinding* Record = nullptr;
    // Applied after a single-effect render in manual mode (one-shot key commands).
    void (*ApplyManualSteps)(Sources::ISourceEffect& effect, const Sequencing::SequencerState& state) = nullptr;
    // Releases native resources when the pipeline is disposed.
    void (*Dispose)(Sources::ISourceEffect& effect) = nullptr;
    // Render-target name a picture-in-picture layer shows.
    std::string_view (*SourceTarget)(const ParamsPtr& params) = nullptr;
};

// True when a modifier with this record would change nothing (checks the record type too).
using ModifierRule = bool (*)(const ParamsPtr& params);

struct ModifierRegistration {
    std::unique_ptr<Modifiers::IModifierEffect> (*Create)() = nullptr;
    const RecordBinding* Record = nullptr;
    ParamsPtr (*ManualDefault)() = nullptr; // the record the single-effect path starts with
    ModifierRule IsNoOp = nullptr;
    ModifierRule NeedsHistory = nullptr; // the layer keeps its chain output for the next frame
};

class EffectRegistry {
public:
    void Source(SourceEffectKind kind, SourceRegistration entry) { At(sources_, kind) = entry; }
    void Modifier(Core::LayerModifierKind kind, ModifierRegistration entry) { At(modifiers_, kind) = entry; }

    const SourceRegistration& Source(SourceEffectKind kind) const { return Find(sources_, kind); }
    const ModifierRegistration& Modifier(Core::LayerModifierKind kind) const { return Find(modifiers_, kind); }

    // Shorthand for Create: a family's effect class made with (width, height) when it takes them.
    template <class Effect>
    static std::unique_ptr<Sources::ISourceEffect> Make(int width, int height) {
        if constexpr (std::is_constructible_v<Effect, int, int>) return std::make_unique<Effect>(width, height);
        else return std::make_unique<Effect>();
    }
    template <class Modifier>
    static std::unique_ptr<Modifiers::IModifierEffect> MakeModifier() { return std::make_unique<Modifier>(); }

private:
    template <class Array, class Kind>
    static typename Array::value_type& At(Array& slots, Kind kind) {
        return slots.at(static_cast<size_t>(kind));
    }
    template <class Array, class Kind>
    static const typename Array::value_type& Find(const Array& slots, Kind kind) {
        static const typename Array::value_type none{};
        const auto i = static_cast<size_t>(kind);
        return i < slots.size() ? slots[i] : none;
    }

    std::array<SourceRegistration, kSourceEffectKindCount> sources_{};
    std::array<ModifierRegistration, Core::kLayerModifierKindCount> modifiers_{};
};

} // namespace Orvanti::Effects
