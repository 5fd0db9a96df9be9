// The nine layer modifiers, as the plug-in table learns them. Posterize, Contour and Bloom
// start the single-effect path from their record's defaults and skip work when their record
// would change nothing; the glitcher's data-mosh mode reads its layer's previous output.
#include "effects/EffectRegistry.h"
#include "effects/modifiers/BloomModifier.h"
#include "effects/modifiers/BloomParams.h"
#include "effects/modifiers/ColorGradingModifier.h"
#include "effects/modifiers/ColorGradingParams.h"
#include "effects/modifiers/ContourModifier.h"
#include "effects/modifiers/ContourParams.h"
#include "effects/modifiers/DistortionMapModifier.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "effects/modifiers/FeedbackModifier.h"
#include "effects/modifiers/FeedbackParams.h"
#include "effects/modifiers/GlitcherModifier.h"
#include "effects/modifiers/GlitcherParams.h"
#include "effects/modifiers/KaleidoscopeModifier.h"
#include "effects/modifiers/KaleidoscopeParams.h"
#include "effects/modifiers/PosterizeModifier.h"
#include "effects/modifiers/PosterizeParams.h"
#include "effects/modifiers/WarpModifier.h"
#include "effects/modifiers/WarpParams.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using namespace Modifiers;
using Sequencing::Timeline::BindingOf;
using M = Core::LayerModifierKind;

// Installs each of the nine LayerModifierKind values with its factory and record binding, adding
// the optional hooks (NeedsHistory, ManualDefault, IsNoOp) only where a modifier uses them; every
// hook gets the layer's ParamsPtr, which ParamsAs may turn into a null pointer, so each hook
// checks for null first.
void RegisterModifiersFamily(EffectRegistry& r) {
    // Warp, Feedback, Kaleidoscope, ColorGrading and DistortionMap set nothing beyond Create and
    // Record.
    r.Modifier(M::Warp, {.Create = EffectRegistry::MakeModifier<WarpModifier>, .Record = &BindingOf<WarpParams>()});
    r.Modifier(M::Feedback,
               {.Create = EffectRegistry::MakeModifier<FeedbackModifier>, .Record = &BindingOf<FeedbackParams>()});
    r.Modifier(M::Kaleidoscope, {.Create = EffectRegistry::MakeModifier<KaleidoscopeModifier>,
                                 .Record = &BindingOf<KaleidoscopeParams>()});
    r.Modifier(M::ColorGrading, {.Create = EffectRegistry::MakeModifier<ColorGradingModifier>,
                                 .Record = &BindingOf<ColorGradingParams>()});
    r.Modifier(M::DistortionMap, {.Create = EffectRegistry::MakeModifier<DistortionMapModifier>,
                                  .Record = &BindingOf<DistortionMapParams>()});
    r.Modifier(M::Glitcher, {.Create = EffectRegistry::MakeModifier<GlitcherModifier>,
                             .Record = &BindingOf<GlitcherParams>(),
                             .NeedsHistory = [](const ParamsPtr& p) {
                                 const auto* g = ParamsAs<GlitcherParams>(p);
                                 // Only Mode 4 asks for the layer's previous output; a missing or
                                 // differently typed record returns false.
                                 return g != nullptr && g->Mode == 4;
                             }});
    // ManualDefault hands over a fresh PosterizeParams{}, so the single-effect path starts at
    // Bands 4 and Mix 1, which IsNoOp below lets through.
    r.Modifier(M::Posterize, {.Create = EffectRegistry::MakeModifier<PosterizeModifier>,
                              .Record = &BindingOf<PosterizeParams>(),
                              .ManualDefault = [] { return MakeParams(PosterizeParams{}); },
                              .IsNoOp = [](const ParamsPtr& p) {
                                  const auto* q = ParamsAs<PosterizeParams>(p);
                                  // These thresholds mirror PosterizeModifier::Apply's copy test;
                                  // Mix is unclamped here, but any value at or below 0.0005,
                                  // negatives included, also clamps to a copy there, and a NaN Mix
                                  // fails both comparisons here and is left to Apply, which copies
                                  // it.
                                  return !q || q->Bands < 2 || q->Mix <= 0.0005f;
                              }});
    r.Modifier(M::Contour, {.Create = EffectRegistry::MakeModifier<ContourModifier>,
                            .Record = &BindingOf<ContourParams>(),
                            .ManualDefault = [] { return MakeParams(ContourParams{}); },
                            .IsNoOp = [](const ParamsPtr& p) {
                                const auto* c = ParamsAs<ContourParams>(p);
                                // Same 0.0005 cut-off as the Posterize mix; a NaN Amount fails the
                                // comparison and is not treated as a no-op.
                                return !c || c->Amount <= 0.0005f;
                            }});
    r.Modifier(M::Bloom, {.Create = EffectRegistry::MakeModifier<BloomModifier>,
                          .Record = &BindingOf<BloomParams>(),
                          .ManualDefault = [] { return MakeParams(BloomParams{}); },
                          .IsNoOp = [](const ParamsPtr& p) {
                              const auto* b = ParamsAs<BloomParams>(p);
                              // A vanishing Strength and a Radius of zero or less each count as no
                              // change on their own; with no Bloom record the layer is skipped as
                              // well.
                              return !b || b->Strength <= 0.0005f || b->Radius <= 0;
                          }});
}

} // namespace Orvanti::Effects
