// Settings of the image layer, with its scale-mode and anchor enumerations. Values are
// stored as given; every clamp lives in BitmapSourceEffect.
#pragma once

#include <cstdint>
#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class BitmapScaleMode : int32_t { Fit = 0, Fill = 1, Stretch = 2, Native = 3, Tile = 4 };
ORVANTI_ENUM(BitmapScaleMode, Fit, Fill, Stretch, Native, Tile)

enum class BitmapAnchor : int32_t {
    Center = 0, TopLeft = 1, Top = 2, TopRight = 3, Left = 4, Right = 5, BottomLeft = 6, Bottom = 7, BottomRight = 8
};
ORVANTI_ENUM(BitmapAnchor, Center, TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight)

struct BitmapParams {
    std::string FilePath;                         // asset path; blank means no image
    BitmapScaleMode ScaleMode = BitmapScaleMode::Fit;
    BitmapAnchor Anchor = BitmapAnchor::Center;   // Native only
    float OffsetX = 0.0f;                         // layer widths; not in Tile
    float OffsetY = 0.0f;                         // layer heights; not in Tile
    float Scale = 1.0f;                           // below 0.001 counts as 0.001
    float Opacity = 1.0f;                         // clamped to 0..1
    float GrainJitter = 0.0f;                     // Tile: largest tiling shift in pixels
    float GrainJitterRate = 24.0f;                // Tile: shifts per second, at least 0.1
};
ORVANTI_RECORD(BitmapParams, FilePath, ScaleMode, Anchor, OffsetX, OffsetY, Scale, Opacity, GrainJitter,
               GrainJitterRate)
ORVANTI_ASSET_PATHS(BitmapParams, FilePath)

} // namespace Orvanti::Core::Effects::Params
