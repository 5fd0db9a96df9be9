#include "app/HostSeam.h"

#include <filesystem>
#include <system_error>

#include "app/PlaceholderDemoHost.h"
#include "platform/ExecutablePath.h"

namespace Orvanti {

std::unique_ptr<IDemoHost> CreateDemoHost(int width, int height) {
    return std::make_unique<PlaceholderDemoHost>(width, height);
}

std::unique_ptr<ILoadingScreen> CreateLoadingScreen(int, int) { return nullptr; }

std::string DefaultTimelinePath() { return (Platform::ExecutableDirectory() / "assets" / "demo.json").string(); }

bool TimelineExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void PreloadFonts() {}

} // namespace Orvanti
