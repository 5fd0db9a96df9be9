#include "app/HostSeam.h"

#include <filesystem>
#include <system_error>

#include "app/AssetLoader.h"
#include "app/BundledFonts.h"
#include "app/DemoHost.h"
#include "app/ServiceWiring.h"
#include "effects/modifiers/LoadingScreen.h"
#include "platform/ExecutablePath.h"

namespace Orvanti {

std::unique_ptr<IDemoHost> CreateDemoHost(int width, int height) {
    auto host = std::make_unique<DemoHost>(width, height);
    // Without a loading screen nothing would move a finished load from 5 to 6.
    if (std::unique_ptr<ILoadingScreen> probe = CreateLoadingScreen(width, height)) probe->Dispose();
    else host->FinishLoadOnInstall = true;
    return host;
}

std::unique_ptr<ILoadingScreen> CreateLoadingScreen(int width, int height) {
    return std::make_unique<Effects::Modifiers::LoadingScreen>(width, height);
}

std::string DefaultTimelinePath() {
    return (std::filesystem::path(Core::AssetLoader::GetAssetsRootDir()) / "demo.json").string();
}

bool TimelineExists(const std::string& path) { return Core::AssetLoader::Exists(path); }

void PreloadFonts() {
    WireServices();
    (void)Core::BundledFonts::Collection();
}

} // namespace Orvanti
