/*
 * Builds the default program once, on the first call, through a function-local static: a 256-edge,
 * four-layer program that outputs layer 0 and runs a fractal plasma (factor 6, seed 12345) and
 * then an hsv turn of 30 degrees with saturation 1.2.
 */
#include "textures/TextureProgram.h"

namespace Orvanti::Core::Textures::TextureStudio {

const std::shared_ptr<const TextureProgram>& TextureProgram::Default() {
    static const std::shared_ptr<const TextureProgram> program = [] {
        TextureOp plasma;
        // The mixed-case name still matches, because the runner lowers names before looking them
        // up.
        plasma.Op = "fractalPlasma";
        plasma.Factor = 6;
        plasma.Seed = 12345;
        TextureOp hsv;
        hsv.Op = "hsv";
        hsv.Rotate = 30.0f;
        hsv.Sat = 1.2f;
        auto ops = std::make_shared<const std::vector<std::optional<TextureOp>>>(
            std::vector<std::optional<TextureOp>>{plasma, hsv});
        return std::make_shared<const TextureProgram>(TextureProgram{256, 4, 0, ops});
    }();
    return program;
}

} // namespace Orvanti::Core::Textures::TextureStudio
