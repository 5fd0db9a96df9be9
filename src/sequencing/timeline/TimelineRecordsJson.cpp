// Scene JSON bindings of the timeline file records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "sequencing/timeline/ClipData.h"
#include "sequencing/timeline/ClipModifierData.h"
#include "sequencing/timeline/EnvelopeData.h"
#include "sequencing/timeline/EventData.h"
#include "sequencing/timeline/ForEachData.h"
#include "sequencing/timeline/SwitcherData.h"
#include "sequencing/timeline/TimelineData.h"

namespace Orvanti::Sequencing::Timeline {
// Each line builds the binding of one timeline file record through its inline variable, so
// GetTypeInfo can find ClipData, EnvelopeData and the others by type or by name once this file's
// statics are initialized.
ORVANTI_JSON_RECORD(ClipData)
ORVANTI_JSON_RECORD(ClipModifierData)
ORVANTI_JSON_RECORD(EnvelopeData)
ORVANTI_JSON_RECORD(EventData)
ORVANTI_JSON_RECORD(ForEachData)
ORVANTI_JSON_RECORD(SwitcherData)
ORVANTI_JSON_RECORD(TimelineData)
} // namespace Orvanti::Sequencing::Timeline
