// How space repeats into cells. Any value other than None and Tile folds like MirrorTile.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class StructureRepeatMode : int32_t { None = 0, Tile = 1, MirrorTile = 2 };
ORVANTI_ENUM(StructureRepeatMode, None, Tile, MirrorTile)

} // namespace Orvanti::Core::Effects::Params
