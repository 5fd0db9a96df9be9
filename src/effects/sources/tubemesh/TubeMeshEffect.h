// Tube mesh: the camera flies down an endless pair of coaxial tubes, a twisted, wrung and
// textured core and a pulsing wall, with tentacles spanning the gap. Every frame the stretch
// of tube in front of the camera is built from nothing into preallocated flat triangle
// lists (serially, on the calling thread) and drawn by the shared rasteriser with two
// materials; geometry beyond a list's capacity is dropped. The picture is a function of the
// effect time and the record, apart from the core texture, which is cached by key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/tubemesh/TubeMeshParams.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::Effects::Sources {

class TubeMeshEffect final : public ISourceEffect {
public:
    using Params = Core::Effects::Params::TubeMeshParams;

    static constexpr int OuterCapacity = 120000; // outer tube and tentacles, corners
    static constexpr int InnerCapacity = 60000;  // core tube, corners
    static constexpr int TextureSize = 256;
    static constexpr int RingQuadBudget = 10000; // quads per tube per frame
    // Slots per ring beyond this overlap into one mass; more would only cost time.
    static constexpr int MaxTentacleSlots = 4096;

    // The stretch of tube built for one frame: ring intervals first .. last - 1.
    struct RingWindow {
        int64_t First = 0;
        int64_t Last = 0;
    };

    // Per-frame quantities derived from the record and the effect time.
    struct Frame {
        float Pulse, Twist, OuterRadius, CameraOffset, CameraZ, Spacing, Far;
        int Segments;
        RingWindow Rings;
    };

    struct Relief {
        float Radius, NX, NY, NZ;
    };

    TubeMeshEffect();

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    static Frame FrameFor(const Params& p, float t);
    // Hash of a ring index and a slot, 0..1 inclusive.
    static float SegHash(uint32_t a, uint32_t b);
    static float ReliefDisp(float theta, float z, int ridgeCount, float sharpness, float freqTheta, float freqZ,
                            float seed);
    static Relief ReliefVertex(float theta, float z, float baseRadius, float amount, int ridgeCount, float sharpness,
                               float freqTheta, float freqZ, float seed);
    static uint32_t ToArgb(float r, float g, float b);

    // Geometry of one frame without drawing it (Render does this, then draws).
    Frame BuildGeometry(const Params& p, float t);

    int OuterCount() const { return outerCount_; }
    int InnerCount() const { return innerCount_; }
    const std::vector<float>& OuterX() const { return ox_; }
    const std::vector<float>& OuterY() const { return oy_; }
    const std::vector<float>& OuterZ() const { return oz_; }
    const std::vector<float>& OuterNX() const { return onx_; }
    const std::vector<float>& OuterNY() const { return ony_; }
    const std::vector<float>& InnerX() const { return ix_; }
    const std::vector<float>& InnerY() const { return iy_; }
    const std::vector<float>& InnerZ() const { return iz_; }
    const std::vector<float>& InnerNX() const { return inx_; }
    const std::vector<float>& InnerNY() const { return iny_; }
    const std::vector<float>& InnerU() const { return iu_; }
    const std::vector<float>& InnerV() const { return iv_; }
    const std::string& CachedTextureKey() const { return cachedKey_; }
    const std::vector<uint32_t>& CachedTexture() const { return texture_; }
    int TextureBuilds() const { return textureBuilds_; } // texture runs and generations so far
    Rendering::TriangleRasterizer* Rasterizer() const { return rasterizer_.get(); }

private:
    struct Corner {
        float X, Y, Z, NX, NY, NZ, U;
    };

    void BuildInnerTube(const Params& p, const Frame& f, float t);
    void BuildOuterTube(const Params& p, const Frame& f);
    void BuildTentacles(const Params& p, const Frame& f);
    void BuildCapsuleTube(float ax, float ay, float az, float bx, float by, float bz, float r0, float r1, float sag,
                          float flare, int steps, int sides);
    bool UpdateTexture(const Params& p);
    void AddVertex(float x, float y, float z, float nx, float ny, float nz);
    void AddInnerVertex(const Corner& c, float v);
    bool OuterFull() const { return outerCount_ >= OuterCapacity; }

    std::vector<float> ox_, oy_, oz_, onx_, ony_, onz_;
    std::vector<float> ix_, iy_, iz_, inx_, iny_, inz_, iu_, iv_;
    int outerCount_ = 0;
    int innerCount_ = 0;
    std::vector<Corner> row0_, row1_; // corners of the two rings of one interval, shared by its quads
    std::unique_ptr<Rendering::TriangleRasterizer> rasterizer_;
    std::string cachedKey_;
    std::string programKey_; // reused "prog:<hash>" buffer
    std::vector<uint32_t> texture_;
    int textureBuilds_ = 0;
};

} // namespace Orvanti::Effects::Sources
