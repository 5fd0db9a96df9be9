// Scene JSON binding of the particles record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/particles/ParticleParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(ParticleParams)
} // namespace Orvanti::Core::Effects::Params
