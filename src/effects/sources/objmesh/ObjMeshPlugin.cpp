// The ObjMesh family's kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/objmesh/ObjMeshParams.h"
#include "effects/sources/objmesh/ObjMeshSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterObjMeshFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::ObjMesh, {.Create = EffectRegistry::Make<Sources::ObjMeshSourceEffect>,
                                      .Record = &BindingOf<ObjMeshParams>()});
}

} // namespace Orvanti::Effects
