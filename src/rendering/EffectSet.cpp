// The plug-in table: every effect and modifier class is registered here with one line
// (plus its include), in the order the instances are created. Nothing else in the
// pipeline names a concrete effect class.
#include "rendering/EffectSet.h"

// Effect and modifier headers go here, e.g.
//   #include "effects/sources/tunnel/TunnelSourceEffect.h"
#include "effects/modifiers/BloomModifier.h"
#include "effects/modifiers/ColorGradingModifier.h"
#include "effects/modifiers/ContourModifier.h"
#include "effects/modifiers/DistortionMapModifier.h"
#include "effects/modifiers/FeedbackModifier.h"
#include "effects/modifiers/GlitcherModifier.h"
#include "effects/modifiers/KaleidoscopeModifier.h"
#include "effects/modifiers/PosterizeModifier.h"
#include "effects/modifiers/WarpModifier.h"
#include "effects/sources/blobs/BlobFieldSourceEffect.h"
#include "effects/sources/blobs/BlobText2DSourceEffect.h"
#include "effects/sources/blobs/BlobTextSourceEffect.h"
#include "effects/sources/blobs/TwisterBarSourceEffect.h"
#include "effects/sources/bitmap/BitmapSourceEffect.h"
#include "effects/sources/bumpmap/BumpMapSourceEffect.h"
#include "effects/sources/cannabis/CannabisLeafSourceEffect.h"
#include "effects/sources/generators/LineFieldSourceEffect.h"
#include "effects/sources/generators/PsychedelicTextureSourceEffect.h"
#include "effects/sources/generators/RadialGradientSourceEffect.h"
#include "effects/sources/generators/TestPatternSourceEffect.h"
#include "effects/sources/landscape/MountainLandscapeSourceEffect.h"
#include "effects/sources/landscape/VoxelLandscapeSourceEffect.h"
#include "effects/sources/metaballs/BlobTunnelSourceEffect.h"
#include "effects/sources/metaballs/MetaballMCSourceEffect.h"
#include "effects/sources/polarwarp/PolarWarpSourceEffect.h"
#include "effects/sources/raymarch/InfiniteStructureEffect.h"
#include "effects/sources/rotozoom/RotoZoomSourceEffect.h"
#include "effects/sources/texturestudio/TextureStudioSourceEffect.h"
#include "effects/sources/particles/ParticleSourceEffect.h"
#include "effects/sources/pip/PictureInPictureSourceEffect.h"
#include "effects/sources/polarwarp/PolarWarpSourceEffect.h"
#include "effects/sources/rotozoom/RotoZoomSourceEffect.h"
#include "effects/sources/sprites/SpermSourceEffect.h"
#include "effects/sources/sprites/TentacleSphereSourceEffect.h"
#include "effects/sources/sprites/VectorBallsSourceEffect.h"
#include "effects/sources/text/TextSourceEffect.h"
#include "effects/sources/tunnel/TunnelSourceEffect.h"
#include "effects/sources/tunnel/VortexTunnelSourceEffect.h"
#include "effects/sources/twister/TwisterSourceEffect.h"

namespace Orvanti::Rendering {

using K = SourceEffectKind;
using M = Core::LayerModifierKind;

EffectSet::EffectSet([[maybe_unused]] int width, [[maybe_unused]] int height) {
    // Sources, in creation order: Particles, TestPattern, RadialGradient, Text, LineField,
    // Tunnel, MetaballsMC, VoxelLandscape, Sperm, MorphSurface, Bitmap, CityFlythrough,
    // PsychedelicTexture, TextureStudio, BlockTovrel, BlobText, BlobTunnel, TwisterBar,
    // BlobText2D, BlobField, RotoZoom, PolarWarp, BumpMap, VectorBalls, MountainLandscape,
    // CannabisLeaf, TentacleSphere, ObjMesh, InfiniteStructure, FaceRelief, AlienLifeform,
    // FloorCeiling, PictureInPicture, Twister, TubeWeave, TubeMesh, CubeExplosion, Emblo,
    // VortexTunnel, DanceFigure, DancingWoman. One line each:
    //   Put<TunnelSourceEffect>(K::Tunnel);
    //   Put<MetaballMCSourceEffect>(K::MetaballsMC, width, height);          // sized ones get W, H
    //   auto& text = Put<TextSourceEffect>(K::Text); OnDispose([&text] { text.Dispose(); });
    //   auto& leaf = Put<CannabisLeafSourceEffect>(K::CannabisLeaf);
    //   cannabisLeafSteps_ = [&leaf](const Sequencing::SequencerState& s) { /* Parts / NextTick */ };
    //   pipSourceTarget_ = [](const ParamsPtr& p) -> std::string_view {
    //       return Core::Effects::Params::ParamsOrDefault<PictureInPictureParams>(p).SourceTarget; };
    using namespace Effects::Sources;
    Put<ParticleSourceEffect>(K::Particles);
    Put<TestPatternSourceEffect>(K::TestPattern);
    Put<RadialGradientSourceEffect>(K::RadialGradient);
    auto& text = Put<TextSourceEffect>(K::Text);
    OnDispose([&text] { text.Dispose(); });
    Put<LineFieldSourceEffect>(K::LineField);
    Put<TunnelSourceEffect>(K::Tunnel);
    Put<MetaballMCSourceEffect>(K::MetaballsMC, width, height);
    Put<VoxelLandscapeSourceEffect>(K::VoxelLandscape);
    Put<BitmapSourceEffect>(K::Bitmap);
    Put<SpermSourceEffect>(K::Sperm);
    Put<PsychedelicTextureSourceEffect>(K::PsychedelicTexture);
    Put<BlobTunnelSourceEffect>(K::BlobTunnel, width, height);
    Put<BlobTextSourceEffect>(K::BlobText, width, height); // the pipeline does not dispose it
    Put<TwisterBarSourceEffect>(K::TwisterBar);
    Put<BlobText2DSourceEffect>(K::BlobText2D);
    Put<BlobFieldSourceEffect>(K::BlobField);
    Put<TextureStudioSourceEffect>(K::TextureStudio);
    Put<RotoZoomSourceEffect>(K::RotoZoom);
    Put<PolarWarpSourceEffect>(K::PolarWarp);
    Put<BumpMapSourceEffect>(K::BumpMap);
    Put<VectorBallsSourceEffect>(K::VectorBalls);
    Put<MountainLandscapeSourceEffect>(K::MountainLandscape);
    auto& leaf = Put<CannabisLeafSourceEffect>(K::CannabisLeaf);
    cannabisLeafSteps_ = [&leaf](const Sequencing::SequencerState& s) { leaf.ApplyManualCommands(s); };
    Put<TentacleSphereSourceEffect>(K::TentacleSphere);
    Put<PictureInPictureSourceEffect>(K::PictureInPicture);
    pipSourceTarget_ = [](const ParamsPtr& p) -> std::string_view {
        const auto& target = Core::Effects::Params::ParamsOrDefault<Core::Effects::Params::PictureInPictureParams>(p).SourceTarget;
        return target ? std::string_view(*target) : std::string_view("pip"); };
    Put<InfiniteStructureEffect>(K::InfiniteStructure);
    Put<TwisterSourceEffect>(K::Twister);
    Put<VortexTunnelSourceEffect>(K::VortexTunnel);

    // Modifiers, in creation order: Warp, Feedback, Kaleidoscope, ColorGrading, DistortionMap,
    // Glitcher, Posterize, Contour, Bloom. The optional arguments are the record the manual
    // path starts with and, for Posterize, Contour and Bloom, the no-op rule:
    //   Put<WarpModifier>(M::Warp);
    //   Put<PosterizeModifier>(M::Posterize, MakeParams(PosterizeParams{}), [](const ParamsPtr& p) {
    //       const auto* r = ParamsAs<PosterizeParams>(p);
    //       return !r || r->Bands < 2 || r->Mix <= 0.0005f; });
    // Contour: no record or Amount <= 0.0005. Bloom: no record, Strength <= 0.0005 or Radius <= 0.
    // Glitcher passes a fourth argument, the data-mosh rule (record is a GlitcherParams with
    // Mode 4), which makes its layer keep a history buffer.
    using namespace Effects::Modifiers;
    using namespace Core::Effects::Params;
    Put<WarpModifier>(M::Warp);
    Put<FeedbackModifier>(M::Feedback);
    Put<KaleidoscopeModifier>(M::Kaleidoscope);
    Put<ColorGradingModifier>(M::ColorGrading);
    Put<DistortionMapModifier>(M::DistortionMap);
    Put<GlitcherModifier>(M::Glitcher, nullptr, nullptr, [](const ParamsPtr& p) {
        const auto* r = ParamsAs<GlitcherParams>(p);
        return r != nullptr && r->Mode == 4; });
    Put<PosterizeModifier>(M::Posterize, MakeParams(PosterizeParams{}), [](const ParamsPtr& p) {
        const auto* r = ParamsAs<PosterizeParams>(p);
        return !r || r->Bands < 2 || r->Mix <= 0.0005f; });
    Put<ContourModifier>(M::Contour, MakeParams(ContourParams{}), [](const ParamsPtr& p) {
        const auto* r = ParamsAs<ContourParams>(p);
        return !r || r->Amount <= 0.0005f; });
    Put<BloomModifier>(M::Bloom, MakeParams(BloomParams{}), [](const ParamsPtr& p) {
        const auto* r = ParamsAs<BloomParams>(p);
        return !r || r->Strength <= 0.0005f || r->Radius <= 0; });
}

EffectSet::~EffectSet() = default;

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

bool EffectSet::KeepsHistory(Core::LayerModifierKind kind, const ParamsPtr& params) const {
    if (kind == M::Feedback) return true;
    const int k = static_cast<int>(kind);
    return k >= 0 && k < kModifierKinds && modifiers_[k].NeedsHistory && modifiers_[k].NeedsHistory(params);
}

std::string_view EffectSet::PictureInPictureSourceTarget(const ParamsPtr& params) const {
    return pipSourceTarget_ ? pipSourceTarget_(params) : std::string_view("pip");
}

void EffectSet::ApplyCannabisLeafSteps(const Sequencing::SequencerState& state) const {
    if (cannabisLeafSteps_) cannabisLeafSteps_(state);
}

void EffectSet::SetSource(SourceEffectKind kind, std::unique_ptr<Effects::Sources::ISourceEffect> instance) {
    const int k = static_cast<int>(kind);
    if (k >= 0 && k < kSourceKinds) sources_[k] = std::move(instance);
}

void EffectSet::SetModifier(Core::LayerModifierKind kind, std::unique_ptr<Effects::Modifiers::IModifierEffect> instance,
                            ParamsPtr manualDefault, NoOpRule isNoOp, NoOpRule needsHistory) {
    const int k = static_cast<int>(kind);
    if (k >= 0 && k < kModifierKinds)
        modifiers_[k] = ModifierSlot{std::move(instance), std::move(manualDefault), isNoOp, needsHistory};
}

void EffectSet::Dispose() {
    for (auto& release : disposers_) release();
    disposers_.clear();
}

} // namespace Orvanti::Rendering
