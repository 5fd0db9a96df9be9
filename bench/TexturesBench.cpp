// Procedural textures and meshes: every texture-program op at 256² and 1024² (default
// members), GenerateNew per style at 256² and 1280×720, ContentHash of a 50-op program and
// OBJ parsing throughput, beside the 1280×720 frame copy reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "geometry/ObjLoader.h"
#include "rendering/FrameBuffer.h"
#include "textures/ProceduralTextureGenerator.h"
#include "textures/TextureProgramRunner.h"
#include "textures/VeskRandom.h"

using namespace Orvanti::Core::Textures;
using namespace Orvanti::Core::Textures::TextureStudio;

namespace {
constexpr int kW = 1280, kH = 720;

void BM_FrameCopy(benchmark::State& state) {
    Orvanti::Bench::RunFrameCopy(state, Orvanti::Rendering::FrameBuffer(kW, kH));
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

const char* const kOpNames[] = {"plasma",  "fractalplasma", "cells",      "noise",      "clear",     "copy",
                                "add",     "sub",           "mul",        "notnullcopy", "mix",      "alphamix",
                                "shade",   "hsv",           "brightness", "contrast",   "invert",    "gaussianblur",
                                "boxblur", "motionblur",    "dirblur",    "sinedistort", "tile",     "convolution",
                                "emboss",  "topleft",       "edge",       "sobel",      "brush",     "rectangle",
                                "text"};

// One op with its default members on a texture of random layers (text draws nothing here:
// no text service is connected in this program).
void BM_Op(benchmark::State& state, std::string name, int edge) {
    // Two layers of edge × edge pixels are filled from seed 1, so every run of a given op starts
    // from the same random content.
    LayeredTexture texture(edge, edge, 2);
    VeskRandom random(1);
    for (auto& layer : texture.Layers)
        for (uint32_t& p : layer) p = random.NextRaw();
    TextureOp op;
    op.Op = name;
    // The 3×3 weights 1, 2, 1 / 2, 4, 2 / 1, 2, 1 add up to 16, the same as Div.
    op.Kernel = std::make_shared<const std::vector<float>>(std::vector<float>{1, 2, 1, 2, 4, 2, 1, 2, 1});
    op.Div = 16.0f;
    for (auto _ : state) {
        TextureProgramRunner::Apply(texture, op);
        benchmark::ClobberMemory();
    }
    // Items count the pixels of one layer per iteration, so at edge 1024 each Apply counts
    // 1,048,576 items.
    state.SetItemsProcessed(state.iterations() * int64_t(edge) * edge);
}

void BM_GenerateNew(benchmark::State& state, TextureStyleVariant style, int width, int height) {
    ProceduralTextureParams record;
    record.Style = style;
    record.Seed = 3;
    for (auto _ : state) benchmark::DoNotOptimize(ProceduralTextureGenerator::GenerateNew(record, 1.25f, width, height));
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

// Registration runs during static initialisation, before the benchmarks run: 2 edges × 31 names
// give 62 op benchmarks, named like "BM_Op/plasma/256".
const bool kRegistered = [] {
    for (int edge : {256, 1024})
        for (const char* name : kOpNames)
            benchmark::RegisterBenchmark(("BM_Op/" + std::string(name) + "/" + std::to_string(edge)).c_str(),
                                         [name = std::string(name), edge](benchmark::State& s) { BM_Op(s, name, edge); })
                ->Unit(benchmark::kMillisecond);
    // Each label is the text used in the registered name, such as
    // "BM_GenerateNew/SwirlVortex/1280x720"; 2 sizes × 5 styles give 10 benchmarks.
    const std::pair<const char*, TextureStyleVariant> styles[] = {
        {"LiquidPlasma", TextureStyleVariant::LiquidPlasma},
        {"PsychedelicInterference", TextureStyleVariant::PsychedelicInterference},
        {"SwirlVortex", TextureStyleVariant::SwirlVortex},
        {"FractalDream", TextureStyleVariant::FractalDream},
        {"NeonCellular", TextureStyleVariant::NeonCellular}};
    for (auto [w, h] : {std::pair{256, 256}, std::pair{kW, kH}})
        for (auto [label, style] : styles)
            benchmark::RegisterBenchmark(
                ("BM_GenerateNew/" + std::string(label) + "/" + std::to_string(w) + "x" + std::to_string(h)).c_str(),
                [style, w, h](benchmark::State& s) { BM_GenerateNew(s, style, w, h); })
                ->Unit(benchmark::kMillisecond);
    // The stored bool is never read; it only forces this lambda to run once.
    return true;
}();

// The 50 ops cycle through all 31 names, so ops 31 to 49 repeat the first 19 names with other
// seeds. Every fifth op (0, 5, …, 45, ten in all) gets a nine-entry kernel filled with its own
// index.
void BM_ContentHash50Ops(benchmark::State& state) {
    std::vector<std::optional<TextureOp>> ops;
    for (int i = 0; i < 50; ++i) {
        TextureOp op;
        // kOpNames has 31 entries, so the modulus must stay equal to the array length.
        op.Op = kOpNames[i % 31];
        op.Seed = i;
        if (i % 5 == 0) op.Kernel = std::make_shared<const std::vector<float>>(9, float(i));
        ops.push_back(op);
    }
    const TextureProgram program{256, 4, 0, std::make_shared<const std::vector<std::optional<TextureOp>>>(ops)};
    for (auto _ : state) benchmark::DoNotOptimize(TextureProgramRunner::ContentHash(program));
}
BENCHMARK(BM_ContentHash50Ops)->Unit(benchmark::kMicrosecond);

// A UV sphere with positions, texture coordinates, normals and quad faces (~ 6 MB).
std::string SphereObj(int rings, int segments) {
    std::string s;
    // 160 bytes is enough for the longest line: three vertex lines of at most 9-character numbers,
    // or a face line of twelve indices of up to five digits.
    char line[160];
    for (int r = 0; r <= rings; ++r)
        for (int g = 0; g <= segments; ++g) {
            // th runs from pole to pole (0 to π) and ph once around (0 to 2π). Each ring has
            // segments + 1 vertices, so the seam vertex is repeated and u reaches exactly 1.
            const double th = M_PI * r / rings, ph = 2 * M_PI * g / segments;
            const double x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\nvt %.6f %.6f\nvn %.6f %.6f %.6f\n", x, y, z,
                          double(g) / segments, double(r) / rings, x, y, z);
            s += line;
        }
    for (int r = 0; r < rings; ++r)
        for (int g = 0; g < segments; ++g) {
            // OBJ indices start at 1, hence the + 1, and the stride between rings is segments + 1.
            // For example, with 200 segments the quad at r = 0, g = 0 has a = 1, b = 2, c = 202, d
            // = 203, walked as a, b, d, c.
            const int a = r * (segments + 1) + g + 1, b = a + 1, c = a + segments + 1, d = c + 1;
            std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d, c,
                          c, c);
            s += line;
        }
    return s;
}

void BM_ObjParse(benchmark::State& state) {
    // 201 × 201 = 40,401 vertices and 40,000 quads, built once outside the timed loop.
    const std::string text = SphereObj(200, 200);
    for (auto _ : state) benchmark::DoNotOptimize(Orvanti::Core::Geometry::ObjLoader::Parse(text));
    // Bytes processed are the text size per parse, so the report shows parsing throughput in bytes
    // per second.
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ObjParse)->Unit(benchmark::kMillisecond);

} // namespace
