// Blurs, distortions, 3×3 convolutions and drawing (brush, rectangle, text).
#include "textures/TextureOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "textures/PixelChannels.h"
#include "core/MathConstants.h"

namespace Orvanti::Core::Textures::TextureStudio {

namespace {
using LT = LayeredTexture;
using ::Orvanti::Core::Num::kPi;


// Shared text-drawer slot. It is atomic so that a drawer stored on one thread is read consistently
// by ops on another.
std::atomic<TextureOps::TextDrawer> gTextDrawer{nullptr};

// One wrapped box pass over `lines` lines of `length` pixels, `step` apart inside a line.
// The window of 2r + 1 reads covers whole lines q times plus `rem` more pixels, so its
// sum is q × line total + a prefix-sum difference: exact for any radius, O(1) per pixel.
void BoxPass(const PixelArray& source, PixelArray& destination, int length, int lines, size_t lineStride,
             size_t step, int radius) {
    // For example, length 8 and radius 5 give count 11, wholeLines 1 and rem 3. For x = 0 the
    // window starts at (−5) & 7 = 3, and the sum is the line total plus pixels 3, 4 and 5. The
    // mask needs a power-of-two length.
    const int64_t count = 2 * static_cast<int64_t>(radius) + 1;
    const int64_t wholeLines = count / length;
    const int rem = static_cast<int>(count % length);
    const int64_t mask = length - 1;
    // Holds prefix sums over the line read twice, one block per channel, so start + rem never
    // passes 2 × length. It is allocated once and refilled for each line.
    std::vector<int64_t> prefix(static_cast<size_t>(2 * length + 1) * 4);
    for (int line = 0; line < lines; ++line) {
        const size_t base = static_cast<size_t>(line) * lineStride;
        for (int c = 0; c < 4; ++c) {
            int64_t* pre = &prefix[static_cast<size_t>(c) * static_cast<size_t>(2 * length + 1)];
            pre[0] = 0;
            for (int i = 0; i < 2 * length; ++i)
                pre[i + 1] = pre[i] + Ch(source[base + static_cast<size_t>(i & (length - 1)) * step], c * 8);
        }
        for (int x = 0; x < length; ++x) {
            const int start = static_cast<int>((static_cast<int64_t>(x) - radius) & mask);
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const int64_t* pre = &prefix[static_cast<size_t>(c) * static_cast<size_t>(2 * length + 1)];
                const int64_t sum = wholeLines * pre[length] + (pre[start + rem] - pre[start]);
                // Integer division truncates the average. Each channel is the byte at bit c × 8,
                // so alpha is averaged like the colours.
                out |= static_cast<uint32_t>(sum / count) << (c * 8);
            }
            destination[base + static_cast<size_t>(x) * step] = out;
        }
    }
}

// Averages samples taken along the angle in degrees. Symmetric runs k from −radius to radius (2r +
// 1 samples); otherwise k runs from 0 to radius (r + 1 samples), on one side only.
void DirectionalBlur(LayeredTexture& t, int layer, float angle, int radius, bool symmetric) {
    if (radius <= 0) return;
    // The cap bounds both the per-pixel cost and the sums; 513 samples × 255 fit easily in an int.
    radius = std::min(radius, TextureOps::kMaxDirectionalBlurRadius);
    // Samples read the unblurred Scratch copy, so pixels already written in this pass never feed
    // later ones.
    t.CopyLayerToScratch(layer);
    PixelArray& pixels = t.GetLayer(layer);
    const float theta = angle * kPi / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    const int first = symmetric ? -radius : 0;
    const int samples = radius - first + 1;
    for (int y = 0; y < t.Height; ++y)
        for (int x = 0; x < t.Width; ++x) {
            int sa = 0, sr = 0, sg = 0, sb = 0;
            for (int k = first; k <= radius; ++k) {
                const float kf = static_cast<float>(k);
                const uint32_t p = t.SampleBilinear(t.Scratch, c * kf + static_cast<float>(x),
                                                    kf * s + static_cast<float>(y));
                sa += Ch(p, 24);
                sr += Ch(p, 16);
                sg += Ch(p, 8);
                sb += Ch(p, 0);
            }
            pixels[static_cast<size_t>(y * t.Width + x)] =
                LT::Pack(sa / samples, sr / samples, sg / samples, sb / samples);
        }
}

constexpr std::array<float, 9> kEmboss = {-2, -1, 0, -1, 1, 1, 0, 1, 2};
constexpr std::array<float, 9> kTopLeft = {-2, -1, 0, -1, 0, 1, 0, 1, 2};
constexpr std::array<float, 9> kEdge = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
constexpr std::array<float, 9> kSobelX = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
constexpr std::array<float, 9> kSobelY = {-1, -2, -1, 0, 0, 0, 1, 2, 1};

// Wrapped distance along one axis from a centre already reduced into [0, size).
inline int WrappedDistance(int v, int centre, int size) {
    // For example, size 8, v 7 and centre 0 give 7, which folds to 1, the distance across the
    // seam.
    int d = std::abs(v - centre);
    if (d > size / 2) d = size - d;
    return d;
}
} // namespace

void TextureOps::SetTextDrawer(TextDrawer drawer) { gTextDrawer.store(drawer); }
TextureOps::TextDrawer TextureOps::GetTextDrawer() { return gTextDrawer.load(); }

void TextureOps::BoxBlurH(const PixelArray& source, PixelArray& destination, int width, int height, int radius) {
    BoxPass(source, destination, width, height, static_cast<size_t>(width), 1, radius);
}

// BoxBlurH treats rows as lines of consecutive pixels. Here columns are the lines, with their
// pixels one row width apart and neighbouring lines adjacent.
void TextureOps::BoxBlurV(const PixelArray& source, PixelArray& destination, int width, int height, int radius) {
    BoxPass(source, destination, height, width, 1, static_cast<size_t>(width), radius);
}

void TextureOps::BoxBlur(LayeredTexture& t, int layer, int radius) {
    if (radius <= 0) return;
    PixelArray& pixels = t.GetLayer(layer);
    // The horizontal pass goes into Scratch and the vertical pass back into the layer, so
    // Scratch's previous content is lost.
    BoxBlurH(pixels, t.Scratch, t.Width, t.Height, radius);
    BoxBlurV(t.Scratch, pixels, t.Width, t.Height, radius);
}

void TextureOps::GaussianBlur(LayeredTexture& t, int layer, int radius) {
    // Three box passes of the same radius approximate a Gaussian.
    for (int pass = 0; pass < 3 && radius > 0; ++pass) BoxBlur(t, layer, radius);
}

void TextureOps::MotionBlur(LayeredTexture& t, int layer, float angle, int radius) {
    DirectionalBlur(t, layer, angle, radius, true);
}

void TextureOps::DirBlur(LayeredTexture& t, int layer, float angle, int radius) {
    DirectionalBlur(t, layer, angle, radius, false);
}

void TextureOps::SineDistort(LayeredTexture& t, int layer, float nrX, float nrY, float ampX, float ampY, float shiftX,
                             float shiftY) {
    using ::Orvanti::Core::Num::kTwoPi;
    t.CopyLayerToScratch(layer);
    PixelArray& pixels = t.GetLayer(layer);
    const float w = static_cast<float>(t.Width), h = static_cast<float>(t.Height);
    for (int y = 0; y < t.Height; ++y) {
        // offsetX depends only on the row and offsetY only on the column. nrY 2 on a 256-row
        // texture gives one sine period per 128 rows, and whole-number nr values keep the edges
        // matching.
        const float offsetX = std::sin((static_cast<float>(y) + shiftY) * (nrY * kTwoPi) / h) * ampX;
        for (int x = 0; x < t.Width; ++x) {
            const float offsetY = std::sin((static_cast<float>(x) + shiftX) * (nrX * kTwoPi) / w) * ampY;
            pixels[static_cast<size_t>(y * t.Width + x)] =
                t.SampleBilinear(t.Scratch, offsetX + static_cast<float>(x), offsetY + static_cast<float>(y));
        }
    }
}

void TextureOps::Tile(LayeredTexture& t, int layer, int repX, int repY) {
    const int rx = repX > 1 ? repX : 1, ry = repY > 1 ? repY : 1;
    // Repeat counts below 1 count as 1, and with both at 1 the layer is left untouched.
    if (rx == 1 && ry == 1) return;
    t.CopyLayerToScratch(layer);
    PixelArray& pixels = t.GetLayer(layer);
    // Edges are powers of two, so a wrapping 32-bit product reduced by the mask is
    // exactly (x × rx) mod Width for any repeat count.
    for (int y = 0; y < t.Height; ++y) {
        const uint32_t sy = (static_cast<uint32_t>(y) * static_cast<uint32_t>(ry)) & static_cast<uint32_t>(t.MaskY);
        for (int x = 0; x < t.Width; ++x) {
            // For example, width 256, rx 2 and x 200 give 400 & 255 = 144.
            const uint32_t sx = (static_cast<uint32_t>(x) * static_cast<uint32_t>(rx)) & static_cast<uint32_t>(t.MaskX);
            pixels[static_cast<size_t>(y * t.Width + x)] = t.Scratch[sy * static_cast<uint32_t>(t.Width) + sx];
        }
    }
}

// Reads the kernel in row order from the top-left neighbour, matching the arrays above, with
// neighbours wrapping through WrapIndex. The result is sum / div + adder, turned into a byte by
// ByteTruncated.
int TextureOps::ConvChannel(const PixelArray& source, const LayeredTexture& t, int x, int y,
                            std::span<const float> kernel, float div, float adder, int shift) {
    float sum = 0.0f;
    int k = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx, ++k)
            sum = sum + kernel[static_cast<size_t>(k)] *
                            static_cast<float>(Ch(source[static_cast<size_t>(t.WrapIndex(x + dx, y + dy))], shift));
    return ColorKit::ByteTruncated(sum / div + adder);
}

void TextureOps::Convolve(LayeredTexture& t, int layer, std::span<const float> kernel, float div, float adder,
                          int ch) {
    t.CopyLayerToScratch(layer);
    PixelArray& pixels = t.GetLayer(layer);
    const int shift = LT::ChannelShift(ch);
    for (int y = 0; y < t.Height; ++y)
        for (int x = 0; x < t.Width; ++x) {
            const size_t i = static_cast<size_t>(y * t.Width + x);
            // Channel 0 convolves red, green and blue and forces alpha to 255.
            if (ch == 0) {
                pixels[i] = LT::Pack(255, ConvChannel(t.Scratch, t, x, y, kernel, div, adder, 16),
                                     ConvChannel(t.Scratch, t, x, y, kernel, div, adder, 8),
                                     ConvChannel(t.Scratch, t, x, y, kernel, div, adder, 0));
                continue;
            }
            const uint32_t v = static_cast<uint32_t>(ConvChannel(t.Scratch, t, x, y, kernel, div, adder, shift));
            // Other channels replace only their own byte of the original pixel, and alpha is
            // forced opaque except for channel 4.
            uint32_t p = (t.Scratch[i] & ~(255u << shift)) | (v << shift);
            if (ch != 4) p |= 0xFF000000u;
            pixels[i] = p;
        }
}

void TextureOps::Convolution(LayeredTexture& t, int layer, const KernelArray& kernel, float div, float adder,
                             int ch) {
    // A null kernel or one with fewer than nine weights does nothing. Only the first nine weights
    // are used, and a div of 0 becomes 1.
    if (!kernel || kernel->size() < 9) return;
    if (div == 0.0f) div = 1.0f;
    Convolve(t, layer, std::span<const float>(kernel->data(), 9), div, adder, ch);
}

// The Emboss weights sum to 1, so a flat area of value v becomes v + 128 before conversion to a
// byte. TopLeft and Edge weights sum to 0, giving 128 and 0 on flat areas.
void TextureOps::Emboss(LayeredTexture& t, int layer) { Convolve(t, layer, kEmboss, 1.0f, 128.0f, 0); }
void TextureOps::TopLeft(LayeredTexture& t, int layer) { Convolve(t, layer, kTopLeft, 1.0f, 128.0f, 0); }
void TextureOps::Edge(LayeredTexture& t, int layer) { Convolve(t, layer, kEdge, 1.0f, 0.0f, 0); }

// Computes the per-channel gradient magnitude √(gx² + gy²). A sharp left-to-right step from 0 to
// 255 gives gx = 4 × 255 = 1020, far past a byte.
int TextureOps::Mag(const PixelArray& source, const LayeredTexture& t, int x, int y, std::span<const float> kernelX,
                    std::span<const float> kernelY, int shift) {
    float gx = 0.0f, gy = 0.0f;
    int k = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx, ++k) {
            const float v = static_cast<float>(Ch(source[static_cast<size_t>(t.WrapIndex(x + dx, y + dy))], shift));
            gx += kernelX[static_cast<size_t>(k)] * v;
            gy += kernelY[static_cast<size_t>(k)] * v;
        }
    return ColorKit::ByteTruncated(std::sqrt(gx * gx + gy * gy));
}

void TextureOps::Sobel(LayeredTexture& t, int layer) {
    // Alpha becomes 255, and each colour channel holds its own gradient magnitude taken from the
    // Scratch copy.
    t.CopyLayerToScratch(layer);
    PixelArray& pixels = t.GetLayer(layer);
    for (int y = 0; y < t.Height; ++y)
        for (int x = 0; x < t.Width; ++x)
            pixels[static_cast<size_t>(y * t.Width + x)] =
                LT::Pack(255, Mag(t.Scratch, t, x, y, kSobelX, kSobelY, 16), Mag(t.Scratch, t, x, y, kSobelX, kSobelY, 8),
                         Mag(t.Scratch, t, x, y, kSobelX, kSobelY, 0));
}

void TextureOps::Brush(LayeredTexture& t, int layer, float posX, float posY, float brushSize, float hardness,
                       float opacity, int colorR, int colorG, int colorB) {
    PixelArray& pixels = t.GetLayer(layer);
    // The centre is reduced onto the texture first, so a far-off position wraps instead
    // of overflowing the distance arithmetic.
    const int cx = static_cast<int>(Num::ToInt64(posX * static_cast<float>(t.Width)) & t.MaskX);
    const int cy = static_cast<int>(Num::ToInt64(static_cast<float>(t.Height) * posY) & t.MaskY);
    // The radius is measured in width units for both axes and is at least one pixel; hardness sets
    // the full-strength inner disc.
    const float radius = Num::Max(1.0f, static_cast<float>(t.Width) * brushSize);
    const float inner = LT::Clamp01(hardness) * radius;
    const float alpha = LT::Clamp01(opacity);
    // The floor on ramp avoids dividing by zero when hardness is 1 and inner equals radius.
    const float ramp = Num::Max(0.0001f, radius - inner);
    for (int y = 0; y < t.Height; ++y) {
        const int dy = WrappedDistance(y, cy, t.Height);
        for (int x = 0; x < t.Width; ++x) {
            const int dx = WrappedDistance(x, cx, t.Width);
            const float d = std::sqrt(static_cast<float>(dx) * static_cast<float>(dx) +
                                      static_cast<float>(dy) * static_cast<float>(dy));
            if (d >= radius) continue;
            // For example, radius 10 and hardness 0.5 give inner 5 and ramp 5; d 7.5 then gives e
            // 0.5, which the smoothstep keeps at 0.5, times opacity.
            float e = d <= inner ? 1.0f : 1.0f - (d - inner) / ramp;
            e = Num::Clamp(e, 0.0f, 1.0f);
            const float f = e * e * (3.0f - 2.0f * e) * alpha;
            if (f <= 0.0f) continue;
            uint32_t& p = pixels[static_cast<size_t>(y * t.Width + x)];
            auto mix = [&](int channel, int colour) {
                // Each channel moves toward its colour by f and is masked to a byte, so colour
                // components outside 0–255 wrap rather than clamp. Alpha moves toward 255.
                return Trunc(static_cast<float>(channel) * (1.0f - f) + static_cast<float>(colour) * f) & 255;
            };
            p = LT::Pack(mix(Ch(p, 24), 255) & 255, mix(Ch(p, 16), colorR), mix(Ch(p, 8), colorG),
                         mix(Ch(p, 0), colorB));
        }
    }
}

void TextureOps::Rectangle(LayeredTexture& t, int layer, float x1, float y1, float x2, float y2, int colorR,
                           int colorG, int colorB, int md) {
    PixelArray& pixels = t.GetLayer(layer);
    const float w = static_cast<float>(t.Width), h = static_cast<float>(t.Height);
    // Corners may come in either order. Edges are truncated and clamped rather than wrapped, and
    // both ends are inclusive: 0.25 to 0.75 on width 256 covers columns 64 to 192.
    const int left = std::clamp(Trunc(Num::Min(x1, x2) * w), 0, t.Width - 1);
    const int right = std::clamp(Trunc(Num::Max(x1, x2) * w), 0, t.Width - 1);
    const int top = std::clamp(Trunc(Num::Min(y1, y2) * h), 0, t.Height - 1);
    const int bottom = std::clamp(Trunc(Num::Max(y1, y2) * h), 0, t.Height - 1);
    const uint32_t colour = LT::Pack(255, colorR, colorG, colorB);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) LT::WriteColor(pixels, y * t.Width + x, colour, md);
}

void TextureOps::Text(LayeredTexture& t, int layer, const std::optional<std::string>& text,
                      const std::optional<std::string>& fontName, float fontSize, float posX, float posY, int colorR,
                      int colorG, int colorB, int md) {
    // Null or empty text, or an unset drawer, draws nothing.
    if (!text || text->empty()) return;
    const TextDrawer drawer = GetTextDrawer();
    if (drawer == nullptr) return;
    // The platform colour refuses components outside a byte: nothing is drawn then.
    for (int c : {colorR, colorG, colorB})
        if (c < 0 || c > 255) return;
    const float height = static_cast<float>(t.Height);
    // Size clamped both ways: at least 4 px, and no glyph rasters far past the texture.
    float size = fontSize * height;
    // For example, height 256 and fontSize 0.3 give 76.8 px. NaN becomes 4, and the upper bound is
    // 2 × height but never below 4.
    size = std::isnan(size) ? 4.0f : std::clamp(size, 4.0f, std::max(4.0f, kMaxTextHeightFactor * height));
    // The drawer gets a fresh zeroed bitmap the size of the texture, and a null font name is
    // passed as an empty view.
    std::vector<uint32_t> bitmap(static_cast<size_t>(t.Width) * static_cast<size_t>(t.Height), 0u);
    const uint32_t argb = LT::Pack(255, colorR, colorG, colorB);
    if (!drawer(bitmap, t.Width, t.Height, *text, fontName ? std::string_view(*fontName) : std::string_view(), size,
                static_cast<float>(t.Width) * posX, height * posY, argb))
        return;
    PixelArray& pixels = t.GetLayer(layer);
    for (size_t i = 0; i < bitmap.size(); ++i)
        if ((bitmap[i] >> 24) != 0) LT::WriteColor(pixels, static_cast<int>(i), bitmap[i] | 0xFF000000u, md);
}

} // namespace Orvanti::Core::Textures::TextureStudio
