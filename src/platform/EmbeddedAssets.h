// The assets compiled into the executable: (stored name, bytes) in a fixed, sorted order.
// Lookup rules (disk first, name matching) live in AssetLoader, not here.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace Orvanti::Core {

struct EmbeddedAsset {
    std::string_view Name;            // "Orvanti.Assets." + relative path with backslashes
    std::span<const std::byte> Bytes;
};

std::span<const EmbeddedAsset> EmbeddedAssets();

} // namespace Orvanti::Core
