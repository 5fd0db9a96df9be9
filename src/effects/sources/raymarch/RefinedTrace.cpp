#include "effects/sources/raymarch/RefinedTrace.h"

#include <algorithm>

#include <smmintrin.h>

#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

namespace {

struct RefinedFrame {
    int Width;
    int Height;
    uint32_t* Pixels;
    uint8_t* Tags;  // null: the batch's tags are not kept
    RefinedTrace::Tracer Trace;
    std::atomic<int64_t>* Traced;
};

void Flush(const RefinedFrame& f, TraceBatch& batch, bool keepTags) {
    if (batch.Count == 0) return;
    f.Trace(batch);
    const size_t width = static_cast<size_t>(f.Width);
    for (int i = 0; i < batch.Count; ++i) {
        const size_t at = static_cast<size_t>(batch.Ys[i]) * width + static_cast<size_t>(batch.Xs[i]);
        f.Pixels[at] = batch.Colours[i];
        if (keepTags) f.Tags[at] = batch.Tags[i];
    }
    f.Traced->fetch_add(batch.Count, std::memory_order_relaxed);
    batch.Count = 0;
}

void Add(const RefinedFrame& f, TraceBatch& batch, int x, int y, bool keepTags) {
    batch.Xs[batch.Count] = x;
    batch.Ys[batch.Count] = y;
    if (++batch.Count == TraceBatch::kCapacity) Flush(f, batch, keepTags);
}

// The rounded mean of n (2 or 4) neighbours when they may stand for the pixel between them:
// the spread of all four channels at once in bytes, the sum in 16-bit lanes.
bool Blend(const RefinedFrame& f, const size_t* at, int n, int tolerance, uint32_t& out) {
    const uint8_t tag = f.Tags[at[0]];
    if (tag & kTagNearMiss) return false;
    for (int i = 1; i < n; ++i)
        if (f.Tags[at[i]] != tag) return false;
    __m128i lo = _mm_cvtsi32_si128(static_cast<int>(f.Pixels[at[0]])), hi = lo;
    __m128i sum = _mm_cvtepu8_epi16(lo);
    for (int i = 1; i < n; ++i) {
        const __m128i p = _mm_cvtsi32_si128(static_cast<int>(f.Pixels[at[i]]));
        lo = _mm_min_epu8(lo, p);
        hi = _mm_max_epu8(hi, p);
        sum = _mm_add_epi16(sum, _mm_cvtepu8_epi16(p));
    }
    // A channel spreads over the tolerance where max − min − tolerance stays above 0.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(std::min(tolerance, 255)));
    if (_mm_cvtsi128_si32(_mm_subs_epu8(_mm_subs_epu8(hi, lo), limit)) != 0) return false;
    sum = _mm_add_epi16(sum, _mm_set1_epi16(static_cast<int16_t>(n / 2)));
    const __m128i mean = _mm_srl_epi16(sum, _mm_cvtsi32_si128(n == 4 ? 2 : 1));
    out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mean, mean)));
    return true;
}

// The pixels of row y that the first pass left: blended where the neighbours allow, traced
// otherwise.
void FillRow(const RefinedFrame& f, int y, int tolerance) {
    TraceBatch batch;
    const size_t W = static_cast<size_t>(f.Width);
    const size_t row = static_cast<size_t>(y) * W;
    const bool oddRow = (y & 1) != 0;
    const bool below = y + 1 < f.Height;
    for (int x = oddRow ? 0 : 1; x < f.Width; x += oddRow ? 1 : 2) {
        const bool oddColumn = (x & 1) != 0;
        const bool right = x + 1 < f.Width;
        size_t at[4];
        int n = 0;
        if (!oddRow) {
            if (right) {
                at[0] = row + static_cast<size_t>(x) - 1;
                at[1] = row + static_cast<size_t>(x) + 1;
                n = 2;
            }
        } else if (!oddColumn) {
            if (below) {
                at[0] = row - W + static_cast<size_t>(x);
                at[1] = row + W + static_cast<size_t>(x);
                n = 2;
            }
        } else if (below && right) {
            at[0] = row - W + static_cast<size_t>(x) - 1;
            at[1] = row - W + static_cast<size_t>(x) + 1;
            at[2] = row + W + static_cast<size_t>(x) - 1;
            at[3] = row + W + static_cast<size_t>(x) + 1;
            n = 4;
        }
        uint32_t blended;
        if (n > 0 && Blend(f, at, n, tolerance, blended))
            f.Pixels[row + static_cast<size_t>(x)] = blended;
        else
            Add(f, batch, x, y, false);
    }
    Flush(f, batch, false);
}

} // namespace

void RefinedTrace::Render(int width, int height, uint32_t* pixels, int tolerance, Tracer trace) {
    traced_.store(0, std::memory_order_relaxed);
    if (width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (tolerance >= 0 && tags_.size() < count) tags_.resize(count);
    const RefinedFrame f{width, height, pixels, tags_.data(), trace, &traced_};

    if (tolerance < 0) {
        Rendering::ParallelRender::For(height, [&f](int start, int end) {
            TraceBatch batch;
            for (int y = start; y < end; ++y)
                for (int x = 0; x < f.Width; ++x) Add(f, batch, x, y, false);
            Flush(f, batch, false);
        });
        return;
    }
    // Every other pixel of every other row, with its tag kept for the second pass; handed
    // over two traced rows at a time in squares of four (x, x + 2 on rows y, y + 2), which
    // lie closer together than four along a row, so a tracer's rays of one group stay closer.
    Rendering::ParallelRender::For((height + 3) / 4, [&f](int start, int end) {
        TraceBatch batch;
        for (int r = start; r < end; ++r) {
            const int y = 4 * r;
            const bool second = y + 2 < f.Height;
            for (int x = 0; x < f.Width; x += 4) {
                const bool right = x + 2 < f.Width;
                Add(f, batch, x, y, true);
                if (right) Add(f, batch, x + 2, y, true);
                if (second) {
                    Add(f, batch, x, y + 2, true);
                    if (right) Add(f, batch, x + 2, y + 2, true);
                }
            }
        }
        Flush(f, batch, true);
    });
    Rendering::ParallelRender::For(height, [&f, tolerance](int start, int end) {
        for (int y = start; y < end; ++y) FillRow(f, y, tolerance);
    });
}

} // namespace Orvanti::Effects::Sources
