/*
 * Registers two function pointers at start-up: a text drawer for texture ops that draws bold,
 * centred text with the bundled fonts, and an OBJ text reader backed by the asset loader. It also
 * builds the timeline service set, whose reads, existence checks and path resolution all go
 * through the asset loader.
 */
#include "app/ServiceWiring.h"

#include <exception>
#include <filesystem>

#include "platform/AssetLoader.h"
#include "platform/BundledFonts.h"
#include "geometry/ObjLoader.h"
#include "platform/Font.h"
#include "rendering/TextRenderer.h"
#include "sequencing/timeline/TimelineSequencer.h"
#include "textures/TextureOps.h"

namespace Orvanti {

namespace {
// Bold, anti-aliased, centred, straight alpha; untouched pixels keep alpha 0.
bool DrawTextureText(std::span<uint32_t> bitmap, int width, int height, std::string_view text,
                     std::string_view fontName, float sizePx, float centerX, float centerY, uint32_t argb) {
    try {
        // A bitmap holding fewer than width × height pixels is refused before drawing; the product
        // is taken in size_t so that large sizes do not overflow int.
        if (width <= 0 || height <= 0 || bitmap.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
            return false;
        Platform::Font font = Core::BundledFonts::MakeFont(fontName, sizePx, Platform::FontStyle::Bold);
        Platform::TextRenderer renderer(bitmap.data(), width, height, width);
        renderer.DrawStringCentered(text, font, argb, Platform::PointF{centerX, centerY});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string ReadAssetText(const std::string& path) { return Core::AssetLoader::ReadAllText(path); }
} // namespace

void WireServices() {
    Core::Textures::TextureStudio::TextureOps::SetTextDrawer(&DrawTextureText);
    Core::Geometry::ObjLoader::SetAssetTextReader(&ReadAssetText);
}

Sequencing::Timeline::TimelineServices AssetTimelineServices() {
    Sequencing::Timeline::TimelineServices services;
    services.ReadAllText = [](const std::string& path) { return Core::AssetLoader::ReadAllText(path); };
    services.AssetExists = [](const std::string& path) { return Core::AssetLoader::Exists(path); };
    services.FullPath = [](const std::string& path) {
        const std::filesystem::path written(path);
        // Absolute paths pass through unchanged; a relative path such as "a/b.txt" becomes the
        // assets root joined with "a/b.txt".
        if (written.is_absolute()) return path;
        return (std::filesystem::path(Core::AssetLoader::GetAssetsRootDir()) / written).string();
    };
    return services;
}

} // namespace Orvanti
