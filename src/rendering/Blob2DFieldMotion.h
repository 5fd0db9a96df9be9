// Wandering blobs for a Blob2DRenderer: positions, radii and speeds from a seed, each blob
// moving in a straight line and bouncing inside a centred box. A pure function of time.
#pragma once

#include <cstdint>

#include "rendering/Blob2DRenderer.h"

namespace Orvanti::Effects::Sources {

class Blob2DFieldMotion {
public:
    static void Emit(Blob2DRenderer& renderer, int count, float baseRadius, float radiusVariation, float speed,
                     float speedVariation, float bounds, int seed, float time, int width, int height);
    static float Hash01(int index, int seed);
};

} // namespace Orvanti::Effects::Sources
