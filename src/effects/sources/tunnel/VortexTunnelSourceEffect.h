// Vortex tunnel: a tunnel whose walls come from a field of up to six vortices summed over
// up to four octaves. The field gives each pixel two texture coordinates (around and along
// the tunnel) coloured by a cosine palette or a 256×256 texture, then mixed with the
// previous frame (displaced feedback and motion blur), hue-rotated and graded. The scalar
// and the 4-lane row kernel compute the same formula; the 4-lane one uses SimdMath's
// polynomial approximations, a table of the octaves' logarithms, a table of the turn's
// cosine and sine for the palette and fixed-point weights for the feedback's bilinear
// taps; for still fields whose channels fit, the mixes, hue turn and grade run on eight
// 16-bit lanes with the palette's colours from a table of its steps. Keeps a texture cache,
// the field of still vortices (FieldTable) and, when isolated, its own last frame plus a
// spare that the next call's rows fill.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Float4.h"
#include "core/RecentCache.h"
#include "effects/sources/ISourceEffect.h"
#include "core/ColorKit.h"
#include "effects/sources/tunnel/KeptPixelTable.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"
#include "rendering/SimdSwitch.h"
#include "textures/ProceduralTextureParams.h"

namespace Orvanti::Effects::Sources {

class VortexTunnelSourceEffect final : public ISourceEffect {
public:
    static constexpr int TextureSize = 256;
    static constexpr int MaxVortices = 6;

    // The render pipeline's scalar / 4-lane switch.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    // Drawn when the record's procedural-texture text describes none.
    static const Core::Textures::ProceduralTextureParams& DefaultProceduralTexture();

    using Rgb = Core::ColorKit::Rgb;

    // The field of vortices that neither spin nor warp depends on no time: for each row the
    // planes of Stride floats the 4-lane kernel reads. With the cosine palette one plane, the
    // palette's phase before the frame's time enters (for the 16-bit lanes as 16-bit fractions
    // of a turn in its first half); with a texture two, the direction sums'
    // angle and the octaves' log-radius sum before the scroll. With feedback then the pixel
    // it samples (the clamped position's top-left index, stored as int bits, and over the
    // last two planes the four 16-bit bilinear weights of each pixel, 8 bytes apart). Kept
    // between frames while the vortices, the palette's factors and the feedback warp stay put.
    struct FieldTable {
        static constexpr int PhasePlane = 0, AnglePlane = 0, LogsPlane = 1;
        float* Data = nullptr;
        int Stride = 0;     // the width rounded up to four
        int Planes = 2;     // the field's planes, and three more with the feedback's taps
        int TapPlane = 2;   // the taps' index plane; their weights follow
        bool Fill = false;  // compute each pixel and store it, rather than read it
        bool Taps() const { return Planes > TapPlane; }
    };

    // Everything a row needs, fixed before the rows start.
    struct FrameConstants {
        uint32_t* Pixels = nullptr;
        int Width = 0;
        int Height = 0;
        const uint32_t* Previous = nullptr;  // null: no feedback, no motion blur
        uint32_t* Next = nullptr;            // non-null: each finished row is copied here too
        const float* OctaveLogs = nullptr;   // OctaveLogTable's values; null: none
        const uint32_t* Texture = nullptr;   // null: cosine palette
        const FieldTable* Field = nullptr;   // null: every row computes the field
        // The palette's colours at each of a turn's steps in the 16-bit path's units (words
        // red, green, blue, 0), made for this frame's factors; null: the 4-lane kernel takes
        // that path only with a texture.
        const uint64_t* NarrowPalette = nullptr;
        int Count = 1;
        int Octaves = 1;
        float ScaleStep = 1.0f;
        float WeightStep = 1.0f;
        float S = 1.0f;
        bool Simple = true;
        float T = 0.0f;
        float SpinPhase = 0.0f;
        float ScrollPhase = 0.0f;
        float UK = 0.0f;
        float VK = 0.0f;
        float Hue = 0.0f;
        bool HueOn = false;
        float Feedback = 0.0f;
        float FeedbackWarp = 0.0f;
        float Blur = 0.0f;
        float Brightness = 1.0f;
        float Contrast = 1.0f;
        float Base = 0.0f, Amp = 0.0f, Freq = 0.0f, VMod = 0.0f;
        float ShiftR = 0.0f, ShiftG = 0.0f, ShiftB = 0.0f;
        std::array<float, MaxVortices> CenterX{};  // pixels
        std::array<float, MaxVortices> CenterY{};
        std::array<float, MaxVortices> Sign{}, Weight{}, Spin{}, Scroll{}, Warp{};
    };

    // Σ over the octaves of wj · log(1 + sj · r) as a function of the radius r, one entry
    // every 1/StepsPerUnit up to Entries / StepsPerUnit, for the 4-lane kernel; remade only
    // when the octave count, weight step or scale step changes.
    class OctaveLogTable {
    public:
        static constexpr int StepsPerUnit = 256;
        static constexpr int Entries = 8 * StepsPerUnit;
        static constexpr double MaxError = 1e-4;  // of linear steps between entries
        // Null where linear steps would be off by more than MaxError, or the steps are not
        // finite (the kernel then takes the logarithms itself).
        const float* Get(int octaves, float weightStep, float scaleStep);

    private:
        std::vector<float> values_;
        int octaves_ = 0;
        float weightStep_ = 0.0f, scaleStep_ = 0.0f;
    };

    VortexTunnelSourceEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    // Rows [start, end), one kernel each; the 4-lane one draws a row's last width mod 4
    // pixels with the scalar formula.
    static void RenderRowsScalar(const FrameConstants& k, int start, int end);
    static void RenderRowsSimd(const FrameConstants& k, int start, int end);

    static void UnpackVortices(const Core::Effects::Params::VortexTunnelParams& p, FrameConstants& k);
    static float Atan2Fast(float y, float x);
    static uint32_t SampleTextureBilinearWrap(const uint32_t* texture, float u, float v);
    static uint32_t SamplePixelBilinearClamp(const uint32_t* pixels, int width, int height, float x, float y);
    static uint32_t BilinearBlend(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, float fx, float fy);
    static Rgb HueRotate(Rgb c, float shift);
    static Rgb RgbToHsv(float r, float g, float b);  // (h, s, v) in R, G, B
    static Rgb HsvToRgb(float h, float s, float v);
    static int ClampToByte(float x);  // NaN gives 0

    // Clips of one show alternating between a few textures make each once.
    static constexpr size_t kTextureCacheSize = 4;

    // The key and texture in use (the last made or found); "__INIT__" and empty at first.
    const std::string& CachedTextureKey() const { return cachedTextureKey_; }
    const std::vector<uint32_t>& CachedTexture() const { return currentTexture_ ? *currentTexture_ : kNoTexture; }
    const Rendering::FrameBuffer* IsolatedFrame() const { return isolatedFrame_.get(); }

private:
    void EnsureTexture(const Core::Effects::Params::VortexTunnelParams& p, float t);

    static inline const std::vector<uint32_t> kNoTexture;
    Core::RecentCache<std::vector<uint32_t>, kTextureCacheSize> textures_; // by key
    std::string cachedTextureKey_ = "__INIT__";
    const std::vector<uint32_t>* currentTexture_ = nullptr; // in textures_; null until first texture-mode call
    std::string programKey_;                               // reused "prog:<hash>" buffer
    std::unique_ptr<Rendering::FrameBuffer> isolatedFrame_; // own last output; replaced on size change
    OctaveLogTable octaveLogs_;
    // Size, vortex count, octaves, log table in use, taps kept, steps, scale, feedback warp,
    // palette or texture and the palette phase's two factors, the phase's form, and per vortex
    // centre, sign and weight, by bits.
    using FieldKey = std::array<uint32_t, 14 + 4 * MaxVortices>;
    KeptPixelTable<FieldKey> field_;
    std::unique_ptr<Rendering::FrameBuffer> isolatedNext_;  // receives this call's rows; swapped in after
    std::vector<uint64_t> narrowPalette_;                   // FrameConstants::NarrowPalette, kept
    std::array<uint32_t, 8> narrowPaletteKey_{};            // the factors it was made for, by bits
};

} // namespace Orvanti::Effects::Sources
