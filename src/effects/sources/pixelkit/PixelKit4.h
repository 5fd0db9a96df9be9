// The 4-lane twins of PixelKit's helpers, for the kernels that shade four pixels at a time:
// each gives, lane by lane, the bits of its one-pixel form (tested side by side).
#pragma once

#include "core/Float4.h"
#include "core/HsvSector.h"

namespace Orvanti::Effects::Sources::PixelKit {

struct Rgb4 {
    Core::Float4 R, G, B;
};

// x − trunc(x): exact for every finite x, as Rem1 (NaN and infinities give NaN).
inline Core::Float4 Rem1(Core::Float4 x) { return x - Core::Float4::Truncate(x); }

// HsvToRgbWrappedTruncated, four hues at a time.
inline Rgb4 HsvToRgbWrappedTruncated(Core::Float4 hue, Core::Float4 s, Core::Float4 v) {
    using Core::Float4;
    const Float4 h6 = Rem1(Rem1(hue) + Float4(1.0f)) * Float4(6.0f);
    const Float4 sector = Float4::Select(Float4::IsNumber(h6), Float4::Truncate(h6), Float4(0.0f));
    const Float4 f = h6 - sector, one(1.0f);
    const Core::HsvChannels4 c =
        Core::HsvSector4(sector, v, v * (one - s), v * (one - s * f), v * (one - (one - f) * s));
    return {c.R, c.G, c.B};
}

// Clamp to [0, 1] as the effects' scalar Clamp01, NaN passing through (SSE max and min return
// their second operand when a lane is NaN).
inline Core::Float4 Clamp01(Core::Float4 v) {
    return Core::Float4::Min(Core::Float4(1.0f), Core::Float4::Max(Core::Float4(0.0f), v));
}

// ClampToByte(x × 255) four lanes at a time: truncation, NaN gives 0.
inline Core::Int4 UnitToByte(Core::Float4 x) {
    using Core::Float4;
    return Core::TruncateToInt(Float4::Min(Float4(255.0f), Float4::Max(x * Float4(255.0f), Float4(0.0f))));
}

} // namespace Orvanti::Effects::Sources::PixelKit
