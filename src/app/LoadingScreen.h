// The screen shown while a timeline loads: a ring of 3-D metaballs filling clockwise with
// the progress over a pulsing purple background, run through its own feedback and
// distortion modifiers, with the host's status line near the bottom. Once loaded it plays
// a 0.9 s outro (the ring collapses into one growing blob that turns away into fog) and
// then reports that playback may start.
// Everything it draws with (mesher, rasteriser, modifiers, font) is its own, so it can run
// on the main thread while the load task renders through the pipeline's instances.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ILoadingScreen.h"
#include "core/IEffectParams.h"
#include "effects/modifiers/DistortionMapModifier.h"
#include "effects/modifiers/FeedbackModifier.h"
#include "platform/Font.h"
#include "rendering/TextBitmap.h"
#include "rendering/FrameBuffer.h"
#include "rendering/MetaballMesher.h"
#include "rendering/TriangleRasterizer.h"
#include "core/frame/SequencerState.h"

namespace Orvanti::Effects::Modifiers {

class LoadingScreen final : public ILoadingScreen {
public:
    static constexpr int kRingSlots = 24;
    static constexpr int kMaxVertices = 150000;
    static constexpr int kMeshCellsPerAxis = 48;
    static constexpr float kOutroSeconds = 0.9f;

    // Throws std::invalid_argument for sizes the text bitmap refuses (below 1 × 1 or huge).
    LoadingScreen(int width, int height);

    // One frame into target (width × height, else std::invalid_argument). True once the
    // outro has run 0.9 s of `time`, and on every later call while `loaded` stays true.
    bool Render(float progress, bool loaded, float time, float deltaTime, std::string_view text,
                Rendering::FrameBuffer& target) override;
    // Releases the font, then the drawing surface and the bitmap; text is not drawn afterwards.
    void Dispose() override;

    void FillBackground(Rendering::FrameBuffer& frame, float time) const;
    // Places the balls for a progress 0..1 and a collapse 0..1; returns how many, with the radius.
    int BuildRingBalls(float progress, float collapse, float& radius);
    // Scales, turns (C about z, B about x, A about y) and shifts the first `count` mesh vertices.
    void TransformVerts(int count, float angleA, float angleB, float angleC, float scale, float zOffset);
    void RenderTextOverlay(Rendering::FrameBuffer& target, std::string_view text, float alpha);
    static float SmoothStep(float x);
    static int ClampByte(float x);

    int Width() const { return width_; }
    int Height() const { return height_; }
    float SmoothedProgress() const { return smoothedProgress_; }
    float OutroStart() const { return outroStart_; }
    bool HasFont() const { return font_.has_value(); }
    std::span<const float> BallX() const { return ballX_; }
    std::span<const float> BallY() const { return ballY_; }
    // Times the text layer was redrawn (it is redrawn only when the text changes).
    int TextRedraws() const { return textRedraws_; }
    int LastVertexCount() const { return lastVertexCount_; }

private:
    // Smoothed progress and the outro clock; returns the outro phase 0..1 (0 while loading).
    float AdvanceClocks(float progress, bool loaded, float time, float deltaTime);
    // Background, ring mesh and its lighting into scene_.
    void RenderRing(bool loaded, float time, float outro);
    // Own feedback and distortion from scene_ into target, which becomes the next history.
    void ApplyOwnFeedback(bool loaded, float time, float deltaTime, float outro, Rendering::FrameBuffer& target);

    int width_;
    int height_;
    Rendering::TriangleRasterizer rasterizer_;
    Rendering::MetaballMesher mesher_;
    std::array<float, kRingSlots> ballX_{}, ballY_{}, ballZ_{};
    std::vector<float> vx_, vy_, vz_, vnx_, vny_, vnz_;
    std::vector<float> zeros_; // u and v of every vertex
    FeedbackModifier feedback_;
    DistortionMapModifier distortion_;
    Sequencing::SequencerState state_;
    Rendering::FrameBuffer scene_;
    Rendering::FrameBuffer feedbackOut_;
    Rendering::FrameBuffer previousOutput_; // feedback history: last distorted frame, without text
    std::vector<float> backgroundShade_;    // the radial shade g of every pixel; only the pulse moves

    // Text layer.
    std::optional<Platform::Font> font_;
    Platform::TextBitmap textBitmap_;
    std::string lastText_;
    int textTop_ = 0, textBottom_ = 0, textLeft_ = 0, textRight_ = 0; // drawn pixels' box, half-open
    int textRedraws_ = 0;

    Core::Effects::Params::ParamsPtr feedbackParams_; // rebuilt only when its amount changes
    float feedbackAmount_ = -1.0f;
    Core::Effects::Params::ParamsPtr distortionParams_;

    float smoothedProgress_ = 0.0f;
    float outroStart_ = -1.0f; // below 0: no outro running
    int lastVertexCount_ = 0;
};

} // namespace Orvanti::Effects::Modifiers
