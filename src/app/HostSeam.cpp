/*
 * Binds the seam functions to concrete types. Each factory returns a new host or loading screen of
 * the given size, while the timeline path and the existence check go through the asset loader.
 */
#include "app/HostSeam.h"

#include <filesystem>
#include <system_error>

#include "platform/AssetLoader.h"
#include "platform/BundledFonts.h"
#include "app/DemoHost.h"
#include "app/ServiceWiring.h"
#include "app/LoadingScreen.h"
#include "platform/ExecutablePath.h"

namespace Orvanti {

std::unique_ptr<IDemoHost> CreateDemoHost(int width, int height) {
    return std::make_unique<DemoHost>(width, height);
}

std::unique_ptr<ILoadingScreen> CreateLoadingScreen(int width, int height) {
    return std::make_unique<Effects::Modifiers::LoadingScreen>(width, height);
}

std::string DefaultTimelinePath() {
    return (std::filesystem::path(Core::AssetLoader::GetAssetsRootDir()) / "demo.json").string();
}

bool TimelineExists(const std::string& path) { return Core::AssetLoader::Exists(path); }

void PreloadFonts() {
    // Services are wired first, then the collection is touched only for its load side effect.
    WireServices();
    (void)Core::BundledFonts::Collection();
}

} // namespace Orvanti
