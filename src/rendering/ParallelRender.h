// Row loops over the worker pool (oneTBB). Bodies get disjoint half-open ranges, so each
// may write its own rows without locking. Safe to call from several threads at once and
// from inside a pool task (the caller joins the work instead of blocking).
#pragma once

#include <atomic>

#include "core/FunctionRef.h"

namespace Orvanti::Rendering {

class ParallelRender {
public:
    // A reference to the caller's row lambda: any number of captures, no heap per call.
    using Body = Core::FunctionRef<void(int start, int end)>;

    // On exactly when there is more than one processor; toggled by the host at run time.
    static std::atomic<bool> UseParallel;

    static int ProcessorCount();

    // [0, count) in chunks of max(1, count / (3 × processors)); inline below 64 or when off.
    static void RowRanges(int count, const Body& body);
    // At most `bands` equal bands (≤ 0: the processor count); inline below 64 or when off.
    static void Bands(int count, const Body& body, int bands = 0);
    // The pool's own parallel loop over [0, count), one call per index range, without the
    // 64-row rule and not affected by UseParallel.
    static void For(int count, const Body& body);
};

} // namespace Orvanti::Rendering
