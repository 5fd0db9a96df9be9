/*
 * Runs a two-phase pulse: Trigger sets the phase lengths and restarts, Update advances time and
 * ends the pulse, and GetPulse eases up to 1 over Attack and then down to 0 over Release.
 */
#include "sequencing/ManualEventState.h"

#include "core/Numeric.h"

namespace Orvanti::Sequencing {

namespace {
// Floor that keeps GetPulse's divisions away from zero.
constexpr float kMinPhaseSeconds = 0.0001f;
}

void ManualEventState::Trigger(float attack, float release) {
    Attack = Core::Num::Max(attack, kMinPhaseSeconds);
    Release = Core::Num::Max(release, kMinPhaseSeconds);
    TotalTime = Attack + Release;
    Elapsed = 0.0f;
    Active = true;
}

void ManualEventState::Update(float deltaTime) {
    if (!Active) return;
    Elapsed += deltaTime;
    if (Elapsed >= TotalTime) {
        Elapsed = TotalTime;
        Active = false;
    }
}

float ManualEventState::GetPulse() const {
    if (!Active || TotalTime <= 0.0f) return 0.0f;
    // With Attack 0.03 and Elapsed 0.015, x is 0.5 and the pulse is 1 - 0.25 = 0.75.
    if (Elapsed <= Attack) return EaseOut(Elapsed / Attack);
    return 1.0f - EaseOut((Elapsed - Attack) / Release);
}

float ManualEventState::EaseOut(float x) {
    const float c = Core::Num::Clamp(x, 0.0f, 1.0f);
    return 1.0f - (1.0f - c) * (1.0f - c);
}

} // namespace Orvanti::Sequencing
