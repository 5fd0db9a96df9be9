// Floor and ceiling: two endless planes, each covered by a 256 × 256 procedural texture,
// seen from a camera that glides and turns between them. Each row below the horizon row
// meets the floor, each row above it the ceiling, at a distance set by its offset from the
// horizon; texture coordinates are bent by a travelling sine, optional Blinn-Phong light
// with bump relief, and fog by distance. The horizon row is black.
// The textures are remade only when a plane's (style, seed) pair changes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/raymarch/FloorCeilingParams.h"

namespace Orvanti::Effects::Sources {

class FloorCeilingEffect final : public ISourceEffect {
public:
    using Params = Core::Effects::Params::FloorCeilingParams;
    static constexpr int TextureSize = 256;

    // One frame's constants; the rows only read them.
    struct FrameConst {
        float CamX = 0.0f, CamZ = 0.0f, CamHeight = 0.0f;
        float RayLeftX = 0.0f, RayLeftZ = 0.0f;
        float RayStepX = 0.0f, RayStepZ = 0.0f;
        int Width = 0, Height = 0;
        int HorizonRow = 0;
        float Time = 0.0f;
        float FloorTexScale = 0.0f, FloorWarpAmp = 0.0f, FloorWarpFreq = 0.0f, FloorWarpSpeed = 0.0f,
              FloorFogDens = 0.0f;
        float CeilTexScale = 0.0f, CeilWarpAmp = 0.0f, CeilWarpFreq = 0.0f, CeilWarpSpeed = 0.0f,
              CeilFogDens = 0.0f;
        float FogColorR = 0.0f, FogColorG = 0.0f, FogColorB = 0.0f;
        float LightDirX = 0.0f, LightDirY = 0.0f, LightDirZ = 0.0f;
        float LightColorR = 0.0f, LightColorG = 0.0f, LightColorB = 0.0f;
        float AmbientStrength = 0.0f, DiffuseStrength = 0.0f, SpecularStrength = 0.0f, Shininess = 0.0f,
              BumpStrength = 0.0f;
        bool Lit = false;
        bool Bumped = false;
    };

    FloorCeilingEffect();

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    // Remakes a plane's texture when its (style, seed) pair differs from the one it was made from.
    void EnsureTextures(const Params& p);

    // The frame's constants for a width × height target at time t.
    static FrameConst MakeFrameConst(const Params& p, float t, int width, int height);

    // Writes every pixel of row y (0 ≤ y < Height) of `pixels`, opaque: the exact form, with
    // libm's sine and cosine, drawn while UseSimdKernels is off.
    static void RenderRow(const FrameConst& f, uint32_t* pixels, const uint32_t* floorTexture,
                          const uint32_t* ceilTexture, int y);
    // The same row four pixels at a time with polynomial sine and cosine (the default).
    static void RenderRowSimd(const FrameConst& f, uint32_t* pixels, const uint32_t* floorTexture,
                              const uint32_t* ceilTexture, int y);

    std::span<const uint32_t> FloorTexture() const { return floorTexture_; }
    std::span<const uint32_t> CeilTexture() const { return ceilTexture_; }
    std::pair<int32_t, int32_t> FloorTextureKey() const { return floorKey_; }
    std::pair<int32_t, int32_t> CeilTextureKey() const { return ceilKey_; }
    // How many textures have been made since construction (both planes together).
    int TexturesMade() const { return texturesMade_; }

private:
    void MakeTexture(int32_t style, int32_t seed, std::vector<uint32_t>& texture);

    std::vector<uint32_t> floorTexture_;
    std::vector<uint32_t> ceilTexture_;
    std::pair<int32_t, int32_t> floorKey_{-1, -1};
    std::pair<int32_t, int32_t> ceilKey_{-1, -1};
    int texturesMade_ = 0;
};

} // namespace Orvanti::Effects::Sources
