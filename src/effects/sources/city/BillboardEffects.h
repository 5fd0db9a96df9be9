// Which effect a billboard shows, by its ordinal modulo 5, made as instances the city
// owns: radial gradient, metaballs, morph surface, line field, psychedelic texture.
#pragma once

#include <memory>
#include <vector>

#include "effects/sources/ISourceEffect.h"

namespace Orvanti::Effects::Sources {

struct BillboardEffectPair {
    ISourceEffect* Effect = nullptr;     // draws into the billboard buffer
    ISourceEffect* FullEffect = nullptr; // draws full screen
};

// Creates the pair for `index` into `owner`.
BillboardEffectPair MakeBillboardEffects(int index, int bufferWidth, int bufferHeight, int width, int height,
                                         std::vector<std::unique_ptr<ISourceEffect>>& owner);

} // namespace Orvanti::Effects::Sources
