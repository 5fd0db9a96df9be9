#include "sequencing/timeline/KindRecordTable.h"

#include <map>

// Include each parameter record's header here when its kind gets a line below.
#include "effects/sources/blobs/BlobFieldParams.h"
#include "effects/sources/blobs/BlobText2DParams.h"
#include "effects/sources/blobs/BlobTextParams.h"
#include "effects/sources/blobs/TwisterBarParams.h"
#include "effects/sources/bitmap/BitmapParams.h"
#include "effects/sources/bumpmap/BumpMapParams.h"
#include "effects/sources/cannabis/CannabisLeafParams.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"
#include "effects/sources/metaballs/BlobTunnelParams.h"
#include "effects/sources/metaballs/MetaballParams.h"
#include "effects/sources/particles/ParticleParams.h"
#include "effects/sources/pip/PictureInPictureParams.h"
#include "effects/sources/polarwarp/PolarWarpParams.h"
#include "effects/sources/sprites/TentacleSphereParams.h"
#include "effects/sources/sprites/VectorBallsParams.h"
#include "effects/sources/raymarch/InfiniteStructureParams.h"
#include "effects/sources/text/TextParams.h"
#include "effects/sources/twister/TwisterParams.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "effects/sources/texturestudio/TextureStudioParams.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"
#include "effects/modifiers/BloomParams.h"
#include "effects/modifiers/ColorGradingParams.h"
#include "effects/modifiers/ContourParams.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "effects/modifiers/FeedbackParams.h"
#include "effects/modifiers/GlitcherParams.h"
#include "effects/modifiers/KaleidoscopeParams.h"
#include "effects/modifiers/PosterizeParams.h"
#include "effects/modifiers/WarpParams.h"
#include "effects/sources/gpu/ShaderToyParams.h"

namespace Orvanti::Sequencing::Timeline {

const KindRecordTable& DefaultKindRecords() {
    static const KindRecordTable table = [] {
        KindRecordTable t;
        // One line per kind whose record exists, for example:
        //   t.Effect(SourceEffectKind::Tunnel, BindingOf<Effects::Sources::TunnelParams>());
        //   t.Modifier(Core::LayerModifierKind::Bloom, BindingOf<Effects::Modifiers::BloomParams>());
        // TestPattern, RadialGradient, LineField, Sperm, CityFlythrough and PsychedelicTexture
        // take no record and stay without a line.
        using namespace Core::Effects::Params;
        using MK = Core::LayerModifierKind;
        t.Effect(SourceEffectKind::ShaderToy, BindingOf<ShaderToyParams>());
        t.Modifier(MK::Kaleidoscope, BindingOf<KaleidoscopeParams>());
        t.Modifier(MK::ColorGrading, BindingOf<ColorGradingParams>());
        t.Modifier(MK::DistortionMap, BindingOf<DistortionMapParams>());
        t.Modifier(MK::Warp, BindingOf<WarpParams>());
        t.Modifier(MK::Feedback, BindingOf<FeedbackParams>());
        t.Modifier(MK::Glitcher, BindingOf<GlitcherParams>());
        t.Modifier(MK::Posterize, BindingOf<PosterizeParams>());
        t.Modifier(MK::Contour, BindingOf<ContourParams>());
        t.Modifier(MK::Bloom, BindingOf<BloomParams>());
        t.Effect(SourceEffectKind::Tunnel, BindingOf<TunnelParams>());
        t.Effect(SourceEffectKind::RotoZoom, BindingOf<RotoZoomParams>());
        t.Effect(SourceEffectKind::PolarWarp, BindingOf<PolarWarpParams>());
        t.Effect(SourceEffectKind::VortexTunnel, BindingOf<VortexTunnelParams>());
        t.Effect(SourceEffectKind::Twister, BindingOf<TwisterParams>());
        t.Effect(SourceEffectKind::MountainLandscape, BindingOf<MountainLandscapeParams>());
        t.Effect(SourceEffectKind::VoxelLandscape, BindingOf<VoxelLandscapeParams>());
        t.Effect(SourceEffectKind::BumpMap, BindingOf<BumpMapParams>());
        t.Effect(SourceEffectKind::CannabisLeaf, BindingOf<CannabisLeafParams>());
        t.Effect(SourceEffectKind::MetaballsMC, BindingOf<MetaballParams>());
        t.Effect(SourceEffectKind::BlobTunnel, BindingOf<BlobTunnelParams>());
        t.Effect(SourceEffectKind::BlobText, BindingOf<BlobTextParams>());
        t.Effect(SourceEffectKind::TwisterBar, BindingOf<TwisterBarParams>());
        t.Effect(SourceEffectKind::BlobText2D, BindingOf<BlobText2DParams>());
        t.Effect(SourceEffectKind::BlobField, BindingOf<BlobFieldParams>());
        t.Effect(SourceEffectKind::Bitmap, BindingOf<BitmapParams>());
        t.Effect(SourceEffectKind::TextureStudio, BindingOf<TextureStudioParams>());
        t.Effect(SourceEffectKind::Particles, BindingOf<ParticleParams>());
        t.Effect(SourceEffectKind::VectorBalls, BindingOf<VectorBallsParams>());
        t.Effect(SourceEffectKind::TentacleSphere, BindingOf<TentacleSphereParams>());
        t.Effect(SourceEffectKind::PictureInPicture, BindingOf<PictureInPictureParams>());
        t.Effect(SourceEffectKind::InfiniteStructure, BindingOf<InfiniteStructureParams>());
        t.Effect(SourceEffectKind::Text, BindingOf<TextParams>());
        return t;
    }();
    return table;
}

const std::vector<std::string>& AssetPathMembers(std::string_view recordName) {
    // By record name, so the list stands before the records themselves are built.
    static const std::map<std::string, std::vector<std::string>, std::less<>> table = {
        {"ObjMeshParams", {"objPath", "texturePath"}},
        {"FaceReliefParams", {"faceTexturePath", "depthMapPath", "depthMapPath2"}},
        {"BitmapParams", {"filePath"}},
        {"TwisterParams", {"textureFilePath"}},
    };
    static const std::vector<std::string> none;
    const auto it = table.find(recordName);
    return it == table.end() ? none : it->second;
}

} // namespace Orvanti::Sequencing::Timeline
