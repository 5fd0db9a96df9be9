// A phase that advances at a speed which may change between frames without jumping:
// at the frame where the speed changes the phase keeps the value the old speed gives,
// and grows at the new speed from there. Time running backwards starts it over.
#pragma once

namespace Orvanti::Effects::Sources {

class FlightPhase {
public:
    // The phase at time t for this frame's speed; also remembers speed and time.
    // `restart` is the caller's verdict that the clock went back (or this is the first call).
    float Advance(float speed, float t, bool restart);

    double Offset() const { return offset_; }

private:
    double offset_ = 0.0; // added to speed × t; 0 after a restart
    float speed_ = 0.0f;  // the previous call's speed
};

} // namespace Orvanti::Effects::Sources
