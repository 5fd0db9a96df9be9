#include "effects/sources/raymarch/RefinedTrace.h"

#include <smmintrin.h>

#include <algorithm>

#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

namespace {

struct RefineFrame {
    int Width;
    int Height;
    uint32_t* Pixels;
    uint8_t* Tags;  // the tags of the pixels the passes before the last one wrote
    RefinedTrace::Tracer Trace;
    std::atomic<int64_t>* Traced;
};

void Flush(const RefineFrame& f, TraceBatch& batch, bool keepTags) {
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

void Add(const RefineFrame& f, TraceBatch& batch, int x, int y, bool keepTags) {
    batch.Xs[batch.Count] = x;
    batch.Ys[batch.Count] = y;
    if (++batch.Count == TraceBatch::kCapacity) Flush(f, batch, keepTags);
}

// Whether the traced neighbours a..d (b == a and d == c for a pair) may stand for the pixel
// between them: one surface, no near miss, every byte's spread within the tolerance.
inline bool Agree(uint8_t ta, uint8_t tb, uint8_t tc, uint8_t td, __m128i colours, __m128i tolerance) {
    if ((ta & kTagNearMiss) != 0 || ta != tb || ta != tc || ta != td) return false;
    const __m128i swapped = _mm_shuffle_epi32(colours, _MM_SHUFFLE(1, 0, 3, 2));
    __m128i hi = _mm_max_epu8(colours, swapped), lo = _mm_min_epu8(colours, swapped);
    hi = _mm_max_epu8(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 3, 0, 1)));
    lo = _mm_min_epu8(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i over = _mm_subs_epu8(_mm_subs_epu8(hi, lo), tolerance);
    return _mm_testz_si128(over, over) != 0;
}

// The rounded mean (sum + 2) / 4 of four pixels, byte by byte.
inline uint32_t MeanOfFour(__m128i colours) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = _mm_add_epi16(_mm_unpacklo_epi8(colours, zero), _mm_unpackhi_epi8(colours, zero));
    sum = _mm_add_epi16(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}

// The rounded mean (sum + 1) / 2 of two pixels, byte by byte.
inline uint32_t MeanOfTwo(uint32_t a, uint32_t b) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_avg_epu8(_mm_cvtsi32_si128(static_cast<int>(a)),
                                                                _mm_cvtsi32_si128(static_cast<int>(b)))));
}

inline __m128i Four(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d));
}

// The pixels of row y (a multiple of S) on the lattice of step S that the pass before left:
// blended where the neighbours allow, traced otherwise. Even rows of the lattice blend a
// pixel from its left and right neighbours; odd rows from the pixels above and below (even
// columns) or the four diagonal ones (odd columns). With S = 2 every pixel written keeps a
// tag for the pass at step 1: a blended pixel its neighbours' one.
template <int S>
void FillRow(const RefineFrame& f, int y, int tolerance) {
    constexpr bool keepTags = S > 1;
    TraceBatch batch;
    const int W = f.Width;
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(W);
    uint32_t* __restrict out = f.Pixels + row;
    uint8_t* const tags = f.Tags + row;
    const __m128i tol = _mm_set1_epi8(static_cast<char>(std::min(tolerance, 255)));
    const auto blended = [&](int x, uint32_t colour, uint8_t tag) {
        out[x] = colour;
        if constexpr (keepTags) tags[x] = tag;
    };
    if (y % (2 * S) == 0) {
        for (int x = S; x < W; x += 2 * S) {
            if (x + S < W) {
                const uint32_t a = out[x - S], b = out[x + S];
                if (Agree(tags[x - S], tags[x + S], tags[x - S], tags[x + S], Four(a, b, a, b), tol)) {
                    blended(x, MeanOfTwo(a, b), tags[x - S]);
                    continue;
                }
            }
            Add(f, batch, x, y, keepTags);
        }
    } else if (y + S >= f.Height) {
        for (int x = 0; x < W; x += S) Add(f, batch, x, y, keepTags);
    } else {
        const ptrdiff_t step = static_cast<ptrdiff_t>(S) * W;
        const uint32_t* up = out - step;
        const uint32_t* down = out + step;
        const uint8_t* tagUp = tags - step;
        const uint8_t* tagDown = tags + step;
        for (int x = 0; x < W; x += S) {
            if (x % (2 * S) == 0) {
                const uint32_t a = up[x], b = down[x];
                if (Agree(tagUp[x], tagDown[x], tagUp[x], tagDown[x], Four(a, b, a, b), tol)) {
                    blended(x, MeanOfTwo(a, b), tagUp[x]);
                    continue;
                }
            } else if (x + S < W) {
                const __m128i c = Four(up[x - S], up[x + S], down[x - S], down[x + S]);
                if (Agree(tagUp[x - S], tagUp[x + S], tagDown[x - S], tagDown[x + S], c, tol)) {
                    blended(x, MeanOfFour(c), tagUp[x - S]);
                    continue;
                }
            }
            Add(f, batch, x, y, keepTags);
        }
    }
    Flush(f, batch, keepTags);
}

} // namespace

void RefinedTrace::Render(int width, int height, uint32_t* pixels, int tolerance, Tracer trace, int coarseTolerance) {
    traced_.store(0, std::memory_order_relaxed);
    if (width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (tolerance >= 0 && tags_.size() < count) tags_.resize(count);
    const RefineFrame f{width, height, pixels, tags_.data(), trace, &traced_};

    if (tolerance < 0) {
        Rendering::ParallelRender::For(height, [&f](int start, int end) {
            TraceBatch batch;
            for (int y = start; y < end; ++y)
                for (int x = 0; x < f.Width; ++x) Add(f, batch, x, y, false);
            Flush(f, batch, false);
        });
        return;
    }
    // Every other pixel of every other row (every fourth with a coarse tolerance), with its
    // tag kept for the next pass; handed over two traced rows at a time in squares of four
    // (x, x + s on rows y, y + s), which lie closer together than four along a row, so a
    // tracer's rays of one group stay closer.
    const bool coarse = coarseTolerance >= 0;
    const int s = coarse ? 4 : 2;
    Rendering::ParallelRender::For((height + 2 * s - 1) / (2 * s), [&f, s](int start, int end) {
        TraceBatch batch;
        for (int r = start; r < end; ++r) {
            const int y = 2 * s * r;
            const bool second = y + s < f.Height;
            for (int x = 0; x < f.Width; x += 2 * s) {
                const bool right = x + s < f.Width;
                Add(f, batch, x, y, true);
                if (right) Add(f, batch, x + s, y, true);
                if (second) {
                    Add(f, batch, x, y + s, true);
                    if (right) Add(f, batch, x + s, y + s, true);
                }
            }
        }
        Flush(f, batch, true);
    });
    // From every fourth to every other pixel of every other row, as the pass below does from there.
    if (coarse)
        Rendering::ParallelRender::For((height + 1) / 2, [&f, coarseTolerance](int start, int end) {
            for (int r = start; r < end; ++r) FillRow<2>(f, 2 * r, coarseTolerance);
        });
    Rendering::ParallelRender::For(height, [&f, tolerance](int start, int end) {
        for (int y = start; y < end; ++y) FillRow<1>(f, y, tolerance);
    });
}

} // namespace Orvanti::Effects::Sources
