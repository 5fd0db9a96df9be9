// JPEG through libjpeg-turbo's libjpeg interface. Its errors end in longjmp back to the one
// setjmp below; everything that must survive the jump lives in a heap job, not on the stack.
// A progressive file may hold thousands of tiny scans that each cost a pass over the
// whole image; more than kMaxScans is refused as the damaged (or hostile) file it is.
#include "platform/ImageDecoders.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

namespace Orvanti::Platform {

namespace {

static_assert(std::endian::native == std::endian::little, "BGRA bytes are read as 0xAARRGGBB words");

constexpr int kMaxScans = 500;

struct JpegJob {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
    jpeg_progress_mgr Progress{};
    std::jmp_buf Jump{};
    char Message[JMSG_LENGTH_MAX] = {};
    bool Created = false;
    ArgbImage Image;
    ~JpegJob() {
        if (Created) jpeg_destroy_decompress(&Info);
    }
};

JpegJob* JobOf(j_common_ptr info) { return static_cast<JpegJob*>(info->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr info) {
    JpegJob* job = JobOf(info);
    (*info->err->format_message)(info, job->Message);
    std::longjmp(job->Jump, 1);
}

// Warnings (a truncated file, extra bytes) leave a usable image: stay quiet.
void OutputMessage(j_common_ptr) {}

void CountScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->is_decompressor && decompress->input_scan_number > kMaxScans) {
        JpegJob* job = JobOf(info);
        std::snprintf(job->Message, sizeof job->Message, "more than %d scans", kMaxScans);
        std::longjmp(job->Jump, 1);
    }
}

// CMYK (and YCCK, which libjpeg turns into CMYK) in place: each pixel's four bytes C, M, Y,
// K become one opaque 0xAARRGGBB word. Files with Adobe's marker store the inks inverted,
// as 255 - ink, which is the common case; R = (1 - C)(1 - K) and so on.
void CmykRowToArgb(uint32_t* row, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        uint8_t ink[4];
        std::memcpy(ink, row + x, 4);
        const auto light = [&](int i) {
            const uint32_t v = inverted ? ink[i] : 255u - ink[i];
            const uint32_t k = inverted ? ink[3] : 255u - ink[3];
            return (v * k + 127u) / 255u;
        };
        row[x] = 0xFF000000u | (light(0) << 16) | (light(1) << 8) | light(2);
    }
}

enum class Stop { AfterHeader, AfterPixels };

// Runs the decoder up to `stop` (pixels only for a header already measured by the caller); returns false with job.Message set on any libjpeg error.
// No object with a destructor is created between setjmp and the last libjpeg call.
bool Run(JpegJob& job, std::span<const uint8_t> bytes, Stop stop) {
    job.Info.err = jpeg_std_error(&job.Errors);
    job.Errors.error_exit = ErrorExit;
    job.Errors.output_message = OutputMessage;
    job.Info.client_data = &job;
    if (setjmp(job.Jump)) return false;
    jpeg_create_decompress(&job.Info);
    job.Created = true;
    job.Progress.progress_monitor = CountScans;
    job.Info.progress = &job.Progress;
    jpeg_mem_src(&job.Info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&job.Info, TRUE);
    if (stop == Stop::AfterHeader) return true;
    const bool cmyk = job.Info.jpeg_color_space == JCS_CMYK || job.Info.jpeg_color_space == JCS_YCCK;
    job.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&job.Info);
    job.Image.Width = static_cast<int>(job.Info.output_width);
    job.Image.Height = static_cast<int>(job.Info.output_height);
    job.Image.Pixels.resize(static_cast<size_t>(job.Image.Width) * static_cast<size_t>(job.Image.Height));
    while (job.Info.output_scanline < job.Info.output_height) {
        uint32_t* pixels = job.Image.Pixels.data() + static_cast<size_t>(job.Info.output_scanline) * job.Image.Width;
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels);
        if (jpeg_read_scanlines(&job.Info, &row, 1) == 1 && cmyk)
            CmykRowToArgb(pixels, job.Image.Width, job.Info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&job.Info);
    return true;
}

} // namespace

ImageInfo ReadJpegInfo(std::span<const uint8_t> bytes) {
    auto job = std::make_unique<JpegJob>();
    if (!Run(*job, bytes, Stop::AfterHeader)) throw ImageError(std::string("unreadable image header: ") + job->Message);
    return {static_cast<int>(job->Info.image_width), static_cast<int>(job->Info.image_height)};
}

ArgbImage DecodeJpeg(std::span<const uint8_t> bytes) {
    const ImageInfo info = ReadJpegInfo(bytes);
    ImageCodec::CheckSize(info.Width, info.Height);
    auto job = std::make_unique<JpegJob>();
    if (!Run(*job, bytes, Stop::AfterPixels)) throw ImageError(std::string("cannot decode image: ") + job->Message);
    return std::move(job->Image);
}

} // namespace Orvanti::Platform
