// The per-step snapshot of the manual controls handed to every effect. Plain and mutable:
// the sequencer fills a fresh one each step; the pipeline makes per-layer copies.
#pragma once

#include <array>
#include <cstdint>

namespace Orvanti::Sequencing {

class SequencerState {
public:
    int32_t OutputStage = 2;      // 0 source, 1 after warp, 2 after feedback
    int32_t SelectedKind = 0;     // SourceEffectKind value
    float WarpStrength = 1.0f;
    float FeedbackAmount = 0.35f;
    float FeedbackScale = 0.97f;
    float FeedbackCenterX = 0.5f;
    float FeedbackCenterY = 0.5f;
    float FeedbackDriftX = 0.0f;
    float FeedbackDriftY = 0.0f;
    float FeedbackRotation = 0.0f;
    float FeedbackScaleX = 1.0f;
    float FeedbackScaleY = 1.0f;
    float FeedbackWiggle = 1.0f;
    int32_t FeedbackBoundaryMode = 0; // Clamp 0, Wrap 1, Mirror 2
    float FlashIntensity = 0.0f;
    int32_t TexTargetKind = -1;
    int32_t PipTargetKind = -1;
    float PipProgress = 0.0f;
    bool WarpEnabled = false;
    bool FeedbackEnabled = false;
    bool DoubleResolution = false;
    // Kaleidoscope, ColorGrading, DistortionMap, Glitcher, Posterize, Contour, Bloom
    std::array<bool, 7> LegacyModifierSwitches{};
    bool CannabisLeafStep = false;
    bool CannabisLeafReset = false;
    // Kaleidoscope, ColorGrading, DistortionMap, Warp, Feedback
    std::array<bool, 5> TexTargetModifiers{};
    std::array<bool, 5> PipTargetModifiers{};
    bool PipVisible = false;
    bool PipClosing = false;
};

// Driven by the host once per fixed step.
class ISequencer {
public:
    virtual ~ISequencer() = default;
    virtual void Update(float time, float deltaTime) = 0;
    virtual SequencerState GetState() = 0;
};

} // namespace Orvanti::Sequencing
