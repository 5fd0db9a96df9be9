/*
 * Draws the loading screen one frame at a time: a pulsing radial background, a ring of metaballs
 * that fills with smoothed progress, and an outro after loading in which the ring collapses into
 * one growing, spinning blob. Render fixes the order of each frame. AdvanceClocks updates the
 * smoothed progress and the outro fraction e, RenderRing fills scene_ and rasterizes the mesh,
 * ApplyOwnFeedback writes target and keeps a copy as history, and RenderTextOverlay blends the
 * cached status text on top. Across frames it keeps the smoothed progress, the outro start time,
 * the feedback history and the text cache.
 */
#include "app/LoadingScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/BundledFonts.h"
#include "core/ColorKit.h"
#include "core/Float4.h"
#include "core/Numeric.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "effects/modifiers/FeedbackParams.h"
#include "rendering/EffectContext.h"
#include "rendering/ParallelRender.h"
#include "core/MathConstants.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::DistortionMapParams;
using Core::Effects::Params::FeedbackParams;
using Core::Effects::Params::MakeParams;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kPi;
constexpr float kRingRadius = 1.05f;
constexpr float kBallRadius = 0.4f;
constexpr float kCollapseEnd = 0.6f;  // share of the outro after which the ring is one blob and the text gone
constexpr float kSmoothingRate = 6.0f; // per second
constexpr float kFontShareOfHeight = 0.045f;
constexpr float kTextCentreX = 0.5f, kTextCentreY = 0.82f;
constexpr uint32_t kTextGlowColour = 0xA0781EC8u; // alpha 160, red 120, green 30, blue 200
constexpr uint32_t kTextColour = 0xFFD2AAEBu;     // alpha 255, red 210, green 170, blue 235

// Returns width unchanged so it can sit in the initializer list; throws invalid_argument naming
// the size when either edge is below 1 or above TextBitmap::kMaxEdge.
int CheckedWidth(int width, int height) {
    const int max = Platform::TextBitmap::kMaxEdge;
    if (width < 1 || height < 1 || width > max || height > max)
        throw std::invalid_argument("LoadingScreen: size must be 1.." + std::to_string(max) + " per edge, got " +
                                    std::to_string(width) + "x" + std::to_string(height) + ".");
    return width;
}

// "Anton" from the collection, else "Arial", else the generic sans-serif family; none when
// the system has no font at all (the screen then shows no text).
std::optional<Platform::Font> MakeStatusFont(float emPx) {
    // A FontError from the bundled family is swallowed so the named fallbacks are still tried.
    if (const Platform::FontFamily* anton = Core::BundledFonts::FindFamily("Anton")) {
        try {
            return Platform::Font::FromFamily(*anton, emPx, Platform::FontStyle::Regular);
        } catch (const Platform::FontError&) {
        }
    }
    for (const char* name : {"Arial", "sans-serif"}) {
        try {
            return Platform::Font::FromName(name, emPx, Platform::FontStyle::Regular);
        } catch (const Platform::FontError&) {
        }
    }
    return std::nullopt;
}

// std::clamp passes NaN through unchanged, so progress and collapse are mapped to 0 before
// clamping and before the int cast.
float NanToZero(float v) { return std::isnan(v) ? 0.0f : v; }

} // namespace

// The per-vertex buffers are sized once to kMaxVertices, the same cap passed to the mesher; zeros_
// is an all-zero buffer handed to the rasterizer in two argument slots.
LoadingScreen::LoadingScreen(int width, int height)
    : width_(CheckedWidth(width, height)),
      height_(height),
      rasterizer_(width, height),
      mesher_(kMeshCellsPerAxis, kMaxVertices),
      vx_(kMaxVertices), vy_(kMaxVertices), vz_(kMaxVertices),
      vnx_(kMaxVertices), vny_(kMaxVertices), vnz_(kMaxVertices),
      zeros_(kMaxVertices, 0.0f),
      scene_(width, height),
      feedbackOut_(width, height),
      previousOutput_(width, height),
      backgroundShade_(static_cast<size_t>(width) * static_cast<size_t>(height)),
      font_(MakeStatusFont(kFontShareOfHeight * static_cast<float>(height))),
      textBitmap_(width, height) {
    // The background's radial shade never changes; only the pulse multiplies it per frame.
    const float hw = static_cast<float>(width_) * 0.5f, hh = static_cast<float>(height_) * 0.5f;
    // q is the reciprocal of the half-diagonal, so a scaled distance is 0 at the centre and 1 at a
    // corner.
    const float q = 1.0f / std::sqrt(hw * hw + hh * hh);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const float dx = static_cast<float>(x) - hw, dy = static_cast<float>(y) - hh;
            const float v = 1.0f - std::min(1.0f, std::sqrt(dx * dx + dy * dy) * q);
            // Shade is 0.9·v² + 0.1, from 1.0 at the centre to 0.1 at the corners; for 640×360 the
            // top-edge midpoint is 180 px out of a 367 px half-diagonal, so v≈0.51 and shade≈0.33.
            backgroundShade_[static_cast<size_t>(y) * width_ + x] = v * (0.9f * v) + 0.1f;
        }

    // The distortion record never changes, so it is built once here; the feedback record instead
    // follows the outro.
    DistortionMapParams distortion;
    distortion.Mode = 1; // noise
    distortion.Strength = 0.001f;
    distortion.Frequency = 2.0f;
    distortion.Speed = 0.3f;
    distortionParams_ = MakeParams(distortion);
}

// Hermite ease 3x²−2x³ clamped to 0..1; 0.5 maps to 0.5 and 0.25 to 0.15625.
float LoadingScreen::SmoothStep(float x) {
    if (x < 0.0f) return 0.0f;
    if (x > 1.0f) return 1.0f;
    return x * x * (3.0f - 2.0f * x);
}

int LoadingScreen::ClampByte(float x) { return Core::ColorKit::ByteTruncated(x); }

namespace {

// Red is (p+0.1)·g, green a fixed 0.02·g and blue (p+0.14)·g, each ×255 and truncated, with alpha
// 255; at the centre (g=1) with p=0 that gives red 25, green 5, blue 35.
uint32_t BackgroundPixel(float g, float p) {
    const uint32_t r = static_cast<uint32_t>(LoadingScreen::ClampByte((p + 0.1f) * g * 255.0f));
    const uint32_t gr = static_cast<uint32_t>(LoadingScreen::ClampByte(0.02f * g * 255.0f));
    const uint32_t b = static_cast<uint32_t>(LoadingScreen::ClampByte(g * (p + 0.14f) * 255.0f));
    return 0xFF000000u | (r << 16) | (gr << 8) | b;
}

// BackgroundPixel four at a time: the same products per lane; the clamp to 0..255 before
// the truncation gives ClampByte's bytes (a NaN lane clamps to 0, as ToInt makes it).
void BackgroundRow(const float* shade, uint32_t* row, int width, float p) {
    using Core::Float4;
    const Float4 red(p + 0.1f), blue(p + 0.14f), green(0.02f), scale(255.0f), zero(0.0f), top(255.0f);
    const auto bytes = [&](Float4 x) { return Core::TruncateToInt(Float4::Clamp(x, zero, top)); };
    int x = 0;
    // Whole groups of four take the vector path; the remaining width mod 4 pixels, e.g. two for
    // width 642, fall back to BackgroundPixel.
    for (; x + 4 <= width; x += 4) {
        const Float4 g = Float4::Load(shade + x);
        const Core::Int4 out = Core::Int4(static_cast<int32_t>(0xFF000000u)) | bytes(red * g * scale).ShiftLeft(16) |
                               bytes(green * g * scale).ShiftLeft(8) | bytes(g * blue * scale);
        // _mm_storeu_si128 requires no 16-byte alignment of row + x.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out.v);
    }
    for (; x < width; ++x) row[x] = BackgroundPixel(shade[x], p);
}

} // namespace

// Each row range reads only its own slice of backgroundShade_ and writes only its own frame rows,
// so the parallel ranges never overlap.
void LoadingScreen::FillBackground(FrameBuffer& frame, float time) const {
    if (frame.Width != width_ || frame.Height != height_)
        throw std::invalid_argument("LoadingScreen: frame size must match the screen.");
    // The pulse p swings between 0 and 0.04 with a period of 2π/1.2 ≈ 5.2 s, raising red and blue
    // together.
    const float p = (0.5f + 0.5f * std::sin(1.2f * time)) * 0.04f;
    Rendering::ParallelRender::RowRanges(height_, [&](int start, int end) {
        for (int y = start; y < end; ++y)
            BackgroundRow(backgroundShade_.data() + static_cast<size_t>(y) * width_, frame.Row(y), width_, p);
    });
}

// Writes ball centres into ballX_/ballY_/ballZ_, sets the ball radius through the out-parameter,
// and returns the number of balls.
int LoadingScreen::BuildRingBalls(float progress, float collapse, float& radius) {
    const float f = std::clamp(NanToZero(progress), 0.0f, 1.0f) * static_cast<float>(kRingSlots);
    // With f = 3.25, n is 3 and lead is 0.25: balls 0–2 sit in slots 0–2 and ball 3 at slot 2.25.
    // At progress 1 the cap makes n = kRingSlots−1 and lead clamps to 1, so the last ball reaches
    // its own slot.
    const int n = std::min(static_cast<int>(f), kRingSlots - 1);
    const float lead = std::clamp(f - static_cast<float>(n), 0.0f, 1.0f);
    const float c = NanToZero(collapse);
    for (int i = 0; i <= n; ++i) {
        // The leading ball slides out of the previous one into its own slot.
        const float slot = i < n ? static_cast<float>(i) : static_cast<float>(n - 1) + lead;
        // Slot 0 is at angle π/2, and each further slot steps clockwise by 2π/kRingSlots.
        const float a = kPi / 2.0f - (slot / static_cast<float>(kRingSlots)) * 2.0f * kPi;
        float x = kRingRadius * std::cos(a), y = kRingRadius * std::sin(a);
        // Collapse pulls every centre toward the origin; at c=1 all centres coincide, so the balls
        // merge into one blob.
        if (c > 0.0f) {
            x *= 1.0f - c;
            y *= 1.0f - c;
        }
        ballX_[i] = x;
        ballY_[i] = y;
        ballZ_[i] = 0.0f;
    }
    // Balls swell as they gather: 0.4 at c=0 and 0.64 at c=1.
    radius = (0.6f * c + 1.0f) * kBallRadius;
    return n + 1;
}

// Scales each vertex, rotates it about z by C, then about x by B, then about y by A, and only then
// adds zOffset to z. Normals get the same rotation without scale or offset. count is clamped to
// the mesher's vertex count.
void LoadingScreen::TransformVerts(int count, float angleA, float angleB, float angleC, float scale, float zOffset) {
    const int n = std::clamp(count, 0, mesher_.VertexCount);
    const float ca = std::cos(angleA), sa = std::sin(angleA);
    const float cb = std::cos(angleB), sb = std::sin(angleB);
    const float cc = std::cos(angleC), sc = std::sin(angleC);
    const auto turn = [&](float x, float y, float z, float& ox, float& oy, float& oz) {
        const float x1 = x * cc - y * sc, y1 = x * sc + y * cc;   // C about z
        const float y2 = y1 * cb - z * sb, z2 = y1 * sb + z * cb; // B about x
        ox = x1 * ca + z2 * sa;                                   // A about y
        oy = y2;
        oz = z2 * ca - x1 * sa;
    };
    for (int i = 0; i < n; ++i) {
        turn(mesher_.X[i] * scale, mesher_.Y[i] * scale, mesher_.Z[i] * scale, vx_[i], vy_[i], vz_[i]);
        vz_[i] += zOffset;
        turn(mesher_.NX[i], mesher_.NY[i], mesher_.NZ[i], vnx_[i], vny_[i], vnz_[i]);
    }
}

void LoadingScreen::RenderTextOverlay(FrameBuffer& target, std::string_view text, float alpha) {
    // The negated test also rejects a NaN alpha; nothing is drawn without a font or after Dispose.
    if (!(alpha > 0.01f) || !font_ || textBitmap_.IsDisposed()) return;
    // The bitmap is redrawn only when the text differs from the last drawn; textRedraws_ counts
    // those redraws.
    if (text != lastText_) {
        lastText_.assign(text);
        textBitmap_.Clear(0x00000000u);
        ++textRedraws_;
        if (!text.empty()) {
            const Platform::PointF centre{static_cast<float>(width_) * kTextCentreX,
                                          static_cast<float>(height_) * kTextCentreY};
            // Eight glow copies at the one-pixel offsets around the centre form an outline, and
            // the main colour is drawn over them.
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox)
                    if (ox != 0 || oy != 0)
                        textBitmap_.DrawCentered(text, *font_, kTextGlowColour,
                                                 {centre.X + static_cast<float>(ox), centre.Y + static_cast<float>(oy)});
            textBitmap_.DrawCentered(text, *font_, kTextColour, centre);
        }
        // The composite only visits the box the text covers.
        const std::span<const uint32_t> pixels = textBitmap_.Pixels();
        // With these empty-box defaults the composite loops skip everything when no pixel has
        // alpha, as for empty text.
        textTop_ = height_, textBottom_ = 0, textLeft_ = width_, textRight_ = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if ((pixels[static_cast<size_t>(y) * width_ + x] >> 24) != 0) {
                    textTop_ = std::min(textTop_, y);
                    textBottom_ = y + 1;
                    textLeft_ = std::min(textLeft_, x);
                    textRight_ = std::max(textRight_, x + 1);
                }
    }
    // A mismatched target is skipped quietly; Render has already thrown for that case.
    if (target.Width != width_ || target.Height != height_) return;
    const std::span<const uint32_t> pixels = textBitmap_.Pixels();
    for (int y = textTop_; y < textBottom_; ++y) {
        const uint32_t* src = pixels.data() + static_cast<size_t>(y) * width_;
        uint32_t* dst = target.Row(y);
        for (int x = textLeft_; x < textRight_; ++x) {
            const uint32_t s = src[x];
            if ((s >> 24) == 0) continue;
            // Source alpha is scaled by the fade; a result of 0 leaves the pixel untouched.
            const int a = Core::Num::ToInt(static_cast<float>(s >> 24) * alpha);
            if (a <= 0) continue;
            const uint32_t ua = static_cast<uint32_t>(std::min(a, 255)), keep = 255 - ua;
            const uint32_t d = dst[x];
            uint32_t out = 0xFF000000u;
            // Each channel becomes (ua·s + (255−ua)·d) >> 8, with the result forced opaque; ua
            // 128, s 200 and d 100 give (25600+12700)>>8 = 149.
            for (int shift = 0; shift < 24; shift += 8)
                out |= ((ua * ((s >> shift) & 0xFF) + keep * ((d >> shift) & 0xFF)) >> 8) << shift;
            dst[x] = out;
        }
    }
}

float LoadingScreen::AdvanceClocks(float progress, bool loaded, float t, float dt) {
    // Each frame closes min(1, 6 dt) of the gap.
    if (!std::isnan(progress)) {
        const float step = std::clamp(kSmoothingRate * dt, 0.0f, 1.0f);
        smoothedProgress_ += (progress - smoothedProgress_) * step;
    }
    // While not loaded, the outro start is reset and e is 0. The first loaded frame records t, and
    // e then rises linearly to 1 over kOutroSeconds.
    if (!loaded) {
        outroStart_ = -1.0f;
        return 0.0f;
    }
    if (outroStart_ < 0.0f) outroStart_ = t;
    return std::min(1.0f, (t - outroStart_) / kOutroSeconds);
}

void LoadingScreen::RenderRing(bool loaded, float t, float e) {
    FillBackground(scene_, t);
    // Collapse reaches 1 at kCollapseEnd of the outro; e=0.3 gives SmoothStep(0.5) = 0.5.
    const float collapse = loaded ? SmoothStep(std::min(1.0f, e / kCollapseEnd)) : 0.0f;
    // A and B spin faster as e grows, with small slow wobbles from t; C only wobbles.
    const float angleA = 2.2f * e + 0.22f * std::sin(0.33f * t);
    const float angleB = 0.9f * e + 0.16f * std::sin(0.41f * t);
    const float angleC = 0.1f * std::sin(0.28f * t);
    // Over the outro the blob grows to 1.6× its size and moves −1.6 along z.
    const float scale = 1.0f + 0.6f * e;
    const float zOffset = -1.6f * e;
    float radius = kBallRadius;
    // Once loaded the ring is drawn full, whatever the smoothed progress is.
    const int balls = BuildRingBalls(loaded ? 1.0f : smoothedProgress_, collapse, radius);
    // The sampling box spans ±1.69 in x and y and ±0.76 in z, with 23 cells along z.
    const int m = mesher_.Build({.X = ballX_, .Y = ballY_, .Z = ballZ_, .Count = balls, .Radius = radius},
                                {.Min = {-1.69f, -1.69f, -0.76f},
                                 .Max = {1.69f, 1.69f, 0.76f},
                                 .Cells = {kMeshCellsPerAxis, kMeshCellsPerAxis, 23},
                                 .Iso = 0.42f});
    lastVertexCount_ = m;
    TransformVerts(m, angleA, angleB, angleC, scale, zOffset);
    if (loaded) {
        // Loaded, the fourth argument falls from 4.5 at e=0 to 1.0 at e=1, so the 0.55 floor is
        // not reached in that range. While loading, the third and fourth arguments are both float
        // max.
        rasterizer_.BeginFrame(-3.6f, 60.0f, 0.5f, std::max(0.55f, 4.5f - 3.5f * e), 0.06f, 0.02f, 0.08f);
    } else {
        const float none = std::numeric_limits<float>::max();
        rasterizer_.BeginFrame(-3.6f, 60.0f, none, none, 0.06f, 0.02f, 0.08f);
    }
    // With no vertices, scene_ holds only the background.
    if (m > 0) {
        using Core::Effects::Params::SurfaceEnvBlendMode;
        using Core::Effects::Params::SurfaceTextureMode;
        const Rendering::SurfaceMaterial material{.ColorR = 0.42f, .ColorG = 0.18f, .ColorB = 0.62f,
                                                  .Ambient = 0.06f, .Diffuse = 0.75f, .Specular = 2.2f,
                                                  .SpecularPower = 90.0f, .TextureMode = SurfaceTextureMode::Solid,
                                                  .EnvBlend = 0.35f, .EnvBlendMode = SurfaceEnvBlendMode::Additive,
                                                  .TextureFreqU = 8.0f, .TextureFreqV = 8.0f, .TwoSided = true};
        rasterizer_.RasterizeTriangles(scene_, vx_, vy_, vz_, vnx_, vny_, vnz_, zeros_, zeros_, m, material, 0.4f,
                                       0.85f, -0.55f, 0.0f);
    }
}

void LoadingScreen::ApplyOwnFeedback(bool loaded, float t, float dt, float e, FrameBuffer& target) {
    // Strength is 0.15 while loading and fades linearly to 0 over the outro, e.g. 0.075 at e=0.5.
    const float amount = 0.15f * (loaded ? std::max(0.0f, 1.0f - e) : 1.0f);
    // The record is rebuilt only when the amount changes: once while loading, and on each frame
    // where e moves during the outro.
    if (!feedbackParams_ || amount != feedbackAmount_) {
        FeedbackParams record;
        record.Amount = amount;
        record.Scale = 1.03f;
        record.DriftY = -2.0f;
        record.Wiggle = 0.3f;
        feedbackParams_ = MakeParams(record);
        feedbackAmount_ = amount;
    }
    const float unset = std::numeric_limits<float>::quiet_NaN();
    // Both passes read previousOutput_, last frame's final image, which is overwritten only after
    // the distortion writes target.
    const Rendering::EffectContext feedbackContext{.Time = t, .DeltaTime = dt, .PreviousFrame = &previousOutput_,
                                                   .State = state_, .Params = feedbackParams_,
                                                   .ClipLocalSeconds = unset};
    feedback_.Apply(feedbackContext, scene_, feedbackOut_);
    const Rendering::EffectContext distortionContext{.Time = t, .DeltaTime = dt, .PreviousFrame = &previousOutput_,
                                                     .State = state_, .Params = distortionParams_,
                                                     .ClipLocalSeconds = unset};
    // The distortion reads the feedback result in feedbackOut_ and writes the final image to
    // target.
    distortion_.Apply(distortionContext, feedbackOut_, target);
    previousOutput_.CopyFrom(target);
}

bool LoadingScreen::Render(float progress, bool loaded, float time, float deltaTime, std::string_view text,
                           FrameBuffer& target) {
    // The target must match the constructor size exactly; below, a non-finite time or delta
    // becomes 0 so the clocks and sines stay finite.
    if (target.Width != width_ || target.Height != height_)
        throw std::invalid_argument("LoadingScreen: target must be " + std::to_string(width_) + "x" +
                                    std::to_string(height_) + ".");
    const float t = std::isfinite(time) ? time : 0.0f;
    const float dt = std::isfinite(deltaTime) ? deltaTime : 0.0f;
    const float e = AdvanceClocks(progress, loaded, t, dt);
    RenderRing(loaded, t, e);
    ApplyOwnFeedback(loaded, t, dt, e, target);
    // The status line fades with the collapse.
    const float textAlpha = !loaded ? 1.0f : (e >= kCollapseEnd ? 0.0f : std::max(0.0f, 1.0f - e / kCollapseEnd));
    // The alpha is 1 while loading and 1 − e/kCollapseEnd in the outro: e=0.3 gives 0.5, and from
    // e=0.6 on it is 0.
    RenderTextOverlay(target, text, textAlpha);
    // True only once loaded and e has reached 1, i.e. kOutroSeconds after the first loaded frame.
    return loaded && e >= 1.0f;
}

// Afterwards RenderTextOverlay returns early, while the ring and both effects still draw.
void LoadingScreen::Dispose() {
    font_.reset();
    textBitmap_.Dispose();
}

} // namespace Orvanti::Effects::Modifiers
