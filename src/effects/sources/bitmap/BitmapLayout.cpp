/*
 * Works out where the image layer's picture lands. DestRect sizes and centres the drawing
 * rectangle on a W x H canvas for fit, fill and stretch. Placement turns the offsets, and for
 * Native mode the anchor, into the raster's top-left corner. Both functions are pure, and every
 * side DestRect returns passes through Side.
 */
#include "effects/sources/bitmap/BitmapLayout.h"

#include <algorithm>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::BitmapAnchor;
using Core::Effects::Params::BitmapParams;
using Core::Effects::Params::BitmapScaleMode;

namespace {
// Rounds through ToInt64 and holds a side to 1..kMaxDrawSide, so a zero or negative scale still
// draws one pixel.
int64_t Side(float v) { return std::clamp<int64_t>(Core::Num::ToInt64(v), 1, BitmapLayout::kMaxDrawSide); }
} // namespace

BitmapRect BitmapLayout::DestRect(int iw0, int ih0, int W, int H, BitmapScaleMode mode, float s) {
    BitmapRect r;
    if (mode == BitmapScaleMode::Stretch) {
        r.Width = Side(static_cast<float>(W) * s);
        r.Height = Side(static_cast<float>(H) * s);
    } else {
        const float rx = static_cast<float>(W) / static_cast<float>(iw0);
        const float ry = static_cast<float>(H) / static_cast<float>(ih0);
        // Example: a 400x100 image on a 200x200 canvas gives rx 0.5 and ry 2. Fill takes 2 and
        // draws 800x200, which is cropped. Fit takes 0.5 and draws 200x50.
        const float f = mode == BitmapScaleMode::Fill ? std::max(rx, ry) : std::min(rx, ry);
        const float fs = f * s;
        r.Width = Side(static_cast<float>(iw0) * fs);
        r.Height = Side(static_cast<float>(ih0) * fs);
    }
    // X and Y go negative when the image outgrows the canvas: Fill's 800-wide side gives X = (200
    // - 800) / 2 = -300, and Fit's 50-high side gives Y = 75.
    r.X = (W - r.Width) / 2;
    r.Y = (H - r.Height) / 2;
    return r;
}

BitmapPoint BitmapLayout::Placement(const BitmapParams& p, int W, int H, int iw, int ih) {
    BitmapPoint at{Core::Num::ToInt(static_cast<float>(W) * p.OffsetX), Core::Num::ToInt(static_cast<float>(H) * p.OffsetY)};
    if (p.ScaleMode != BitmapScaleMode::Native) return at; // the raster is layer-sized and centred already
    // The spare room is negative when the raster is larger than the layer, and then the anchor
    // pushes it off the left or top.
    const int64_t spareX = int64_t{W} - iw, spareY = int64_t{H} - ih;
    switch (p.Anchor) {
    case BitmapAnchor::TopLeft: case BitmapAnchor::Left: case BitmapAnchor::BottomLeft: break;
    case BitmapAnchor::TopRight: case BitmapAnchor::Right: case BitmapAnchor::BottomRight: at.X += spareX; break;
    // Center, and any value not listed above, splits the spare room in half.
    default: at.X += spareX / 2; break;
    }
    switch (p.Anchor) {
    case BitmapAnchor::TopLeft: case BitmapAnchor::Top: case BitmapAnchor::TopRight: break;
    case BitmapAnchor::BottomLeft: case BitmapAnchor::Bottom: case BitmapAnchor::BottomRight: at.Y += spareY; break;
    default: at.Y += spareY / 2; break;
    }
    return at;
}

} // namespace Orvanti::Effects::Sources
