// Scene JSON binding of the ObjMesh record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/objmesh/ObjMeshParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(ObjMeshParams)
} // namespace Orvanti::Core::Effects::Params
