// The filled resolve style the blob family shares: an edge-to-core colour ramp over one
// core range (max(0.05, threshold)) above the threshold, the flash term added to both
// colours, a rim fading over 0.35 core ranges, full opacity. Callers add what differs.
#pragma once

#include <algorithm>

#include "rendering/Blob2DRenderer.h"

namespace Orvanti::Effects::Sources {

struct BlobRgb {
    float R, G, B;
};

inline Blob2DResolveStyle FilledRampStyle(float threshold, float softness, BlobRgb edge, BlobRgb core, float rim,
                                          float shadeMin, bool additive, float flashTerm) {
    constexpr float kMinCoreRange = 0.05f;
    constexpr float kRimRange = 0.35f;
    Blob2DResolveStyle s{};
    s.Threshold = threshold;
    s.Softness = softness;
    s.EdgeR = edge.R + flashTerm;
    s.EdgeG = edge.G + flashTerm;
    s.EdgeB = edge.B + flashTerm;
    s.CoreR = core.R + flashTerm;
    s.CoreG = core.G + flashTerm;
    s.CoreB = core.B + flashTerm;
    s.CoreRange = std::max(kMinCoreRange, threshold);
    s.Rim = rim;
    s.RimRange = kRimRange;
    s.ShadeMin = shadeMin;
    s.Opacity = 1.0f;
    s.Additive = additive;
    return s; // outline members 0: filled mode
}

} // namespace Orvanti::Effects::Sources
