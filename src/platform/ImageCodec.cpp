/*
 * Sends PNG, JPEG and BMP bytes, told apart by their signature, to the matching header reader or
 * decoder, and resamples images with a separable bicubic filter. DrawScaled builds per-axis tap
 * lists for the visible output columns and rows only. For each output row it sums the weighted
 * source rows into a one-row premultiplied buffer, then filters that buffer horizontally. Resize
 * is DrawScaled onto a fresh transparent canvas of checked size.
 */
#include "platform/ImageCodec.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "platform/ImageDecoders.h"

namespace Orvanti::Platform {

namespace {

constexpr const char* kUnknownFormat = "unreadable image header: not a PNG, JPEG or BMP file";

// Catmull-Rom (a = -0.5): the usual "high quality bicubic".
float CubicWeight(float t) {
    t = std::fabs(t);
    // For example t = 0 gives 1, t = 0.5 gives 0.5625 and t = 1.5 gives -0.0625; beyond 2 the
    // weight is zero.
    if (t < 1.0f) return (1.5f * t - 2.5f) * t * t + 1.0f;
    if (t < 2.0f) return ((-0.5f * t + 2.5f) * t - 4.0f) * t + 2.0f;
    return 0.0f;
}

// Taps of every visible output position along one axis: source indices (clamped to the
// edge) and normalised weights. Shrinking widens the kernel so every source pixel counts.
struct AxisTaps {
    // Start and Count are indexed by output position minus visibleStart.
    std::vector<int> Start;   // offset into Index/Weight per output position
    std::vector<int> Count;
    std::vector<int> Index;
    std::vector<float> Weight;
    // Smallest and largest source index any tap uses after clamping, so DrawScaled buffers only
    // those columns.
    int MinIndex = INT_MAX, MaxIndex = INT_MIN;
};

AxisTaps BuildTaps(int sourceSize, int destSize, int destOffset, int visibleStart, int visibleEnd) {
    AxisTaps taps;
    // Shrinking widens support and kernel by the scale. 100 pixels onto 50 gives scale 2, support
    // 4, and output 0 is centred at source 0.5 with taps -3..4, the negative ones clamped to 0.
    // Enlarging 50 onto 100 gives scale 0.5, support 2, and output 0 is centred at -0.25 with taps
    // -2..1.
    const double scale = static_cast<double>(sourceSize) / destSize;
    const double support = scale > 1.0 ? 2.0 * scale : 2.0;
    const double kernelScale = scale > 1.0 ? scale : 1.0;
    for (int d = visibleStart; d < visibleEnd; ++d) {
        // Maps the centre of output pixel d, measured from the rectangle's edge, into source
        // coordinates whose pixel centres are the integers.
        const double centre = (d - destOffset + 0.5) * scale - 0.5;
        const int first = static_cast<int>(std::floor(centre - support)) + 1;
        const int last = static_cast<int>(std::floor(centre + support));
        taps.Start.push_back(static_cast<int>(taps.Index.size()));
        float sum = 0.0f;
        const size_t begin = taps.Weight.size();
        for (int s = first; s <= last; ++s) {
            const float w = CubicWeight(static_cast<float>((s - centre) / kernelScale));
            // Zero-weight taps are dropped, so Count covers only contributing taps.
            if (w == 0.0f) continue;
            // Clamping repeats edge pixels, so one index may appear in several taps of the same
            // output.
            const int clamped = std::clamp(s, 0, sourceSize - 1);
            taps.Index.push_back(clamped);
            taps.Weight.push_back(w);
            taps.MinIndex = std::min(taps.MinIndex, clamped);
            taps.MaxIndex = std::max(taps.MaxIndex, clamped);
            sum += w;
        }
        // Rescales the weights to sum to 1, so a flat area keeps its value even after taps were
        // clamped or dropped.
        if (sum != 0.0f)
            for (size_t i = begin; i < taps.Weight.size(); ++i) taps.Weight[i] /= sum;
        taps.Count.push_back(static_cast<int>(taps.Weight.size() - begin));
    }
    return taps;
}

uint32_t PackUnpremultiplied(float a, float r, float g, float b) {
    // Non-positive or NaN alpha, which the negative lobes can produce, becomes a fully transparent
    // pixel.
    if (!(a > 0.0f)) return 0;
    const float alpha = std::min(a, 255.0f);
    // Divides by the unclamped alpha: a = 127.5 with premultiplied red 100 gives straight red 200.
    const float toStraight = 255.0f / a;
    const auto channel = [&](float v) {
        const float s = v * toStraight;
        return static_cast<uint32_t>(std::clamp(s, 0.0f, 255.0f) + 0.5f);
    };
    const uint32_t alphaByte = static_cast<uint32_t>(alpha + 0.5f);
    // Alpha under 0.5 rounds to 0, and a transparent result is stored as 0 whatever its colour.
    if (alphaByte == 0) return 0;
    return (alphaByte << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

} // namespace

void ImageCodec::CheckSize(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0)
        throw ImageError("image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    // The side limits are tested first, so the product compared with kMaxPixels is of two sides at
    // most kMaxSide.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        throw ImageError("image too large: " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels (limit 16384 per side and 64 Mpx)");
}

ImageFormat SniffImageFormat(std::span<const uint8_t> bytes) {
    const auto starts = [&](std::initializer_list<uint8_t> magic) {
        // Compares the length first so a short span is never read past its end.
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return ImageFormat::Png;
    if (starts({0xFF, 0xD8})) return ImageFormat::Jpeg;
    if (starts({'B', 'M'})) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

namespace {

// Header reader and decoder of one format, as plain function pointers.
struct FormatReader {
    ImageInfo (*Info)(std::span<const uint8_t>);
    ArgbImage (*Decode)(std::span<const uint8_t>);
};

const FormatReader& ReaderFor(std::span<const uint8_t> bytes) {
    // Static, so the reference returned stays valid after the call.
    static constexpr FormatReader kPng{ReadPngInfo, DecodePng}, kJpeg{ReadJpegInfo, DecodeJpeg},
        kBmp{ReadBmpInfo, DecodeBmp};
    // Empty data gets its own message, not the unknown-format one.
    if (bytes.empty()) throw ImageError("empty image data");
    switch (SniffImageFormat(bytes)) {
    case ImageFormat::Png: return kPng;
    case ImageFormat::Jpeg: return kJpeg;
    case ImageFormat::Bmp: return kBmp;
    case ImageFormat::Unknown: break;
    }
    throw ImageError(kUnknownFormat);
}

} // namespace

ImageInfo ImageCodec::ReadInfo(std::span<const uint8_t> bytes) { return ReaderFor(bytes).Info(bytes); }

ArgbImage ImageCodec::Decode(std::span<const uint8_t> bytes) { return ReaderFor(bytes).Decode(bytes); }

void ImageCodec::DrawScaled(const ArgbImage& source, uint32_t* canvas, int canvasWidth, int canvasHeight, int destX,
                            int destY, int destWidth, int destHeight) {
    // An empty source or rectangle, or a null canvas, leaves the canvas untouched.
    if (source.Width <= 0 || source.Height <= 0 || destWidth <= 0 || destHeight <= 0 || !canvas) return;
    const int colStart = std::max(0, destX);
    // The right and bottom edges are computed in 64 bits so destX + destWidth cannot overflow int.
    const int colEnd = static_cast<int>(std::min<int64_t>(canvasWidth, static_cast<int64_t>(destX) + destWidth));
    const int rowStart = std::max(0, destY);
    const int rowEnd = static_cast<int>(std::min<int64_t>(canvasHeight, static_cast<int64_t>(destY) + destHeight));
    if (colStart >= colEnd || rowStart >= rowEnd) return;

    const AxisTaps cols = BuildTaps(source.Width, destWidth, destX, colStart, colEnd);
    const AxisTaps rows = BuildTaps(source.Height, destHeight, destY, rowStart, rowEnd);
    // Vertical pass per output row into one premultiplied row of the needed source columns,
    // then the horizontal pass: memory stays one row wide whatever the sizes.
    const int firstCol = cols.MinIndex;
    // Only the columns the horizontal taps touch are buffered, four floats each: weighted alpha
    // and premultiplied red, green, blue.
    const int spanCols = cols.MaxIndex - cols.MinIndex + 1;
    std::vector<float> accum(static_cast<size_t>(spanCols) * 4);

    for (int outRow = rowStart; outRow < rowEnd; ++outRow) {
        // The buffer is reused for each output row and must start from zero.
        std::fill(accum.begin(), accum.end(), 0.0f);
        const int r = outRow - rowStart;
        for (int t = 0; t < rows.Count[static_cast<size_t>(r)]; ++t) {
            const size_t tap = static_cast<size_t>(rows.Start[static_cast<size_t>(r)] + t);
            const float w = rows.Weight[tap];
            const uint32_t* src = source.Pixels.data() + static_cast<size_t>(rows.Index[tap]) * source.Width + firstCol;
            float* acc = accum.data();
            for (int c = 0; c < spanCols; ++c, acc += 4) {
                const uint32_t p = src[c];
                const float a = static_cast<float>(p >> 24);
                const float aw = a * w;
                // Colour is weighted by alpha too, so transparent source pixels add no colour to
                // their neighbours.
                const float premul = aw * (1.0f / 255.0f);
                acc[0] += aw;
                acc[1] += static_cast<float>((p >> 16) & 0xFF) * premul;
                acc[2] += static_cast<float>((p >> 8) & 0xFF) * premul;
                acc[3] += static_cast<float>(p & 0xFF) * premul;
            }
        }
        uint32_t* out = canvas + static_cast<size_t>(outRow) * canvasWidth;
        for (int outCol = colStart; outCol < colEnd; ++outCol) {
            const int c = outCol - colStart;
            float a = 0, rr = 0, g = 0, b = 0;
            for (int t = 0; t < cols.Count[static_cast<size_t>(c)]; ++t) {
                const size_t tap = static_cast<size_t>(cols.Start[static_cast<size_t>(c)] + t);
                const float w = cols.Weight[tap];
                // Tap indices are shifted by firstCol to address the buffered columns.
                const float* acc = accum.data() + static_cast<size_t>(cols.Index[tap] - firstCol) * 4;
                a += acc[0] * w;
                rr += acc[1] * w;
                g += acc[2] * w;
                b += acc[3] * w;
            }
            // Overwrites the canvas pixel; nothing is blended with what was there.
            out[outCol] = PackUnpremultiplied(a, rr, g, b);
        }
    }
}

ArgbImage ImageCodec::Resize(const ArgbImage& source, int width, int height) {
    CheckSize(width, height);
    ArgbImage image;
    image.Width = width;
    image.Height = height;
    // Zero is fully transparent. The rectangle covers the whole canvas, so every pixel is written
    // unless the source has no pixels, in which case all stay transparent.
    image.Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    DrawScaled(source, image.Pixels.data(), width, height, 0, 0, width, height);
    return image;
}

} // namespace Orvanti::Platform
