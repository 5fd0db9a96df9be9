// Equal-radius metaballs to a triangle mesh: a Wyvill field sampled on a regular grid,
// polygonised by marching tetrahedra (six per cell), with normals from the field gradient.
// Field slices and, for larger grids, slabs of cells run on the worker pool; the slabs are
// joined in order, so a parallel build equals the serial one vertex for vertex. Triangle
// winding carries no meaning: the rasteriser draws both.
#pragma once

#include "rendering/SimdSwitch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace Orvanti::Rendering {

// The balls of one build; arrays shorter than Count limit it.
struct MetaballBalls {
    std::span<const float> X, Y, Z;
    int Count = 0;
    float Radius = 0.0f;
};

// The sampled box, its cells per axis and the iso level of the surface.
struct MetaballGrid {
    std::array<float, 3> Min{};
    std::array<float, 3> Max{};
    std::array<int, 3> Cells{};
    float Iso = 0.5f;
};

class MetaballMesher {
public:
    // Chooses the 4-lane field rows; on by default. Stands for the render pipeline's vector switch.
    static inline std::atomic<bool>& UseSimd = UseSimdKernels;

    // maxDim: most cells per axis (Build fails below 2); capacity: vertices the outputs hold.
    MetaballMesher(int maxDim, int capacity);

    // Meshes the iso surface of Count balls of one radius over the box Min..Max split into
    // Cells (each clamped to 2..MaxDim). Returns VertexCount, a multiple of 3; 0 (outputs
    // untouched) without balls or with an empty, inverted or non-finite box.
    // Throws std::invalid_argument when MaxDim is below 2.
    int Build(const MetaballBalls& balls, const MetaballGrid& grid);

    const int MaxDim;
    const int Capacity;
    std::vector<float> X, Y, Z, NX, NY, NZ; // Capacity entries; the first VertexCount are valid
    int VertexCount = 0;

    // Field sample of the last build at grid point (ix, iy, iz).
    float FieldAt(int ix, int iy, int iz) const { return field_[FieldIndex(ix, iy, iz)]; }

    // Vertices written by one march: the outputs themselves (serial) or a slab's own arrays.
    struct Band {
        std::array<std::vector<float>, 6> Owned; // x, y, z, nx, ny, nz when the band owns them
        std::array<float*, 6> Arrays{};
        int Count = 0;
        int Capacity = 0;
        void Ensure(int capacity);
        // Balls that can reach some point of the current cell column, in ball order, and
        // those of them that can reach the current cell.
        std::vector<int> Near, NearCell;
        int NearCount = 0, NearCellCount = 0;
        int64_t NearColumn = -1; // ix * (MaxDim + 1) + iy of the column list, -1: none yet
    };

private:
    size_t FieldIndex(int ix, int iy, int iz) const {
        return (static_cast<size_t>(ix) * stride_ + static_cast<size_t>(iy)) * stride_ + static_cast<size_t>(iz);
    }
    void EvaluateField();
    void EvalSlice(int ix, bool useSimd);
    void EvaluateFieldRowsSimd(int ix, float x);
    float FieldWyvill(float x, float y, float z) const;
    void MarchSerial(int limit);
    void MarchParallel();
    void EnsureBands(int count);
    void ProcessVoxel(Band& band, int ix, int iy, int iz) const;
    void ProcessTetrahedron(Band& band, const float* values, const float* xs, const float* ys, const float* zs) const;
    void EmitVert(Band& band, float x, float y, float z) const;
    void ComputeNormal(const Band& band, float x, float y, float z, float& nx, float& ny, float& nz) const;
    void GatherNearBalls(Band& band, int ix, int iy, int iz) const;

    size_t stride_;
    std::vector<float> field_;
    Band serial_;
    std::vector<Band> bands_;
    std::vector<float> rowScratch_; // two floats per ball for every x slice

    // Per build.
    const float *ballX_ = nullptr, *ballY_ = nullptr, *ballZ_ = nullptr;
    int ballCount_ = 0;
    int nx_ = 0, ny_ = 0, nz_ = 0;
    float minX_ = 0, minY_ = 0, minZ_ = 0;
    float cellX_ = 0, cellY_ = 0, cellZ_ = 0;
    float iso_ = 0;
    float r2_ = 0;
};

} // namespace Orvanti::Rendering
