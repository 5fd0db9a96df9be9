/*
 * Orders triangles by a counting sort over 64 depth buckets. One pass counts each triangle's
 * bucket, a prefix sum turns the counts into start slots, and a second pass copies each triangle
 * to the next slot of its bucket, so order within a bucket stays as in the mesh.
 */
#include "effects/sources/metaballs/NearFirstTriangles.h"

#include <algorithm>
#include <cstddef>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

NearFirstTriangles::NearFirstTriangles(int capacity) {
    const size_t n = static_cast<size_t>(std::max(0, capacity));
    for (auto* a : {&X, &Y, &Z, &NX, &NY, &NZ}) a->assign(n, 0.0f);
    bucketOf_.assign(n / 3, 0);
}

int NearFirstTriangles::Sort(std::span<const float> x, std::span<const float> y, std::span<const float> z,
                             std::span<const float> nx, std::span<const float> ny, std::span<const float> nz,
                             int count, float zNear, float zFar) {
    const size_t limit = std::min({x.size(), y.size(), z.size(), nx.size(), ny.size(), nz.size(), X.size()});
    // A negative count gives no triangles and a trailing partial triangle is dropped; the limit
    // includes X's size, so the output never overflows.
    const int triangles = static_cast<int>(std::min(static_cast<size_t>(std::max(0, count)), limit) / 3);
    const float range = zFar - zNear;
    // For zNear 1 and zFar 5 the scale is 16, so a nearest depth of 2.5 goes to bucket 24; an
    // empty or inverted range puts all finite depths in bucket 0.
    const float scale = range > 0.0f ? static_cast<float>(kBuckets) / range : 0.0f;
    starts_.fill(0);
    for (int t = 0; t < triangles; ++t) {
        const size_t v = static_cast<size_t>(t) * 3;
        const float nearest = std::min({z[v], z[v + 1], z[v + 2]});
        // NaN and out-of-range depths land in the end buckets; nothing is dropped here.
        const int bucket = std::clamp(Core::Num::ToInt((nearest - zNear) * scale), 0, kBuckets - 1);
        bucketOf_[static_cast<size_t>(t)] = bucket;
        ++starts_[static_cast<size_t>(bucket) + 1];
    }
    for (int b = 0; b < kBuckets; ++b) starts_[static_cast<size_t>(b) + 1] += starts_[static_cast<size_t>(b)];
    for (int t = 0; t < triangles; ++t) {
        const size_t from = static_cast<size_t>(t) * 3;
        const size_t to = static_cast<size_t>(starts_[static_cast<size_t>(bucketOf_[static_cast<size_t>(t)])]++) * 3;
        for (size_t k = 0; k < 3; ++k) {
            X[to + k] = x[from + k], Y[to + k] = y[from + k], Z[to + k] = z[from + k];
            NX[to + k] = nx[from + k], NY[to + k] = ny[from + k], NZ[to + k] = nz[from + k];
        }
    }
    return triangles * 3;
}

} // namespace Orvanti::Effects::Sources
