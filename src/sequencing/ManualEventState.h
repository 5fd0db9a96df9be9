// The manual pulse envelope: eased attack up to 1, eased release back to 0.
#pragma once

namespace Orvanti::Sequencing {

class ManualEventState {
public:
    float Elapsed = 0.0f;
    float TotalTime = 0.0f;
    float Attack = 0.0f;
    float Release = 0.0f;
    bool Active = false;

    // Restarts from zero even while a pulse runs.
    void Trigger(float attack, float release);
    void Update(float deltaTime);
    float GetPulse() const;
    static float EaseOut(float x);
};

} // namespace Orvanti::Sequencing
