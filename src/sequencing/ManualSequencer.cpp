/*
 * Turns key codes into changes to the manual SequencerState and the pulse, counts down the
 * double-resolution switch, and hands out snapshots whose one-shot flags are cleared once read.
 */
#include "sequencing/ManualSequencer.h"

namespace Orvanti::Sequencing {

namespace {
constexpr float kDoubleResolutionSeconds = 2.0f;
}

ManualSequencer::ManualSequencer() = default;

// The time argument is not used; only deltaTime moves the pulse and the countdown.
void ManualSequencer::Update(float /*time*/, float deltaTime) {
    Pulse.Update(deltaTime);
    if (State.DoubleResolution) {
        DoubleResolutionTimer -= deltaTime;
        if (DoubleResolutionTimer <= 0.0f) State.DoubleResolution = false;
    }
}

SequencerState ManualSequencer::GetState() {
    SequencerState s = State;
    s.FlashIntensity = Pulse.GetPulse();
    // Manual render targets and picture-in-picture always keep their defaults.
    State.CannabisLeafStep = false;
    State.CannabisLeafReset = false;
    return s;
}

void ManualSequencer::OnKeyPressed(int code) {
    // Codes map onto SelectedKind in ranges: 3..9 give 0..6, 32 and 33 give 7 and 8, 51..59 give
    // 9..17, 63 gives 18, 66..71 give 19..24, and 72..77 give 26..31. Codes in no range change
    // nothing.
    if (code >= 3 && code <= 9) {
        State.SelectedKind = code - 3;
    } else if (code == 12) {
        Pulse.Trigger(PulseAttack, PulseRelease);
    } else if (code >= 27 && code <= 29) {
        static const char* const kTexts[] = {"ZOZUVAV", "AWAKE", "FOCUS"};
        TextBlock.Text = kTexts[code - 27];
    } else if (code == 30) {
        State.DoubleResolution = true;
        DoubleResolutionTimer = kDoubleResolutionSeconds;
    } else if (code == 32 || code == 33) {
        State.SelectedKind = code - 32 + 7;
    } else if (code >= 51 && code <= 59) {
        State.SelectedKind = code - 51 + 9;
    } else if (code >= 60 && code <= 62) {
        // Codes 60, 61 and 62 flip switches 0, 1 and 2.
        bool& on = State.LegacyModifierSwitches[static_cast<size_t>(code - 60)];
        on = !on;
    } else if (code == 63) {
        State.SelectedKind = 18;
    } else if (code == 64) {
        State.CannabisLeafStep = true;
    } else if (code == 65) {
        State.CannabisLeafReset = true;
    } else if (code >= 66 && code <= 71) {
        State.SelectedKind = code - 66 + 19;
    } else if (code >= 72 && code <= 77) {
        State.SelectedKind = code - 72 + 26;
    }
}

} // namespace Orvanti::Sequencing
