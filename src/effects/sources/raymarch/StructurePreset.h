// Names of the seven hand-tuned looks of the infinite structure (and Custom).
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class StructurePreset : int32_t {
    Custom = 0, OrganicBlobField = 1, CrystalLattice = 2, AlienTunnel = 3, BioMechanicalCells = 4, Hybrid = 5,
    OrganicMesh = 6, PsychedelicVeils = 7,
};
ORVANTI_ENUM(StructurePreset, Custom, OrganicBlobField, CrystalLattice, AlienTunnel, BioMechanicalCells, Hybrid,
             OrganicMesh, PsychedelicVeils)

} // namespace Orvanti::Core::Effects::Params
