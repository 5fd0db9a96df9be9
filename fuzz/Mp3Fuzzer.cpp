// Fuzzes the soundtrack decoder. It reads a path, so each input is handed over as an
// in-memory file (memfd) named through /proc/self/fd.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/audio/Mp3Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("fuzz.mp3", MFD_CLOEXEC);
    if (fd < 0) return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    try {
        const Orvanti::Audio::DecodedAudio audio = Orvanti::Audio::DecodeMp3File("/proc/self/fd/" + std::to_string(fd));
        const size_t frameBytes = static_cast<size_t>(audio.Channels) * static_cast<size_t>(audio.BitsPerSample / 8);
        if (frameBytes == 0 || audio.Pcm.size() % frameBytes != 0) __builtin_trap();
    } catch (const std::exception&) {
    }
    close(fd);
    return 0;
}
