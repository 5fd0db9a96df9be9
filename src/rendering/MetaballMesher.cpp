/*
 * Builds a triangle mesh of the iso-surface of summed metaball kernels (1 − d²/r²)³ by marching
 * tetrahedra. Build first samples the kernel sum at every grid point into field_, one x-slice per
 * task. It then walks the cells: a cell whose eight corners lie on one side of iso is skipped, and
 * any other is cut into six tetrahedra that emit interpolated vertices with normals from the
 * kernel gradient of nearby balls. Vertices go into a Band. The serial band writes straight into
 * X…NZ, while in parallel each x-slab gets its own band, and these are copied out in x order.
 * Output is capped at Capacity and trimmed to whole triangles.
 */
#include "rendering/MetaballMesher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "core/Float4.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Rendering {

using Core::Float4;


namespace {

// A grid of at least 4096 points is sampled in parallel; 16³ cells, for example, give 17³ = 4913
// points. Marching in parallel also needs at least 4 cells along x, because bands split x.
constexpr int kParallelGridPoints = 4096;
constexpr int kParallelMinCellsX = 4;
// The serial march stops once fewer than this many slots remain, so one more cell cannot overflow.
constexpr int kMostPerCell = 36;     // six tetrahedra × two triangles × three vertices
// Each band starts with Capacity / bandCount + 64 slots, but never fewer than 1024; Capacity 30000
// over 8 bands gives 3814.
constexpr int kMinBandCapacity = 1024;
constexpr int kBandSlack = 64;
// This floor on r² keeps the kernel and gradient divisions finite when the radius is zero.
constexpr float kMinRadiusSquared = 1e-6f;
// A gradient shorter than this is left unnormalised, so the normal can come out near zero.
constexpr float kMinGradient = 1e-4f;
// Beyond this the grid alone would take gigabytes; no user comes near it.
constexpr int kLargestMaxDim = 512;

// Corners 0 to 3 circle the z = 0 face and corners 4 to 7 the z = 1 face, so corner 6 is opposite
// corner 0.
constexpr int kCornerOffsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// All six share the diagonal from corner 0 to corner 6.
constexpr int kTetrahedra[6][4] = {{0, 5, 1, 6}, {0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6}, {0, 7, 4, 6}, {0, 4, 5, 6}};
// These are the six tetrahedron edges as vertex pairs; kTriangleTable entries are indices into
// this list.
constexpr int kTetEdges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
// Bit m of the case is set when tetrahedron vertex m is inside (field ≥ iso).
constexpr int kTriangleTable[16][8] = {
    {-1, -1, -1, -1, -1, -1, -1, -1}, {0, 2, 3, -1, -1, -1, -1, -1}, {0, 4, 1, -1, -1, -1, -1, -1},
    {2, 1, 4, 2, 4, 3, -1, -1},       {1, 5, 2, -1, -1, -1, -1, -1}, {0, 1, 5, 0, 5, 3, -1, -1},
    {0, 4, 5, 0, 5, 2, -1, -1},       {3, 4, 5, -1, -1, -1, -1, -1}, {3, 5, 4, -1, -1, -1, -1, -1},
    {0, 5, 4, 0, 2, 5, -1, -1},       {0, 3, 5, 0, 5, 1, -1, -1},    {2, 5, 1, -1, -1, -1, -1, -1},
    {1, 3, 4, 1, 2, 3, -1, -1},       {0, 4, 1, -1, -1, -1, -1, -1}, {0, 3, 2, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1}};

int64_t GridPoints(int nx, int ny, int nz) { return int64_t{nx + 1} * (ny + 1) * (nz + 1); }

} // namespace

// Growth at least doubles, so a band of 1024 asked for 1500 grows to 2048. Arrays is re-pointed
// after each resize because resize may move the storage.
void MetaballMesher::Band::Ensure(int capacity) {
    if (Capacity >= capacity) return;
    const int grown = Capacity == 0 ? capacity : std::max(capacity, 2 * Capacity);
    for (size_t a = 0; a < Owned.size(); ++a) {
        Owned[a].resize(static_cast<size_t>(grown));
        Arrays[a] = Owned[a].data();
    }
    Capacity = grown;
}

// The field is allocated once for (maxDim + 1)³ points and the outputs for Capacity vertices; a
// negative capacity becomes 0, and maxDim below 2 is rejected later, in Build.
MetaballMesher::MetaballMesher(int maxDim, int capacity)
    : MaxDim(maxDim), Capacity(std::max(0, capacity)), stride_(static_cast<size_t>(std::max(0, maxDim + 1))) {
    if (maxDim > kLargestMaxDim) throw std::invalid_argument("MetaballMesher: maxDim must be at most 512");
    field_.assign(stride_ * stride_ * stride_, 0.0f);
    for (auto* a : {&X, &Y, &Z, &NX, &NY, &NZ}) a->assign(static_cast<size_t>(Capacity), 0.0f);
    serial_.Arrays = {X.data(), Y.data(), Z.data(), NX.data(), NY.data(), NZ.data()};
    serial_.Capacity = Capacity;
}

int MetaballMesher::Build(const MetaballBalls& balls, const MetaballGrid& grid) {
    const auto [ballX, ballY, ballZ, ballsCount, radius] = balls;
    int count = ballsCount;
    const auto [minX, minY, minZ] = grid.Min;
    const auto [maxX, maxY, maxZ] = grid.Max;
    const auto [nx, ny, nz] = grid.Cells;
    const float iso = grid.Iso;
    if (MaxDim < 2) throw std::invalid_argument("MetaballMesher: maxDim must be at least 2");
    // Never read past the caller's arrays, whatever count says.
    count = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(0, count)),
                                               std::min({ballX.size(), ballY.size(), ballZ.size()})));
    // The raw ball pointers are read by the field and normal code, and only during this call.
    ballX_ = ballX.data(), ballY_ = ballY.data(), ballZ_ = ballZ.data();
    ballCount_ = count;
    const float r2 = radius * radius;
    r2_ = r2 > kMinRadiusSquared ? r2 : kMinRadiusSquared;
    // Clamping to [2, MaxDim] keeps every FieldIndex inside field_; nx = 1000 with MaxDim 64 gives
    // 64.
    nx_ = std::clamp(nx, 2, MaxDim), ny_ = std::clamp(ny, 2, MaxDim), nz_ = std::clamp(nz, 2, MaxDim);
    minX_ = minX, minY_ = minY, minZ_ = minZ;
    // A box with max ≤ min, or a non-finite one, yields an unusable cell size and is rejected
    // below with zero vertices.
    cellX_ = (maxX - minX) / static_cast<float>(nx_);
    cellY_ = (maxY - minY) / static_cast<float>(ny_);
    cellZ_ = (maxZ - minZ) / static_cast<float>(nz_);
    iso_ = iso;
    VertexCount = 0;
    const bool boxUsable = cellX_ > 0.0f && cellY_ > 0.0f && cellZ_ > 0.0f && std::isfinite(cellX_) &&
                           std::isfinite(cellY_) && std::isfinite(cellZ_) && std::isfinite(minX) &&
                           std::isfinite(minY) && std::isfinite(minZ);
    if (count <= 0 || !boxUsable) return 0;

    EvaluateField();
    const int limit = Capacity - kMostPerCell;
    // The global parallel flag must be on and the grid must be large enough, or the march runs
    // serially.
    if (ParallelRender::UseParallel.load(std::memory_order_relaxed) && nx_ >= kParallelMinCellsX &&
        GridPoints(nx_, ny_, nz_) >= kParallelGridPoints)
        MarchParallel();
    else
        MarchSerial(limit);
    return VertexCount;
}

// Each x-slice gets its own 2·ballCount floats of scratch, so parallel slices never share it; nx_
// = 31 with 10 balls needs 32·20 = 640 floats.
void MetaballMesher::EvaluateField() {
    const bool useSimd = UseSimd.load(std::memory_order_relaxed);
    const size_t scratch = static_cast<size_t>(nx_ + 1) * 2 * static_cast<size_t>(ballCount_);
    if (rowScratch_.size() < scratch) rowScratch_.resize(scratch);
    if (GridPoints(nx_, ny_, nz_) >= kParallelGridPoints) {
        ParallelRender::For(nx_ + 1, [this, useSimd](int first, int last) {
            for (int ix = first; ix < last; ++ix) EvalSlice(ix, useSimd);
        });
    } else {
        for (int ix = 0; ix <= nx_; ++ix) EvalSlice(ix, useSimd);
    }
}

// This fills field plane ix one y-row at a time, with the nz_ + 1 z-samples contiguous from
// FieldIndex(ix, iy, 0).
void MetaballMesher::EvalSlice(int ix, bool useSimd) {
    const float x = minX_ + static_cast<float>(ix) * cellX_;
    if (useSimd) {
        EvaluateFieldRowsSimd(ix, x);
        return;
    }
    for (int iy = 0; iy <= ny_; ++iy) {
        const float y = minY_ + static_cast<float>(iy) * cellY_;
        float* row = &field_[FieldIndex(ix, iy, 0)];
        for (int iz = 0; iz <= nz_; ++iz) row[iz] = FieldWyvill(x, y, minZ_ + static_cast<float>(iz) * cellZ_);
    }
}

// Four consecutive z-samples share each Float4, and laneOffsets add 0, 1, 2 and 3 cell steps to
// the group's base z.
void MetaballMesher::EvaluateFieldRowsSimd(int ix, float x) {
    const int n = ballCount_;
    float* rowDistance = rowScratch_.data() + static_cast<size_t>(ix) * 2 * static_cast<size_t>(n);
    float* ballZ = rowDistance + n;
    const Float4 laneOffsets = Float4(0.0f, 1.0f, 2.0f, 3.0f) * Float4(cellZ_);
    const float inverseR2Scalar = 1.0f / r2_;
    const Float4 inverseR2(inverseR2Scalar);
    const Float4 one(1.0f), zero(0.0f);
    for (int iy = 0; iy <= ny_; ++iy) {
        const float y = minY_ + static_cast<float>(iy) * cellY_;
        // x and y distances are the same for the whole row. A ball whose row distance alone
        // already gives a scaled distance of 1 or more adds exactly +0 at every z (the lane
        // sum and product only grow from there), so leaving it out changes no bit.
        int m = 0;
        for (int b = 0; b < n; ++b) {
            const float dx = x - ballX_[b], dy = y - ballY_[b];
            const float q = dx * dx + dy * dy;
            // The test is written as a negated >=, so a NaN distance keeps the ball rather than
            // dropping it.
            if (!(q * inverseR2Scalar >= 1.0f)) {
                rowDistance[m] = q;
                ballZ[m] = ballZ_[b];
                ++m;
            }
        }
        float* row = &field_[FieldIndex(ix, iy, 0)];
        int iz = 0;
        // The loop runs in whole groups of four; nz_ = 10 gives 11 samples, with 0 to 7 in vectors
        // and 8 to 10 done by the scalar tail.
        for (; iz + 4 <= nz_ + 1; iz += 4) {
            const Float4 z = Float4(minZ_ + static_cast<float>(iz) * cellZ_) + laneOffsets;
            Float4 sum = zero;
            for (int b = 0; b < m; ++b) {
                const Float4 dz = z - Float4(ballZ[b]);
                // Balls out of reach clamp to 0 instead of branching.
                const Float4 s = Float4::Max(one - (Float4(rowDistance[b]) + dz * dz) * inverseR2, zero);
                sum += s * s * s;
            }
            sum.Store(row + iz);
        }
        // The tail sums over every ball through FieldWyvill, not the culled list.
        for (; iz <= nz_; ++iz) row[iz] = FieldWyvill(x, y, minZ_ + static_cast<float>(iz) * cellZ_);
    }
}

// The kernel is 1 at a ball's centre and falls to 0 at its radius; at half the radius d²/r² =
// 0.25, giving 0.75³ ≈ 0.42.
float MetaballMesher::FieldWyvill(float x, float y, float z) const {
    float sum = 0.0f;
    for (int b = 0; b < ballCount_; ++b) {
        const float dx = x - ballX_[b], dy = y - ballY_[b], dz = z - ballZ_[b];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < r2_) {
            const float h = 1.0f - d2 / r2_;
            sum += h * h * h;
        }
    }
    return sum;
}

// The limit is checked between voxels, and the last voxel can add at most kMostPerCell more. The
// trim then drops any trailing partial triangle.
void MetaballMesher::MarchSerial(int limit) {
    serial_.Count = 0;
    serial_.NearColumn = -1; // the balls moved since the last build
    for (int ix = 0; ix < nx_ && serial_.Count < limit; ++ix)
        for (int iy = 0; iy < ny_ && serial_.Count < limit; ++iy)
            for (int iz = 0; iz < nz_ && serial_.Count < limit; ++iz) ProcessVoxel(serial_, ix, iy, iz);
    VertexCount = serial_.Count - serial_.Count % 3;
}

// Bands only grow, so they keep their buffers from one build to the next.
void MetaballMesher::EnsureBands(int count) {
    if (static_cast<int>(bands_.size()) < count) bands_.resize(static_cast<size_t>(count));
}

void MetaballMesher::MarchParallel() {
    // At most nx_ bands, so each band owns at least one x-slice.
    const int bandCount = std::min(nx_, ParallelRender::ProcessorCount());
    EnsureBands(bandCount);
    const int initial = std::max(kMinBandCapacity, Capacity / bandCount + kBandSlack);
    ParallelRender::For(bandCount, [this, bandCount, initial](int first, int last) {
        for (int b = first; b < last; ++b) {
            Band& band = bands_[static_cast<size_t>(b)];
            band.Count = 0;
            band.NearColumn = -1;
            band.Ensure(initial);
            // Slabs split x evenly; nx_ = 10 over 4 bands gives the bounds 0, 2, 5, 7 and 10.
            const int ixStart = static_cast<int>(int64_t{b} * nx_ / bandCount);
            const int ixEnd = static_cast<int>(int64_t{b + 1} * nx_ / bandCount);
            for (int ix = ixStart; ix < ixEnd; ++ix)
                for (int iy = 0; iy < ny_; ++iy)
                    for (int iz = 0; iz < nz_; ++iz) ProcessVoxel(band, ix, iy, iz);
        }
    });
    // Bands are copied in x order, which matches the serial walk's x-major order, and the copy
    // stops at Capacity.
    int total = 0;
    float* outputs[6] = {X.data(), Y.data(), Z.data(), NX.data(), NY.data(), NZ.data()};
    for (int b = 0; b < bandCount && total < Capacity; ++b) {
        const Band& band = bands_[static_cast<size_t>(b)];
        const int n = std::min(band.Count, Capacity - total);
        for (int a = 0; a < 6; ++a)
            std::memcpy(outputs[a] + total, band.Arrays[a], static_cast<size_t>(n) * sizeof(float));
        total += n;
    }
    VertexCount = total - total % 3;
}

// Corner values come from field_; the near-ball list is gathered once per voxel and serves every
// normal the voxel emits.
void MetaballMesher::ProcessVoxel(Band& band, int ix, int iy, int iz) const {
    float values[8];
    bool anyInside = false, anyOutside = false;
    for (int c = 0; c < 8; ++c) {
        values[c] = field_[FieldIndex(ix + kCornerOffsets[c][0], iy + kCornerOffsets[c][1], iz + kCornerOffsets[c][2])];
        if (values[c] >= iso_) anyInside = true;
        else anyOutside = true;
    }
    if (!anyInside || !anyOutside) return;
    GatherNearBalls(band, ix, iy, iz);
    float cx[8], cy[8], cz[8];
    for (int c = 0; c < 8; ++c) {
        cx[c] = minX_ + static_cast<float>(ix + kCornerOffsets[c][0]) * cellX_;
        cy[c] = minY_ + static_cast<float>(iy + kCornerOffsets[c][1]) * cellY_;
        cz[c] = minZ_ + static_cast<float>(iz + kCornerOffsets[c][2]) * cellZ_;
    }
    for (const auto& tet : kTetrahedra) {
        float v[4], xs[4], ys[4], zs[4];
        for (int m = 0; m < 4; ++m) {
            const int c = tet[m];
            v[m] = values[c], xs[m] = cx[c], ys[m] = cy[c], zs[m] = cz[c];
        }
        ProcessTetrahedron(band, v, xs, ys, zs);
    }
}

// Bit m of the case is set for each vertex at or above iso. In case 1, for example, only vertex 0
// is inside, and the row gives edges 0, 2 and 3, which are the three edges meeting at vertex 0.
void MetaballMesher::ProcessTetrahedron(Band& band, const float* values, const float* xs, const float* ys,
                                        const float* zs) const {
    int caseIndex = 0;
    for (int m = 0; m < 4; ++m)
        if (values[m] >= iso_) caseIndex |= 1 << m;
    if (caseIndex == 0 || caseIndex == 15) return;
    float px[6], py[6], pz[6];
    for (int e = 0; e < 6; ++e) {
        const int a = kTetEdges[e][0], b = kTetEdges[e][1];
        // An edge that does not cross iso gets no point, and the table row never refers to it.
        if ((values[a] >= iso_) == (values[b] >= iso_)) continue;
        // The two values lie on opposite sides of iso, so the divisor is never zero; 0.2 and 0.8
        // with iso 0.5 give t = 0.5. The clamp absorbs rounding.
        const float t = std::clamp((iso_ - values[a]) / (values[b] - values[a]), 0.0f, 1.0f);
        px[e] = xs[a] + (xs[b] - xs[a]) * t;
        py[e] = ys[a] + (ys[b] - ys[a]) * t;
        pz[e] = zs[a] + (zs[b] - zs[a]) * t;
    }
    const int* row = kTriangleTable[caseIndex];
    for (int j = 0; j + 2 < 8; j += 3) {
        // A triangle is emitted whole or not at all once it would pass Capacity.
        if (row[j] < 0 || band.Count + 3 > Capacity) break;
        for (int k = 0; k < 3; ++k) EmitVert(band, px[row[j + k]], py[row[j + k]], pz[row[j + k]]);
    }
}

// A band that is full doubles, up to Capacity; the normal is taken from the cell's near-ball list.
void MetaballMesher::EmitVert(Band& band, float x, float y, float z) const {
    if (band.Count >= band.Capacity) band.Ensure(std::min(2 * band.Capacity, Capacity));
    float nx, ny, nz;
    ComputeNormal(band, x, y, z, nx, ny, nz);
    const size_t i = static_cast<size_t>(band.Count);
    band.Arrays[0][i] = x, band.Arrays[1][i] = y, band.Arrays[2][i] = z;
    band.Arrays[3][i] = nx, band.Arrays[4][i] = ny, band.Arrays[5][i] = nz;
    ++band.Count;
}

namespace {
// Padding of a cell's extent along one axis, well beyond the rounding of interpolated
// vertices, so a ball is only ever left out when it clearly cannot reach.
double Pad(double lo, double hi, double cell) { return 1e-3 * cell + 1e-5 * (std::fabs(lo) + std::fabs(hi)); }
// This is the distance from the centre to the padded interval, and 0 inside it; lo 1, hi 2, pad 0
// and centre 3.5 give 1.5.
double Gap(double lo, double hi, double pad, float centre) {
    return std::max({0.0, lo - pad - centre, centre - hi - pad});
}
} // namespace

// Filtering runs in two stages. Balls near the (ix, iy) column are cached under the NearColumn
// key, which stays valid across the innermost z loop, and each cell then filters that cached list
// by z. The key is unique because iy < ny_ ≤ MaxDim.
void MetaballMesher::GatherNearBalls(Band& band, int ix, int iy, int iz) const {
    if (band.Near.size() < static_cast<size_t>(ballCount_)) {
        band.Near.resize(static_cast<size_t>(ballCount_));
        band.NearCell.resize(static_cast<size_t>(ballCount_));
    }
    // A ball is left out only when even the nearest point of the padded box lies clearly
    // outside its radius, so every ball that adds to a vertex's gradient stays, in order.
    const double reach = static_cast<double>(r2_) * (1.0 + 1e-4);
    const double x0 = minX_ + static_cast<double>(ix) * cellX_, x1 = x0 + cellX_;
    const double y0 = minY_ + static_cast<double>(iy) * cellY_, y1 = y0 + cellY_;
    const double padX = Pad(x0, x1, cellX_), padY = Pad(y0, y1, cellY_);
    const int64_t column = int64_t{ix} * (MaxDim + 1) + iy;
    if (band.NearColumn != column) {
        band.NearColumn = column;
        int count = 0;
        for (int b = 0; b < ballCount_; ++b) {
            const double gx = Gap(x0, x1, padX, ballX_[b]), gy = Gap(y0, y1, padY, ballY_[b]);
            if (!(gx * gx + gy * gy >= reach)) band.Near[static_cast<size_t>(count++)] = b;
        }
        band.NearCount = count;
    }
    const double z0 = minZ_ + static_cast<double>(iz) * cellZ_, z1 = z0 + cellZ_;
    const double padZ = Pad(z0, z1, cellZ_);
    int count = 0;
    // The z filter reuses the column's x and y gaps and adds the z gap.
    for (int k = 0; k < band.NearCount; ++k) {
        const int b = band.Near[static_cast<size_t>(k)];
        const double gx = Gap(x0, x1, padX, ballX_[b]), gy = Gap(y0, y1, padY, ballY_[b]);
        const double gz = Gap(z0, z1, padZ, ballZ_[b]);
        if (!(gx * gx + gy * gy + gz * gz >= reach)) band.NearCell[static_cast<size_t>(count++)] = b;
    }
    band.NearCellCount = count;
}

// The kernel's derivative along x is −6h²·dx/r², so adding dx·w with w = 6h²/r² builds the negated
// gradient.
void MetaballMesher::ComputeNormal(const Band& band, float x, float y, float z, float& nx, float& ny, float& nz) const {
    // Negated field gradient: points away from the balls, out of the surface.
    float gx = 0.0f, gy = 0.0f, gz = 0.0f;
    for (int k = 0; k < band.NearCellCount; ++k) {
        const int b = band.NearCell[static_cast<size_t>(k)];
        const float dx = x - ballX_[b], dy = y - ballY_[b], dz = z - ballZ_[b];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < r2_) {
            const float h = 1.0f - d2 / r2_;
            const float w = 6.0f * h * h / r2_;
            gx += dx * w, gy += dy * w, gz += dz * w;
        }
    }
    const float length = std::sqrt(gx * gx + gy * gy + gz * gz);
    // A gradient too short to normalise is stored as it is.
    if (length > kMinGradient) gx /= length, gy /= length, gz /= length;
    nx = gx, ny = gy, nz = gz;
}

} // namespace Orvanti::Rendering
