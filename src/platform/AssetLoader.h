// Finds every data file by a path: a rooted file first, then the file under the assets
// root on disk, then the asset compiled into the executable. Static and stateless apart
// from the assets root, so any thread may call it.
// Relative paths resolve against the assets root, never the working directory.
#pragma once

#include "platform/AssetFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanti::Core {

// A missing asset; what() is the fixed "Asset niet gevonden…" message.
class AssetNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AssetLoader {
public:
    // Computed once from the executable's folder (see FindAssetsRoot), then kept.
    static std::string GetAssetsRootDir();
    // Replaces the kept root (tests and tools point the loader at a folder of their own).
    static void OverrideAssetsRootDir(std::string root);
    // The root search from a given executable folder: up to 8 folders upward, a
    // "Skelbrin.Core/Assets" folder, or an "assets"/"Assets" folder beside a CMakeLists.txt
    // (a development tree); else executableDir/Assets.
    static std::string FindAssetsRoot(const std::filesystem::path& executableDir);

    // A rooted path under the assets root (prefix compared ignoring case) made relative;
    // any other path unchanged.
    static std::string ToRelative(std::string_view path);
    // The stored name of the embedded asset for a relative path: '\' and '/' both count as
    // '.', letters compared ignoring case; the first match in stored order.
    static std::optional<std::string> FindResourceName(std::string_view relativePath);
    // The embedded asset's bytes (they live as long as the program).
    static std::optional<std::span<const std::byte>> OpenResource(std::string_view relativePath);

    // Empty path: false without a lookup.
    static bool Exists(std::string_view path);
    // UTF-8; a byte-order mark (UTF-8, UTF-16 or UTF-32, either order) is honoured and dropped.
    // Missing: AssetNotFoundError("Asset niet gevonden (disk noch resource): " + relative path).
    static std::string ReadAllText(std::string_view path);
    // Missing: AssetNotFoundError("Asset niet gevonden: " + relative path).
    static std::vector<uint8_t> ReadAllBytes(std::string_view path);
    // A seekable binary stream over the file or the embedded bytes; the caller owns it.
    // Missing: AssetNotFoundError("Asset niet gevonden: " + relative path).
    static std::unique_ptr<std::istream> OpenStream(std::string_view path);
    // The disk file itself, or a copy of the embedded asset created exclusively (mode 0600)
    // in the temporary folder as "orvanti_" + random + the asset's extension.
    // Missing: AssetNotFoundError("Asset niet gevonden: " + relative path).
    static AssetFile MaterializeToFile(std::string_view path);
};

} // namespace Orvanti::Core
