// One frame's description: layers in drawing order, frame-wide levels, frame time.
#pragma once

#include <memory>
#include <vector>

#include "core/frame/EffectLayer.h"
#include "core/frame/GlobalFrameParams.h"

namespace Orvanti::Core {

using LayerList = std::shared_ptr<const std::vector<EffectLayer>>;

inline const LayerList& EmptyLayers() {
    static const LayerList empty = std::make_shared<const std::vector<EffectLayer>>();
    return empty;
}

class FrameState {
public:
    LayerList Layers = EmptyLayers();
    GlobalFrameParams FrameParams{}; // never none
    float Time = 0.0f;
};

} // namespace Orvanti::Core
