// Scene JSON bindings of the timeline tests' own records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "support/TimelineTestSupport.h"

namespace TimelineTestRecords {
ORVANTI_JSON_RECORD(ProbeEffectParams)
ORVANTI_JSON_RECORD(ProbeModifierParams)
ORVANTI_JSON_RECORD(PathProbeParams)
} // namespace TimelineTestRecords
