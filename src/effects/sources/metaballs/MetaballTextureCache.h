// The metaball surface texture, kept between frames under a key: "prog:<content hash>"
// for a texture program, the JSON text itself for a procedural description. It is rebuilt
// only when the key changes; a frame without a source leaves key and pixels alone, so
// coming back to the same source later reuses them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textures/TextureProgram.h"

namespace Orvanti::Effects::Sources {

class MetaballTextureCache {
public:
    using ProgramPtr = std::shared_ptr<const Core::Textures::TextureStudio::TextureProgram>;

    MetaballTextureCache(int width, int height);

    // Brings the cache up to date for this frame's source (the program wins over the text;
    // empty text and no program mean no source). Returns the pixels to draw with, or an
    // empty span when there is no source or nothing was ever built.
    std::span<const uint32_t> Update(const ProgramPtr& program, std::string_view proceduralJson);

    const std::string& Key() const { return key_; }
    int BuildCount() const { return builds_; } // textures made so far, for tests and profiling

private:
    int width_;
    int height_;
    std::string key_;       // empty at construction
    std::string candidate_; // this frame's key, kept to avoid a new string per frame
    std::vector<uint32_t> pixels_;
    int builds_ = 0;
};

} // namespace Orvanti::Effects::Sources
