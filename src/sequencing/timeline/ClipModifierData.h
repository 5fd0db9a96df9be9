// One entry of a clip's modifier chain as written in the scene file; the loader turns it
// into a LayerModifier with a typed record and strip mask.
#pragma once

#include "core/json/JsonTreeValue.h"

#include <optional>
#include <string>


namespace Orvanti::Sequencing::Timeline {

struct ClipModifierData {
    std::string Type;                        // LayerModifierKind name; anything else: Kaleidoscope
    std::optional<std::string> Id;           // envelope and "modifier:" event address
    float Opacity = 1.0f;
    bool Enabled = true;                     // false drops the entry from the chain
    std::optional<boost::json::value> Params; // read into the kind's record by the loader
    std::optional<boost::json::value> Mask;   // StripMaskParams
};
ORVANTI_RECORD(ClipModifierData, Type, Id, Opacity, Enabled, Params, Mask)

} // namespace Orvanti::Sequencing::Timeline
