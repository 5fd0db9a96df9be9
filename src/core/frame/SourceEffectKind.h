// Which source effect a layer draws; scene files name effects by these member names.
// Deliberately outside any namespace, like the scene files see it.
#pragma once

#include <cstddef>

#include "core/Record.h"

enum class SourceEffectKind : int32_t {
    Particles = 0, TestPattern = 1, RadialGradient = 2, Text = 3, LineField = 4, Tunnel = 5,
    MetaballsMC = 6, VoxelLandscape = 7, Sperm = 8, MorphSurface = 9, Bitmap = 10,
    CityFlythrough = 11, PsychedelicTexture = 12, RotoZoom = 13, PolarWarp = 14, BumpMap = 15,
    VectorBalls = 16, MountainLandscape = 17, CannabisLeaf = 18, TentacleSphere = 19, ObjMesh = 20,
    InfiniteStructure = 21, FaceRelief = 22, AlienLifeform = 23, FloorCeiling = 24,
    PictureInPicture = 25, Twister = 26, TubeWeave = 27, TubeMesh = 28, CubeExplosion = 29,
    Emblo = 30, VortexTunnel = 31, DanceFigure = 32, DancingWoman = 33, ShaderToy = 34,
    TextureStudio = 35, BlockTovrel = 36, BlobText = 37, BlobTunnel = 38, TwisterBar = 39,
    BlobText2D = 40, BlobField = 41,
};
ORVANTI_ENUM(SourceEffectKind, Particles, TestPattern, RadialGradient, Text, LineField, Tunnel,
             MetaballsMC, VoxelLandscape, Sperm, MorphSurface, Bitmap, CityFlythrough,
             PsychedelicTexture, RotoZoom, PolarWarp, BumpMap, VectorBalls, MountainLandscape,
             CannabisLeaf, TentacleSphere, ObjMesh, InfiniteStructure, FaceRelief, AlienLifeform,
             FloorCeiling, PictureInPicture, Twister, TubeWeave, TubeMesh, CubeExplosion, Emblo,
             VortexTunnel, DanceFigure, DancingWoman, ShaderToy, TextureStudio, BlockTovrel,
             BlobText, BlobTunnel, TwisterBar, BlobText2D, BlobField)

// Number of kinds, counted from the enumeration above (values run 0..count-1).
inline constexpr size_t kSourceEffectKindCount =
    boost::mp11::mp_size<boost::describe::describe_enumerators<SourceEffectKind>>::value;
