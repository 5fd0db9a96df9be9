// Fills the slots from the plug-in table, in the creation order the design gives.
#include "pipeline/EffectSet.h"

#include <iterator>

#include "pipeline/EffectCatalog.h"

namespace Orvanti::Rendering {

using K = SourceEffectKind;
using M = Core::LayerModifierKind;

namespace {
// ShaderToy is drawn on the GPU only and gets no CPU instance.
constexpr K kSourceCreationOrder[] = {
    K::Particles, K::TestPattern, K::RadialGradient, K::Text, K::LineField, K::Tunnel, K::MetaballsMC,
    K::VoxelLandscape, K::Sperm, K::MorphSurface, K::Bitmap, K::CityFlythrough, K::PsychedelicTexture,
    K::TextureStudio, K::BlockTovrel, K::BlobText, K::BlobTunnel, K::TwisterBar, K::BlobText2D, K::BlobField,
    K::RotoZoom, K::PolarWarp, K::BumpMap, K::VectorBalls, K::MountainLandscape, K::CannabisLeaf,
    K::TentacleSphere, K::ObjMesh, K::InfiniteStructure, K::FaceRelief, K::AlienLifeform, K::FloorCeiling,
    K::PictureInPicture, K::Twister, K::TubeWeave, K::TubeMesh, K::CubeExplosion, K::Emblo, K::VortexTunnel,
    K::DanceFigure, K::DancingWoman, K::ShaderToy,
};
// The assert ties the table to the enum. Adding a SourceEffectKind without placing it here stops
// the build, while a kind whose registration has no Create (such as ShaderToy) still counts toward
// the total.
static_assert(std::size(kSourceCreationOrder) == kSourceEffectKindCount, "every kind has its place in the order");
constexpr M kModifierCreationOrder[] = {
    M::Warp, M::Feedback, M::Kaleidoscope, M::ColorGrading, M::DistortionMap, M::Glitcher, M::Posterize,
    M::Contour, M::Bloom,
};
// Same rule for modifiers: the table's length must equal the modifier kind count.
static_assert(std::size(kModifierCreationOrder) == Core::kLayerModifierKindCount, "every kind has its place");
} // namespace

// Kinds whose registration has no Create keep an empty slot and a false fromCatalog_ flag.
// fromCatalog_ records that the instance is of the catalog's class, so the catalog's per-kind
// hooks may be run on it. For modifiers, ManualDefault is called once here and its record is
// stored with the registration's IsNoOp and NeedsHistory predicates.
EffectSet::EffectSet(int width, int height) {
    const Effects::EffectRegistry& catalog = EffectCatalog();
    for (const K kind : kSourceCreationOrder) {
        const Effects::SourceRegistration& entry = catalog.Source(kind);
        if (!entry.Create) continue;
        sources_[static_cast<int>(kind)] = entry.Create(width, height);
        fromCatalog_[static_cast<int>(kind)] = true;
    }
    for (const M kind : kModifierCreationOrder) {
        const Effects::ModifierRegistration& entry = catalog.Modifier(kind);
        if (!entry.Create) continue;
        modifiers_[static_cast<int>(kind)] = ModifierSlot{entry.Create(), entry.ManualDefault ? entry.ManualDefault() : nullptr,
                                                          entry.IsNoOp, entry.NeedsHistory};
    }
}

EffectSet::~EffectSet() = default;

// An index outside the enum range, for example from an unchecked cast, gives null rather than
// reading past the array.
Effects::Sources::ISourceEffect* EffectSet::Source(SourceEffectKind kind) const {
    const int k = static_cast<int>(kind);
    return k >= 0 && k < kSourceKinds ? sources_[k].get() : nullptr;
}

Effects::Modifiers::IModifierEffect* EffectSet::Modifier(Core::LayerModifierKind kind) const {
    const int k = static_cast<int>(kind);
    return k >= 0 && k < kModifierKinds ? modifiers_[k].Instance.get() : nullptr;
}

EffectSet::NoOpRule EffectSet::NoOpRuleOf(Core::LayerModifierKind kind) const {
    const int k = static_cast<int>(kind);
    return k >= 0 && k < kModifierKinds ? modifiers_[k].IsNoOp : nullptr;
}

EffectSet::ParamsPtr EffectSet::ManualDefault(Core::LayerModifierKind kind) const {
    const int k = static_cast<int>(kind);
    return k >= 0 && k < kModifierKinds ? modifiers_[k].ManualDefault : nullptr;
}

// Feedback answers true before any range check and needs no registered rule. Any other kind needs
// both a NeedsHistory predicate in its slot and a true answer for this record.
bool EffectSet::KeepsHistory(Core::LayerModifierKind kind, const ParamsPtr& params) const {
    if (kind == M::Feedback) return true;
    const int k = static_cast<int>(kind);
    return k >= 0 && k < kModifierKinds && modifiers_[k].NeedsHistory && modifiers_[k].NeedsHistory(params);
}

// The hook is read from the catalog, not from the slot, so it still applies after SetSource
// replaces the instance.
std::string_view EffectSet::PictureInPictureSourceTarget(const ParamsPtr& params) const {
    const auto target = EffectCatalog().Source(K::PictureInPicture).SourceTarget;
    return target ? target(params) : std::string_view("pip");
}

// The fromCatalog_ check keeps the hook from running on an instance that SetSource brought in. It
// also prevents dereferencing an empty slot, because a kind with no Create never sets the flag.
void EffectSet::ApplyCannabisLeafSteps(const Sequencing::SequencerState& state) const {
    const auto steps = EffectCatalog().Source(K::CannabisLeaf).ApplyManualSteps;
    if (steps != nullptr && fromCatalog_[static_cast<int>(K::CannabisLeaf)]) steps(*Source(K::CannabisLeaf), state);
}

// An out-of-range kind is ignored without an error.
void EffectSet::SetSource(SourceEffectKind kind, std::unique_ptr<Effects::Sources::ISourceEffect> instance) {
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kSourceKinds) return;
    sources_[k] = std::move(instance);
    fromCatalog_[k] = false; // the kind's hooks belong to the catalog's class, not to this one
}

// The whole slot is replaced, its rules included. With the defaults, NoOpRuleOf and ManualDefault
// return null, and KeepsHistory is false for every kind except Feedback.
void EffectSet::SetModifier(Core::LayerModifierKind kind, std::unique_ptr<Effects::Modifiers::IModifierEffect> instance,
                            ParamsPtr manualDefault, NoOpRule isNoOp, NoOpRule needsHistory) {
    const int k = static_cast<int>(kind);
    if (k >= 0 && k < kModifierKinds)
        modifiers_[k] = ModifierSlot{std::move(instance), std::move(manualDefault), isNoOp, needsHistory};
}

// disposed_ makes this run once. Dispose hooks run only for catalog-made sources, in creation
// order. The instances themselves stay owned until the destructor, and modifiers get no dispose
// call here.
void EffectSet::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    const Effects::EffectRegistry& catalog = EffectCatalog();
    for (const K kind : kSourceCreationOrder) {
        const auto release = catalog.Source(kind).Dispose;
        if (release != nullptr && fromCatalog_[static_cast<int>(kind)]) release(*Source(kind));
    }
}

} // namespace Orvanti::Rendering
