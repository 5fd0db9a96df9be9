// The generated city's plain records: buildings and their meshes, culling chunks,
// billboards, traffic lanes and the container. World frame: y up, ground y = 0, plot
// columns across x, rows along z; the route travels towards +z.
#pragma once

#include <memory>
#include <vector>

#include "city/CityColorPalette.h"
#include "city/CityRoute.h"
#include "rendering/SurfaceMaterial.h"

namespace Orvanti::Core::City {

struct BuildingDef {
    float X = 0.0f, Z = 0.0f;          // footprint centre (plot centre)
    float Width = 0.0f, Depth = 0.0f;  // extents along x and z
    float Height = 0.0f;
    int ColorIndex = 0;
    int NeonIndex = -1;                // -1: no neon
    float NeonIntensity = 0.0f;
    int Seed = 0;                      // stored, not read
    float RoofLight = 0.0f;            // above 0.3: a roof light
    int Style = 0;                     // 0 plain, 1/2 window grids, 3 grid with extra bands
    int ChunkIndex = 0;
};

// Parallel world-space vertex arrays; every three vertices are one triangle.
struct BuildingMesh {
    BuildingMesh(int bodyCapacity, int emissiveCapacity)
        : X(Size(bodyCapacity)), Y(Size(bodyCapacity)), Z(Size(bodyCapacity)), NX(Size(bodyCapacity)),
          NY(Size(bodyCapacity)), NZ(Size(bodyCapacity)), U(Size(bodyCapacity)), V(Size(bodyCapacity)),
          EmX(Size(emissiveCapacity)), EmY(Size(emissiveCapacity)), EmZ(Size(emissiveCapacity)),
          EmNX(Size(emissiveCapacity)), EmNY(Size(emissiveCapacity)), EmNZ(Size(emissiveCapacity)) {}

    std::vector<float> X, Y, Z, NX, NY, NZ, U, V;
    std::vector<float> EmX, EmY, EmZ, EmNX, EmNY, EmNZ;
    int BodyVertexCount = 0;
    int EmissiveVertexCount = 0;
    Rendering::SurfaceMaterial BodyMaterial{};
    Rendering::SurfaceMaterial EmissiveMaterial{};

private:
    static size_t Size(int capacity) { return capacity > 0 ? static_cast<size_t>(capacity) : 0u; }
};

// A 4 × 6 block of plot cells (streets included) for culling.
struct CityChunk {
    std::vector<int> BuildingIndices; // ascending
    float MinX = 0.0f, MaxX = 0.0f, MinZ = 0.0f, MaxZ = 0.0f;
};

struct BillboardDef {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    float NormalX = 0.0f, NormalZ = 0.0f;
    float Width = 0.0f, Height = 0.0f; // 16:9
    int Index = 0;                      // requested ordinal; modulo 5 picks the effect shown
    float TriggerZ = 0.0f;              // camera z at which the camera leaves the route for it
    float ApproachSeconds = 3.0f;
    float HoldSeconds = 8.0f;
    float DepartSeconds = 2.0f;
};

struct VehicleDef {
    float Width = 0.0f, Height = 0.0f, Length = 0.0f;
    float Position = 0.0f; // z of the box centre, kept in 0..lane Length
    int ColorIndex = 0;    // headlight colour in NeonColors
    float SpeedFactor = 1.0f;
};

struct VehicleLane {
    std::vector<VehicleDef> Vehicles;
    float X = 0.0f;
    float Y = 0.0f;          // underside: 0 on the street, 12 for the flying lane
    float Direction = 1.0f;  // +1 or -1 along z
    float Speed = 0.0f;
    float Length = 0.0f;     // positions wrap into 0..Length
};

struct CompiledCity {
    std::vector<BuildingDef> Buildings;
    std::vector<BuildingMesh> Meshes;
    std::vector<CityChunk> Chunks; // row-major
    CityRoute Route;
    std::vector<VehicleLane> Lanes;
    std::vector<BillboardDef> Billboards;
    std::shared_ptr<CityColorPalette> Palette = CityColorPalette::Default();
    float Width = 0.0f;
    float Length = 0.0f;
    int ChunkColumns = 0;
    int ChunkRows = 0;
    float ChunkWidth = 0.0f;
    float ChunkDepth = 0.0f;
};

} // namespace Orvanti::Core::City
