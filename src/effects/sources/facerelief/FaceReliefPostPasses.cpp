#include "effects/sources/facerelief/FaceReliefPostPasses.h"

#include <algorithm>
#include <cstring>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources::FaceReliefPasses {

namespace Num = Core::Num;

namespace {

// From here on every offset already takes each channel to 0 (or 255 for none), so larger
// amplitudes change nothing visible; the cap keeps 2a + 1 far from overflow.
constexpr int kMaxAmplitude = 1024;

int Amplitude(float strength, float levels) {
    return std::clamp(Num::ToInt(strength * levels), 1, kMaxAmplitude);
}

} // namespace

void ApplyGlow(Rendering::FrameBuffer& target, std::vector<uint32_t>& scratch, float strength) {
    const int w = target.Width, h = target.Height;
    if (w < 3 || h < 3 || scratch.size() < target.PixelCount()) return;
    std::memcpy(scratch.data(), target.Data(), target.PixelCount() * sizeof(uint32_t));
    const float k = strength * 0.1f;
    uint32_t* px = target.Data();
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const uint32_t c = scratch[static_cast<size_t>(y) * w + x];
            const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
                      b = static_cast<int>(c & 0xFF);
            if (r < 20 && g < 20 && b < 20) continue;
            // A huge strength saturates at a full channel: the sum is capped at 255 anyway.
            const int ar = std::min(Num::ToInt(static_cast<float>(r) * k), 255);
            const int ag = std::min(Num::ToInt(static_cast<float>(g) * k), 255);
            const int ab = std::min(Num::ToInt(static_cast<float>(b) * k), 255);
            if (ar == 0 && ag == 0 && ab == 0) continue;
            for (int dy = -1; dy <= 1; ++dy) {
                uint32_t* row = px + static_cast<size_t>(y + dy) * w;
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const uint32_t d = row[x + dx];
                    const int nr = std::min(static_cast<int>((d >> 16) & 0xFF) + ar, 255);
                    const int ng = std::min(static_cast<int>((d >> 8) & 0xFF) + ag, 255);
                    const int nb = std::min(static_cast<int>(d & 0xFF) + ab, 255);
                    row[x + dx] = 0xFF000000u | static_cast<uint32_t>(nr) << 16 | static_cast<uint32_t>(ng) << 8 |
                                  static_cast<uint32_t>(nb);
                }
            }
        }
    }
}

void ApplyOffsetPattern(Rendering::FrameBuffer& target, int amplitude, uint32_t seed) {
    const uint32_t span = static_cast<uint32_t>(2 * amplitude + 1);
    uint32_t state = seed;
    uint32_t* px = target.Data();
    const size_t n = target.PixelCount();
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const int offset = static_cast<int>((state >> 24) % span) - amplitude;
        const uint32_t c = px[i];
        const int r = std::clamp(static_cast<int>((c >> 16) & 0xFF) + offset, 0, 255);
        const int g = std::clamp(static_cast<int>((c >> 8) & 0xFF) + offset, 0, 255);
        const int b = std::clamp(static_cast<int>(c & 0xFF) + offset, 0, 255);
        px[i] = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
    }
}

void ApplyDither(Rendering::FrameBuffer& target, float strength) {
    ApplyOffsetPattern(target, Amplitude(strength, 20.0f), 0x9E3779B9u);
}

uint32_t NoiseSeed(float time) {
    const float s = (time * 1000.0f) * 2654435840.0f;
    return static_cast<uint32_t>(static_cast<uint64_t>(Num::ToInt64(s)));
}

void ApplyNoise(Rendering::FrameBuffer& target, float strength, float time) {
    ApplyOffsetPattern(target, Amplitude(strength, 30.0f), NoiseSeed(time));
}

void ApplyContrastBrightness(Rendering::FrameBuffer& target, float contrast, float brightness) {
    // A channel's result depends only on its value: one table of 256 entries per call.
    uint8_t table[256];
    for (int c = 0; c < 256; ++c) {
        const float v = ((static_cast<float>(c) * 0.003921569f - 0.5f) * contrast + 0.5f + brightness) * 255.0f;
        table[c] = static_cast<uint8_t>(std::clamp(Num::ToInt(v), 0, 255));
    }
    uint32_t* px = target.Data();
    const size_t n = target.PixelCount();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = px[i];
        px[i] = 0xFF000000u | static_cast<uint32_t>(table[(c >> 16) & 0xFF]) << 16 |
                static_cast<uint32_t>(table[(c >> 8) & 0xFF]) << 8 | table[c & 0xFF];
    }
}

} // namespace Orvanti::Effects::Sources::FaceReliefPasses
