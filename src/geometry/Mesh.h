// A flat triangle mesh: eight parallel float arrays, three corners per triangle, corners
// not shared (triangle t uses entries 3t..3t+2). Produced by the OBJ loader and the mesh
// effects, consumed by the triangle rasteriser.
#pragma once

#include <vector>

namespace Orvanti::Core::Geometry {

class Mesh {
public:
    std::vector<float> X, Y, Z;    // corner positions
    std::vector<float> NX, NY, NZ; // unit normals
    std::vector<float> U, V;       // texture coordinates
    int VertexCount = 0;           // 3 × triangles = length of every array
    float BoundingRadius = 0.0f;   // 1 when scaled to the unit sphere, 0 when empty/degenerate

    void Resize(int vertexCount) {
        VertexCount = vertexCount;
        for (auto* a : {&X, &Y, &Z, &NX, &NY, &NZ, &U, &V}) a->resize(static_cast<size_t>(vertexCount));
    }
};

} // namespace Orvanti::Core::Geometry
