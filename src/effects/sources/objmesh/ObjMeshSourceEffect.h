// OBJ model: a Wavefront model from the assets, optionally textured, turning at constant
// speeds about the three axes, drawn solid, as wire edges or both, with a swarm of
// butterflies over it; a dark placeholder grid when no model is loaded. Model and image
// are tried once per path change. One instance renders from one thread at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/objmesh/ButterflySwarm.h"
#include "effects/sources/objmesh/ObjMeshParams.h"
#include "effects/sources/twister/TwisterImageSource.h"
#include "geometry/Mesh.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::Effects::Sources {

class ObjMeshSourceEffect final : public ISourceEffect {
public:
    using ObjMeshParams = Core::Effects::Params::ObjMeshParams;
    using MeshLoader = std::function<std::optional<Core::Geometry::Mesh>(const std::string& path)>;

    static constexpr uint32_t kPlaceholderLine = 0xFF1E1E2Eu;
    static constexpr uint32_t kPlaceholderFill = 0xFF101018u;

    ObjMeshSourceEffect(int width, int height);
    // Tests and hosts may route models and images elsewhere; the defaults read assets.
    ObjMeshSourceEffect(int width, int height, MeshLoader meshLoader, ImageLoader imageLoader);

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // The asset lookup and the OBJ reader; nothing for a blank or missing path or any failure.
    static std::optional<Core::Geometry::Mesh> LoadMeshFromAssets(const std::string& path);
    static void RenderPlaceholder(Rendering::FrameBuffer& target);

    bool HasMesh() const { return mesh_.has_value(); }
    bool HasTexture() const { return !texturePixels_.empty(); }
    ButterflySwarm Butterflies;

private:
    void TryLoadMesh(const std::string& path);
    void TryLoadTexture(const std::string& path);

    MeshLoader meshLoader_;
    ImageLoader imageLoader_;
    Rendering::TriangleRasterizer rasterizer_;
    std::optional<Core::Geometry::Mesh> mesh_;
    std::string loadedMeshPath_;
    std::vector<uint32_t> texturePixels_;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    std::string loadedTexturePath_;
    std::vector<float> worldX_, worldY_, worldZ_, worldNX_, worldNY_, worldNZ_;
};

} // namespace Orvanti::Effects::Sources
