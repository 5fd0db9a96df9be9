// Fuzzes the Wavefront OBJ reader; a mesh it returns must be whole: every array as long as
// the corner count, three corners per triangle, and finite numbers only.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "geometry/ObjLoader.h"

using Orvanti::Core::Geometry::Mesh;
using Orvanti::Core::Geometry::ObjLoader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mesh mesh;
    try {
        mesh = ObjLoader::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    if (mesh.VertexCount < 0 || mesh.VertexCount % 3 != 0) __builtin_trap();
    for (const auto* a : {&mesh.X, &mesh.Y, &mesh.Z, &mesh.NX, &mesh.NY, &mesh.NZ, &mesh.U, &mesh.V}) {
        if (a->size() != static_cast<size_t>(mesh.VertexCount)) __builtin_trap();
        for (const float v : *a)
            if (!std::isfinite(v)) __builtin_trap();
    }
    return 0;
}
