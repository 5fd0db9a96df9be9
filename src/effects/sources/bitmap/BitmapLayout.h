// Where the image layer's picture lands: the rectangle the image is drawn into on a
// layer-sized canvas (fit, fill, stretch) and where the cached raster goes on the layer
// (offsets, plus the anchor for an image at its own size). Pure functions, 64-bit results,
// so a huge scale or offset cannot overflow.
#pragma once

#include <cstdint>

#include "effects/sources/bitmap/BitmapParams.h"

namespace Orvanti::Effects::Sources {

struct BitmapRect {
    int64_t X = 0, Y = 0, Width = 0, Height = 0;
};

struct BitmapPoint {
    int64_t X = 0, Y = 0;
};

class BitmapLayout {
public:
    // Sides of a fitted, filled or stretched image are held to this; beyond it one source
    // pixel already spans far more than any layer.
    static constexpr int64_t kMaxDrawSide = int64_t{1} << 30;

    // Rectangle of an iw0 x ih0 image on a W x H canvas. Fill covers, Fit (and any mode
    // number outside the list) shows the whole image, Stretch takes the layer's shape; all
    // times s, centred with truncating halves.
    static BitmapRect DestRect(int iw0, int ih0, int W, int H, Core::Effects::Params::BitmapScaleMode mode, float s);

    // Top-left corner of an iw x ih raster on the W x H layer.
    static BitmapPoint Placement(const Core::Effects::Params::BitmapParams& p, int W, int H, int iw, int ih);
};

} // namespace Orvanti::Effects::Sources
