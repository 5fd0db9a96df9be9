/*
 * Reads the asset's bytes and decodes them, turning an empty path or any thrown failure into an
 * empty result.
 */
#include "effects/sources/twister/TwisterImageSource.h"

#include <exception>

#include "platform/AssetLoader.h"

namespace Orvanti::Effects::Sources {

std::optional<DecodedImage> LoadImageFromAssets(const std::string& path) {
    // An empty path is refused before any read.
    if (path.empty()) return std::nullopt;
    try {
        const std::vector<uint8_t> bytes = Core::AssetLoader::ReadAllBytes(path);
        return Platform::ImageCodec::Decode(bytes);
    } catch (const std::exception&) {
        return std::nullopt; // missing or undecodable: the effect draws untextured
    }
}

} // namespace Orvanti::Effects::Sources
