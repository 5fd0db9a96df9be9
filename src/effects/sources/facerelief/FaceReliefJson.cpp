// Scene JSON binding of the FaceRelief record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/facerelief/FaceReliefParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(FaceReliefParams)
} // namespace Orvanti::Core::Effects::Params
