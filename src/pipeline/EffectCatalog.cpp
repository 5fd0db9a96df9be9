// The plug-in table: one line per effect family, here and nowhere else. A family's
// <Family>Plugin.cpp registers its kinds; listing it here links it into every program.
#include "pipeline/EffectCatalog.h"

namespace Orvanti::Effects {
// Each family's definition lives in its own plugin file. A name declared and called here with no
// linked definition stops the program at link time.
void RegisterGeneratorsFamily(EffectRegistry& r);
void RegisterTunnelFamily(EffectRegistry& r);
void RegisterLandscapeFamily(EffectRegistry& r);
void RegisterRotoZoomFamily(EffectRegistry& r);
void RegisterPolarWarpFamily(EffectRegistry& r);
void RegisterBumpMapFamily(EffectRegistry& r);
void RegisterCannabisLeafFamily(EffectRegistry& r);
void RegisterTwisterFamily(EffectRegistry& r);
void RegisterDancersFamily(EffectRegistry& r);
void RegisterRaymarchFamily(EffectRegistry& r);
void RegisterObjMeshFamily(EffectRegistry& r);
void RegisterFaceReliefFamily(EffectRegistry& r);
void RegisterEmbloFamily(EffectRegistry& r);
void RegisterTubeMeshFamily(EffectRegistry& r);
void RegisterSurfacesFamily(EffectRegistry& r);
void RegisterCubeExplosionFamily(EffectRegistry& r);
void RegisterFiguresFamily(EffectRegistry& r);
void RegisterGpuFamily(EffectRegistry& r);
void RegisterCityFamily(EffectRegistry& r);
void RegisterBitmapFamily(EffectRegistry& r);
void RegisterBlobsFamily(EffectRegistry& r);
void RegisterMetaballsFamily(EffectRegistry& r);
void RegisterParticlesFamily(EffectRegistry& r);
void RegisterPictureInPictureFamily(EffectRegistry& r);
void RegisterSpritesFamily(EffectRegistry& r);
void RegisterTextFamily(EffectRegistry& r);
void RegisterTextureStudioFamily(EffectRegistry& r);
void RegisterModifiersFamily(EffectRegistry& r);
} // namespace Orvanti::Effects

namespace Orvanti::Rendering {

// The registry is built by the lambda on the first call. The language guarantees this
// function-local static is initialised once, even when threads call at the same time, and every
// call gets the same object. Because the object is const, registrations can only happen inside the
// lambda, so the table is fixed before any caller can see it.
const Effects::EffectRegistry& EffectCatalog() {
    static const Effects::EffectRegistry registry = [] {
        Effects::EffectRegistry r;
        // Families register in exactly the order of these calls. Adding a family means a
        // declaration above and a call here.
        Effects::RegisterGeneratorsFamily(r);
        Effects::RegisterTunnelFamily(r);
        Effects::RegisterLandscapeFamily(r);
        Effects::RegisterRotoZoomFamily(r);
        Effects::RegisterPolarWarpFamily(r);
        Effects::RegisterBumpMapFamily(r);
        Effects::RegisterCannabisLeafFamily(r);
        Effects::RegisterTwisterFamily(r);
        Effects::RegisterDancersFamily(r);
        Effects::RegisterRaymarchFamily(r);
        Effects::RegisterObjMeshFamily(r);
        Effects::RegisterFaceReliefFamily(r);
        Effects::RegisterEmbloFamily(r);
        Effects::RegisterTubeMeshFamily(r);
        Effects::RegisterSurfacesFamily(r);
        Effects::RegisterCubeExplosionFamily(r);
        Effects::RegisterFiguresFamily(r);
        Effects::RegisterGpuFamily(r);
        Effects::RegisterCityFamily(r);
        Effects::RegisterBitmapFamily(r);
        Effects::RegisterBlobsFamily(r);
        Effects::RegisterMetaballsFamily(r);
        Effects::RegisterParticlesFamily(r);
        Effects::RegisterPictureInPictureFamily(r);
        Effects::RegisterSpritesFamily(r);
        Effects::RegisterTextFamily(r);
        Effects::RegisterTextureStudioFamily(r);
        Effects::RegisterModifiersFamily(r);
        // The lambda returns the filled local, so the static becomes visible to callers only once
        // every family has registered.
        return r;
    }();
    return registry;
}

} // namespace Orvanti::Rendering
