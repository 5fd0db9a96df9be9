// Runs a texture program into pixels: clamps the size, layer count and output, applies
// each op by name (case-insensitive) inside its own guard, returns a copy of the output
// layer. Stateless; several threads may run programs at once. A run stops between ops
// when its thread's StopRequest is raised (a load being abandoned).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "textures/LayeredTexture.h"
#include "textures/TextureProgram.h"

namespace Orvanti::Core::Textures::TextureStudio {

struct SizedPixels {
    std::vector<uint32_t> Pixels; // Size × Size words
    int Size = 0;                 // edge actually used
};

class TextureProgramRunner {
public:
    // Ops past this many are not run, so a scene cannot queue unbounded work; the console
    // says so once per program.
    static constexpr int kMaxOpsPerProgram = 256;
    // A program's work in pixel steps is bounded too: past this the remaining ops are not
    // run and the console says so once per program. A step is about one bilinear sample
    // (some 25 ns on one core), so the bound is seconds; the shipped programs use under 1%.
    static constexpr int64_t kMaxWorkPerProgram = int64_t{1} << 28;

    // Pixel steps `op` takes on an edge × edge texture: pixels × the op's samples per
    // pixel (blur radius, cell count), at least two per pixel.
    static int64_t OpWork(const TextureOp& op, int edge);

    static int EdgeFor(int requestedSize);
    static std::vector<uint32_t> Run(const TextureProgram& program);
    // `maxWork` in pixel steps; smaller only in tests.
    static SizedPixels RunSized(const TextureProgram& program, int64_t maxWork = kMaxWorkPerProgram);
    // width × height pixels; the run's own array (moved, not copied) when it is already
    // that size, else a bilinear resample with wrap-around. width, height must be positive.
    static std::vector<uint32_t> RunResampled(const TextureProgram& program, int width, int height);
    // Hash of every member of every op by value (kernels by content, not identity);
    // stable within one run of the player only.
    static int32_t ContentHash(const TextureProgram& program);

    static void Apply(LayeredTexture& texture, const TextureOp& op);
    static int ParseChannel(const std::optional<std::string>& channel);
    static int ParseMode(const std::optional<std::string>& mode);
    static uint32_t Bilerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy) {
        return LayeredTexture::Bilerp(p00, p10, p01, p11, fx, fy);
    }
};

} // namespace Orvanti::Core::Textures::TextureStudio
