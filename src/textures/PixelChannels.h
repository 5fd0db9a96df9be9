// Byte-channel access to 0xAARRGGBB words and the truncation every texture op uses
// (toward zero; NaN gives 0 and out-of-range values saturate instead of being undefined).
#pragma once

#include <cstdint>

#include "core/Numeric.h"

namespace Orvanti::Core::Textures::TextureStudio {

inline int Trunc(float v) { return Num::ToInt(v); }
inline int Ch(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255u); }
inline uint32_t WithChannel(uint32_t p, int shift, int v) {
    return (p & ~(255u << shift)) | ((static_cast<uint32_t>(v) & 255u) << shift);
}

} // namespace Orvanti::Core::Textures::TextureStudio
