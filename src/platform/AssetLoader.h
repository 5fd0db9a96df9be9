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

// A disk file larger than the reader's cap; what() names the file and both sizes.
class AssetTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AssetLoader {
public:
    // Caps on a disk file read whole, checked from its size before a byte is read: text
    // (scenes, shaders) and binary files (images, fonts). The embedded copies are ours.
    static constexpr uintmax_t kMaxTextFileBytes = 16u << 20;
    static constexpr uintmax_t kMaxBinaryFileBytes = 256u << 20;
    // Throws AssetTooLargeError when `file` is larger than `limit` bytes; a file whose size
    // cannot be read is left to the read that follows.
    static void CheckFileSize(const std::filesystem::path& file, uintmax_t limit);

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
    // Over kMaxTextFileBytes: AssetTooLargeError.
    static std::string ReadAllText(std::string_view path);
    // Missing: AssetNotFoundError("Asset niet gevonden: " + relative path).
    // Over kMaxBinaryFileBytes: AssetTooLargeError.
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
