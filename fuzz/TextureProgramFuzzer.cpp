// Fuzzes texture programs as scene files carry them: the JSON of a program read leniently,
// then run at 64 × 64 whatever size it asks for, so deep op lists stay quick to try.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "app/ServiceWiring.h"
#include "textures/TextureProgram.h"
#include "textures/TextureProgramRunner.h"
#include "core/json/TimelineJsonContext.h"

namespace {
using namespace Orvanti::Core::Textures::TextureStudio;
constexpr int kEdge = 64;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvanti::WireServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<TextureProgram> program;
    try {
        program = Orvanti::Sequencing::Timeline::ReadRecordText<TextureProgram>(
            std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const std::exception&) {
        return 0;
    }
    if (!program) return 0;
    program->Size = kEdge;
    const SizedPixels out = TextureProgramRunner::RunSized(*program);
    if (out.Size != kEdge || out.Pixels.size() != static_cast<size_t>(kEdge) * kEdge) __builtin_trap();
    return 0;
}
