// The shape vocabulary of the distance-field library. Scene files may give any number, so
// every consumer treats a value outside the list as Sphere.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class StructureShapeType : int32_t {
    Sphere = 0, Ellipsoid = 1, Box = 2, RoundedBox = 3, Octahedron = 4, Capsule = 5, Cylinder = 6, Torus = 7,
    Shell = 8, HollowSphere = 9, Gyroid = 10, Periodic = 11, TunnelBias = 12, CenterVoid = 13, Ribbed = 14,
    StrutLattice = 15,
};
ORVANTI_ENUM(StructureShapeType, Sphere, Ellipsoid, Box, RoundedBox, Octahedron, Capsule, Cylinder, Torus, Shell,
             HollowSphere, Gyroid, Periodic, TunnelBias, CenterVoid, Ribbed, StrutLattice)

} // namespace Orvanti::Core::Effects::Params
