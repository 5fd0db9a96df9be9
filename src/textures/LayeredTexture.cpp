/*
 * Implements the layered texture surface. The constructor only accepts power-of-two edges, which
 * lets a single AND mask wrap any coordinate. Layer lookups clamp their index instead of failing.
 * Bilinear sampling blends four wrapped neighbours one byte channel at a time. The write helpers
 * combine the old and new bytes through Blend's numbered modes and pack the result back into a
 * 0xAARRGGBB word.
 */
#include "textures/LayeredTexture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/Numeric.h"

namespace Orvanti::Core::Textures::TextureStudio {

namespace {
// Subtracting 1 flips the lowest set bit and every bit below it, so the AND is zero only for
// single-bit values: 8 & 7 = 0, but 12 & 11 = 8. The v > 0 test rejects 0 and INT_MIN, which would
// also give zero.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
} // namespace

LayeredTexture::LayeredTexture(int width, int height, int layerCount) {
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        throw std::invalid_argument("TextureStudio requires power-of-two dimensions (got " + std::to_string(width) +
                                    "x" + std::to_string(height) + ").");
    Width = width;
    Height = height;
    // The mask is edge - 1 only because the edge is a power of two: with width 8 the mask is 7, so
    // x = 9 wraps to 1 and x = -1 wraps to 7.
    MaskX = width - 1;
    MaskY = height - 1;
    // Multiplying in size_t keeps large edge pairs from overflowing int.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    Layers.assign(static_cast<size_t>(std::max(layerCount, 1)), PixelArray(count, 0u));
    Scratch.assign(count, 0u);
}

PixelArray& LayeredTexture::GetLayer(int index) {
    // LayerCount is at least 1, so the clamp range is never empty: index -3 gives layer 0, and
    // index 10 with 4 layers gives layer 3.
    return Layers[static_cast<size_t>(std::clamp(index, 0, LayerCount() - 1))];
}

void LayeredTexture::CopyLayerToScratch(int index) {
    const PixelArray& layer = GetLayer(index);
    // Scratch was sized like every layer, so this overwrites it completely.
    std::copy(layer.begin(), layer.end(), Scratch.begin());
}

uint32_t LayeredTexture::SampleBilinear(const PixelArray& pixels, float x, float y) const {
    // Saturating floor keeps hostile offsets defined; the AND wraps any integer.
    const int x0 = Num::FloorToInt(x);
    const int y0 = Num::FloorToInt(y);
    // fx is the weight of the right-hand neighbour, in [0, 1): x = 2.25 gives x0 = 2 and fx =
    // 0.25.
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    // Adding in unsigned lets x0 = INT_MAX wrap without signed overflow; WrapIndex masks the
    // result back into range.
    const int x1 = static_cast<int>(static_cast<unsigned>(x0) + 1u);
    const int y1 = static_cast<int>(static_cast<unsigned>(y0) + 1u);
    return Bilerp(pixels[static_cast<size_t>(WrapIndex(x0, y0))], pixels[static_cast<size_t>(WrapIndex(x1, y0))],
                  pixels[static_cast<size_t>(WrapIndex(x0, y1))], pixels[static_cast<size_t>(WrapIndex(x1, y1))], fx,
                  fy);
}

// The shifts follow the channel numbers WriteValue uses: 1 is red (shift 16), 2 green, 3 blue and
// 4 alpha. Channel 0 and any unknown number also read red.
int LayeredTexture::ChannelShift(int channel) {
    switch (channel) {
    case 2: return 8;
    case 3: return 0;
    case 4: return 24;
    default: return 16;
    }
}

int LayeredTexture::BilerpChannel(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy,
                                  int shift) {
    const float a = static_cast<float>((p00 >> shift) & 255u);
    const float b = static_cast<float>((p10 >> shift) & 255u);
    const float c = static_cast<float>((p01 >> shift) & 255u);
    const float d = static_cast<float>((p11 >> shift) & 255u);
    const float top = b * fx + (1.0f - fx) * a;
    const float bottom = c * (1.0f - fx) + d * fx;
    // Adding 0.5 before truncating rounds half up for these non-negative sums: a = 10, b = 20, fx
    // = 0.25 gives 12.5, which becomes 13.
    return Num::ToInt(top * (1.0f - fy) + fy * bottom + 0.5f);
}

uint32_t LayeredTexture::Bilerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy) {
    return Pack(BilerpChannel(p00, p10, p01, p11, fx, fy, 24), BilerpChannel(p00, p10, p01, p11, fx, fy, 16),
                BilerpChannel(p00, p10, p01, p11, fx, fy, 8), BilerpChannel(p00, p10, p01, p11, fx, fy, 0));
}

int LayeredTexture::Blend(int oldValue, int newValue, int mode) {
    switch (mode) {
    // Add and subtract saturate. Mode 3 scales, so 200 * 128 / 255 gives 100. Mode 4 keeps the old
    // byte where the new one is 0. Mode 0 and unknown modes replace.
    case 1: return Clamp255(oldValue + newValue);
    case 2: return Clamp255(oldValue - newValue);
    case 3: return Clamp255(oldValue * newValue / 255);
    case 4: return newValue != 0 ? newValue : oldValue;
    default: return newValue;
    }
}

void LayeredTexture::WriteValue(PixelArray& pixels, int index, int value, int channel, int mode) {
    // Channel 0 writes the same value to red, green and blue. Channels 1-3 also force alpha to
    // 255, channel 4 touches alpha only, and any other channel leaves the pixel unchanged.
    const int v = Clamp255(value);
    uint32_t& p = pixels[static_cast<size_t>(index)];
    const int a = static_cast<int>(p >> 24), r = static_cast<int>((p >> 16) & 255u),
              g = static_cast<int>((p >> 8) & 255u), b = static_cast<int>(p & 255u);
    switch (channel) {
    case 0: p = Pack(255, Blend(r, v, mode), Blend(g, v, mode), Blend(b, v, mode)); break;
    case 1: p = Pack(255, Blend(r, v, mode), g, b); break;
    case 2: p = Pack(255, r, Blend(g, v, mode), b); break;
    case 3: p = Pack(255, r, g, Blend(b, v, mode)); break;
    case 4: p = Pack(Blend(a, v, mode), r, g, b); break;
    default: break;
    }
}

void LayeredTexture::WriteColor(PixelArray& pixels, int index, uint32_t argb, int mode) {
    uint32_t& p = pixels[static_cast<size_t>(index)];
    // Mode 0 stores the word exactly, alpha included. Every other mode blends all four bytes
    // separately, alpha too.
    if (mode == 0) {
        p = argb;
        return;
    }
    auto ch = [](uint32_t w, int shift) { return static_cast<int>((w >> shift) & 255u); };
    p = Pack(Blend(ch(p, 24), ch(argb, 24), mode), Blend(ch(p, 16), ch(argb, 16), mode),
             Blend(ch(p, 8), ch(argb, 8), mode), Blend(ch(p, 0), ch(argb, 0), mode));
}

} // namespace Orvanti::Core::Textures::TextureStudio
