#include "rendering/MetaballMesher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Rendering {

using Core::Float4;


namespace {

constexpr int kParallelGridPoints = 4096;
constexpr int kParallelMinCellsX = 4;
constexpr int kMostPerCell = 36;     // six tetrahedra × two triangles × three vertices
constexpr int kMinBandCapacity = 1024;
constexpr int kBandSlack = 64;
constexpr float kMinRadiusSquared = 1e-6f;
constexpr float kMinGradient = 1e-4f;
constexpr int kBinMinBalls = 32;  // fewer balls are cheaper to visit all
constexpr int kMostBinsPerAxis = 64;
// Beyond this the grid alone would take gigabytes; no user comes near it.
constexpr int kLargestMaxDim = 512;

constexpr int kCornerOffsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// All six share the diagonal from corner 0 to corner 6.
constexpr int kTetrahedra[6][4] = {{0, 5, 1, 6}, {0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6}, {0, 7, 4, 6}, {0, 4, 5, 6}};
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

void MetaballMesher::Band::Ensure(int capacity) {
    if (Capacity >= capacity) return;
    const int grown = Capacity == 0 ? capacity : std::max(capacity, 2 * Capacity);
    for (size_t a = 0; a < Owned.size(); ++a) {
        Owned[a].resize(static_cast<size_t>(grown));
        Arrays[a] = Owned[a].data();
    }
    Capacity = grown;
}

MetaballMesher::MetaballMesher(int maxDim, int capacity)
    : MaxDim(maxDim), Capacity(std::max(0, capacity)), stride_(static_cast<size_t>(std::max(0, maxDim + 1))) {
    if (maxDim > kLargestMaxDim) throw std::invalid_argument("MetaballMesher: maxDim must be at most 512");
    field_.assign(stride_ * stride_ * stride_, 0.0f);
    for (auto* a : {&X, &Y, &Z, &NX, &NY, &NZ}) a->assign(static_cast<size_t>(Capacity), 0.0f);
    serial_.Arrays = {X.data(), Y.data(), Z.data(), NX.data(), NY.data(), NZ.data()};
    serial_.Capacity = Capacity;
}

int MetaballMesher::Build(std::span<const float> ballX, std::span<const float> ballY, std::span<const float> ballZ,
                          int count, float radius, float minX, float minY, float minZ, float maxX, float maxY,
                          float maxZ, int nx, int ny, int nz, float iso) {
    if (MaxDim < 2) throw std::invalid_argument("MetaballMesher: maxDim must be at least 2");
    // Never read past the caller's arrays, whatever count says.
    count = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(0, count)),
                                               std::min({ballX.size(), ballY.size(), ballZ.size()})));
    ballX_ = ballX.data(), ballY_ = ballY.data(), ballZ_ = ballZ.data();
    ballCount_ = count;
    const float r2 = radius * radius;
    r2_ = r2 > kMinRadiusSquared ? r2 : kMinRadiusSquared;
    nx_ = std::clamp(nx, 2, MaxDim), ny_ = std::clamp(ny, 2, MaxDim), nz_ = std::clamp(nz, 2, MaxDim);
    minX_ = minX, minY_ = minY, minZ_ = minZ;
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
    BinBalls();
    const int limit = Capacity - kMostPerCell;
    if (ParallelRender::UseParallel.load(std::memory_order_relaxed) && nx_ >= kParallelMinCellsX &&
        GridPoints(nx_, ny_, nz_) >= kParallelGridPoints)
        MarchParallel();
    else
        MarchSerial(limit);
    return VertexCount;
}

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

void MetaballMesher::EvaluateFieldRowsSimd(int ix, float x) {
    const int n = ballCount_;
    float* rowDistance = rowScratch_.data() + static_cast<size_t>(ix) * 2 * static_cast<size_t>(n);
    float* ballZ = rowDistance + n;
    const Float4 laneOffsets = Float4(0.0f, 1.0f, 2.0f, 3.0f) * Float4(cellZ_);
    const float invR2 = 1.0f / r2_;
    const Float4 inverseR2(invR2);
    const Float4 one(1.0f), zero(0.0f);
    for (int iy = 0; iy <= ny_; ++iy) {
        const float y = minY_ + static_cast<float>(iy) * cellY_;
        // x and y distances are the same for the whole row. A ball whose row distance alone
        // clamps its term to 0 adds exactly 0 at every z of the row, so only the others are
        // kept: the sums stay bit for bit the same, and a row of a wide, flat figure
        // visits a few balls instead of all of them.
        int kept = 0;
        for (int b = 0; b < n; ++b) {
            const float dx = x - ballX_[b], dy = y - ballY_[b];
            const float d2 = dx * dx + dy * dy;
            if (!(1.0f - d2 * invR2 > 0.0f)) continue;
            rowDistance[kept] = d2;
            ballZ[kept] = ballZ_[b];
            ++kept;
        }
        float* row = &field_[FieldIndex(ix, iy, 0)];
        int iz = 0;
        for (; iz + 4 <= nz_ + 1; iz += 4) {
            const Float4 z = Float4(minZ_ + static_cast<float>(iz) * cellZ_) + laneOffsets;
            Float4 sum = zero;
            for (int b = 0; b < kept; ++b) {
                const Float4 dz = z - Float4(ballZ[b]);
                // Balls out of reach clamp to 0 instead of branching.
                const Float4 s = Float4::Max(one - (Float4(rowDistance[b]) + dz * dz) * inverseR2, zero);
                sum += s * s * s;
            }
            sum.Store(row + iz);
        }
        for (; iz <= nz_; ++iz) row[iz] = FieldWyvill(x, y, minZ_ + static_cast<float>(iz) * cellZ_);
    }
}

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

void MetaballMesher::MarchSerial(int limit) {
    serial_.Count = 0;
    for (int ix = 0; ix < nx_ && serial_.Count < limit; ++ix)
        for (int iy = 0; iy < ny_ && serial_.Count < limit; ++iy)
            for (int iz = 0; iz < nz_ && serial_.Count < limit; ++iz) ProcessVoxel(serial_, ix, iy, iz);
    VertexCount = serial_.Count - serial_.Count % 3;
}

void MetaballMesher::EnsureBands(int count) {
    if (static_cast<int>(bands_.size()) < count) bands_.resize(static_cast<size_t>(count));
}

void MetaballMesher::MarchParallel() {
    const int bandCount = std::min(nx_, ParallelRender::ProcessorCount());
    EnsureBands(bandCount);
    const int initial = std::max(kMinBandCapacity, Capacity / bandCount + kBandSlack);
    ParallelRender::For(bandCount, [this, bandCount, initial](int first, int last) {
        for (int b = first; b < last; ++b) {
            Band& band = bands_[static_cast<size_t>(b)];
            band.Count = 0;
            band.Ensure(initial);
            const int ixStart = static_cast<int>(int64_t{b} * nx_ / bandCount);
            const int ixEnd = static_cast<int>(int64_t{b + 1} * nx_ / bandCount);
            for (int ix = ixStart; ix < ixEnd; ++ix)
                for (int iy = 0; iy < ny_; ++iy)
                    for (int iz = 0; iz < nz_; ++iz) ProcessVoxel(band, ix, iy, iz);
        }
    });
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

void MetaballMesher::ProcessVoxel(Band& band, int ix, int iy, int iz) const {
    float values[8];
    bool anyInside = false, anyOutside = false;
    for (int c = 0; c < 8; ++c) {
        values[c] = field_[FieldIndex(ix + kCornerOffsets[c][0], iy + kCornerOffsets[c][1], iz + kCornerOffsets[c][2])];
        if (values[c] >= iso_) anyInside = true;
        else anyOutside = true;
    }
    if (!anyInside || !anyOutside) return;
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

void MetaballMesher::ProcessTetrahedron(Band& band, const float* values, const float* xs, const float* ys,
                                        const float* zs) const {
    int caseIndex = 0;
    for (int m = 0; m < 4; ++m)
        if (values[m] >= iso_) caseIndex |= 1 << m;
    if (caseIndex == 0 || caseIndex == 15) return;
    float px[6], py[6], pz[6];
    for (int e = 0; e < 6; ++e) {
        const int a = kTetEdges[e][0], b = kTetEdges[e][1];
        if ((values[a] >= iso_) == (values[b] >= iso_)) continue;
        const float t = std::clamp((iso_ - values[a]) / (values[b] - values[a]), 0.0f, 1.0f);
        px[e] = xs[a] + (xs[b] - xs[a]) * t;
        py[e] = ys[a] + (ys[b] - ys[a]) * t;
        pz[e] = zs[a] + (zs[b] - zs[a]) * t;
    }
    const int* row = kTriangleTable[caseIndex];
    for (int j = 0; j + 2 < 8; j += 3) {
        if (row[j] < 0 || band.Count + 3 > Capacity) break;
        for (int k = 0; k < 3; ++k) EmitVert(band, px[row[j + k]], py[row[j + k]], pz[row[j + k]]);
    }
}

void MetaballMesher::EmitVert(Band& band, float x, float y, float z) const {
    if (band.Count >= band.Capacity) band.Ensure(std::min(2 * band.Capacity, Capacity));
    float nx, ny, nz;
    ComputeNormal(x, y, z, nx, ny, nz);
    const size_t i = static_cast<size_t>(band.Count);
    band.Arrays[0][i] = x, band.Arrays[1][i] = y, band.Arrays[2][i] = z;
    band.Arrays[3][i] = nx, band.Arrays[4][i] = ny, band.Arrays[5][i] = nz;
    ++band.Count;
}

void MetaballMesher::BinBalls() {
    binned_ = false;
    if (ballCount_ < kBinMinBalls) return;
    const float radius = std::sqrt(r2_);
    const float cells[3] = {cellX_ * static_cast<float>(nx_), cellY_ * static_cast<float>(ny_),
                            cellZ_ * static_cast<float>(nz_)};
    const float mins[3] = {minX_, minY_, minZ_};
    int total = 1;
    for (int a = 0; a < 3; ++a) {
        // floor(extent / radius) cells keep every cell at least one radius wide.
        const float fit = std::floor(cells[a] / radius);
        binDims_[a] = fit >= static_cast<float>(kMostBinsPerAxis) ? kMostBinsPerAxis : std::max(1, static_cast<int>(fit));
        binMin_[a] = mins[a];
        binScale_[a] = static_cast<float>(binDims_[a]) / cells[a];
        total *= binDims_[a];
    }
    binStart_.assign(static_cast<size_t>(total) + 1, 0);
    if (binBalls_.size() < static_cast<size_t>(ballCount_)) binBalls_.resize(static_cast<size_t>(ballCount_));
    const float* coords[3] = {ballX_, ballY_, ballZ_};
    auto cellOf = [&](int b) {
        return (BinOf(0, coords[0][b]) * binDims_[1] + BinOf(1, coords[1][b])) * binDims_[2] + BinOf(2, coords[2][b]);
    };
    for (int b = 0; b < ballCount_; ++b) ++binStart_[static_cast<size_t>(cellOf(b)) + 1];
    for (int c = 0; c < total; ++c) binStart_[static_cast<size_t>(c) + 1] += binStart_[static_cast<size_t>(c)];
    std::vector<int>& fill = binFill_;
    fill.assign(binStart_.begin(), binStart_.end() - 1);
    for (int b = 0; b < ballCount_; ++b) binBalls_[static_cast<size_t>(fill[static_cast<size_t>(cellOf(b))]++)] = b;
    binned_ = true;
}

// Cell of a coordinate along one axis; outside the box (or NaN) it is the nearest edge
// cell, which still holds every ball within a radius of a point inside the box.
int MetaballMesher::BinOf(int axis, float v) const {
    const int c = Core::Num::FloorToInt((v - binMin_[axis]) * binScale_[axis]);
    return std::clamp(c, 0, binDims_[axis] - 1);
}

void MetaballMesher::ComputeNormal(float x, float y, float z, float& nx, float& ny, float& nz) const {
    // Negated field gradient: points away from the balls, out of the surface.
    float gx = 0.0f, gy = 0.0f, gz = 0.0f;
    auto add = [&](int b) {
        const float dx = x - ballX_[b], dy = y - ballY_[b], dz = z - ballZ_[b];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < r2_) {
            const float h = 1.0f - d2 / r2_;
            const float w = 6.0f * h * h / r2_;
            gx += dx * w, gy += dy * w, gz += dz * w;
        }
    };
    if (binned_) {
        const int cx = BinOf(0, x), cy = BinOf(1, y), cz = BinOf(2, z);
        for (int i = std::max(0, cx - 1); i <= std::min(binDims_[0] - 1, cx + 1); ++i)
            for (int j = std::max(0, cy - 1); j <= std::min(binDims_[1] - 1, cy + 1); ++j) {
                const size_t rowCell = (static_cast<size_t>(i) * binDims_[1] + j) * binDims_[2];
                const size_t first = rowCell + static_cast<size_t>(std::max(0, cz - 1));
                const size_t last = rowCell + static_cast<size_t>(std::min(binDims_[2] - 1, cz + 1));
                // The z neighbours are adjacent cells: one contiguous run of balls.
                for (int k = binStart_[first]; k < binStart_[last + 1]; ++k) add(binBalls_[static_cast<size_t>(k)]);
            }
    } else {
        for (int b = 0; b < ballCount_; ++b) add(b);
    }
    const float length = std::sqrt(gx * gx + gy * gy + gz * gz);
    if (length > kMinGradient) gx /= length, gy /= length, gz /= length;
    nx = gx, ny = gy, nz = gz;
}

} // namespace Orvanti::Rendering
