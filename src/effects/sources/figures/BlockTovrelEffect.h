// Marching cube figures: rows of stick figures built from cubes laid along 15 bones, that
// march to a tempo, assemble from a scattered cloud, burst and spin on the flash, drawn as
// glowing wire edges, lit (optionally textured) boxes or a metaball body, over an optional
// colour-cycling dance floor. The model (skeleton, cube plan, morph, burst) lives in
// BlockTovrelModel.cpp, the floor in BlockTovrelFloor.cpp, the frame in BlockTovrelEffect.cpp.
// Instance state (plan, buffers, texture cache) is unguarded: one caller thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/figures/BlockTovrelParams.h"
#include "rendering/MetaballMesher.h"
#include "rendering/SurfaceMaterial.h"
#include "rendering/TriangleRasterizer.h"
#include "rendering/WireRenderer.h"

namespace Orvanti::Effects::Sources {

class BlockTovrelEffect final : public ISourceEffect {
public:
    using BlockTovrelParams = Core::Effects::Params::BlockTovrelParams;

    struct Vec3 {
        float X = 0.0f, Y = 0.0f, Z = 0.0f;
    };
    struct CubeFrame {
        Vec3 Centre, Axis, Side, Third;
        float HalfLength = 0.0f;
        float HalfWidth = 0.0f;
    };

    static constexpr int kBones = 15;
    static constexpr int kJoints = 15;
    static constexpr int kMaxCubes = 200;
    // Marchers drawn at most per frame; rows × columns from a scene beyond this would only
    // grow the segment buffers past any sensible size (2400 segments per 200-cube marcher).
    static constexpr int64_t kMaxMarchers = 1024;
    static constexpr int kMaxGridCells = 48;
    static constexpr int kMesherVertices = 60000;
    static constexpr int kBoxTextureSize = 128;
    static constexpr int kFloorCells = 48;
    static constexpr int kMaxFloorTiles = 128;

    static const std::array<std::array<int, 2>, kBones> BonePairs;
    static const std::array<float, kBones> BoneLengths;
    static const std::array<float, kBones> BoneRadii;
    static const std::array<std::array<int, 2>, 12> CubeEdges;

    BlockTovrelEffect(int width, int height);

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // ---- model -------------------------------------------------------------------------
    static float Hash01(int32_t a, int32_t b);
    static Vec3 ScatterDir(int k);
    static Vec3 BurstDir(int k, int m);
    static Vec3 SpinAxis(int k, int m);
    static Vec3 LimbDir(float angle);
    static float Clamp01(float x);
    static float Smooth(float x);
    static void SortByLenDesc(std::span<int> order);
    static float MarcherMorph(const BlockTovrelParams& p, int row, int col, float t);
    void BuildCubePlan(int n);
    void BuildPersonJoints(const BlockTovrelParams& p, float phase, float energy);
    CubeFrame GetCubeFrame(const BlockTovrelParams& p, int k, float widthScale, float fill, float scatter,
                           float morphSmooth) const;
    // Moves and turns one cube frame of marcher m by the flash level (only above 0.0001).
    static void ApplyFlash(const BlockTovrelParams& p, CubeFrame& frame, int k, int m, float flash);

    // ---- drawing helpers -----------------------------------------------------------------
    static int Clamp255(float x);
    static uint32_t Pack(float r, float g, float b);
    static Vec3 HsvToRgb(float h, float s, float v);
    static int BlobCells(int gridRes, float quality);
    static int FloorTiles(int tiles);
    void BuildFloorTex(const BlockTovrelParams& p, int tilesX, int tilesZ, float t, float flash);
    void ComputeBlobUV(int count);
    void EnsureMeshCapacity(size_t n);
    // Writes only below the mesh capacity; returns index + 1 either way.
    int WriteMeshVert(int index, Vec3 pos, Vec3 normal, float u, float v);
    // Clips one floor triangle at camera depth 0.05 and writes its 0, 1 or 2 triangles.
    int EmitFloorTri(int index, Vec3 normal, const std::array<Vec3, 3>& pos, const std::array<float, 3>& u,
                     const std::array<float, 3>& v);

    // Cube plan, rebuilt when the clamped cube count changes; arrays only grow.
    std::vector<int> CubeBone;
    std::vector<float> CubeAlong;
    std::vector<float> CubeShare;
    int PlanCubes = -1;
    int CubeCount = 0;
    std::array<Vec3, kJoints> Joints{};

    // Drawing state; every buffer only grows.
    Rendering::WireRenderer Wire;
    Rendering::TriangleRasterizer Raster;
    Rendering::MetaballMesher Mesher;
    std::array<Vec3, 8> Corners{};
    std::vector<float> SegX0, SegY0, SegZ0, SegX1, SegY1, SegZ1;
    std::vector<uint32_t> SegColour;
    std::vector<float> SegIntensity;
    size_t SegCount = 0;
    std::vector<float> MeshX, MeshY, MeshZ, MeshNX, MeshNY, MeshNZ, MeshU, MeshV;
    std::string TexKey;
    bool HasTexKey = false;
    std::vector<uint32_t> TexPixels; // empty: no box texture
    std::vector<float> BallX, BallY, BallZ;
    std::vector<float> BlobU, BlobV;
    std::vector<uint32_t> FloorTex;
    // Counts of the last frame, for tests: floor vertices and blob grid cells along L.
    int LastFloorVertices = 0;
    int LastBlobCells = 0;

private:
    struct Camera {
        Vec3 Eye, Right, Up, Forward, LookAt;
        float Distance = 1.0f;
        Vec3 ToCamera(Vec3 q) const;
        Vec3 Direction(Vec3 v) const;
    };

    void EnsureSegCapacity(size_t n);
    void EnsureBallCapacity(size_t n);
    int EmitBoxFace(int index, Vec3 c, Vec3 n, Vec3 a, Vec3 b);
    void AddSeg(Vec3 p0, Vec3 p1, uint32_t colour, float intensity);
    void UpdateBoxTexture(const BlockTovrelParams& p);
    void RenderPersonBlob(Rendering::FrameBuffer& target, const BlockTovrelParams& p,
                          const Rendering::SurfaceMaterial& material, float radius, bool useUV, float flash, int cells);
    void RenderDanceFloor(Rendering::FrameBuffer& target, const BlockTovrelParams& p, const Camera& cam, float t,
                          float flash);

    std::string keyScratch_;
};

} // namespace Orvanti::Effects::Sources
