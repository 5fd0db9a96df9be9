// The plug-in table: every effect family's kinds, records and hooks, gathered once.
#pragma once

#include "effects/EffectRegistry.h"

namespace Orvanti::Rendering {

const Effects::EffectRegistry& EffectCatalog();

} // namespace Orvanti::Rendering
