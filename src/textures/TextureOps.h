// The 31 texture-program operations. Each changes the layers of one LayeredTexture in
// place; layer numbers are clamped, written values clamped or masked to bytes, so no
// member value is an error. Single-threaded, no state between calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "textures/LayeredTexture.h"
#include "textures/TextureOp.h"

namespace Orvanti::Core::Textures::TextureStudio {

class TextureOps {
public:
    // Bounds that keep scene values from stalling or overflowing a run.
    static constexpr int kMaxDirectionalBlurRadius = 256; // motionblur, dirblur: samples per pixel grow with it
    static constexpr float kMaxTextHeightFactor = 2.0f;   // text size at most twice the texture height

    // The text service: draws `text` bold and anti-aliased, centred on (centerX, centerY),
    // into a width × height non-premultiplied ARGB bitmap cleared to 0, leaving alpha 0
    // where nothing was drawn. Returns false on failure (the op then writes nothing).
    using TextDrawer = bool (*)(std::span<uint32_t> bitmap, int width, int height, std::string_view text,
                                std::string_view fontName, float sizePixels, float centerX, float centerY,
                                uint32_t argb);
    // Set once at start-up by the platform layer; until then `text` draws nothing.
    static void SetTextDrawer(TextDrawer drawer);
    static TextDrawer GetTextDrawer();

    // Generators, layer arithmetic and colour.
    static void Plasma(LayeredTexture& t, int layer, float freqX, float freqY, float shiftX, float shiftY, int ch,
                       int md);
    static void FractalPlasma(LayeredTexture& t, int layer, int factor, int seed, int ch, int md);
    static void Cells(LayeredTexture& t, int layer, int count, float mul, int seed, int ch, int md);
    static void Noise(LayeredTexture& t, int layer, float strength, bool uniform, bool singleColor, int seed, int ch,
                      int md);
    static void Clear(LayeredTexture& t, int layer, int value, int ch);
    static void Copy(LayeredTexture& t, int target, int source, int ch);
    static void Add(LayeredTexture& t, int target, int source, int ch);
    static void Sub(LayeredTexture& t, int target, int source, int ch);
    static void Mul(LayeredTexture& t, int target, int source, int ch);
    static void NotNullCopy(LayeredTexture& t, int target, int source, int ch);
    static void Mix(LayeredTexture& t, int target, int source, float alpha, int ch);
    static void AlphaMix(LayeredTexture& t, int target, int source);
    static void Shade(LayeredTexture& t, int target, int source, float lightning);
    static void Hsv(LayeredTexture& t, int layer, float rotate, float sat);
    static void Brightness(LayeredTexture& t, int layer, float amount);
    static void Contrast(LayeredTexture& t, int layer, float amount);
    static void Invert(LayeredTexture& t, int layer);

    // Filters, distortions, convolutions and drawing.
    static void GaussianBlur(LayeredTexture& t, int layer, int radius);
    static void BoxBlur(LayeredTexture& t, int layer, int radius);
    static void MotionBlur(LayeredTexture& t, int layer, float angle, int radius);
    static void DirBlur(LayeredTexture& t, int layer, float angle, int radius);
    static void SineDistort(LayeredTexture& t, int layer, float nrX, float nrY, float ampX, float ampY, float shiftX,
                            float shiftY);
    static void Tile(LayeredTexture& t, int layer, int repX, int repY);
    static void Convolution(LayeredTexture& t, int layer, const KernelArray& kernel, float div, float adder, int ch);
    static void Emboss(LayeredTexture& t, int layer);
    static void TopLeft(LayeredTexture& t, int layer);
    static void Edge(LayeredTexture& t, int layer);
    static void Sobel(LayeredTexture& t, int layer);
    static void Brush(LayeredTexture& t, int layer, float posX, float posY, float brushSize, float hardness,
                      float opacity, int colorR, int colorG, int colorB);
    static void Rectangle(LayeredTexture& t, int layer, float x1, float y1, float x2, float y2, int colorR,
                          int colorG, int colorB, int md);
    static void Text(LayeredTexture& t, int layer, const std::optional<std::string>& text,
                     const std::optional<std::string>& fontName, float fontSize, float posX, float posY, int colorR,
                     int colorG, int colorB, int md);

    // Helpers.
    using ChannelFunction = int (*)(int d, int s, int param);
    static void ChannelBinary(LayeredTexture& t, int target, int source, int ch, ChannelFunction f, int param = 0);
    static void MixValue(PixelArray& pixels, int index, int value, float amount, int ch);
    static void MixColor(PixelArray& pixels, int index, uint32_t argb, float amount);
    static int Lum(uint32_t argb) {
        return static_cast<int>((77u * ((argb >> 16) & 255u) + 150u * ((argb >> 8) & 255u) + 29u * (argb & 255u)) >> 8);
    }
    static void RgbToHsv(int r, int g, int b, float& h, float& s, float& v);
    // One wrapped box pass; 64-bit window sums, so any radius costs O(1) per pixel and
    // gives exactly the average of the 2r + 1 wrapped reads.
    static void BoxBlurH(const PixelArray& source, PixelArray& destination, int width, int height, int radius);
    static void BoxBlurV(const PixelArray& source, PixelArray& destination, int width, int height, int radius);
    static void Convolve(LayeredTexture& t, int layer, std::span<const float> kernel, float div, float adder, int ch);
    static int ConvChannel(const PixelArray& source, const LayeredTexture& t, int x, int y,
                           std::span<const float> kernel, float div, float adder, int shift);
    static int Mag(const PixelArray& source, const LayeredTexture& t, int x, int y, std::span<const float> kernelX,
                   std::span<const float> kernelY, int shift);
};

} // namespace Orvanti::Core::Textures::TextureStudio
