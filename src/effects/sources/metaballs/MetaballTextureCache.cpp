#include "effects/sources/metaballs/MetaballTextureCache.h"

#include <algorithm>

#include "textures/ProceduralTextureGenerator.h"
#include "textures/ProceduralTextureParams.h"
#include "textures/TextureProgramRunner.h"

namespace Orvanti::Effects::Sources {

MetaballTextureCache::MetaballTextureCache(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)) {}

std::span<const uint32_t> MetaballTextureCache::Update(const ProgramPtr& program, std::string_view proceduralJson) {
    namespace Studio = Core::Textures::TextureStudio;
    if (!program && proceduralJson.empty()) return {};
    if (program) {
        candidate_.assign("prog:");
        candidate_ += std::to_string(Studio::TextureProgramRunner::ContentHash(*program));
    } else {
        candidate_.assign(proceduralJson);
    }
    if (candidate_ != key_) {
        const size_t expected = static_cast<size_t>(width_) * static_cast<size_t>(height_);
        std::vector<uint32_t> built;
        if (program) {
            built = Studio::TextureProgramRunner::RunResampled(*program, width_, height_);
        } else if (const auto parsed = Core::Textures::ProceduralTextureParams::FromJson(proceduralJson)) {
            built = Core::Textures::ProceduralTextureGenerator::GenerateNew(*parsed, parsed->Time, width_, height_);
        }
        // Text that does not parse builds nothing; the last texture stays in use. A result
        // of the wrong size is never sampled.
        if (built.size() == expected) {
            pixels_ = std::move(built);
            ++builds_;
        }
        key_ = candidate_; // a copy: candidate_ keeps its capacity, so steady frames do not allocate
    }
    return pixels_.empty() ? std::span<const uint32_t>() : std::span<const uint32_t>(pixels_);
}

} // namespace Orvanti::Effects::Sources
