// The working surface of one texture-program run: equally sized power-of-two ARGB layers,
// one scratch layer, wrap-around addressing, bilinear sampling and the channel-selective
// blended writes every operation stores through. Lives for one run; not shared.
#pragma once

#include <cstdint>
#include <vector>

namespace Orvanti::Core::Textures::TextureStudio {

using PixelArray = std::vector<uint32_t>;

class LayeredTexture {
public:
    // Edges must be positive powers of two (std::invalid_argument otherwise); a layer
    // count of 0 or less becomes 1. Everything starts transparent black.
    LayeredTexture(int width, int height, int layerCount);

    int Width = 0;
    int Height = 0;
    int MaskX = 0;
    int MaskY = 0;
    std::vector<PixelArray> Layers;
    PixelArray Scratch;

    int LayerCount() const { return static_cast<int>(Layers.size()); }
    int WrapIndex(int x, int y) const { return (y & MaskY) * Width + (x & MaskX); }
    // Out-of-range layer numbers address the first or the last layer.
    PixelArray& GetLayer(int index);
    void CopyLayerToScratch(int index);
    uint32_t SampleBilinear(const PixelArray& pixels, float x, float y) const;

    static int ChannelShift(int channel);
    static int BilerpChannel(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy, int shift);
    static uint32_t Bilerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy);
    static void WriteValue(PixelArray& pixels, int index, int value, int channel, int mode);
    static void WriteColor(PixelArray& pixels, int index, uint32_t argb, int mode);
    static int Blend(int oldValue, int newValue, int mode);
    static uint32_t Pack(int a, int r, int g, int b) {
        return (static_cast<uint32_t>(a) << 24) | ((static_cast<uint32_t>(r) & 255u) << 16) |
               ((static_cast<uint32_t>(g) & 255u) << 8) | (static_cast<uint32_t>(b) & 255u);
    }
    static int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
    // NaN passes through, as the operations expect.
    static float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }
};

} // namespace Orvanti::Core::Textures::TextureStudio
