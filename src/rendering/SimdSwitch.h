// The one switch between scalar and 4-lane kernels. The pipeline, the rasteriser and the
// mesher each expose it under their own name, but it is the same flag.
#pragma once

#include <atomic>

namespace Orvanti::Rendering {
inline std::atomic<bool> UseSimdKernels{true};
} // namespace Orvanti::Rendering
