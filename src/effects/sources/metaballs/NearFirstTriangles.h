// Puts a triangle soup in near-to-far order (buckets of each triangle's nearest depth,
// mesh order kept inside a bucket) so the depth-tested rasteriser shades far surfaces
// hidden behind near ones less often. Opaque surfaces give the same picture in any order,
// except where two triangles meet a pixel at exactly the same depth.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace Orvanti::Effects::Sources {

class NearFirstTriangles {
public:
    static constexpr int kBuckets = 64;

    explicit NearFirstTriangles(int capacity); // vertices; allocates everything up front

    // Copies the first `count` vertices (whole triangles only) of the six arrays in
    // near-first order over the depth range zNear..zFar; returns the vertices copied.
    int Sort(std::span<const float> x, std::span<const float> y, std::span<const float> z, std::span<const float> nx,
             std::span<const float> ny, std::span<const float> nz, int count, float zNear, float zFar);

    std::vector<float> X, Y, Z, NX, NY, NZ;

private:
    std::vector<int> bucketOf_; // per triangle
    std::array<int, kBuckets + 1> starts_{};
};

} // namespace Orvanti::Effects::Sources
