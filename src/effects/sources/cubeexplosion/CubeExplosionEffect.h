// Cube explosion: a hero cube trembles and contracts, bursts into a grid of chunks and a
// cloud of debris cubes with a flash, a camera shake and a glow; the pieces fly, tumble,
// bounce on a floor and push each other apart until the next cycle rebuilds the cube.
// The simulation runs serially on the calling thread and is a function of the record and
// the effect times fed since the cycle's first frame (the generator is reseeded per cycle);
// only the filling of triangles fans out over the pool. Pools and the vertex scratch are
// allocated once; nothing is allocated per frame unless the target size changes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/cubeexplosion/CubeExplosionParams.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::Effects::Sources {

class CubeExplosionEffect final : public ISourceEffect {
public:
    using Params = Core::Effects::Params::CubeExplosionParams;

    static constexpr int MaxChunks = 520;
    static constexpr int MaxDebris = 2048;
    static constexpr int MeshCapacity = 6 + 36 * (MaxChunks + MaxDebris); // 92,454 vertices

    // Parallel per-slot arrays of one kind of piece. Extra is the mass of a chunk and the
    // seconds left of a debris piece.
    struct Pool {
        explicit Pool(int capacity);
        std::vector<float> X, Y, Z, VX, VY, VZ, RX, RY, RZ, WX, WY, WZ, Half, Extra;
    };

    CubeExplosionEffect();

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    // The simulation half of Render for effect time t: cycle bookkeeping, explosion, one
    // step clamped to 0.08 s, level decay and the camera sway.
    void Advance(const Params& p, float t);
    // The drawing half: clear, camera, floor, chunk and debris passes, flash overlay.
    void Draw(const Params& p, float t, float sequencerFlash, Rendering::FrameBuffer& target);

    // Mesh builders of Draw, writing the vertex scratch from vertex 0; they return the count.
    int BuildFloor(const Params& p, float camX, float camY);
    int BuildChunkMesh(float camX, float camY);
    int BuildDebrisMesh(const Params& p, float camX, float camY);

    static float Hash11(float x);
    static uint32_t ToArgb(float r, float g, float b);
    static void ApplyFlash(Rendering::FrameBuffer& target, float level);

    const Pool& Chunks() const { return chunks_; }
    const Pool& Debris() const { return debris_; }
    int ChunkCount() const { return chunkCount_; }
    int DebrisCount() const { return debrisCount_; }
    int CycleIndex() const { return cycleIndex_; }
    bool Exploded() const { return exploded_; }
    uint32_t RngState() const { return rngState_; }
    float FlashLevel() const { return flashLevel_; }
    float ShakeLevel() const { return shakeLevel_; }
    float GlowLevel() const { return glowLevel_; }
    float OrbitAngle() const { return orbitAngle_; }
    Rendering::TriangleRasterizer* Rasterizer() const { return rasterizer_.get(); }
    const std::vector<float>& MeshX() const { return meshX_; }
    const std::vector<float>& MeshY() const { return meshY_; }
    const std::vector<float>& MeshZ() const { return meshZ_; }
    const std::vector<float>& MeshNX() const { return meshNX_; }
    const std::vector<float>& MeshNY() const { return meshNY_; }
    const std::vector<float>& MeshNZ() const { return meshNZ_; }

private:
    void ResetHeroCube(const Params& p);
    void StepBuildup(const Params& p, float cycleTime, float dt);
    void ApplyExplosionImpulse(const Params& p);
    void SpawnDebris(const Params& p);
    void StepPhysics(const Params& p, float dt);
    void ResolveChunkCollisions();
    void SwapDebris(int i, int j);
    float Rand01();
    int EmitCube(int index, float x, float y, float z, float rx, float ry, float rz, float h);
    int EmitFace(int index, float x, float y, float z, float h, const float* n, const float* u, const float* v);
    void PutVertex(int index, float x, float y, float z, const float* n);

    Pool chunks_;
    Pool debris_;
    int chunkCount_ = 0;
    int debrisCount_ = 0;
    std::vector<float> meshX_, meshY_, meshZ_, meshNX_, meshNY_, meshNZ_;
    std::unique_ptr<Rendering::TriangleRasterizer> rasterizer_;
    int cycleIndex_ = -1;
    bool exploded_ = false;
    uint32_t rngState_ = 0x9E3779B1u;
    float flashLevel_ = 0.0f;
    float shakeLevel_ = 0.0f;
    float glowLevel_ = 0.0f;
    float orbitAngle_ = 0.0f;
    float lastTime_;
};

} // namespace Orvanti::Effects::Sources
