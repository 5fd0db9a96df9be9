#include "platform/ImageCodec.h"

#include "platform/AssetLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "support/PngHeader.h"

namespace ImageCodecTestFile {

using namespace Orvanti::Platform;
using Orvanti::Testing::PngHeaderOnly;

namespace {

void AppendToVector(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// RGBA bytes of a 3x2 image whose pixels are all different, with one half-transparent.
const uint8_t kRgba[3 * 2 * 4] = {
    255, 0,  0,  255, 0,  255, 0,   255, 0,   0,   255, 255, // top row: red, green, blue
    10,  20, 30, 128, 40, 50,  60,  255, 255, 255, 255, 0,   // bottom row
};
const uint32_t kArgb[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x800A141Eu, 0xFF28323Cu, 0x00FFFFFFu};

std::vector<uint8_t> ImageFixture(const char* name) {
    std::ifstream in(std::string(TOVREL_SOURCE_DIR) + "/tests/fixtures/images/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ErrorOf(const std::vector<uint8_t>& bytes) {
    try {
        ImageCodec::Decode(bytes);
    } catch (const ImageError& e) {
        return e.what();
    }
    return "decoded";
}

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

} // namespace

TEST(ImageCodecTest, DecodesLosslessFormatsToStraightArgbTopRowFirst) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool HasAlpha;
    };
    std::vector<uint8_t> png, bmp;
    stbi_write_png_to_func(AppendToVector, &png, 3, 2, 4, kRgba, 3 * 4);
    stbi_write_bmp_to_func(AppendToVector, &bmp, 3, 2, 3, std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 255, 255, 255}.data());
    const Case cases[] = {{"png", png, true}, {"bmp", bmp, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ArgbImage image = ImageCodec::Decode(c.Bytes);
        ASSERT_EQ(image.Width, 3);
        ASSERT_EQ(image.Height, 2);
        for (int i = 0; i < 6; ++i) {
            const uint32_t expected = c.HasAlpha ? kArgb[i] : (kArgb[i] | 0xFF000000u);
            EXPECT_EQ(image.Pixels[static_cast<size_t>(i)], expected) << i;
        }
    }
}

TEST(ImageCodecTest, JpegAndTheEmbeddedGrainDecode) {
    std::vector<uint8_t> rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
    std::vector<uint8_t> jpeg;
    stbi_write_jpg_to_func(AppendToVector, &jpeg, 16, 8, 3, rgb.data(), 95);
    const ArgbImage photo = ImageCodec::Decode(jpeg);
    ASSERT_EQ(photo.Width, 16);
    ASSERT_EQ(photo.Height, 8);
    EXPECT_EQ(photo.Pixels[0] >> 24, 0xFFu);
    EXPECT_NEAR(Channel(photo.Pixels[0], 16), 200, 3);
    EXPECT_NEAR(Channel(photo.Pixels[0], 8), 100, 3);
    EXPECT_NEAR(Channel(photo.Pixels[0], 0), 50, 3);

    // One-channel and four-ink files (made by ImageMagick; CMYK with Adobe's marker, inks
    // stored inverted): top-left and bottom-right corners of a vertical gradient.
    struct Corners {
        const char* File;
        uint32_t TopLeft, BottomRight;
    };
    for (const Corners& c : {Corners{"gray-white-to-black-8x4.jpg", 0xFFFFFFFFu, 0xFF000000u},
                             Corners{"cmyk-red-to-blue-8x4.jpg", 0xFFFF0000u, 0xFF0000FFu}}) {
        SCOPED_TRACE(c.File);
        const ArgbImage image = ImageCodec::Decode(ImageFixture(c.File));
        ASSERT_EQ(image.Width, 8);
        ASSERT_EQ(image.Height, 4);
        for (int shift : {24, 16, 8, 0}) {
            EXPECT_NEAR(Channel(image.Pixels.front(), shift), Channel(c.TopLeft, shift), 3);
            EXPECT_NEAR(Channel(image.Pixels.back(), shift), Channel(c.BottomRight, shift), 3);
        }
    }

    // Film grain: opaque grey noise centred on mid-grey.
    const ArgbImage grain = ImageCodec::Decode(Orvanti::Core::AssetLoader::ReadAllBytes("images/grain.png"));
    ASSERT_EQ(grain.Width, 256);
    ASSERT_EQ(grain.Height, 256);
    double sum = 0;
    for (uint32_t p : grain.Pixels) {
        ASSERT_EQ(p >> 24, 0xFFu);
        ASSERT_EQ(Channel(p, 16), Channel(p, 0));
        sum += Channel(p, 8);
    }
    EXPECT_NEAR(sum / grain.Pixels.size(), 128.0, 2.0);
}

TEST(ImageCodecTest, OversizedHeadersAreRefusedBeforeDecoding) {
    // The files hold no pixel data: reaching the decoder would give a different error, so
    // these messages show the header check ran first and nothing was allocated for pixels.
    EXPECT_EQ(ErrorOf(PngHeaderOnly(20000, 10)),
              "image too large: 20000x10 pixels (limit 16384 per side and 64 Mpx)");
    EXPECT_EQ(ErrorOf(PngHeaderOnly(16384, 8192)),
              "image too large: 16384x8192 pixels (limit 16384 per side and 64 Mpx)");
    EXPECT_EQ(ErrorOf(PngHeaderOnly(4000000000u, 4000000000u)).substr(0, 24), "unreadable image header:");
    EXPECT_NO_THROW(ImageCodec::CheckSize(16384, 4096));
    EXPECT_THROW(ImageCodec::CheckSize(0, 5), ImageError);
    // Within the limits but truncated: the decoder itself reports it.
    EXPECT_EQ(ErrorOf(PngHeaderOnly(64, 64)).substr(0, 21), "cannot decode image: ");
    // A BMP header that states 3x2000 over two rows of pixels: refused, not padded with zeros.
    std::vector<uint8_t> bmp;
    stbi_write_bmp_to_func(AppendToVector, &bmp, 3, 2, 4, kRgba);
    bmp[22] = 2000 & 0xFF, bmp[23] = 2000 >> 8;
    EXPECT_EQ(ErrorOf(bmp), "cannot decode image: BMP pixel rows missing");
    bmp.resize(29);
    EXPECT_EQ(ErrorOf(bmp), "cannot decode image: truncated BMP header");
    EXPECT_EQ(ErrorOf({1, 2, 3, 4}).substr(0, 24), "unreadable image header:");
    EXPECT_EQ(ErrorOf({}), "empty image data");
    EXPECT_THROW(ImageCodec::Resize(ArgbImage{1, 1, {0xFF000000u}}, 20000, 1), ImageError);
}

TEST(ImageCodecTest, OnlyPngJpegAndBmpAreRead) {
    // The fixtures crashed or hung the all-format decoder: a 16-bit PGM overflowed the pixel
    // buffer, a Huffman table segment with 510 codes wrote past its table (already while
    // reading the header), and a run of length 0 in an HDR scanline looped forever.
    std::vector<uint8_t> tga;
    stbi_write_tga_to_func(AppendToVector, &tga, 3, 2, 4, kRgba);
    const std::string unknown = "unreadable image header: not a PNG, JPEG or BMP file";
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string InfoError, DecodeError;
    };
    const Case cases[] = {
        {"pgm16", ImageFixture("pgm16-8x8.pgm"), unknown, unknown},
        {"hdr", ImageFixture("hdr-zero-run.hdr"), unknown, unknown},
        {"tga", tga, unknown, unknown},
        {"jpeg huffman", ImageFixture("jpeg-dht-510-codes.jpg"), "unreadable image header: Bogus Huffman table definition",
         "unreadable image header: Bogus Huffman table definition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf(c.Bytes), c.DecodeError);
        std::string infoError = "decoded";
        try {
            ImageCodec::ReadInfo(c.Bytes);
        } catch (const ImageError& e) {
            infoError = e.what();
        }
        EXPECT_EQ(infoError, c.InfoError);
    }
}

TEST(ImageCodecTest, BicubicUpscaleMatchesHandWorkedWeights) {
    // Catmull-Rom at half-pixel centres, 2 -> 4: outputs sample the source at -0.25, 0.25,
    // 0.75, 1.25; the inner two get weights 0.2031 of the far pixel: 255 * 0.2031 = 51.8.
    const ArgbImage source{2, 1, {0xFF000000u, 0xFFFFFFFFu}};
    const ArgbImage out = ImageCodec::Resize(source, 4, 1);
    const uint32_t expected[4] = {0, 52, 203, 255};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out.Pixels[static_cast<size_t>(i)] >> 24, 0xFFu);
        EXPECT_EQ(Channel(out.Pixels[static_cast<size_t>(i)], 8), expected[i]) << i;
    }
}

TEST(ImageCodecTest, TransparentPixelsDoNotBleedTheirColour) {
    // Opaque red beside fully transparent green: every visible output pixel stays pure red.
    const ArgbImage source{2, 1, {0xFFFF0000u, 0x0000FF00u}};
    const ArgbImage out = ImageCodec::Resize(source, 8, 3);
    int visible = 0;
    for (uint32_t p : out.Pixels) {
        if ((p >> 24) == 0) continue;
        ++visible;
        EXPECT_EQ(p & 0xFFFFFFu, 0xFF0000u) << std::hex << p;
    }
    EXPECT_GT(visible, 8);
}

TEST(ImageCodecTest, ShrinkingGivesEverySourcePixelASay) {
    // 16 -> 2: a kernel that is not widened reads only 4 of every 8 source pixels, so a lone
    // white pixel in the gaps would vanish. Widened, each one shows in some output.
    for (int lit = 0; lit < 16; ++lit) {
        ArgbImage line{16, 1, std::vector<uint32_t>(16, 0xFF000000u)};
        line.Pixels[static_cast<size_t>(lit)] = 0xFFFFFFFFu;
        const ArgbImage out = ImageCodec::Resize(line, 2, 1);
        EXPECT_GT(Channel(out.Pixels[0], 8) + Channel(out.Pixels[1], 8), 8u) << lit;
    }
}

TEST(ImageCodecTest, DrawScaledClipsToCanvasAndLeavesTheRestAlone) {
    const ArgbImage blue{1, 1, {0xFF0000FFu}};
    std::vector<uint32_t> canvas(6 * 6, 0x11111111u);
    // Rectangle (-2, -2, 5, 5): covers canvas columns and rows 0..2.
    ImageCodec::DrawScaled(blue, canvas.data(), 6, 6, -2, -2, 5, 5);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(canvas[static_cast<size_t>(y) * 6 + x], (x <= 2 && y <= 2) ? 0xFF0000FFu : 0x11111111u)
                << x << "," << y;
    // Entirely outside: nothing changes, nothing is computed.
    ImageCodec::DrawScaled(blue, canvas.data(), 6, 6, 100000, 0, 2000000000, 2000000000);
    EXPECT_EQ(canvas[35], 0x11111111u);
}

} // namespace ImageCodecTestFile
