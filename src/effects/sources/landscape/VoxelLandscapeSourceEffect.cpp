#include "effects/sources/landscape/VoxelLandscapeSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/ColorKit.h"
#include "core/Float4.h"
#include "effects/sources/PixelMath.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::VoxelLandscapeParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {
constexpr float kFogR = 135.0f, kFogG = 170.0f, kFogB = 210.0f;
constexpr int kGroupsPerTile = 8; // four-column groups marched in step
} // namespace

struct VoxelLandscapeSourceEffect::FrameConstants {
    const VoxelLandscapeParams* P;
    int W, H, Hr;
    float T, Pulse, Phase, Z0, CamH, Projection;
    float NaturalWeight, NaturalShift; // the natural palette's per-frame factors
    std::array<float, kSteps> Fog;
    // Per step, the same for every column: the z wave and the 4-lane march's twist (0 without one).
    std::array<float, kSteps> ZWave, Twist;
};

VoxelLandscapeSourceEffect::VoxelLandscapeSourceEffect() : columnTop_(kInitialColumns, 0) {
    const float ln300 = std::log(300.0f);
    for (int i = 0; i < kSteps; ++i)
        distance_[i] = 0.5f * std::exp((1.0f - static_cast<float>(i) / static_cast<float>(kSteps)) * ln300);
}

int VoxelLandscapeSourceEffect::ClampToByte(float v) { return Core::ColorKit::ByteTruncated(v); }

float VoxelLandscapeSourceEffect::Hash2(int32_t x, int32_t y) {
    uint32_t n = static_cast<uint32_t>(x) * 127u + static_cast<uint32_t>(y) * 311u;
    n = n ^ (n << 13);
    const uint32_t m = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return static_cast<float>(m) * 4.656612873077393e-10f; // 2^-31
}

float VoxelLandscapeSourceEffect::SmoothNoise(float x, float y) {
    const int32_t ix = TruncOrMin(std::floor(x)), iy = TruncOrMin(std::floor(y));
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const int32_t ix1 = static_cast<int32_t>(static_cast<uint32_t>(ix) + 1u);
    const int32_t iy1 = static_cast<int32_t>(static_cast<uint32_t>(iy) + 1u);
    const float a = Hash2(ix, iy), b = Hash2(ix1, iy), c = Hash2(ix, iy1), d = Hash2(ix1, iy1);
    const float u = a + (b - a) * sx, v = c + (d - c) * sx;
    return u + (v - u) * sy;
}

float VoxelLandscapeSourceEffect::SampleHeight(float x, float z, float t, float amp, float freq, float hs, float ts) {
    const float s = 1.0f / std::max(0.01f, ts); // NaN scale acts as 0.01 too
    const float X = x * s, Z = z * s;
    float sum1 = 0.0f, sum2 = 0.0f, m = 1.0f, w = 1.0f;
    for (int k = 0; k < 4; ++k) {
        sum1 += (2.0f * SmoothNoise(X * 0.15f * m, Z * 0.15f * m) - 1.0f) * w;
        sum2 += (2.0f * SmoothNoise((X * 0.4f + 5.0f) * m, Z * 0.4f * m) - 1.0f) * w;
        m *= 2.0f;
        w *= 0.5f;
    }
    const float base = sum1 / 1.875f, detail = sum2 / 1.875f;
    const float wv = std::sin(x * freq * 0.12f + t * 0.3f) * amp * 0.15f + std::sin(z * freq * 0.09f + t * 0.2f) * amp * 0.1f;
    return (wv + (detail * 0.4f + base)) * hs * 2.5f;
}

namespace {
using Core::Float4;
using Core::Int4;

Float4 Hash4(Int4 x, Int4 y) {
    Int4 n = x * Int4(127) + y * Int4(311);
    n = n ^ n.ShiftLeft(13);
    const Int4 m = (n * (n * n * Int4(15731) + Int4(789221)) + Int4(1376312589)) & Int4(0x7FFFFFFF);
    return Core::ToFloat(m) * Float4(4.656612873077393e-10f);
}

Float4 SmoothNoise4(Float4 x, Float4 y) {
    const Int4 ix = Core::TruncateToInt(Float4::Floor(x)), iy = Core::TruncateToInt(Float4::Floor(y));
    const Float4 fx = x - Core::ToFloat(ix), fy = y - Core::ToFloat(iy);
    const Float4 three(3.0f), two(2.0f);
    const Float4 sx = fx * fx * (three - two * fx), sy = fy * fy * (three - two * fy);
    const Int4 ix1 = ix + Int4(1), iy1 = iy + Int4(1);
    const Float4 a = Hash4(ix, iy), b = Hash4(ix1, iy), c = Hash4(ix, iy1), d = Hash4(ix1, iy1);
    const Float4 u = a + (b - a) * sx, v = c + (d - c) * sx;
    return u + (v - u) * sy;
}

// Octave sum in octave order, as the scalar loop adds it.
float OctaveSum(Float4 noise) {
    alignas(16) float n[4];
    noise.Store(n);
    float sum = 0.0f, w = 1.0f;
    for (float v : n) {
        sum += (2.0f * v - 1.0f) * w;
        w *= 0.5f;
    }
    return sum;
}
} // namespace

float VoxelLandscapeSourceEffect::SampleHeightSimd(float x, float z, float t, float amp, float freq, float hs, float ts) {
    const float s = 1.0f / std::max(0.01f, ts);
    const float X = x * s, Z = z * s;
    const Float4 m(1.0f, 2.0f, 4.0f, 8.0f);
    const float sum1 = OctaveSum(SmoothNoise4(Float4(X * 0.15f) * m, Float4(Z * 0.15f) * m));
    const float sum2 = OctaveSum(SmoothNoise4(Float4(X * 0.4f + 5.0f) * m, Float4(Z * 0.4f) * m));
    const float base = sum1 / 1.875f, detail = sum2 / 1.875f;
    const float wv = std::sin(x * freq * 0.12f + t * 0.3f) * amp * 0.15f + std::sin(z * freq * 0.09f + t * 0.2f) * amp * 0.1f;
    return (wv + (detail * 0.4f + base)) * hs * 2.5f;
}

namespace {
// The natural palette with its per-frame brightness w and warm shift s already worked out.
[[gnu::always_inline]] inline void NaturalPaletteWith(float h, float hs, float w, float s, int& r, int& g, int& b) {
    float e = ClampF(h / (hs * 2.5f) + 0.5f, 0.0f, 1.5f);
    if (!(e == e)) e = 0.5f; // flat ground with a zero height scale (0 / 0): ground level
    float R, G, B;
    if (e < 0.05f) { R = 20; G = 40; B = 120; }
    else if (e < 0.2f) { R = 180; G = 150; B = 80; }
    else if (e < 0.45f) { const float l = (e - 0.2f) * 4.0f; R = 50 + 60 * l; G = 120 + 40 * l; B = 30; }
    else if (e < 0.7f) { const float l = (e - 0.45f) * 4.0f; R = 110 + 40 * l; G = 85 + 10 * l; B = 50 + 10 * l; }
    else { const float l = ClampF((e - 0.7f) / 0.3f, 0.0f, 1.0f); R = 150 + 105 * l; G = 140 + 115 * l; B = 140 + 115 * l; }
    r = Core::ColorKit::ByteTruncated((w * R) * (1.0f + s));
    g = Core::ColorKit::ByteTruncated(G * w);
    b = Core::ColorKit::ByteTruncated((B * w) * (1.0f - s));
}
float NaturalWeight(float pulse) { return 1.0f + 0.35f * pulse; }
float NaturalShift(float phase) { return std::sin(phase * 1.5f) * 0.08f; }
} // namespace

void VoxelLandscapeSourceEffect::NaturalPalette(float h, float hs, float phase, float pulse, int& r, int& g, int& b) {
    NaturalPaletteWith(h, hs, NaturalWeight(pulse), NaturalShift(phase), r, g, b);
}

void VoxelLandscapeSourceEffect::TerrainPalette(float h, float clearance, float dist, float phase, float pulse, int& r,
                                                int& g, int& b) {
    const float p = h * 0.6f + dist * 0.02f + phase;
    const float a = std::sin(2.1f * p) * 85.0f + 90.0f;
    const float bb = std::sin(1.7f * p + 1.1f) * 80.0f + 130.0f;
    const float c = std::sin(3.3f * p + 2.2f) * 60.0f + 190.0f;
    const float k = ClampF(0.5f - clearance * 0.3f, 0.0f, 1.0f);
    const float w = 1.0f + 0.4f * pulse;
    r = ClampToByte((a + 50.0f * k) * w);
    g = ClampToByte((bb + 25.0f * k) * w);
    b = ClampToByte(w * c);
}

void VoxelLandscapeSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const VoxelLandscapeParams& p = context.ParamsOrDefault<VoxelLandscapeParams>();
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;
    // Wider targets than any before (the double-resolution pipeline) grow the buffer once.
    if (static_cast<size_t>(W) > columnTop_.size()) columnTop_.resize(static_cast<size_t>(W));
    if (static_cast<size_t>(H) > skyRows_.size()) skyRows_.resize(static_cast<size_t>(H));

    // The context always carries a sequencer state, so the frame flash is never the fallback.
    const float flash = context.State.FlashIntensity;
    FrameConstants k{};
    k.P = &p;
    k.W = W;
    k.H = H;
    k.T = context.Time;
    k.Pulse = p.BeatPulse + flash;
    k.Phase = k.T * 0.04f + p.ColorShift;
    k.Z0 = p.Speed * k.T * 8.0f;
    k.NaturalWeight = NaturalWeight(k.Pulse);
    k.NaturalShift = NaturalShift(k.Phase);
    k.CamH = SampleHeight(0.0f, k.Z0, k.T, p.WaveAmplitude, p.WaveFrequency, p.HeightScale, p.TerrainScale) +
             p.CameraHeight + k.Pulse * 0.3f;
    k.Hr = std::clamp(TruncOrMin((0.42f - 0.18f * p.CameraPitch) * static_cast<float>(H)), H / 6, 4 * H / 5);
    k.Projection = p.PerspectiveStrength * (static_cast<float>(H) * 0.9f) * (1.0f + 0.3f * p.CameraPitch);
    for (int i = 0; i < kSteps; ++i) k.Fog[i] = std::exp(-distance_[i] * p.FogAmount * 0.03f);
    for (int i = 0; i < kSteps; ++i) {
        const float d = distance_[static_cast<size_t>(i)], z = k.Z0 + d;
        k.ZWave[i] = std::sin(z * p.WaveFrequency * 0.09f + k.T * 0.2f) * p.WaveAmplitude * 0.1f;
        k.Twist[i] = p.TwistAmount > 0.0f ? std::sin(d * 0.1f + k.T * 0.8f) * p.TwistAmount : 0.0f;
    }

    int skyFrom = 0; // columns from here on still need their sky
    if (UseSimd.load(std::memory_order_relaxed)) {
        // The pool spreads groups of four columns, marched in tiles of eight groups (two cache
        // lines of pixels per row), each group with its own scratch; a tile writes its columns
        // whole, sky included. Eight groups rather than four share each step's lattice rows and
        // per-step work among twice the columns, though a step is skipped only where all 32
        // columns hide it; sixteen would leave only 20 tiles to spread over 8 threads.
        const int groups = W / 4;
        const size_t needed = static_cast<size_t>(groups) * 4 * static_cast<size_t>(H);
        if (tiles_.size() < needed) tiles_.resize(needed);
        // Each tile leaves its scratch cleared for the same layout; another size lays it out anew.
        if (W != tileWidth_ || H != tileHeight_) std::fill(tiles_.begin(), tiles_.end(), 0u);
        tileWidth_ = W;
        tileHeight_ = H;
        // One tile at a time, the dearest first by the work (steps and octaves) each took in the
        // last frame, so the frame's end does not wait on a dear tile begun late. The defaults'
        // tiles take 1000 to 1630 units, the middle ones least; list-scheduled on 8 threads in
        // column order that is 1.057 × the even share, dearest first 1.010 ×. The order only
        // schedules: the bytes are the same.
        const int tileCount = (groups + kGroupsPerTile - 1) / kGroupsPerTile;
        if (tileWork_.size() != static_cast<size_t>(tileCount)) {
            tileWork_.assign(static_cast<size_t>(tileCount), 0);
            tileOrder_.resize(static_cast<size_t>(tileCount));
        }
        const bool pooled = Rendering::ParallelRender::UseParallel.load(std::memory_order_relaxed) && groups >= 64;
        for (int t = 0; t < tileCount; ++t) tileOrder_[static_cast<size_t>(t)] = t;
        // One thread keeps column order.
        if (pooled)
            std::sort(tileOrder_.begin(), tileOrder_.end(), [this](int a, int b) {
                const int wa = tileWork_[static_cast<size_t>(a)], wb = tileWork_[static_cast<size_t>(b)];
                return wa != wb ? wa > wb : a < b;
            });
        // Job 0 is the sky's row colours, so that no thread works it out alone before the tiles
        // begin; a tile waits for it only where it writes its columns, long after.
        nextTile_.store(0, std::memory_order_relaxed);
        skyReady_.store(false, std::memory_order_relaxed);
        struct Job {
            VoxelLandscapeSourceEffect* self;
            const FrameConstants& k;
            FrameBuffer& target;
            int groups, tileCount;
        } job{this, k, target, groups, tileCount};
        auto marchTiles = [&job](int, int) {
            VoxelLandscapeSourceEffect& self = *job.self;
            for (int n; (n = self.nextTile_.fetch_add(1, std::memory_order_relaxed)) <= job.tileCount;) {
                if (n == 0) {
                    self.RenderSky(job.k, job.k.Phase, job.k.P->HorizonGlow, job.k.Pulse);
                    self.skyReady_.store(true, std::memory_order_release);
                    continue;
                }
                const int t = self.tileOrder_[static_cast<size_t>(n - 1)];
                const int g0 = t * kGroupsPerTile;
                self.tileWork_[static_cast<size_t>(t)] =
                    self.MarchColumnGroups(job.k, job.target, g0, std::min(job.groups, g0 + kGroupsPerTile));
            }
        };
        // As many takers as threads; each takes tiles until none is left.
        if (pooled)
            Rendering::ParallelRender::For(std::min(tileCount, Rendering::ParallelRender::ProcessorCount()), marchTiles);
        else
            marchTiles(0, 1);
        MarchColumns(k, target, 4 * groups, W);
        skyFrom = 4 * groups;
    } else {
        RenderSky(k, k.Phase, p.HorizonGlow, k.Pulse);
        Rendering::ParallelRender::RowRanges(W, [&](int x0, int x1) { MarchColumns(k, target, x0, x1); });
    }
    if (skyFrom == W) return;

    struct Sky {
        const int32_t* tops;
        const uint32_t* colours;
        FrameBuffer& target;
        int from;
    } sky{columnTop_.data(), skyRows_.data(), target, skyFrom};
    Rendering::ParallelRender::RowRanges(H, [&sky](int y0, int y1) {
        const int W = sky.target.Width;
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = sky.target.Row(y);
            const uint32_t colour = sky.colours[y];
            for (int x = sky.from; x < W; ++x)
                if (sky.tops[x] > y) row[x] = colour;
        }
    });
}

void VoxelLandscapeSourceEffect::MarchColumns(const FrameConstants& k, FrameBuffer& target, int x0, int x1) {
    const VoxelLandscapeParams& p = *k.P;
    const int W = k.W, H = k.H;
    const float hrF = static_cast<float>(k.Hr);
    const bool twisted = p.TwistAmount > 0.0f;
    uint32_t* const pixels = target.Data();
    for (int x = x0; x < x1; ++x) {
        const float g = (static_cast<float>(x) / static_cast<float>(W) - 0.5f) * 2.0f;
        // Near to far: a sample shows only where it reaches above every nearer sample of its
        // column, so near ground occludes the far ground behind it.
        int e = H;
        for (int i = kSteps - 1; i >= 0 && e > 0; --i) {
            const float d = distance_[i];
            const float twist = twisted ? std::sin(d * 0.1f + k.T * 0.8f) * p.TwistAmount * g * 0.2f : 0.0f;
            const float h = SampleHeightSimd(d * g * 0.85f + twist, k.Z0 + d, k.T, p.WaveAmplitude, p.WaveFrequency,
                                         p.HeightScale, p.TerrainScale);
            const float clearance = k.CamH - h;
            const float row = clearance / d * k.Projection + hrF;
            if (!(row < static_cast<float>(H))) continue; // still below the frame's bottom edge
            const int r = TruncClamp(row, 0, H - 1);
            if (r >= e) continue;
            const uint32_t colour = SampleColour(k, i, h);
            for (int y = r; y < e; ++y) pixels[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)] = colour;
            e = r;
        }
        columnTop_[static_cast<size_t>(x)] = e;
    }
}

[[gnu::always_inline]] inline uint32_t VoxelLandscapeSourceEffect::SampleColour(const FrameConstants& k, int step, float h) const {
    const VoxelLandscapeParams& p = *k.P;
    const float d = distance_[static_cast<size_t>(step)];
    int R, G, B;
    if (p.NaturalColors) NaturalPaletteWith(h, p.HeightScale, k.NaturalWeight, k.NaturalShift, R, G, B);
    else TerrainPalette(h, k.CamH - h, d, k.Phase, k.Pulse, R, G, B);
    const float fg = k.Fog[static_cast<size_t>(step)];
    return PackOpaque(ClampToByte(static_cast<float>(R) * fg + (1.0f - fg) * kFogR),
                      ClampToByte(static_cast<float>(G) * fg + (1.0f - fg) * kFogG),
                      ClampToByte(static_cast<float>(B) * fg + (1.0f - fg) * kFogB));
}

namespace {

constexpr int kMaxGroups = kGroupsPerTile;
constexpr int kLatticeSpan = 128;  // lattice columns a tile's table holds

// The hash of one lattice row, kLatticeSpan + 1 columns from x0: an 8-byte load at entry j
// gives a cell's two corners, columns x0 + j and x0 + j + 1. The four entries past the last
// filled ones are zeroes, so a 4-entry load from any held cell stays inside and reads numbers.
struct LatticeRow {
    alignas(16) float Values[kLatticeSpan + 8];
    void Fill(int32_t x0, int count, int32_t y) {
        int j = 0;
        for (; j <= count; j += 4) {
            const Int4 xs = Int4(x0) + Int4(j, j + 1, j + 2, j + 3);
            Hash4(xs, Int4(y)).Store(Values + j);
        }
        Float4(0.0f).Store(Values + j);
    }
};

// A lattice row pair (iy, iy + 1) kept for the following steps: it serves a later step with the
// same iy whose cells lie within the columns it holds.
struct LatticeRows {
    LatticeRow Row[2];
    bool Valid = false;
    int32_t Iy = 0, First = 0;
    int64_t Last = 0; // last column held

    bool Holds(int32_t x0, int64_t span, int32_t iy) const {
        return Valid && iy == Iy && x0 >= First && static_cast<int64_t>(x0) + span <= Last;
    }
    void Fill(int32_t x0, int count, int32_t iy, int32_t iy1) {
        Row[0].Fill(x0, count, iy);
        Row[1].Fill(x0, count, iy1);
        Valid = true;
        Iy = iy;
        First = x0;
        Last = static_cast<int64_t>(x0) + count / 4 * 4 + 3;
    }
};

// A byte shuffle that picks, in each lane, the 32-bit lane its index (0 … 3) names.
[[gnu::always_inline]] inline __m128i LatticeLanePicker(Int4 index) {
    const __m128i times4 = _mm_slli_epi32(index.v, 2);
    const __m128i spread = _mm_shuffle_epi8(times4, _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
    return _mm_add_epi8(spread, _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3));
}
[[gnu::always_inline]] inline Float4 PickLanes(Float4 values, __m128i picker) {
    return _mm_castsi128_ps(_mm_shuffle_epi8(_mm_castps_si128(values.v), picker));
}

// Value noise at four points of one lattice row pair (iy, iy + 1): the corners from the
// tables, the interpolation as in SmoothNoise4.
[[gnu::always_inline]] inline Float4 NoiseFromRows(const LatticeRow& r0, const LatticeRow& r1, Int4 offsets, Float4 sx,
                                                   float sy) {
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), offsets.v);
    auto pairs = [&](const LatticeRow& r, Float4& left, Float4& right) {
        const __m128 p01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(r.Values + at[0])),
                                        reinterpret_cast<const __m64*>(r.Values + at[1]));
        const __m128 p23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(r.Values + at[2])),
                                        reinterpret_cast<const __m64*>(r.Values + at[3]));
        left = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
        right = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
    };
    Float4 a, b, c, d;
    pairs(r0, a, b);
    pairs(r1, c, d);
    const Float4 u = a + (b - a) * sx, v = c + (d - c) * sx;
    return u + (v - u) * Float4(sy);
}

// Whether a step can show in none of a tile's columns, from the octave sums so far: every
// noise value lies in [0, 1], so each octave still to come moves its sum by at most its
// weight, and the x wave by at most 0.15 × amplitude. With a positive height scale and
// projection the highest height the sums allow gives the lowest row the sample can reach;
// when that row lies at least a row (plus a margin for rounding) below a column's top, the
// sample would be hidden there. Skipping such steps changes no pixel. Off for settings where
// the bound does not hold (signs, non-finite values, lattice coordinates beyond int range).
struct HiddenTest {
    bool On = false;
    float WaveMax = 0, Hs = 0, CamH = 0, Projection = 0, Hr = 0, Margin = 0;
    Float4 Hs4, CamH4, Hr4, Margin4; // the same, broadcast once per tile

    // A step's values, broadcast once for all the tile's groups.
    struct Step {
        Float4 Rest, Wave, Scale;
    };
    // `scale` is Projection / d, worked out once per step.
    Step At(float remaining, float wave, Float4 scale) const { return {Float4(remaining), Float4(wave), scale}; }

    // A group's tops as the test reads them, set again only when they change: top + 1 as a
    // float, and the mask of columns covered to the frame's first row.
    struct Tops {
        Float4 Next, Covered;
        void Set(const int32_t (&tops)[4]) {
            const Float4 top = Core::ToFloat(Int4(_mm_load_si128(reinterpret_cast<const __m128i*>(tops))));
            Next = top + Float4(1.0f);
            Covered = top <= Float4(0.0f);
        }
    };

    // Bit l set: lane l of the group cannot show.
    int HiddenLanes(const Tops& top, Float4 sum1, Float4 sum2, const Step& step) const {
        const Float4 inv(1.0f / 1.875f);
        const Float4 base = (sum1 + step.Rest) * inv, detail = (sum2 + step.Rest) * inv;
        const Float4 highest = (step.Wave + detail * Float4(0.4f) + base) * Hs4 + Margin4;
        const Float4 lowestRow = (CamH4 - highest) * step.Scale + Hr4;
        const Float4 hidden = (lowestRow >= top.Next + Float4(1e-4f) * Float4::Abs(lowestRow)) | top.Covered;
        return hidden.MoveMask();
    }

    bool AllHidden(const Tops* tops, int groups, const Float4* sum1, const Float4* sum2, float remaining,
                   float wave, Float4 scale) const {
        const Step step = At(remaining, wave, scale);
        for (int gi = 0; gi < groups; ++gi)
            if (HiddenLanes(tops[gi], sum1[gi], sum2[gi], step) != 15) return false;
        return true;
    }
};

HiddenTest MakeHiddenTest(const VoxelLandscapeSourceEffect::VoxelLandscapeParams& p, float camH, float projection,
                          int hr, float farthest, float twistAmount, float speedZ, float scale) {
    HiddenTest test;
    const float hs = p.HeightScale * 2.5f, amp = std::fabs(p.WaveAmplitude);
    // The largest lattice coordinates of any octave: |x| · 3.2 + 40 across, |z| · 3.2 along.
    const float xMax = (farthest * 0.85f + (twistAmount > 0.0f ? twistAmount * 0.2f : 0.0f)) * scale;
    const float zMax = (std::fabs(speedZ) + farthest) * scale;
    const bool inRange = xMax * 3.2f + 40.0f < 1e9f && zMax * 3.2f + 40.0f < 1e9f;
    test.On = hs > 0.0f && hs < 1e6f && amp < 1e6f && projection > 0.0f && projection < 1e6f && std::isfinite(camH) &&
              std::fabs(camH) < 1e6f && inRange;
    test.WaveMax = amp * 0.15f;
    test.Hs = hs;
    test.CamH = camH;
    test.Projection = projection;
    test.Hr = static_cast<float>(hr);
    // Far above the float rounding of the sums (about 1e-6 of their size).
    test.Margin = 1e-3f * (amp + 2.0f) * hs;
    test.Hs4 = Float4(test.Hs);
    test.CamH4 = Float4(test.CamH);
    test.Hr4 = Float4(test.Hr);
    test.Margin4 = Float4(test.Margin);
    return test;
}

} // namespace

int VoxelLandscapeSourceEffect::MarchColumnGroups(const FrameConstants& k, FrameBuffer& target, int g0, int g1) {
    const VoxelLandscapeParams& p = *k.P;
    const int W = k.W, H = k.H;
    const int groups = g1 - g0; // 1 … kMaxGroups
    const float hrF = static_cast<float>(k.Hr);
    const bool twisted = p.TwistAmount > 0.0f;
    // Run starts go to this tile's scratch, up to 32 columns wide, and the runs to the frame at the
    // end: writing the frame a column at a time would touch a cache line per pixel.
    // The groups' own scratch (4 columns × H rows each), rows of `stride` pixels.
    const size_t stride = static_cast<size_t>(4 * (g1 - g0));
    uint32_t* const tile = tiles_.data() + static_cast<size_t>(g0) * 4 * static_cast<size_t>(H);
    // Per octave and noise: the row pair hashed last; nearer steps often need the same again.
    LatticeRows lattice[8];
    const float scale = 1.0f / std::max(0.01f, p.TerrainScale); // NaN scale acts as 0.01 too
    const float amp = p.WaveAmplitude, freq = p.WaveFrequency, hs = p.HeightScale;

    Float4 g4[kMaxGroups];
    alignas(16) int32_t tops[kMaxGroups][4];
    HiddenTest::Tops testTops[kMaxGroups];
    for (int gi = 0; gi < groups; ++gi) {
        alignas(16) float gs[4];
        for (int lane = 0; lane < 4; ++lane)
            gs[lane] = (static_cast<float>(4 * (g0 + gi) + lane) / static_cast<float>(W) - 0.5f) * 2.0f;
        g4[gi] = Float4::Load(gs);
        for (int lane = 0; lane < 4; ++lane) tops[gi][lane] = H;
        testTops[gi].Set(tops[gi]);
    }
    auto anyOpen = [&] {
        for (int gi = 0; gi < groups; ++gi)
            for (int lane = 0; lane < 4; ++lane)
                if (tops[gi][lane] > 0) return true;
        return false;
    };
    const HiddenTest hidden = MakeHiddenTest(p, k.CamH, k.Projection, k.Hr, distance_[0], p.TwistAmount, k.Z0, scale);
    // The tile's groups march in step, so each noise octave's lattice row is hashed at most once
    // per step for all its columns (the hash values are those SmoothNoise4 computes).
    // Each step sets these for its groups; declared once, as Float4 zeroes itself on construction.
    Float4 x[kMaxGroups], X[kMaxGroups], sum1[kMaxGroups], sum2[kMaxGroups];
    // Per step, the highest the two waves can reach in this tile: at most 0.15 × amplitude
    // across, then, x being linear in the column, the sine at the tile's middle column give or
    // take the angle's half range (sine moves no faster than its angle), plus its rounding (the
    // 4-lane sine's few 1e-7 lie far inside the 1e-3 of slack).
    alignas(16) float tightWave[kSteps];
    if (hidden.On) {
        const float gFirst = (static_cast<float>(4 * g0) / static_cast<float>(W) - 0.5f) * 2.0f;
        const float gLast = (static_cast<float>(4 * g1 - 1) / static_cast<float>(W) - 0.5f) * 2.0f;
        const Float4 mid((gFirst + gLast) * 0.5f), half((gLast - gFirst) * 0.5f);
        static_assert(kSteps % 4 == 0);
        for (int i = 0; i < kSteps; i += 4) {
            const Float4 zWave = Float4::Load(k.ZWave.data() + i);
            const Float4 spread = Float4::Load(distance_.data() + i) * Float4(0.85f) +
                                  (twisted ? Float4::Load(k.Twist.data() + i) * Float4(0.2f) : Float4(0.0f));
            const Float4 angle = mid * spread * Float4(freq) * Float4(0.12f) + Float4(k.T * 0.3f);
            const Float4 halfRange = Float4::Abs(half * spread * Float4(freq) * Float4(0.12f));
            const Float4 slack = Float4::Min(halfRange + Float4(1e-3f) + Float4(1e-6f) * Float4::Abs(angle), Float4(2.0f));
            Float4 sine;
            if ((Float4::Abs(angle) < Float4(1e4f)).MoveMask() == 15) {
                sine = Rendering::SimdMath::SinFineOnly(angle);
            } else {
                alignas(16) float angles[4], sines[4];
                angle.Store(angles);
                for (int lane = 0; lane < 4; ++lane) sines[lane] = std::sin(angles[lane]);
                sine = Float4::Load(sines);
            }
            const Float4 tight = sine * Float4(amp) * Float4(0.15f) + Float4(hidden.WaveMax) * slack + zWave;
            // The tighter of the two; a NaN bound leaves the wide one.
            Float4::Min(tight, zWave + Float4(hidden.WaveMax)).Store(tightWave + i);
        }
    }
    int work = 0;
    for (int i = kSteps - 1; i >= 0 && anyOpen(); --i) {
        ++work;
        const float d = distance_[static_cast<size_t>(i)];
        const float twist = k.Twist[static_cast<size_t>(i)];
        const float z = k.Z0 + d;
        const float Z = z * scale;
        for (int gi = 0; gi < groups; ++gi) {
            x[gi] = Float4(d) * g4[gi] * Float4(0.85f);
            x[gi] = x[gi] + (twisted ? Float4(twist) * g4[gi] * Float4(0.2f) : Float4(0.0f));
            X[gi] = x[gi] * Float4(scale);
        }
        // All slots, a count known when compiling: stores in line rather than a memset call.
        for (int gi = 0; gi < kMaxGroups; ++gi) sum1[gi] = sum2[gi] = Float4(0.0f);
        const float zWave = k.ZWave[static_cast<size_t>(i)];
        float m = 1.0f, w = 1.0f;
        // No test before the first octave: it hid 1 step in 500 (defaults), and the test after
        // the first octave, with its sums and the tile's wave bound, hides those too.
        const float wave = hidden.On ? tightWave[i] : 0.0f;
        const Float4 stepScale(hidden.On ? hidden.Projection / d : 0.0f);
        bool skipped = false;
        for (int octave = 0; octave < 4 && !skipped; ++octave) {
            // One noise of the octave; the kind (0 base, 1 detail) fixed at compile time.
            auto addNoise = [&](auto kindTag) {
                constexpr int kind = decltype(kindTag)::value;
                const float ny = kind == 0 ? Z * 0.15f * m : Z * 0.4f * m;
                const int32_t iy = TruncOrMin(std::floor(ny));
                const float fy = ny - static_cast<float>(iy);
                const float sy = fy * fy * (3.0f - 2.0f * fy);
                const int32_t iy1 = static_cast<int32_t>(static_cast<uint32_t>(iy) + 1u);
                const Float4 mm(m);
                auto latticeX = [&](int gi) {
                    return kind == 0 ? X[gi] * Float4(0.15f) * mm : (X[gi] * Float4(0.4f) + Float4(5.0f)) * mm;
                };
                int32_t x0;
                int64_t span;
                if (!twisted) {
                    // Without a twist the lattice x only grows with the column (each operation
                    // keeps the order), so the tile's outer lanes give its range.
                    x0 = _mm_cvtsi128_si32(Core::TruncateToInt(Float4::Floor(latticeX(0))).v);
                    span = static_cast<int64_t>(_mm_extract_epi32(
                               Core::TruncateToInt(Float4::Floor(latticeX(groups - 1))).v, 3)) - x0 + 1;
                } else {
                    Int4 lo(std::numeric_limits<int32_t>::max()), hi(std::numeric_limits<int32_t>::min());
                    for (int gi = 0; gi < groups; ++gi) {
                        const Int4 ix = Core::TruncateToInt(Float4::Floor(latticeX(gi)));
                        lo = Int4::Min(lo, ix);
                        hi = Int4::Max(hi, ix);
                    }
                    alignas(16) int32_t los[4], his[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(los), lo.v);
                    _mm_store_si128(reinterpret_cast<__m128i*>(his), hi.v);
                    x0 = std::min({los[0], los[1], los[2], los[3]});
                    span = static_cast<int64_t>(std::max({his[0], his[1], his[2], his[3]})) - x0 + 1;
                }
                const bool table = span >= 1 && span <= kLatticeSpan;
                LatticeRows& rows = lattice[octave * 2 + kind];
                if (table && !rows.Holds(x0, span, iy)) rows.Fill(x0, static_cast<int>(span), iy, iy1);
                Float4* const sums = kind == 0 ? sum1 : sum2;
                const Float4 weight(w);
                auto cell = [&](int gi, Int4& ix, Float4& sx) {
                    const Float4 nx = latticeX(gi);
                    ix = Core::TruncateToInt(Float4::Floor(nx));
                    const Float4 fx = nx - Core::ToFloat(ix);
                    sx = fx * fx * (Float4(3.0f) - Float4(2.0f) * fx);
                };
                // Where a tile spans at most eight lattice cells, each cell's row pair is blended
                // along z first and the octave's term (2 n − 1) w folded into A + B sx: fewer
                // operations per lane than the scalar order, rounded differently. With the x
                // wave's sine below, against the exact path over 60 frames at 1280 × 720:
                // defaults 490 pixels differ, worst channel 123; the show's breakdown record
                // 663, worst 89; the heavy record 368, worst 98 (a run's colour a step off, or
                // its first row moved by one: single pixels, not seen side by side, whole frame
                // or close up).
                if (table && span == 1) {
                    // The whole tile in one lattice cell: A and B are the same for every lane.
                    const float* r0 = rows.Row[0].Values + (x0 - rows.First);
                    const float* r1 = rows.Row[1].Values + (x0 - rows.First);
                    const float left = r0[0] + (r1[0] - r0[0]) * sy, right = r0[1] + (r1[1] - r0[1]) * sy;
                    const Float4 A((2.0f * left - 1.0f) * w), B(2.0f * (right - left) * w);
                    const Float4 cellX(static_cast<float>(x0));
                    for (int gi = 0; gi < groups; ++gi) {
                        const Float4 fx = latticeX(gi) - cellX;
                        const Float4 sx = fx * fx * (Float4(3.0f) - Float4(2.0f) * fx);
                        sums[gi] = sums[gi] + (A + B * sx);
                    }
                } else if (table && span <= 8) {
                    // At most eight cells: the same per cell, each lane picking its cell's A and B
                    // by a byte shuffle, from the second four where its cell lies there.
                    const float* r0 = rows.Row[0].Values + (x0 - rows.First);
                    const float* r1 = rows.Row[1].Values + (x0 - rows.First);
                    const Float4 sy4(sy);
                    auto terms = [&](int j, Float4& A, Float4& B) {
                        const Float4 left0 = Float4::Load(r0 + j), right0 = Float4::Load(r0 + j + 1);
                        const Float4 left = left0 + (Float4::Load(r1 + j) - left0) * sy4;
                        const Float4 right = right0 + (Float4::Load(r1 + j + 1) - right0) * sy4;
                        A = (Float4(2.0f) * left - Float4(1.0f)) * weight;
                        B = Float4(2.0f) * (right - left) * weight;
                    };
                    Float4 A, B;
                    terms(0, A, B);
                    const Int4 cell0(x0);
                    if (span <= 4) {
                        for (int gi = 0; gi < groups; ++gi) {
                            Int4 ix;
                            Float4 sx;
                            cell(gi, ix, sx);
                            const __m128i picker = LatticeLanePicker(ix - cell0);
                            sums[gi] = sums[gi] + (PickLanes(A, picker) + PickLanes(B, picker) * sx);
                        }
                    } else {
                        Float4 A4, B4;
                        terms(4, A4, B4);
                        for (int gi = 0; gi < groups; ++gi) {
                            Int4 ix;
                            Float4 sx;
                            cell(gi, ix, sx);
                            const Int4 at = ix - cell0;
                            const __m128i picker = LatticeLanePicker(at & Int4(3));
                            const Float4 upper = _mm_castsi128_ps(_mm_cmpgt_epi32(at.v, _mm_set1_epi32(3)));
                            const Float4 a = Float4::Select(upper, PickLanes(A4, picker), PickLanes(A, picker));
                            const Float4 b = Float4::Select(upper, PickLanes(B4, picker), PickLanes(B, picker));
                            sums[gi] = sums[gi] + (a + b * sx);
                        }
                    }
                } else if (table) {
                    const Int4 first(rows.First);
                    for (int gi = 0; gi < groups; ++gi) {
                        Int4 ix;
                        Float4 sx;
                        cell(gi, ix, sx);
                        const Float4 n = NoiseFromRows(rows.Row[0], rows.Row[1], ix - first, sx, sy);
                        sums[gi] = sums[gi] + (Float4(2.0f) * n - Float4(1.0f)) * weight;
                    }
                } else {
                    for (int gi = 0; gi < groups; ++gi) {
                        Int4 ix;
                        Float4 sx;
                        cell(gi, ix, sx);
                        const Int4 ix1 = ix + Int4(1), y0(iy), y1(iy1);
                        const Float4 a = Hash4(ix, y0), b = Hash4(ix1, y0), c = Hash4(ix, y1), dd = Hash4(ix1, y1);
                        const Float4 u = a + (b - a) * sx, v = c + (dd - c) * sx;
                        const Float4 n = u + (v - u) * Float4(sy);
                        sums[gi] = sums[gi] + (Float4(2.0f) * n - Float4(1.0f)) * weight;
                    }
                }
            };
            addNoise(std::integral_constant<int, 0>{});
            addNoise(std::integral_constant<int, 1>{});
            work += 2;
            // The octaves still to come add at most w − 1/8 to either sum.
            if (hidden.On && octave < 3 && hidden.AllHidden(testTops, groups, sum1, sum2, w - 0.125f, wave, stepScale))
                skipped = true;
            m *= 2.0f;
            w *= 0.5f;
        }
        if (skipped) continue;
        const HiddenTest::Step complete = hidden.At(0.0f, wave, stepScale);
        for (int gi = 0; gi < groups; ++gi) {
            // With the sums complete, lanes the bound hides need neither their x wave's sine nor a row.
            const int hiddenLanes = hidden.On ? hidden.HiddenLanes(testTops[gi], sum1[gi], sum2[gi], complete) : 0;
            if (hiddenLanes == 15) continue;
            const Float4 base = sum1[gi] / Float4(1.875f), detail = sum2[gi] / Float4(1.875f);
            // The x wave's sine by the fine polynomial (a few 1e-7 off libm; the hidden-step
            // bound's margin is far wider) while every lane's angle is within its range, libm
            // lane by lane otherwise. Alone against libm over 60 frames at 1280 × 720: defaults
            // 11 pixels differ, worst channel 1; the show's breakdown record 1 pixel, worst 25
            // (at a run's edge); the heavy record 21 pixels, worst 1.
            const Float4 angle = x[gi] * Float4(freq) * Float4(0.12f) + Float4(k.T * 0.3f);
            Float4 waves;
            if ((Float4::Abs(angle) < Float4(1e4f)).MoveMask() == 15) {
                waves = Rendering::SimdMath::SinFineOnly(angle) * Float4(amp) * Float4(0.15f) + Float4(zWave);
            } else {
                alignas(16) float angles[4], laneWaves[4] = {};
                angle.Store(angles);
                for (int lane = 0; lane < 4; ++lane)
                    if (!((hiddenLanes >> lane) & 1)) laneWaves[lane] = std::sin(angles[lane]) * amp * 0.15f + zWave;
                waves = Float4::Load(laneWaves);
            }
            const Float4 h = (waves + (detail * Float4(0.4f) + base)) * Float4(hs) * Float4(2.5f);
            const Float4 row = (Float4(k.CamH) - h) / Float4(d) * Float4(k.Projection) + Float4(hrF);
            const int below = (row < Float4(static_cast<float>(H))).MoveMask() & ~hiddenLanes;
            if (below == 0) continue; // still below the frame's bottom edge
            // The row as TruncClamp gives it, four lanes at once; lanes whose row lies above
            // their top start a run.
            __m128i* const top4 = reinterpret_cast<__m128i*>(tops[gi]);
            const __m128i r4 = _mm_min_epi32(_mm_max_epi32(_mm_cvttps_epi32(row.v), _mm_setzero_si128()), _mm_set1_epi32(H - 1));
            const __m128i higher = _mm_cmpgt_epi32(_mm_load_si128(top4), r4);
            const int starts = _mm_movemask_ps(_mm_castsi128_ps(higher)) & below;
            if (starts == 0) continue;
            alignas(16) int32_t rows[4];
            alignas(16) float heights[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(rows), r4);
            h.Store(heights);
            for (int lane = 0; lane < 4; ++lane) {
                if (!((starts >> lane) & 1)) continue;
                // Only the run's first row: the copy below carries it down to the next run.
                tile[static_cast<size_t>(rows[lane]) * stride + static_cast<size_t>(4 * gi + lane)] =
                    SampleColour(k, i, heights[lane]);
                tops[gi][lane] = rows[lane];
            }
            testTops[gi].Set(tops[gi]);
        }
    }
    // The sky's job was taken before any tile and its thread runs it to the end.
    while (!skyReady_.load(std::memory_order_acquire)) std::this_thread::yield();
    int tileTop = H, tileBottomTop = 0;
    for (int gi = 0; gi < groups; ++gi)
        for (int lane = 0; lane < 4; ++lane) {
            columnTop_[static_cast<size_t>(4 * (g0 + gi) + lane)] = tops[gi][lane];
            tileTop = std::min(tileTop, tops[gi][lane]);
            tileBottomTop = std::max(tileBottomTop, tops[gi][lane]);
        }
    // Rows above every top are all sky. Below, a column's colour is that of the last run that
    // started at or above the row (opaque, so never 0), sky above the column's top; each start
    // read is cleared for the next frame.
    for (int y = 0; y < tileTop; ++y) {
        const __m128i sky = _mm_set1_epi32(static_cast<int32_t>(skyRows_[static_cast<size_t>(y)]));
        uint32_t* out = target.Row(y) + 4 * g0;
        for (int gi = 0; gi < groups; ++gi) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * gi), sky);
    }
    __m128i carry[kMaxGroups];
    for (int gi = 0; gi < groups; ++gi) carry[gi] = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    // A group's colours in a row: a run started there, else the one above; the start is cleared.
    auto runColours = [&](uint32_t* starts, int gi) {
        __m128i* at = reinterpret_cast<__m128i*>(starts + 4 * gi);
        const __m128i start = _mm_loadu_si128(at);
        carry[gi] = _mm_blendv_epi8(start, carry[gi], _mm_cmpeq_epi32(start, zero));
        _mm_storeu_si128(at, zero);
        return carry[gi];
    };
    for (int y = tileTop; y < tileBottomTop; ++y) {
        const __m128i sky = _mm_set1_epi32(static_cast<int32_t>(skyRows_[static_cast<size_t>(y)]));
        const __m128i row = _mm_set1_epi32(y);
        uint32_t* out = target.Row(y) + 4 * g0;
        uint32_t* starts = tile + static_cast<size_t>(y) * stride;
        for (int gi = 0; gi < groups; ++gi) {
            const __m128i above = _mm_cmpgt_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(tops[gi])), row);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * gi), _mm_blendv_epi8(runColours(starts, gi), sky, above));
        }
    }
    // Below every top only the runs.
    for (int y = tileBottomTop; y < H; ++y) {
        uint32_t* out = target.Row(y) + 4 * g0;
        uint32_t* starts = tile + static_cast<size_t>(y) * stride;
        for (int gi = 0; gi < groups; ++gi) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * gi), runColours(starts, gi));
    }
    return work;
}

void VoxelLandscapeSourceEffect::RenderSky(const FrameConstants& k, float phase, float glow, float pulse) {
    const int hr = k.Hr;
    for (int y = 0; y < k.H; ++y) {
        const float dy = hr > 0 ? 1.0f - static_cast<float>(y) / static_cast<float>(hr) : 0.0f;
        const int baseR = ClampToByte(dy * 55.0f + 80.0f);
        const int baseG = ClampToByte(dy * 40.0f + 130.0f);
        const int baseB = ClampToByte(dy * 50.0f + 190.0f);
        const float gl = y < hr ? std::max(0.0f, 1.0f - 6.0f * dy) : 0.0f;
        const float gl2 = gl * gl * glow;
        const int r1 = ClampToByte(static_cast<float>(baseR) + gl2 * 200.0f);
        const int g1 = ClampToByte(static_cast<float>(baseG) + gl2 * 120.0f);
        const int b1 = ClampToByte(static_cast<float>(baseB) + gl2 * 60.0f);
        const float sh = std::sin(dy * 3.5f + phase * 2.1f) * 0.1f;
        const int r2 = ClampToByte(static_cast<float>(r1) + sh * 30.0f);
        const int b2 = ClampToByte(static_cast<float>(b1) - sh * 12.0f);
        const float wp = 1.0f + 0.15f * pulse;
        skyRows_[static_cast<size_t>(y)] = PackOpaque(ClampToByte(static_cast<float>(r2) * wp),
                                                      ClampToByte(static_cast<float>(g1) * wp),
                                                      ClampToByte(static_cast<float>(b2) * wp));
    }
}

} // namespace Orvanti::Effects::Sources
