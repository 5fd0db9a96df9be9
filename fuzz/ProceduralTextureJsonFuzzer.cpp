// Fuzzes the strict JSON of a procedural texture (the string scene files carry) and draws
// what it accepts into a small tile, at the time the record names.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textures/ProceduralTextureGenerator.h"
#include "textures/ProceduralTextureParams.h"

using Orvanti::Core::Textures::ProceduralTextureGenerator;
using Orvanti::Core::Textures::ProceduralTextureParams;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto record = ProceduralTextureParams::FromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!record) return 0;
    // Odd sizes: no row or column count is a multiple of a lane width.
    std::vector<uint32_t> pixels(13 * 7);
    ProceduralTextureGenerator::Generate(*record, record->Time, pixels, 13, 7);
    return 0;
}
