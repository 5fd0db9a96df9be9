// One decoder per image format the show reads: PNG (libpng), JPEG (libjpeg-turbo) and BMP
// (stb_image built with only its BMP reader). Every other format is refused: the decoders of
// the rest (PGM, HDR, TGA, GIF, PSD...) were the ones that crashed or hung on hostile files.
// Each reads its header first and calls the size check before it takes pixel memory.
#pragma once

#include "platform/ImageCodec.h"

#include <cstdint>
#include <span>

namespace Orvanti::Platform {

enum class ImageFormat { Unknown, Png, Jpeg, Bmp };

// From the first bytes (the signature); never reads past the span.
ImageFormat SniffImageFormat(std::span<const uint8_t> bytes);

// Throws ImageError("unreadable image header: ...") for a broken header.
ImageInfo ReadPngInfo(std::span<const uint8_t> bytes);
ImageInfo ReadJpegInfo(std::span<const uint8_t> bytes);
ImageInfo ReadBmpInfo(std::span<const uint8_t> bytes);

// Straight-alpha 0xAARRGGBB, top row first. Throws ImageError for a size outside the limits
// (ImageCodec::CheckSize, before any pixel memory) or "cannot decode image: ..." .
ArgbImage DecodePng(std::span<const uint8_t> bytes);
ArgbImage DecodeJpeg(std::span<const uint8_t> bytes);
ArgbImage DecodeBmp(std::span<const uint8_t> bytes);

} // namespace Orvanti::Platform
