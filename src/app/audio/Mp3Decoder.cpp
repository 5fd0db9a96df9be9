#include "app/audio/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace Orvanti::Audio {

namespace {

// Used when the decoder cannot estimate the length.
constexpr int64_t kFallbackReserveBytes = 4194304;
// Bytes asked of the decoder per read; large reads keep the loop cheap.
constexpr size_t kReadChunkBytes = 1 << 20;
constexpr size_t kScratchBytes = 1 << 16;

struct HandleCloser {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, HandleCloser>;

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("MP3 decoding failed for " + path + ": " + reason);
}

} // namespace

DecodedAudio DecodeMp3File(const std::string& path, int64_t initialBytes, double maxSeconds) {
    static std::once_flag initOnce;
    std::call_once(initOnce, [] { mpg123_init(); });   // a no-op on new versions, required on old ones

    int error = MPG123_OK;
    Mpg123Handle handle(mpg123_new(nullptr, &error));
    if (!handle) Fail(path, mpg123_plain_strerror(error));
    mpg123_handle* mh = handle.get();
    // Float output for the device, gapless trimming, and no chatter on stderr for bad input.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_QUIET, 0.0);

    if (mpg123_open(mh, path.c_str()) != MPG123_OK) Fail(path, mpg123_strerror(mh));
    // Scanning reads the frame headers once, so the length is exact and pre-sizing works.
    if (mpg123_scan(mh) != MPG123_OK) Fail(path, mpg123_strerror(mh));

    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) Fail(path, "no MPEG audio frames");
    if (encoding != MPG123_ENC_FLOAT_32) Fail(path, "the decoder gives no 32-bit float output");

    DecodedAudio out;
    out.SampleRate = static_cast<int>(rate);
    out.Channels = channels;
    out.BitsPerSample = 32;
    out.FormatTag = 3;
    int64_t blockAlign = static_cast<int64_t>(channels) * 4;
    off_t lengthFrames = mpg123_length(mh);
    out.EstimatedBytes = lengthFrames > 0 ? static_cast<int64_t>(lengthFrames) * blockAlign : 0;
    out.DecoderDurationSeconds = lengthFrames > 0 ? static_cast<double>(lengthFrames) / rate : 0.0;
    const auto tooLong = [&] {
        std::ostringstream reason;
        reason << "longer than " << maxSeconds << " s";
        Fail(path, reason.str());
    };
    const size_t maxBytes = static_cast<size_t>(std::max(0.0, std::floor(maxSeconds * static_cast<double>(rate)))) *
                            static_cast<size_t>(blockAlign);
    if (out.EstimatedBytes > 0 && static_cast<uint64_t>(out.EstimatedBytes) > maxBytes) tooLong();

    // Decode straight into the one array, pre-sized to the estimate: no copy, and no
    // doubling of the peak memory when the estimate is right. The last read (the one that
    // says "done") goes to a small scratch buffer so a full array does not grow for nothing.
    std::vector<std::byte>& pcm = out.Pcm;
    int64_t presize = initialBytes > 0 ? initialBytes : out.EstimatedBytes > 0 ? out.EstimatedBytes : kFallbackReserveBytes;
    pcm.resize(std::min(static_cast<size_t>(presize), maxBytes + kReadChunkBytes));
    std::vector<std::byte> scratch(kScratchBytes);
    size_t filled = 0;
    for (;;) {
        size_t room = std::min(pcm.size() - filled, kReadChunkBytes);
        room -= room % static_cast<size_t>(blockAlign);
        bool intoScratch = room == 0;
        std::byte* target = intoScratch ? scratch.data() : pcm.data() + filled;
        if (intoScratch) room = scratch.size() - scratch.size() % static_cast<size_t>(blockAlign);
        size_t done = 0;
        int result = mpg123_read(mh, target, room, &done);
        if (intoScratch && done > 0) {
            // The estimate was short: grow by a quarter, reserving exactly (resize alone doubles).
            pcm.reserve(pcm.size() + std::max(pcm.size() / 4, kReadChunkBytes));
            pcm.resize(pcm.capacity());
            std::memcpy(pcm.data() + filled, scratch.data(), done);
        }
        filled += done;
        if (filled > maxBytes) tooLong();
        if (result == MPG123_DONE) break;
        if (result == MPG123_NEW_FORMAT) {
            long r = 0;
            int c = 0, e = 0;
            mpg123_getformat(mh, &r, &c, &e);
            if (r != rate || c != channels || e != encoding) Fail(path, "the format changes within the file");
            continue;
        }
        if (result != MPG123_OK) Fail(path, mpg123_strerror(mh));
    }
    pcm.resize(filled - filled % static_cast<size_t>(blockAlign));
    if (pcm.empty()) Fail(path, "no MPEG audio frames");
    return out;
}

} // namespace Orvanti::Audio
