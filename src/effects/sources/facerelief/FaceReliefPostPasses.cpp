#include "effects/sources/facerelief/FaceReliefPostPasses.h"

#include <algorithm>

#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"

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

namespace {

constexpr uint32_t kLcgMul = 1664525u, kLcgAdd = 1013904223u;
constexpr uint32_t kGlows = 1u << 24; // marks a pixel that lights its neighbours

uint32_t Pack(int r, int g, int b) {
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

struct GlowJob {
    uint32_t* px;
    uint32_t* light;
    int w, h;
    float k;
};

// Outgoing light of rows [y0, y1): the amounts each neighbour receives, or 0.
void GlowLight(const GlowJob& j, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        uint32_t* out = j.light + static_cast<size_t>(y) * j.w;
        const uint32_t* in = j.px + static_cast<size_t>(y) * j.w;
        if (y == 0 || y == j.h - 1) {
            std::fill(out, out + j.w, 0u); // the one-pixel border is never a source
            continue;
        }
        out[0] = out[j.w - 1] = 0u;
        for (int x = 1; x < j.w - 1; ++x) {
            const uint32_t c = in[x];
            const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
                      b = static_cast<int>(c & 0xFF);
            out[x] = 0u;
            if (r < 20 && g < 20 && b < 20) continue;
            // A huge strength saturates at a full channel: the sum is capped at 255 anyway.
            const int ar = std::min(Num::ToInt(static_cast<float>(r) * j.k), 255);
            const int ag = std::min(Num::ToInt(static_cast<float>(g) * j.k), 255);
            const int ab = std::min(Num::ToInt(static_cast<float>(b) * j.k), 255);
            if (ar <= 0 && ag <= 0 && ab <= 0) continue;
            out[x] = kGlows | static_cast<uint32_t>(ar) << 16 | static_cast<uint32_t>(ag) << 8 |
                     static_cast<uint32_t>(ab);
        }
    }
}

// Rows [y0, y1) of the target collect the light of their eight neighbours. The light of
// the one-pixel border is always 0, so a missing neighbour may stand in by the border
// pixel next to it.
void GlowGather(const GlowJob& j, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = j.px + static_cast<size_t>(y) * j.w;
        const uint32_t* up = j.light + static_cast<size_t>(std::max(y - 1, 0)) * j.w;
        const uint32_t* mid = j.light + static_cast<size_t>(y) * j.w;
        const uint32_t* down = j.light + static_cast<size_t>(std::min(y + 1, j.h - 1)) * j.w;
        for (int x = 0; x < j.w; ++x) {
            const int xl = std::max(x - 1, 0), xr = std::min(x + 1, j.w - 1);
            const uint32_t n[8] = {up[xl], up[x], up[xr], mid[xl], mid[xr], down[xl], down[x], down[xr]};
            if ((n[0] | n[1] | n[2] | n[3] | n[4] | n[5] | n[6] | n[7]) == 0u) continue;
            int sr = 0, sg = 0, sb = 0;
            for (const uint32_t l : n) {
                sr += static_cast<int>((l >> 16) & 0xFF);
                sg += static_cast<int>((l >> 8) & 0xFF);
                sb += static_cast<int>(l & 0xFF);
            }
            const uint32_t d = row[x];
            row[x] = Pack(std::min(static_cast<int>((d >> 16) & 0xFF) + sr, 255),
                          std::min(static_cast<int>((d >> 8) & 0xFF) + sg, 255),
                          std::min(static_cast<int>(d & 0xFF) + sb, 255));
        }
    }
}

struct PatternJob {
    uint32_t* px;
    int w;
    uint32_t seed;
    const int* offsets; // by the generator's top byte
};

void PatternRows(const PatternJob& j, int y0, int y1) {
    uint32_t state = JumpAhead(j.seed, static_cast<uint64_t>(y0) * static_cast<uint64_t>(j.w));
    uint32_t* p = j.px + static_cast<size_t>(y0) * j.w;
    const size_t n = static_cast<size_t>(y1 - y0) * static_cast<size_t>(j.w);
    for (size_t i = 0; i < n; ++i) {
        state = state * kLcgMul + kLcgAdd;
        const int offset = j.offsets[state >> 24];
        const uint32_t c = p[i];
        p[i] = Pack(std::clamp(static_cast<int>((c >> 16) & 0xFF) + offset, 0, 255),
                    std::clamp(static_cast<int>((c >> 8) & 0xFF) + offset, 0, 255),
                    std::clamp(static_cast<int>(c & 0xFF) + offset, 0, 255));
    }
}

struct ToneJob {
    uint32_t* px;
    int w;
    const uint8_t* table;
};

void ToneRows(const ToneJob& j, int y0, int y1) {
    uint32_t* p = j.px + static_cast<size_t>(y0) * j.w;
    const size_t n = static_cast<size_t>(y1 - y0) * static_cast<size_t>(j.w);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = p[i];
        p[i] = 0xFF000000u | static_cast<uint32_t>(j.table[(c >> 16) & 0xFF]) << 16 |
               static_cast<uint32_t>(j.table[(c >> 8) & 0xFF]) << 8 | j.table[c & 0xFF];
    }
}

} // namespace

uint32_t JumpAhead(uint32_t state, uint64_t n) {
    // s -> mul s + add composed n times, by squaring the affine map.
    uint32_t mul = 1u, add = 0u;          // the accumulated map
    uint32_t stepMul = kLcgMul, stepAdd = kLcgAdd;
    while (n > 0) {
        if (n & 1u) {
            mul = mul * stepMul;
            add = add * stepMul + stepAdd;
        }
        stepAdd = stepAdd * stepMul + stepAdd;
        stepMul = stepMul * stepMul;
        n >>= 1;
    }
    return state * mul + add;
}

void ApplyGlow(Rendering::FrameBuffer& target, std::vector<uint32_t>& scratch, float strength) {
    if (target.Width < 3 || target.Height < 3 || scratch.size() < target.PixelCount()) return;
    const GlowJob job{target.Data(), scratch.data(), target.Width, target.Height, strength * 0.1f};
    const GlowJob* j = &job;
    Rendering::ParallelRender::RowRanges(target.Height, [j](int y0, int y1) { GlowLight(*j, y0, y1); });
    Rendering::ParallelRender::RowRanges(target.Height, [j](int y0, int y1) { GlowGather(*j, y0, y1); });
}

void ApplyOffsetPattern(Rendering::FrameBuffer& target, int amplitude, uint32_t seed) {
    // The offset depends only on the top byte of the state: one table per call.
    const uint32_t span = static_cast<uint32_t>(2 * amplitude + 1);
    int offsets[256];
    for (uint32_t v = 0; v < 256; ++v) offsets[v] = static_cast<int>(v % span) - amplitude;
    const PatternJob job{target.Data(), target.Width, seed, offsets};
    const PatternJob* j = &job;
    Rendering::ParallelRender::RowRanges(target.Height, [j](int y0, int y1) { PatternRows(*j, y0, y1); });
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
        table[c] = static_cast<uint8_t>(Core::ColorKit::ByteTruncated(v));
    }
    const ToneJob job{target.Data(), target.Width, table};
    const ToneJob* j = &job;
    Rendering::ParallelRender::RowRanges(target.Height, [j](int y0, int y1) { ToneRows(*j, y0, y1); });
}

} // namespace Orvanti::Effects::Sources::FaceReliefPasses
