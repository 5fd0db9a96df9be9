// Scene JSON bindings of the modifiers records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/modifiers/BloomParams.h"
#include "effects/modifiers/ColorGradingParams.h"
#include "effects/modifiers/ContourParams.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "effects/modifiers/FeedbackParams.h"
#include "effects/modifiers/GlitcherParams.h"
#include "effects/modifiers/KaleidoscopeParams.h"
#include "effects/modifiers/PosterizeParams.h"
#include "effects/modifiers/WarpParams.h"

namespace Orvanti::Core::Effects::Params {
// One line per modifier record, nine in all, matching the kinds RegisterModifiersFamily installs
// with BindingOf; a new modifier record needs its header included above and its own
// ORVANTI_JSON_RECORD line here, inside the same namespace that holds the records' ORVANTI_RECORD
// lines.
ORVANTI_JSON_RECORD(BloomParams)
ORVANTI_JSON_RECORD(ColorGradingParams)
ORVANTI_JSON_RECORD(ContourParams)
ORVANTI_JSON_RECORD(DistortionMapParams)
ORVANTI_JSON_RECORD(FeedbackParams)
ORVANTI_JSON_RECORD(GlitcherParams)
ORVANTI_JSON_RECORD(KaleidoscopeParams)
ORVANTI_JSON_RECORD(PosterizeParams)
ORVANTI_JSON_RECORD(WarpParams)
} // namespace Orvanti::Core::Effects::Params
