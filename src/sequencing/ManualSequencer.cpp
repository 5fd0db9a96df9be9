#include "sequencing/ManualSequencer.h"

namespace Orvanti::Sequencing {

namespace {
constexpr float kDoubleResolutionSeconds = 2.0f;
}

ManualSequencer::ManualSequencer() = default;

void ManualSequencer::Update(float /*time*/, float deltaTime) {
    Pulse.Update(deltaTime);
    if (DoubleResolution) {
        DoubleResolutionTimer -= deltaTime;
        if (DoubleResolutionTimer <= 0.0f) DoubleResolution = false;
    }
}

SequencerState ManualSequencer::GetState() {
    SequencerState s;
    s.OutputStage = OutputStage;
    s.SelectedKind = SelectedKind;
    s.WarpEnabled = WarpEnabled;
    s.FeedbackEnabled = FeedbackEnabled;
    s.WarpStrength = WarpStrength;
    s.FeedbackAmount = FeedbackAmount;
    s.FeedbackScale = FeedbackScale;
    s.FeedbackCenterX = FeedbackCenterX;
    s.FeedbackCenterY = FeedbackCenterY;
    s.FeedbackDriftX = FeedbackDriftX;
    s.FeedbackDriftY = FeedbackDriftY;
    s.FeedbackRotation = FeedbackRotation;
    s.FeedbackScaleX = FeedbackScaleX;
    s.FeedbackScaleY = FeedbackScaleY;
    s.FeedbackWiggle = FeedbackWiggle;
    s.FeedbackBoundaryMode = FeedbackBoundaryMode;
    s.DoubleResolution = DoubleResolution;
    s.LegacyModifierSwitches = LegacyModifierSwitches;
    s.CannabisLeafStep = CannabisLeafStep;
    s.CannabisLeafReset = CannabisLeafReset;
    s.FlashIntensity = Pulse.GetPulse();
    // Manual render targets and picture-in-picture always keep their defaults.
    CannabisLeafStep = false;
    CannabisLeafReset = false;
    return s;
}

void ManualSequencer::OnKeyPressed(int code) {
    if (code >= 3 && code <= 9) {
        SelectedKind = code - 3;
    } else if (code == 12) {
        Pulse.Trigger(PulseAttack, PulseRelease);
    } else if (code >= 27 && code <= 29) {
        static const char* const kTexts[] = {"ZOZUVAV", "AWAKE", "FOCUS"};
        TextBlock.Text = kTexts[code - 27];
    } else if (code == 30) {
        DoubleResolution = true;
        DoubleResolutionTimer = kDoubleResolutionSeconds;
    } else if (code == 32 || code == 33) {
        SelectedKind = code - 32 + 7;
    } else if (code >= 51 && code <= 59) {
        SelectedKind = code - 51 + 9;
    } else if (code >= 60 && code <= 62) {
        LegacyModifierSwitches[static_cast<size_t>(code - 60)] = !LegacyModifierSwitches[static_cast<size_t>(code - 60)];
    } else if (code == 63) {
        SelectedKind = 18;
    } else if (code == 64) {
        CannabisLeafStep = true;
    } else if (code == 65) {
        CannabisLeafReset = true;
    } else if (code >= 66 && code <= 71) {
        SelectedKind = code - 66 + 19;
    } else if (code >= 72 && code <= 77) {
        SelectedKind = code - 72 + 26;
    }
}

} // namespace Orvanti::Sequencing
