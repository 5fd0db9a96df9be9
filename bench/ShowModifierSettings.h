// Modifier settings from the show's scenes, for the benchmarks that time them and measure
// how far their 4-lane kernels move the picture.
#pragma once

#include "core/frame/LayerModifier.h"
#include "effects/modifiers/BloomParams.h"
#include "effects/modifiers/ColorGradingParams.h"
#include "effects/modifiers/ContourParams.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "effects/modifiers/FeedbackParams.h"
#include "effects/modifiers/GlitcherParams.h"
#include "effects/modifiers/KaleidoscopeParams.h"
#include "effects/modifiers/PosterizeParams.h"

namespace Orvanti::Bench {

// Settings the show's scenes use (assets/scenes/demo-*.json), where they cost more than the
// defaults or where the defaults do nothing (posterize, contour and bloom without a record).
inline Core::LayerModifier ShowModifier(int index) {
    using namespace Core::Effects::Params;
    // Fields that no case sets keep the LayerModifier defaults.
    Core::LayerModifier m;
    // Indices 0 to 7 each pick a fixed setting; cases 4 and 5 are both Glitcher, in modes 2 and 1.
    switch (index) {
    case 0:
        m.Kind = Core::LayerModifierKind::Posterize;
        m.Params = MakeParams(PosterizeParams{.Bands = 6});
        break;
    case 1:
        m.Kind = Core::LayerModifierKind::Contour;
        m.Params = MakeParams(ContourParams{.Amount = 0.4f, .Boost = 2.0f, .ColorR = 1.0f, .ColorG = 0.85f, .ColorB = 0.6f});
        break;
    case 2:
        m.Kind = Core::LayerModifierKind::Bloom;
        m.Params = MakeParams(BloomParams{.Strength = 0.5f, .Radius = 6, .Threshold = 0.5f});
        break;
    case 3:
        m.Kind = Core::LayerModifierKind::DistortionMap;
        m.Params = MakeParams(DistortionMapParams{.Mode = 0, .Strength = 0.02f, .Frequency = 4.0f, .Speed = 1.2f,
                                                  .DirectionAngle = 30.0f, .ChromaShift = 0.006f});
        break;
    case 4:
        m.Kind = Core::LayerModifierKind::Glitcher;
        m.Params = MakeParams(GlitcherParams{.Mode = 2, .Strength = 0.8f, .Frequency = 10.0f, .BlockSize = 16.0f});
        break;
    case 5:
        m.Kind = Core::LayerModifierKind::Glitcher;
        m.Params = MakeParams(GlitcherParams{.Mode = 1, .Strength = 0.7f, .Frequency = 7.0f});
        break;
    case 6:
        m.Kind = Core::LayerModifierKind::Feedback;
        m.Params = MakeParams(FeedbackParams{.Amount = 0.55f, .Scale = 1.01f, .IsolateFeedback = true, .Rotation = 3.0f});
        // Of all the cases, only the feedback setting gives the modifier an Id; every other case
        // leaves Id at its default.
        m.Id = "bench";
        break;
    case 7:
        m.Kind = Core::LayerModifierKind::Kaleidoscope;
        m.Params = MakeParams(KaleidoscopeParams{.Sectors = 8, .RotationSpeed = 0.15f});
        break;
    // Index 8, and also any index below 0 or above 8, falls through to this colour grading, so an
    // index out of range still yields a valid modifier.
    default:
        m.Kind = Core::LayerModifierKind::ColorGrading;
        m.Params = MakeParams(ColorGradingParams{.Exposure = 0.5f, .Contrast = 1.2f, .Saturation = 0.8f,
                                                 .Temperature = 0.15f, .VignetteStrength = 0.7f, .VignetteRadius = 0.7f});
        break;
    }
    return m;
}
// Nine settings: cases 0 to 7 and the default reached with index 8. A loop from 0 to
// kShowModifiers - 1 visits each setting once.
inline constexpr int kShowModifiers = 9;

} // namespace Orvanti::Bench
