#include "effects/sources/city/BillboardEffects.h"

#include "effects/sources/generators/LineFieldSourceEffect.h"
#include "effects/sources/generators/PsychedelicTextureSourceEffect.h"
#include "effects/sources/generators/RadialGradientSourceEffect.h"

namespace Orvanti::Effects::Sources {

BillboardEffectPair MakeBillboardEffects(int index, [[maybe_unused]] int bufferWidth,
                                         [[maybe_unused]] int bufferHeight, [[maybe_unused]] int width,
                                         [[maybe_unused]] int height,
                                         std::vector<std::unique_ptr<ISourceEffect>>& owner) {
    auto shared = [&owner](std::unique_ptr<ISourceEffect> e) {
        ISourceEffect* p = e.get();
        owner.push_back(std::move(e));
        return BillboardEffectPair{p, p};
    };
    switch (index % 5) {
    case 0: return shared(std::make_unique<RadialGradientSourceEffect>());
    // 1 (metaballs) and 2 (morph surface): their effects are not in this build yet.
    case 1:
    case 2: return {};
    case 3: return shared(std::make_unique<LineFieldSourceEffect>());
    default: return shared(std::make_unique<PsychedelicTextureSourceEffect>());
    }
}

} // namespace Orvanti::Effects::Sources
