// Tracing a frame with about a quarter of its rays where the picture is smooth. Every other
// pixel of every other row is traced first; each pixel between them then becomes the
// rounded mean of its two or four traced neighbours when they show the same surface, none
// of their rays passed close by something it did not stop on, and no channel spreads over
// the tolerance; every other pixel is traced too. Edges, silhouettes, highlights and thin
// things next to a traced ray are therefore traced, and only smooth shading is blended.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/FunctionRef.h"

namespace Orvanti::Effects::Sources {

// A traced pixel's tag: the surface it shows in the low seven bits (the effect's own
// numbering), and this bit when its ray came near a surface it did not stop on.
inline constexpr uint8_t kTagNearMiss = 0x80;

// Pixels for the effect to trace: pixel (Xs[i], Ys[i]) → Colours[i] and Tags[i], i < Count.
struct TraceBatch {
    static constexpr int kCapacity = 64;
    int Count = 0;
    int32_t Xs[kCapacity];
    int32_t Ys[kCapacity];
    uint32_t Colours[kCapacity];
    uint8_t Tags[kCapacity];
};

class RefinedTrace {
public:
    // Traces a batch; called from the worker pool's threads at once, each with its own batch.
    using Tracer = Core::FunctionRef<void(TraceBatch&)>;

    // Draws width × height pixels into `pixels` as described above. `tolerance` is the
    // largest spread of a channel (0..255) that is still blended; below 0 every pixel is
    // traced. With a `coarseTolerance` from 0 up, the first pass traces every fourth pixel
    // of every fourth row and every other pixel of every other row is filled from those the
    // same way, blended within that tolerance, before the rest.
    void Render(int width, int height, uint32_t* pixels, int tolerance, Tracer trace, int coarseTolerance = -1);

    // How many pixels the last Render traced (the rest were blended).
    int64_t TracedLastFrame() const { return traced_.load(std::memory_order_relaxed); }

private:
    std::vector<uint8_t> tags_;  // the tags the later passes read; grows, never shrinks
    std::atomic<int64_t> traced_{0};
};

} // namespace Orvanti::Effects::Sources
