// The shortcuts in the shared bilinear read against their plain forms: the SSE mix against
// the per-channel loop, the unguarded split against floor and ToInt, the interior test
// against every fold rule.
#include "effects/modifiers/BilinearSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/Numeric.h"

namespace Orvanti::Effects::Modifiers {
namespace {

TEST(BilinearSampleTest, SimdMixMatchesChannelLoop) {
    std::mt19937 rng(7);
    const uint32_t extremes[] = {0u, 0xFFFFFFFFu, 0xFF00FF00u, 0x00FF00FFu, 0x80808080u};
    for (int i = 0; i < 200000; ++i) {
        uint32_t c[4];
        for (auto& v : c) v = (i % 7 == 0) ? extremes[rng() % 5] : static_cast<uint32_t>(rng());
        const uint32_t wx = i % 11 == 0 ? (rng() % 2) * 256 : rng() % 257;
        const uint32_t wy = i % 13 == 0 ? (rng() % 2) * 256 : rng() % 257;
        ASSERT_EQ(Bilinear::MixSimd(c[0], c[1], c[2], c[3], 256 - wx, wx, 256 - wy, wy),
                  Bilinear::Mix(c[0], c[1], c[2], c[3], 256 - wx, wx, 256 - wy, wy))
            << i;
    }
}

TEST(BilinearSampleTest, AdjacentMixMatchesChannelLoopOnOddRows) {
    std::mt19937 rng(3);
    for (int w : {2, 3, 7, 33}) {
        std::vector<uint32_t> rows(static_cast<size_t>(w) * 2);
        for (int i = 0; i < 20000; ++i) {
            for (auto& p : rows) p = i % 5 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
            const int x = static_cast<int>(rng() % static_cast<uint32_t>(w - 1));
            const uint32_t wx = rng() % 257, wy = rng() % 257;
            const uint32_t* r0 = rows.data();
            const uint32_t* r1 = r0 + w;
            ASSERT_EQ(Bilinear::MixAdjacent(r0, r1, x, 256 - wx, wx, 256 - wy, wy),
                      Bilinear::Mix(r0[x], r0[x + 1], r1[x], r1[x + 1], 256 - wx, wx, 256 - wy, wy))
                << w << " " << i;
        }
    }
}

// Four positions at once against Split and the channel loop per lane; a group touching a
// border cell, NaN or a far position is refused and leaves the output alone.
TEST(BilinearSampleTest, FourInteriorMatchesChannelLoopOrRefuses) {
    constexpr int w = 9, h = 6;
    std::mt19937 rng(21);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (auto& p : pixels) p = static_cast<uint32_t>(rng());
    pixels[10] = 0xFFFFFFFFu;
    std::uniform_real_distribution<float> px(-1.5f, w + 0.5f), py(-1.5f, h + 0.5f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), 3e9f, -0.0f, 7.999f, 4.0f};
    int taken = 0, refused = 0;
    for (int i = 0; i < 40000; ++i) {
        alignas(16) float xs[4], ys[4];
        for (int l = 0; l < 4; ++l) {
            xs[l] = i % 17 == 0 && l == 2 ? specials[rng() % std::size(specials)] : px(rng);
            ys[l] = py(rng);
        }
        alignas(16) uint32_t out[4] = {1u, 2u, 3u, 4u};
        __m128i packed = _mm_setzero_si128();
        const bool ok = Bilinear::MixFourInteriorPacked(pixels.data(), w, h, Core::Float4::Load(xs),
                                                        Core::Float4::Load(ys), packed);
        bool interior = true;
        for (int l = 0; l < 4; ++l) {
            const bool finite = std::fabs(xs[l]) < Bilinear::kPlainRange && std::fabs(ys[l]) < Bilinear::kPlainRange;
            interior = interior && finite && Bilinear::Interior(Bilinear::Split(xs[l]).Cell, w) &&
                       Bilinear::Interior(Bilinear::Split(ys[l]).Cell, h);
        }
        ASSERT_EQ(ok, interior) << i;
        ASSERT_EQ(Bilinear::MixFourInterior(pixels.data(), w, h, Core::Float4::Load(xs), Core::Float4::Load(ys), out),
                  ok);
        if (!ok) {
            ++refused;
            EXPECT_EQ(out[0], 1u);
            EXPECT_EQ(out[3], 4u);
            continue;
        }
        ++taken;
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), packed);
        for (int l = 0; l < 4; ++l) {
            const Bilinear::Axis ax = Bilinear::Split(xs[l]), ay = Bilinear::Split(ys[l]);
            const uint32_t* p = pixels.data() + ay.Cell * w + ax.Cell;
            const uint32_t expected = Bilinear::Mix(p[0], p[1], p[w], p[w + 1], 256 - ax.Weight, ax.Weight,
                                                    256 - ay.Weight, ay.Weight);
            ASSERT_EQ(lanes[l], expected) << i << " lane " << l;
            ASSERT_EQ(out[l], expected) << i << " lane " << l;
        }
    }
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refused, 1000);
}

TEST(BilinearSampleTest, SplitMatchesGuardedFloorAndTruncation) {
    const auto reference = [](float p) {
        const float cell = std::floor(p);
        const int32_t weight = Core::Num::ToInt((p - cell) * 256.0f);
        return Bilinear::Axis{Core::Num::FloorToInt(p),
                              static_cast<uint32_t>(weight < 0 ? 0 : (weight > 256 ? 256 : weight))};
    };
    std::vector<float> positions = {0.0f, -0.0f, -1e-10f, 1e-10f, 0.999999f, -0.999999f, 1279.5f, -1.0f,
                                    1073741824.0f, -1073741824.0f, 1073741760.0f, -1073741760.0f, 3e9f, -3e9f,
                                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> near(-3000.0f, 3000.0f);
    for (int i = 0; i < 100000; ++i) positions.push_back(near(rng));
    for (float p : positions) {
        const Bilinear::Axis a = Bilinear::Split(p), b = reference(p);
        EXPECT_EQ(a.Cell, b.Cell) << p;
        EXPECT_EQ(a.Weight, b.Weight) << p;
    }
}

TEST(BilinearSampleTest, InteriorCellsNeedNoFolding) {
    for (int n : {1, 2, 3, 7, 1280})
        for (int64_t i = -2 * n - 1; i <= 2 * n + 1; ++i) {
            if (!Bilinear::Interior(i, n)) continue;
            const int x0 = static_cast<int>(i), x1 = x0 + 1;
            EXPECT_EQ(Bilinear::WrapIndex(i, n), x0);
            EXPECT_EQ(Bilinear::WrapIndex(i + 1, n), x1);
            EXPECT_EQ(Bilinear::MirrorIndex(i, n), x0);
            EXPECT_EQ(Bilinear::MirrorIndex(i + 1, n), x1);
            EXPECT_EQ(Bilinear::ClampIndex(i + 1, n), x1);
        }
    EXPECT_FALSE(Bilinear::Interior(0, 1));
    EXPECT_FALSE(Bilinear::Interior(-1, 5));
    EXPECT_FALSE(Bilinear::Interior(4, 5));
}

// The byte-lane read's sum written out per channel: top-left, top-right, bottom-left and
// bottom-right pixels, horizontal weight wx and vertical fraction fy out of 256, the latter
// rounded to 1/128.
uint32_t ApproxSum(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, int64_t wx, int64_t fy) {
    const int64_t wy7 = (fy + 1) >> 1;
    uint32_t expected = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto c = [shift](uint32_t v) { return static_cast<int64_t>((v >> shift) & 255u); };
        const int64_t left = (128 - wy7) * c(c00) + wy7 * c(c01);
        const int64_t right = (128 - wy7) * c(c10) + wy7 * c(c11);
        expected |= static_cast<uint32_t>(((256 - wx) * left + wx * right) >> 15) << shift;
    }
    return expected;
}

// The same for the cell whose top-left pixel is p in a frame w wide.
uint32_t ApproxSum(const uint32_t* p, int w, int64_t wx, int64_t fy) {
    return ApproxSum(p[0], p[1], p[w], p[w + 1], wx, fy);
}

int WorstChannel(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u)));
    return worst;
}

// Four positions per axis in 1/256 pixel from the ranges. Whole and half pixels often (the
// weights 0 and 128 / 256 at the ends of their range); in every specialEvery-th case one axis of
// lane specialLane takes one of the specials (NaN, far outside, ...).
template <size_t N>
void PositionsIn256ths(std::mt19937& rng, std::uniform_real_distribution<float>& px,
                       std::uniform_real_distribution<float>& py, int i, const float (&specials)[N], int specialEvery,
                       int specialLane, float* xs, float* ys) {
    for (int l = 0; l < 4; ++l) {
        xs[l] = 256.0f * (i % 5 == 0 ? std::floor(px(rng)) : px(rng));
        ys[l] = 256.0f * (i % 3 == 0 ? std::floor(2.0f * py(rng)) * 0.5f : py(rng));
        if (i % specialEvery == 0 && l == specialLane) (i % 2 ? xs : ys)[l] = specials[rng() % N];
    }
}

// The fixed-point form: positions in 1/256 pixel, the vertical weight rounded to 1/128. Each
// channel against the sum written out per channel (pixels, weights and the shift as the comment
// beside it gives them), and within 2 of the exact mix; refused exactly when a cell is off the
// interior or a position is NaN or beyond the int32 range.
TEST(BilinearSampleTest, FixedPointFourInteriorMatchesItsSumOrRefuses) {
    constexpr int w = 9, h = 6;
    std::mt19937 rng(33);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (auto& p : pixels) p = static_cast<uint32_t>(rng());
    pixels[10] = 0xFFFFFFFFu, pixels[11] = 0u, pixels[20] = 0xFF00FF00u;
    std::uniform_real_distribution<float> px(-1.5f, w + 0.5f), py(-1.5f, h + 0.5f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), 3e9f, -3e9f, 2047.0f, 4.0f * 256.0f};
    int taken = 0, refused = 0, worst = 0;
    for (int i = 0; i < 40000; ++i) {
        alignas(16) float xs[4], ys[4];
        PositionsIn256ths(rng, px, py, i, specials, 17, 1, xs, ys);
        __m128i packed = _mm_set1_epi32(7);
        const bool ok = Bilinear::MixFourInteriorFixedApprox(pixels.data(), w, h, Core::Float4::Load(xs),
                                                             Core::Float4::Load(ys), packed);
        bool interior = true;
        for (int l = 0; l < 4; ++l)
            interior = interior && std::fabs(xs[l]) < 2e9f && std::fabs(ys[l]) < 2e9f &&
                       Bilinear::Interior(static_cast<int64_t>(std::floor(xs[l] / 256.0f)), w) &&
                       Bilinear::Interior(static_cast<int64_t>(std::floor(ys[l] / 256.0f)), h);
        ASSERT_EQ(ok, interior) << i;
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), packed);
        if (!ok) {
            ++refused;
            ASSERT_EQ(lanes[0], 7u);
            continue;
        }
        ++taken;
        for (int l = 0; l < 4; ++l) {
            const int64_t fx = static_cast<int64_t>(std::floor(xs[l])), fy = static_cast<int64_t>(std::floor(ys[l]));
            const int64_t cx = fx >> 8, cy = fy >> 8, wx = fx & 255;
            const uint32_t* p = pixels.data() + cy * w + cx;
            ASSERT_EQ(lanes[l], ApproxSum(p, w, wx, fy & 255)) << i << " lane " << l;
            const uint32_t exact = Bilinear::Mix(p[0], p[1], p[w], p[w + 1], static_cast<uint32_t>(256 - wx),
                                                 static_cast<uint32_t>(wx), 256 - static_cast<uint32_t>(fy & 255),
                                                 static_cast<uint32_t>(fy & 255));
            worst = std::max(worst, WorstChannel(lanes[l], exact));
        }
    }
    EXPECT_LE(worst, 2);
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refused, 1000);
}

// Four fixed-point positions per axis from the ranges; every fifth (x) and seventh (y) case
// puts them on whole cells or the last step before the next: weights 0 and 255.
void FixedPositions(std::mt19937& rng, std::uniform_int_distribution<int32_t>& px,
                    std::uniform_int_distribution<int32_t>& py, int i, int32_t* xs, int32_t* ys) {
    constexpr int32_t one = 1 << Bilinear::kFixedShift;
    for (int l = 0; l < 4; ++l) {
        xs[l] = px(rng), ys[l] = py(rng);
        if (i % 5 == 0) xs[l] = (xs[l] & ~(one - 1)) | (i % 10 == 0 ? 0 : one - 1);
        if (i % 7 == 0) ys[l] = (ys[l] & ~(one - 1)) | (i % 14 == 0 ? 0 : one - 1);
    }
}

// Fixed-point positions: the split equals Split of the same value (exact in float below 2^7),
// and the 16-bit mix of four interior cells gives Mix's bytes, including the extreme weights
// and all-255 pixels where the 16-bit sums are at their largest; the byte-lane mix of the same
// positions gives its written-out sum, within 2 of Mix.
TEST(BilinearSampleTest, FixedPointFourMatchesChannelLoopOrRefuses) {
    constexpr int w = 11, h = 7;
    std::mt19937 rng(33);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (auto& p : pixels) p = rng() % 3 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
    constexpr int32_t one = 1 << Bilinear::kFixedShift;
    std::uniform_int_distribution<int32_t> px(-one, w * one), py(-one, h * one);
    int taken = 0, refused = 0, worst = 0;
    for (int i = 0; i < 40000; ++i) {
        alignas(16) int32_t xs[4], ys[4];
        FixedPositions(rng, px, py, i, xs, ys);
        bool interior = true;
        for (int l = 0; l < 4; ++l) {
            const Bilinear::Axis ax = Bilinear::SplitFixed(xs[l]), ay = Bilinear::SplitFixed(ys[l]);
            const Bilinear::Axis fx = Bilinear::Split(static_cast<float>(xs[l]) / one);
            const Bilinear::Axis fy = Bilinear::Split(static_cast<float>(ys[l]) / one);
            ASSERT_EQ(ax.Cell, fx.Cell) << xs[l];
            ASSERT_EQ(ax.Weight, fx.Weight) << xs[l];
            ASSERT_EQ(ay.Cell, fy.Cell) << ys[l];
            ASSERT_EQ(ay.Weight, fy.Weight) << ys[l];
            interior = interior && Bilinear::Interior(ax.Cell, w) && Bilinear::Interior(ay.Cell, h);
        }
        __m128i packed = _mm_set1_epi32(5);
        const bool ok = Bilinear::MixFourInteriorFixed(pixels.data(), w, h,
                                                       _mm_load_si128(reinterpret_cast<const __m128i*>(xs)),
                                                       _mm_load_si128(reinterpret_cast<const __m128i*>(ys)), packed);
        ASSERT_EQ(ok, interior) << i;
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), packed);
        if (!ok) {
            ++refused;
            EXPECT_EQ(lanes[1], 5u);
            continue;
        }
        ++taken;
        // The byte-lane reads leave the channels in 16-bit words: packed here.
        const auto packWords = [](__m128i lo, __m128i hi, uint32_t* out) {
            _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
        };
        const __m128i u = _mm_load_si128(reinterpret_cast<const __m128i*>(xs));
        alignas(16) uint32_t approx[4], onRow[4];
        __m128i lo, hi;
        Bilinear::MixFourFixedApproxWords(pixels.data(), w, u, _mm_load_si128(reinterpret_cast<const __m128i*>(ys)),
                                          lo, hi);
        packWords(lo, hi, approx);
        // The one-row form, all four on lane 0's row of cells.
        const __m128i row = _mm_set1_epi32(ys[0]);
        const Bilinear::Axis rowAxis = Bilinear::SplitFixed(ys[0]);
        Bilinear::MixFourFixedApproxOnRow(pixels.data() + rowAxis.Cell * w, w, u,
                                          Bilinear::ApproxWeightY(_mm_srli_epi32(row, Bilinear::kFixedShift - 8)),
                                          lo, hi);
        packWords(lo, hi, onRow);
        for (int l = 0; l < 4; ++l) {
            const Bilinear::Axis ax = Bilinear::SplitFixed(xs[l]), ay = Bilinear::SplitFixed(ys[l]);
            const uint32_t* p = pixels.data() + ay.Cell * w + ax.Cell;
            ASSERT_EQ(lanes[l], Bilinear::Mix(p[0], p[1], p[w], p[w + 1], 256 - ax.Weight, ax.Weight,
                                              256 - ay.Weight, ay.Weight))
                << i << " lane " << l;
            ASSERT_EQ(approx[l], ApproxSum(p, w, ax.Weight, ay.Weight)) << i << " lane " << l;
            worst = std::max(worst, WorstChannel(approx[l], lanes[l]));
            ASSERT_EQ(onRow[l], ApproxSum(pixels.data() + rowAxis.Cell * w + ax.Cell, w, ax.Weight, rowAxis.Weight))
                << i << " lane " << l;
        }
    }
    EXPECT_LE(worst, 2);
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refused, 1000);
}

// The clamp rule's four-position read against the plain fold: positions far outside, on the
// last pixel and inside, on frames down to 2 × 2.
TEST(BilinearSampleTest, ClampedFixedFourMatchesTheClampFold) {
    constexpr int32_t one = 1 << Bilinear::kFixedShift;
    std::mt19937 rng(47);
    for (const std::pair<int, int>& size : {std::pair{2, 2}, std::pair{3, 5}, std::pair{11, 7}}) {
        const int w = size.first, h = size.second;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        for (auto& p : pixels) p = rng() % 3 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
        std::uniform_int_distribution<int32_t> px(-3 * one, (w + 3) * one), py(-3 * one, (h + 3) * one);
        for (int i = 0; i < 20000; ++i) {
            alignas(16) int32_t xs[4], ys[4];
            FixedPositions(rng, px, py, i, xs, ys);
            if (i == 0) xs[0] = -30000 * one, ys[1] = 30000 * one; // far beyond any frame
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                            Bilinear::MixFourClampedFixed(pixels.data(), w, h,
                                                          _mm_load_si128(reinterpret_cast<const __m128i*>(xs)),
                                                          _mm_load_si128(reinterpret_cast<const __m128i*>(ys))));
            for (int l = 0; l < 4; ++l) {
                const Bilinear::Axis ax = Bilinear::SplitFixed(xs[l]), ay = Bilinear::SplitFixed(ys[l]);
                const int x0 = Bilinear::ClampIndex(ax.Cell, w), x1 = Bilinear::ClampIndex(ax.Cell + 1, w);
                const int y0 = Bilinear::ClampIndex(ay.Cell, h), y1 = Bilinear::ClampIndex(ay.Cell + 1, h);
                const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
                ASSERT_EQ(lanes[l], Bilinear::Mix(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1), 256 - ax.Weight,
                                                  ax.Weight, 256 - ay.Weight, ay.Weight))
                    << w << "x" << h << " case " << i << " lane " << l;
            }
        }
    }
}

// The wrapped fixed-point read across the border: each lane against the same sum written out
// over wrapped indices, and within 2 of the exact mix; refused exactly when a position is NaN or
// a whole frame or more outside. Frames down to 1 × 1, where both neighbours are the one pixel.
TEST(BilinearSampleTest, WrappedFixedFourMatchesItsSumOrRefuses) {
    std::mt19937 rng(51);
    for (const std::pair<int, int>& size : {std::pair{1, 1}, std::pair{2, 3}, std::pair{9, 6}}) {
        const int w = size.first, h = size.second;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        for (auto& p : pixels) p = rng() % 4 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
        std::uniform_real_distribution<float> px(-1.2f * w, 1.2f * w), py(-1.2f * h, 1.2f * h);
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(), 3e9f, -1e6f, 0.0f, -1.0f / 512.0f};
        const auto wrap = [](int64_t c, int n) { return static_cast<int>(((c % n) + n) % n); };
        int taken = 0, refused = 0, worst = 0;
        for (int i = 0; i < 20000; ++i) {
            alignas(16) float xs[4], ys[4];
            PositionsIn256ths(rng, px, py, i, specials, 13, 2, xs, ys);
            __m128i packed = _mm_set1_epi32(7);
            const bool ok = Bilinear::MixFourWrappedFixedApprox(pixels.data(), w, h, Core::Float4::Load(xs),
                                                                Core::Float4::Load(ys), packed);
            bool near = true;
            for (int l = 0; l < 4; ++l)
                near = near && std::fabs(xs[l]) < 256.0f * w && std::fabs(ys[l]) < 256.0f * h;
            ASSERT_EQ(ok, near) << w << "x" << h << " " << i;
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), packed);
            if (!ok) {
                ++refused;
                ASSERT_EQ(lanes[0], 7u);
                continue;
            }
            ++taken;
            for (int l = 0; l < 4; ++l) {
                const int64_t fx = static_cast<int64_t>(std::floor(xs[l])), fy = static_cast<int64_t>(std::floor(ys[l]));
                const int64_t wx = fx & 255;
                const int x0 = wrap(fx >> 8, w), x1 = wrap((fx >> 8) + 1, w);
                const int y0 = wrap(fy >> 8, h), y1 = wrap((fy >> 8) + 1, h);
                const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
                ASSERT_EQ(lanes[l], ApproxSum(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1), wx, fy & 255))
                    << w << "x" << h << " " << i << " lane " << l;
                const uint32_t exact = Bilinear::Mix(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1),
                                                     static_cast<uint32_t>(256 - wx), static_cast<uint32_t>(wx),
                                                     256 - static_cast<uint32_t>(fy & 255),
                                                     static_cast<uint32_t>(fy & 255));
                worst = std::max(worst, WorstChannel(lanes[l], exact));
            }
        }
        EXPECT_LE(worst, 2) << w << "x" << h;
        EXPECT_GT(taken, 1000) << w << "x" << h;
        EXPECT_GT(refused, 100) << w << "x" << h;
    }
}

// The two-pixels-per-register mix of 16.16 positions: each channel against its sum written out
// (the vertical weight rounded to 1/128 and negated, the horizontal step rounded as a
// multiply-high with rounding), within 2 of Mix, and the same bytes where the four pixels agree.
// Cells anywhere on the interior of a frame wider and taller than 256 (the index in one
// multiply-add of 16-bit halves), including the last interior cell and the weights 0 and 255.
TEST(BilinearSampleTest, FixedPointPairsMixMatchesItsSum) {
    constexpr int w = 300, h = 270;
    std::mt19937 rng(41);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (auto& p : pixels) p = rng() % 4 == 0 ? 0xFFFFFFFFu : (rng() % 4 == 0 ? 0u : static_cast<uint32_t>(rng()));
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(7) * w + x] = pixels[static_cast<size_t>(8) * w + x] = 0xFF8040C0u;
    constexpr int32_t one = 1 << Bilinear::kFixedShift;
    std::uniform_int_distribution<int32_t> px(0, (w - 1) * one - 1), py(0, (h - 1) * one - 1);
    int worst = 0;
    for (int i = 0; i < 40000; ++i) {
        alignas(16) int32_t xs[4], ys[4];
        FixedPositions(rng, px, py, i, xs, ys);
        if (i % 11 == 0) xs[3] = (w - 1) * one - 1, ys[2] = (h - 1) * one - 1;
        if (i % 13 == 0) ys[0] = 7 * one + static_cast<int32_t>(rng() % one); // a flat pair of rows
        const __m128i u = _mm_load_si128(reinterpret_cast<const __m128i*>(xs));
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(ys));
        ASSERT_TRUE(Bilinear::FourInteriorFixed(u, v, w, h)) << i;
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), Bilinear::MixFourInteriorPairsApprox(pixels.data(), w, u, v));
        for (int l = 0; l < 4; ++l) {
            const int64_t cx = xs[l] >> 16, cy = ys[l] >> 16, wx = (xs[l] >> 8) & 255, fy = (ys[l] >> 8) & 255;
            const int64_t wy7 = (fy + 1) >> 1;
            const uint32_t* p = pixels.data() + cy * w + cx;
            uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const auto c = [shift](uint32_t value) { return static_cast<int64_t>((value >> shift) & 255u); };
                const int64_t left = (wy7 - 128) * c(p[0]) - wy7 * c(p[w]);
                const int64_t right = (wy7 - 128) * c(p[1]) - wy7 * c(p[w + 1]);
                const int64_t mixed = left + (((right - left) * wx * 128 + 16384) >> 15);
                expected |= static_cast<uint32_t>((-mixed) >> 7) << shift;
            }
            ASSERT_EQ(lanes[l], expected) << i << " lane " << l;
            if (p[0] == p[1] && p[0] == p[w] && p[0] == p[w + 1]) {
                ASSERT_EQ(lanes[l], p[0]) << i << " lane " << l;
            }
            const uint32_t exact = Bilinear::Mix(p[0], p[1], p[w], p[w + 1], static_cast<uint32_t>(256 - wx),
                                                 static_cast<uint32_t>(wx), static_cast<uint32_t>(256 - fy),
                                                 static_cast<uint32_t>(fy));
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((lanes[l] >> shift) & 255u) -
                                                 static_cast<int>((exact >> shift) & 255u)));
        }
    }
    EXPECT_LE(worst, 2);
}

// The sign-bit border test agrees with the unsigned-compare one for positions within ±2^30,
// on both sides of every edge and on the last interior cell, for frames from 2 × 2 up.
TEST(BilinearSampleTest, BoundedInteriorTestAgreesWithTheUnsignedOne) {
    std::mt19937 rng(5);
    constexpr int32_t one = 1 << Bilinear::kFixedShift;
    for (const auto& [w, h] : {std::pair{2, 2}, std::pair{1280, 720}, std::pair{4096, 32767}}) {
        const int32_t edges[] = {-(1 << 30) + 1, -1, 0, 1, (w - 1) * one - 1, (w - 1) * one, (h - 1) * one - 1,
                                 (h - 1) * one, (1 << 30) - 1};
        const int64_t reach = std::min<int64_t>((1 << 30) - 1, int64_t{std::max(w, h)} * one + 2 * one);
        std::uniform_int_distribution<int32_t> near(-2 * one, static_cast<int32_t>(reach));
        int inside = 0;
        for (int i = 0; i < 20000; ++i) {
            alignas(16) int32_t xs[4], ys[4];
            for (int l = 0; l < 4; ++l) {
                xs[l] = rng() % 3 == 0 ? edges[rng() % std::size(edges)] : near(rng);
                ys[l] = rng() % 3 == 0 ? edges[rng() % std::size(edges)] : near(rng);
                if (i % 2 == 0) xs[l] = std::clamp(xs[l], 0, (w - 1) * one - 1), ys[l] = std::clamp(ys[l], 0, (h - 1) * one - 1);
            }
            const __m128i u = _mm_load_si128(reinterpret_cast<const __m128i*>(xs));
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(ys));
            const bool expected = Bilinear::FourInteriorFixed(u, v, w, h);
            ASSERT_EQ(Bilinear::FourInteriorFixedBounded(u, v, w, h), expected) << w << "x" << h << " " << i;
            inside += expected ? 1 : 0;
        }
        EXPECT_GT(inside, 5000) << w << "x" << h;
    }
}

} // namespace
} // namespace Orvanti::Effects::Modifiers
