#include "platform/SdlAudioDevice.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Numeric.h"

namespace Orvanti::Platform {

namespace {

SDL_AudioFormat ToSdlFormat(const AudioFormat& format) {
    if (format.FormatTag == 3) return AUDIO_F32SYS;
    switch (format.BitsPerSample) {
    case 8: return AUDIO_U8;
    case 16: return AUDIO_S16SYS;
    default: return AUDIO_S32SYS;
    }
}

// ALSA prints a screen of "cannot find card" lines when a machine has no sound card,
// drowning our one warning line. While SDL opens the device, its error hook is pointed
// at a sink; looked up at run time because SDL loads ALSA itself and we do not link it.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

class QuietAlsa {
public:
    QuietAlsa() {
        const char* driver = SDL_GetCurrentAudioDriver();
        if (driver == nullptr || std::strcmp(driver, "alsa") != 0) return;
        Library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (Library == nullptr) return;
        Set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(Library, "snd_lib_error_set_handler"));
        if (Set) Set(&IgnoreAlsaError);
    }
    ~QuietAlsa() {
        if (Set) Set(nullptr);   // back to ALSA's default printer
        if (Library) dlclose(Library);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    void* Library = nullptr;
    SetAlsaErrorHandler Set = nullptr;
};

} // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(const AudioFormat& format, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = format.SampleRate;
    wanted.format = ToSdlFormat(format);
    wanted.channels = static_cast<Uint8>(format.Channels);
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlAudioDevice::FillCallback;
    // The callback's user pointer is set once the object exists; until then it plays silence.
    auto* holder = new SdlAudioDevice(format, 0, 0);
    wanted.userdata = holder;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to whatever the hardware wants, so our byte
    // arithmetic stays in the source format.
    SDL_AudioDeviceID id = 0;
    {
        QuietAlsa quiet;
        id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    }
    if (id == 0) {
        error = SDL_GetError();
        delete holder;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    holder->Device = id;
    holder->Silence = obtained.silence;
    return std::unique_ptr<SdlAudioDevice>(holder);
}

SdlAudioDevice::SdlAudioDevice(const AudioFormat& format, SDL_AudioDeviceID device, uint8_t silence)
    : Format(format), Device(device), Silence(silence) {}

SdlAudioDevice::~SdlAudioDevice() {
    if (Device == 0) return;
    SDL_CloseAudioDevice(Device);   // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL SdlAudioDevice::FillCallback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudioDevice*>(self)->Fill(stream, length);
}

void SdlAudioDevice::Fill(Uint8* stream, int length) {
    // SDL holds the device lock around this call.
    int64_t copied = 0;
    if (Running && Data != nullptr) {
        copied = std::min<int64_t>(length, Length - Delivered);
        std::memcpy(stream, Data + Delivered, static_cast<size_t>(copied));
    }
    std::memset(stream + copied, Silence, static_cast<size_t>(length - copied));
    if (!Running) return;
    // What SDL asked for before this call has now been taken by the device.
    PlayingFrom = std::max(PlayingFrom, Delivered);
    PlayingSince = SDL_GetPerformanceCounter();
    Delivered += copied;
}

int64_t SdlAudioDevice::EstimatePlayedLocked() const {
    if (!Running) return PausedAt;
    double seconds = static_cast<double>(SDL_GetPerformanceCounter() - PlayingSince) /
                     static_cast<double>(SDL_GetPerformanceFrequency());
    int64_t frames = Core::Num::ToInt64(std::floor(seconds * Format.SampleRate));
    int64_t ahead = std::min(std::max<int64_t>(frames, 0) * Format.BlockAlign(), Delivered - PlayingFrom);
    return PlayingFrom + std::max<int64_t>(ahead, 0);
}

int SdlAudioDevice::Write(const std::byte* data, size_t length) {
    if (Device == 0) return kResultInvalidHandle;
    if (data == nullptr || length == 0 || length % static_cast<size_t>(Format.BlockAlign()) != 0)
        return kResultInvalidParam;
    SDL_LockAudioDevice(Device);
    Data = data;
    Length = static_cast<int64_t>(length);
    Delivered = 0;
    PlayingFrom = 0;
    PlayingSince = SDL_GetPerformanceCounter();
    PausedAt = 0;
    Running = true;
    SDL_UnlockAudioDevice(Device);
    SDL_PauseAudioDevice(Device, 0);
    return kResultOk;
}

void SdlAudioDevice::Pause() {
    if (Device == 0) return;
    SDL_PauseAudioDevice(Device, 1);
    SDL_LockAudioDevice(Device);
    if (Running) {
        PausedAt = EstimatePlayedLocked();
        Running = false;
    }
    SDL_UnlockAudioDevice(Device);
}

void SdlAudioDevice::Restart() {
    if (Device == 0) return;
    SDL_LockAudioDevice(Device);
    bool resume = !Running && Data != nullptr;
    if (resume) {
        // Delivered bytes beyond PausedAt still sit in SDL's buffer and play first.
        PlayingFrom = PausedAt;
        PlayingSince = SDL_GetPerformanceCounter();
        Running = true;
    }
    SDL_UnlockAudioDevice(Device);
    if (resume) SDL_PauseAudioDevice(Device, 0);
}

void SdlAudioDevice::Reset() {
    if (Device == 0) return;
    SDL_PauseAudioDevice(Device, 1);
    SDL_LockAudioDevice(Device);
    Data = nullptr;
    Length = Delivered = PlayingFrom = PausedAt = 0;
    Running = false;
    SDL_UnlockAudioDevice(Device);
}

int64_t SdlAudioDevice::PlayedBytes() {
    if (Device == 0) return 0;
    SDL_LockAudioDevice(Device);
    int64_t played = EstimatePlayedLocked();
    SDL_UnlockAudioDevice(Device);
    return played;
}

} // namespace Orvanti::Platform
