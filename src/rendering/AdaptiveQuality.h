// Frame-time governor: smooths the update interval and moves a quality level in 0..1,
// quickly down when frames get slow and slowly back up. The upper half of the level
// trades ray-march quality only, the lower half resolution only.
#pragma once

namespace Orvanti::Rendering {

class AdaptiveQuality {
public:
    bool Enabled = true;
    float DegradeMs = 100.0f;
    float FloorMs = 150.0f;
    float RaymarchFloor = 0.5f;
    float ResolutionFloor = 0.6f;
    float Level = 1.0f;
    float SmoothedMs = 0.0f; // 0 = no sample yet

    void Update(float frameMs);
    float RaymarchQuality() const;
    float ResolutionScale() const;
};

} // namespace Orvanti::Rendering
