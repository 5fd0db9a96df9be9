/*
 * Runs texture programs. It clamps the edge and layer count, then applies the ops in order by
 * looking up each case-insensitive name in a table of handlers. Before each op runs, its estimated
 * cost is added to a running total; the run stops at the op cap, at a stop request, or once the
 * total passes maxWork. An op that throws is abandoned and the next one runs. The chosen layer is
 * returned at the program's edge or bilinearly resampled with wrapping. ContentHash also keys the
 * once-only warnings.
 */
#include "textures/TextureProgramRunner.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/Numeric.h"
#include "core/StopRequest.h"
#include "textures/TextureOps.h"

namespace Orvanti::Core::Textures::TextureStudio {

namespace {
using Ops = TextureOps;
using Handler = void (*)(LayeredTexture&, const TextureOp&, int ch, int md);

// The lambdas in the table capture nothing, so each converts to a plain function pointer, which
// lets the table be constexpr.
struct Entry {
    std::string_view Name;
    Handler Run;
};

// The 31 operation names, lower case, and the members each receives.
constexpr Entry kOperations[] = {
    {"plasma", [](LayeredTexture& t, const TextureOp& o, int ch, int md) { Ops::Plasma(t, o.Layer, o.FreqX, o.FreqY, o.ShiftX, o.ShiftY, ch, md); }},
    {"fractalplasma", [](LayeredTexture& t, const TextureOp& o, int ch, int md) { Ops::FractalPlasma(t, o.Layer, o.Factor, o.Seed, ch, md); }},
    {"cells", [](LayeredTexture& t, const TextureOp& o, int ch, int md) { Ops::Cells(t, o.Layer, o.Count, o.Mul, o.Seed, ch, md); }},
    {"noise", [](LayeredTexture& t, const TextureOp& o, int ch, int md) { Ops::Noise(t, o.Layer, o.Strength, o.Uniform, o.SingleColor, o.Seed, ch, md); }},
    {"clear", [](LayeredTexture& t, const TextureOp& o, int ch, int) { Ops::Clear(t, o.Layer, Num::ToInt(o.Value), ch); }},
    {"copy", [](LayeredTexture& t, const TextureOp& o, int ch, int) { Ops::Copy(t, o.Target, o.Source, ch); }},
    {"add", [](LayeredTexture& t, const TextureOp& o, int ch, int) { Ops::Add(t, o.Target, o.Source, ch); }},
    {"sub", [](LayeredTexture& t, const TextureOp& o, int ch, int) { Ops::Sub(t, o.Target, o.Source, ch); }},
    {"mul", [](LayeredTexture& t, const TextureOp& o, int ch, int) { Ops::Mul(t, o.Target, o.Source, ch); }},
    {"notnullcopy", [](LayeredTexture& t, const TextureOp& o, int ch, int) { Ops::NotNullCopy(t, o.Target, o.Source, ch); }},
    {"mix", [](LayeredTexture& t, const TextureOp& o, int ch, int) { Ops::Mix(t, o.Target, o.Source, o.Alpha, ch); }},
    {"alphamix", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::AlphaMix(t, o.Target, o.Source); }},
    {"shade", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Shade(t, o.Target, o.Source, o.Lightning); }},
    {"hsv", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Hsv(t, o.Layer, o.Rotate, o.Sat); }},
    {"brightness", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Brightness(t, o.Layer, o.Amount); }},
    {"contrast", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Contrast(t, o.Layer, o.Amount); }},
    {"invert", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Invert(t, o.Layer); }},
    {"gaussianblur", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::GaussianBlur(t, o.Layer, o.Radius); }},
    {"boxblur", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::BoxBlur(t, o.Layer, o.Radius); }},
    {"motionblur", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::MotionBlur(t, o.Layer, o.Angle, o.Radius); }},
    {"dirblur", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::DirBlur(t, o.Layer, o.Angle, o.Radius); }},
    {"sinedistort", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::SineDistort(t, o.Layer, o.NrX, o.NrY, o.AmpX, o.AmpY, o.ShiftX, o.ShiftY); }},
    {"tile", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Tile(t, o.Layer, o.RepX, o.RepY); }},
    {"convolution", [](LayeredTexture& t, const TextureOp& o, int ch, int) { Ops::Convolution(t, o.Layer, o.Kernel, o.Div, o.Adder, ch); }},
    {"emboss", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Emboss(t, o.Layer); }},
    {"topleft", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::TopLeft(t, o.Layer); }},
    {"edge", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Edge(t, o.Layer); }},
    {"sobel", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Sobel(t, o.Layer); }},
    {"brush", [](LayeredTexture& t, const TextureOp& o, int, int) { Ops::Brush(t, o.Layer, o.PosX, o.PosY, o.BrushSize, o.BrushHardness, o.BrushOpacity, o.ColorR, o.ColorG, o.ColorB); }},
    {"rectangle", [](LayeredTexture& t, const TextureOp& o, int, int md) { Ops::Rectangle(t, o.Layer, o.X1, o.Y1, o.X2, o.Y2, o.ColorR, o.ColorG, o.ColorB, md); }},
    {"text", [](LayeredTexture& t, const TextureOp& o, int, int md) { Ops::Text(t, o.Layer, o.Text, o.FontName, o.FontSize, o.PosX, o.PosY, o.ColorR, o.ColorG, o.ColorB, md); }},
};
// Adding an entry means updating this count. A name longer than 13 characters also needs the
// length guard in Apply raised.
static_assert(std::size(kOperations) == 31);

// Programs have no name of their own; their content hash tells them apart. Each is told
// about once per kind of cut; past kMaxToldPrograms nothing more is said, so the set stays small.
void SayOnce(const TextureProgram& program, uint32_t kind, const std::string& line) {
    // The key puts the kind in the high 32 bits and the low 32 bits of the hash below it. Two
    // programs with the same hash share one message.
    constexpr size_t kMaxToldPrograms = 64;
    static std::mutex mutex;
    static std::unordered_set<uint64_t> told;
    const uint64_t key = (uint64_t{kind} << 32) | static_cast<uint32_t>(TextureProgramRunner::ContentHash(program));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The size check comes before the insert, so the set never grows past 64 keys, and after
        // that every message is dropped. Printing happens outside the lock.
        if (told.size() >= kMaxToldPrograms || !told.insert(key).second) return;
    }
    std::cerr << line;
}

// Called only when Ops is non-null and longer than the cap.
void SayOpsCapped(const TextureProgram& program) {
    SayOnce(program, 0, "[texture] program " + std::to_string(TextureProgramRunner::ContentHash(program)) + " has " +
                            std::to_string(program.Ops->size()) + " operations; only the first " +
                            std::to_string(TextureProgramRunner::kMaxOpsPerProgram) + " run\n");
}

// firstSkipped is zero-based; the message counts from one.
void SayWorkCapped(const TextureProgram& program, size_t firstSkipped, int64_t maxWork) {
    SayOnce(program, 1, "[texture] program " + std::to_string(TextureProgramRunner::ContentHash(program)) +
                            " needs more than " + std::to_string(maxWork) +
                            " pixel steps; operations from number " + std::to_string(firstSkipped + 1) +
                            " on do not run\n");
}

// Lengths are compared first, so the case-insensitive comparison runs only on strings of equal
// length. A null name never matches.
bool NameIs(const TextureOp& op, std::string_view lowerName) {
    return op.Op && op.Op->size() == lowerName.size() && Num::EqualsIgnoreCase(*op.Op, lowerName);
}

} // namespace

// Clamps and then rounds up to a power of two: 5 becomes 16, 100 becomes 128, 256 stays 256 and
// 5000 becomes 1024.
int TextureProgramRunner::EdgeFor(int requestedSize) {
    const int s = std::clamp(requestedSize, 16, 1024);
    int edge = 1;
    while (edge < s) edge *= 2;
    return edge;
}

// Case-insensitive. A null name or any unrecognised string gives 0, meaning all channels.
int TextureProgramRunner::ParseChannel(const std::optional<std::string>& channel) {
    const std::string c = channel ? Num::ToLowerAscii(*channel) : std::string("all");
    if (c == "r") return 1;
    if (c == "g") return 2;
    if (c == "b") return 3;
    if (c == "a") return 4;
    return 0;
}

// A null or unrecognised mode gives 0, meaning copy.
int TextureProgramRunner::ParseMode(const std::optional<std::string>& mode) {
    const std::string m = mode ? Num::ToLowerAscii(*mode) : std::string("copy");
    if (m == "add") return 1;
    if (m == "sub") return 2;
    if (m == "mul") return 3;
    if (m == "notnullcopy") return 4;
    return 0;
}

// The channel and mode are parsed before the name is matched. An unknown name falls through the
// table and changes nothing.
void TextureProgramRunner::Apply(LayeredTexture& texture, const TextureOp& op) {
    if (!op.Op) return; // a null name does nothing (the guard would skip it anyway)
    const int ch = ParseChannel(op.Channel);
    const int md = ParseMode(op.Mode);
    // Names are at most 13 characters; longer ones cannot match and need no lowering.
    if (op.Op->size() > 13) return;
    const std::string name = Num::ToLowerAscii(*op.Op);
    for (const Entry& entry : kOperations)
        if (entry.Name == name) {
            entry.Run(texture, op, ch, md);
            return;
        }
}

// The cost is pixel count times steps per pixel. At edge 256, a motion blur of radius 10 costs
// 65536 × 21 = 1,376,256. Cells at 512 points costs 2 + 64 = 66 per pixel. Count and Factor are
// clamped the way Cells and FractalPlasma clamp them.
int64_t TextureProgramRunner::OpWork(const TextureOp& op, int edge) {
    const int64_t pixels = int64_t{edge} * edge;
    // Samples per pixel as the ops clamp them, in steps measured against a bilinear sample;
    // the slowest plain ops (distortions, 3×3 kernels) take about two.
    constexpr int64_t kPlain = 2;
    const int64_t radius = std::clamp(op.Radius, 0, TextureOps::kMaxDirectionalBlurRadius);
    int64_t perPixel = kPlain;
    if (NameIs(op, "motionblur")) perPixel = std::max(kPlain, 2 * radius + 1);
    else if (NameIs(op, "dirblur")) perPixel = std::max(kPlain, radius + 1);
    else if (NameIs(op, "cells")) perPixel = kPlain + std::clamp(op.Count, 1, 512) / 8; // a cheap distance per point
    else if (NameIs(op, "fractalplasma")) perPixel = kPlain * std::clamp(op.Factor, 1, 8);
    else if (NameIs(op, "gaussianblur")) perPixel = 3 * kPlain; // three box passes
    return pixels * perPixel;
}

// Null elements are skipped at no cost. Each op's cost is added before it runs, so the op that
// pushes the total past maxWork does not run, and neither does anything after it. A stop request
// is checked before each op.
SizedPixels TextureProgramRunner::RunSized(const TextureProgram& program, int64_t maxWork) {
    const int edge = EdgeFor(program.Size);
    const int layers = std::clamp(program.Layers, 1, 8);
    LayeredTexture texture(edge, edge, layers);
    if (program.Ops) {
        const size_t count = std::min(program.Ops->size(), static_cast<size_t>(kMaxOpsPerProgram));
        if (count < program.Ops->size()) SayOpsCapped(program);
        int64_t work = 0;
        for (size_t i = 0; i < count; ++i) {
            if (Core::StopRequest::Requested()) break;
            const std::optional<TextureOp>& op = (*program.Ops)[i];
            if (!op) continue;
            work += OpWork(*op, edge);
            if (work > maxWork) {
                SayWorkCapped(program, i, maxWork);
                break;
            }
            // Whatever the failing op already wrote stays in the texture.
            try {
                Apply(texture, *op);
            } catch (...) {
                // A failing op is abandoned where it stopped; the run goes on.
            }
        }
    }
    // The output index is clamped to the layers that exist. The layer is moved out because the
    // texture is dropped on return.
    const int output = std::clamp(program.Output, 0, layers - 1);
    return {std::move(texture.Layers[static_cast<size_t>(output)]), edge};
}

std::vector<uint32_t> TextureProgramRunner::Run(const TextureProgram& program) { return RunSized(program).Pixels; }

// Returns the pixels unchanged when both sides equal the edge, and an empty vector for a
// non-positive size. Otherwise each output pixel centre is mapped into the source and four
// neighbours are blended. Because the edge is a power of two, the mask wraps indices: for e = 256
// and width 512, i = 0 maps to −0.25, so x0 = −1 becomes column 255.
std::vector<uint32_t> TextureProgramRunner::RunResampled(const TextureProgram& program, int width, int height) {
    SizedPixels src = RunSized(program);
    const int e = src.Size;
    if (width == e && height == e) return std::move(src.Pixels);
    if (width <= 0 || height <= 0) return {};
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    const float ef = static_cast<float>(e);
    const int mask = e - 1;
    for (int j = 0; j < height; ++j) {
        // Row coordinates and row pointers are set once per output row. For e = 256 and height
        // 128, j = 0 gives fy0 = 0.5, which averages rows 0 and 1.
        const float fy0 = (static_cast<float>(j) + 0.5f) / static_cast<float>(height) * ef - 0.5f;
        const int y0 = Num::FloorToInt(fy0);
        const float fy = fy0 - static_cast<float>(y0);
        const uint32_t* rowA = &src.Pixels[static_cast<size_t>(y0 & mask) * static_cast<size_t>(e)];
        const uint32_t* rowB = &src.Pixels[static_cast<size_t>((y0 + 1) & mask) * static_cast<size_t>(e)];
        uint32_t* dst = &out[static_cast<size_t>(j) * static_cast<size_t>(width)];
        for (int i = 0; i < width; ++i) {
            const float fx0 = (static_cast<float>(i) + 0.5f) / static_cast<float>(width) * ef - 0.5f;
            const int x0 = Num::FloorToInt(fx0);
            const float fx = fx0 - static_cast<float>(x0);
            const int xa = x0 & mask, xb = (x0 + 1) & mask;
            dst[i] = Bilerp(rowA[xa], rowA[xb], rowB[xa], rowB[xb], fx, fy);
        }
    }
    return out;
}

// Size, Layers and Output are hashed as stored, not clamped, so two programs that run identically
// can hash differently. A null op list and an empty one hash alike.
int32_t TextureProgramRunner::ContentHash(const TextureProgram& program) {
    size_t h = 0x5EED5EEDu;
    Records::HashMix(h, static_cast<uint32_t>(program.Size));
    Records::HashMix(h, static_cast<uint32_t>(program.Layers));
    Records::HashMix(h, static_cast<uint32_t>(program.Output));
    if (program.Ops) {
        for (const std::optional<TextureOp>& op : *program.Ops) {
            if (!op) {
                Records::HashMix(h, 0xD00Du); // a skipped element still marks its place
                continue;
            }
            // The op's record hash as if its kernel were null, then the kernel's values:
            // content, never identity, and no copy of the op.
            size_t opHash = std::hash<std::string_view>{}(Records::TypeName<TextureOp>());
            Records::ForEachMember(*op, [&](std::string_view, const auto& member) {
                using M = std::remove_cvref_t<decltype(member)>;
                // The kernel's shared pointer enters the record hash only as a null array; its
                // values are mixed in afterwards, so equal kernels in different arrays hash the
                // same.
                if constexpr (std::is_same_v<M, KernelArray>) Records::HashMix(opHash, Records::ValueHash(KernelArray()));
                else Records::HashMix(opHash, Records::ValueHash(member));
            });
            Records::HashMix(h, opHash);
            if (op->Kernel)
                for (float k : *op->Kernel) Records::HashMix(h, Records::ValueHash(k));
        }
    }
    // The high half of the hash is folded into the low half before it is cut to 32 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
}

} // namespace Orvanti::Core::Textures::TextureStudio
