// The blob family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/blobs/BlobFieldParams.h"
#include "effects/sources/blobs/BlobFieldSourceEffect.h"
#include "effects/sources/blobs/BlobText2DParams.h"
#include "effects/sources/blobs/BlobText2DSourceEffect.h"
#include "effects/sources/blobs/BlobTextParams.h"
#include "effects/sources/blobs/BlobTextSourceEffect.h"
#include "effects/sources/blobs/TwisterBarParams.h"
#include "effects/sources/blobs/TwisterBarSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

// Registers the four blob source kinds, each with a factory from Make<T> and a JSON record
// binding. Taking the address of BindingOf<T>() needs an lvalue result, so each binding is an
// object that outlives the call, not a temporary. The kinds are registered in a fixed order: text,
// twister bars, 2-D text and field.
void RegisterBlobsFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::BlobText,
             {.Create = EffectRegistry::Make<Sources::BlobTextSourceEffect>,
              .Record = &BindingOf<BlobTextParams>()});
    r.Source(SourceEffectKind::TwisterBar,
             {.Create = EffectRegistry::Make<Sources::TwisterBarSourceEffect>,
              .Record = &BindingOf<TwisterBarParams>()});
    r.Source(SourceEffectKind::BlobText2D,
             {.Create = EffectRegistry::Make<Sources::BlobText2DSourceEffect>,
              .Record = &BindingOf<BlobText2DParams>()});
    r.Source(SourceEffectKind::BlobField,
             {.Create = EffectRegistry::Make<Sources::BlobFieldSourceEffect>,
              .Record = &BindingOf<BlobFieldParams>()});
}

} // namespace Orvanti::Effects
