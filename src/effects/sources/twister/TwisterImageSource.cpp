#include "effects/sources/twister/TwisterImageSource.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "app/EmbeddedAssets.h"
#include "core/Numeric.h"

// Private copy of the decoder: static linkage keeps it from clashing with any other user.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace Orvanti::Effects::Sources {

namespace {

std::optional<std::vector<unsigned char>> ReadDisk(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Embedded names are "Orvanti.Assets." + the relative path with separators as dots.
std::string EmbeddedKey(std::string_view name) {
    std::string out = Core::Num::ToLowerAscii(name);
    for (char& c : out)
        if (c == '/' || c == '\\') c = '.';
    return out;
}

std::optional<std::vector<unsigned char>> ReadEmbedded(const std::string& path) {
    const std::string wanted = "orvanti.assets." + EmbeddedKey(path);
    for (const Core::EmbeddedAsset& asset : Core::EmbeddedAssets()) {
        if (EmbeddedKey(asset.Name) != wanted) continue;
        const auto* p = reinterpret_cast<const unsigned char*>(asset.Bytes.data());
        return std::vector<unsigned char>(p, p + asset.Bytes.size());
    }
    return std::nullopt;
}

} // namespace

std::optional<DecodedImage> LoadImageFromAssets(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::optional<std::vector<unsigned char>> bytes = ReadDisk(path);
    if (!bytes) bytes = ReadEmbedded(path);
    if (!bytes || bytes->empty() || bytes->size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;

    const int length = static_cast<int>(bytes->size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes->data(), length, &w, &h, &channels)) return std::nullopt;
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide || int64_t{w} * h > kMaxImagePixels)
        return std::nullopt;

    unsigned char* rgba = stbi_load_from_memory(bytes->data(), length, &w, &h, &channels, 4);
    if (rgba == nullptr) return std::nullopt;
    DecodedImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < image.Pixels.size(); ++i) {
        const unsigned char* p = rgba + i * 4;
        image.Pixels[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
    }
    stbi_image_free(rgba);
    return image;
}

} // namespace Orvanti::Effects::Sources
