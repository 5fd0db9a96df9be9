/*
 * Creates a billboard's effects into the caller's owner vector and returns raw pointers to them;
 * effects with no fixed size get one instance for both the billboard buffer and the full frame,
 * size-bound ones one instance per size.
 */
#include "effects/sources/city/BillboardEffects.h"

#include "effects/sources/generators/LineFieldSourceEffect.h"
#include "effects/sources/generators/PsychedelicTextureSourceEffect.h"
#include "effects/sources/generators/RadialGradientSourceEffect.h"
#include "effects/sources/metaballs/MetaballMCSourceEffect.h"
#include "effects/sources/surfaces/MorphSurfaceSourceEffect.h"

namespace Orvanti::Effects::Sources {

BillboardEffectPair MakeBillboardEffects(int index, int bufferWidth, int bufferHeight, int width, int height,
                                         std::vector<std::unique_ptr<ISourceEffect>>& owner) {
    // Both pointers name one instance; they stay valid after later push_backs because moving a
    // unique_ptr leaves the pointee in place.
    auto shared = [&owner](std::unique_ptr<ISourceEffect> e) {
        ISourceEffect* p = e.get();
        owner.push_back(std::move(e));
        return BillboardEffectPair{p, p};
    };
    auto sized = [&owner](std::unique_ptr<ISourceEffect> small, std::unique_ptr<ISourceEffect> full) {
        const BillboardEffectPair pair{small.get(), full.get()};
        owner.push_back(std::move(small));
        owner.push_back(std::move(full));
        return pair;
    };
    // A negative index leaves a negative or zero remainder, so −1 gives −1 and takes the default
    // branch.
    switch (index % 5) {
    case 0: return shared(std::make_unique<RadialGradientSourceEffect>());
    // The metaballs and the morph surface are sized at construction, so the billboard and
    // the full frame get one each.
    case 1: return sized(std::make_unique<MetaballMCSourceEffect>(bufferWidth, bufferHeight),
                         std::make_unique<MetaballMCSourceEffect>(width, height));
    case 2: return sized(std::make_unique<MorphSurfaceSourceEffect>(bufferWidth, bufferHeight),
                         std::make_unique<MorphSurfaceSourceEffect>(width, height));
    case 3: return shared(std::make_unique<LineFieldSourceEffect>());
    default: return shared(std::make_unique<PsychedelicTextureSourceEffect>());
    }
}

} // namespace Orvanti::Effects::Sources
