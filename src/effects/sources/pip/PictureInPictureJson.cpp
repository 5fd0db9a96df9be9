// Scene JSON binding of the picture-in-picture record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/pip/PictureInPictureParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(PictureInPictureParams)
} // namespace Orvanti::Core::Effects::Params
