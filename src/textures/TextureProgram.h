// A texture program: requested edge, layer count, output layer and the ordered ops.
// Equality compares the three numbers and the identity of the ops array (not its
// content); caches key on TextureProgramRunner::ContentHash instead.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/Record.h"
#include "textures/TextureOp.h"

namespace Orvanti::Core::Textures::TextureStudio {

// Elements may be null (nullopt); the runner skips them.
using TextureOpList = std::shared_ptr<const std::vector<std::optional<TextureOp>>>;

struct TextureProgram {
    int Size = 256;    // clamped to 16..1024 and rounded up to a power of two when run
    int Layers = 4;    // clamped to 1..8 when run
    int Output = 0;    // clamped to the existing layers when run
    TextureOpList Ops; // null means no operations

    // Fractal plasma then a hue turn; built once, shared.
    static const std::shared_ptr<const TextureProgram>& Default();
};
ORVANTI_RECORD(TextureProgram, Size, Layers, Output, Ops)

using TextureProgramPtr = std::shared_ptr<const TextureProgram>;

} // namespace Orvanti::Core::Textures::TextureStudio

