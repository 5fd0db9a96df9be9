/*
 * Checks a requested format against what the devices accept, then opens SDL output, falling back
 * to a silent device when SDL cannot open one.
 */
#include "platform/AudioDevice.h"

#include <cstdio>
#include <string>

#include "platform/SdlAudioDevice.h"
#include "platform/SilentAudioDevice.h"

namespace Orvanti::Platform {

bool IsPlayableFormat(const AudioFormat& format) {
    // Float needs 32 bits and integer PCM 8, 16 or 32; e.g. tag 3 with 16 bits, or 24-bit integer
    // PCM, is rejected.
    bool sampleType = (format.FormatTag == 3 && format.BitsPerSample == 32) ||
                      (format.FormatTag == 1 &&
                       (format.BitsPerSample == 8 || format.BitsPerSample == 16 || format.BitsPerSample == 32));
    return sampleType && format.Channels >= 1 && format.Channels <= 8 && format.SampleRate >= 1 &&
           format.SampleRate <= 384000;
}

AudioDeviceOpenResult OpenAudioDevice(const AudioFormat& format) {
    if (!IsPlayableFormat(format)) return {nullptr, kResultBadFormat};
    std::string error;
    if (auto device = SdlAudioDevice::Open(format, error)) return {std::move(device), kResultOk};
    // Servers and CI machines have no sound card; the show must still run in sync.
    std::fprintf(stderr, "[audio] no audio output device (%s); the soundtrack plays silently\n",
                 error.empty() ? "unknown reason" : error.c_str());
    // The fallback still reports kResultOk, so callers get a working device either way.
    return {std::make_unique<SilentAudioDevice>(format), kResultOk};
}

} // namespace Orvanti::Platform
