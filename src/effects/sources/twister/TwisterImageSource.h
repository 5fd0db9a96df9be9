// Where the twister's image texture comes from: one function from a path to decoded ARGB
// pixels, or nothing on any failure. The effect never retries a failed path itself; this
// only finds and decodes. The default goes through the asset lookup and the image codec,
// whose size caps refuse forged headers before any pixel memory is taken.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ImageCodec.h"

namespace Orvanti::Effects::Sources {

using DecodedImage = Platform::ArgbImage;
using ImageLoader = std::function<std::optional<DecodedImage>(const std::string& path)>;

// A rooted file, else the file under the assets root, else the embedded asset; decoded to
// ARGB. Nothing on failure, without a message.
std::optional<DecodedImage> LoadImageFromAssets(const std::string& path);

} // namespace Orvanti::Effects::Sources
