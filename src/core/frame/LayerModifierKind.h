// Which modifier a layer's modifier entry applies.
#pragma once

#include <cstddef>

#include "core/Record.h"

namespace Orvanti::Core {
enum class LayerModifierKind : int32_t {
    Kaleidoscope = 0, ColorGrading = 1, DistortionMap = 2, Warp = 3, Feedback = 4,
    Glitcher = 5, Posterize = 6, Contour = 7, Bloom = 8,
};
ORVANTI_ENUM(LayerModifierKind, Kaleidoscope, ColorGrading, DistortionMap, Warp, Feedback, Glitcher,
             Posterize, Contour, Bloom)

// Number of kinds, counted from the enumeration above (values run 0..count-1).
inline constexpr size_t kLayerModifierKindCount =
    boost::mp11::mp_size<boost::describe::describe_enumerators<LayerModifierKind>>::value;
} // namespace Orvanti::Core
