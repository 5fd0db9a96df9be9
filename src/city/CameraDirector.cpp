/*
 * Runs the camera as a small state machine advanced once per frame by Update. Cruising samples the
 * route and banks, Approaching glides to a billboard, Fullscreen and Departing hold the camera
 * still, and the camera then snaps back to the route. The route parameter is derived from the
 * absolute frame time, so it keeps advancing in every state. Each pose change is followed by
 * RebuildBasis, so Right and Up stay consistent with Forward and Roll.
 */
#include "city/CameraDirector.h"

#include <cmath>
#include <utility>

#include "core/Numeric.h"

namespace Orvanti::City {

using Core::City::Vec3f;

namespace {
Vec3f Cross(Vec3f a, Vec3f b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
float Length(Vec3f v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }
// This step is used on the first Update, and whenever time goes backwards or is NaN.
constexpr float kFallbackDt = 1.0f / 60.0f;
} // namespace

CameraDirector::CameraDirector(Core::City::CityRoute route, float speed) : Route(std::move(route)), Speed(speed) {
    SampleRoute();
    // Seeding the previous x of Forward means the first banking step sees no turn.
    PrevForwardX = Forward.X;
}

void CameraDirector::SampleRoute() {
    Position = Route.SamplePosition(RouteT);
    Forward = Route.SampleForward(RouteT);
    RebuildBasis();
}

// The reference up is world up tilted by Roll about z. When Forward is parallel to it the cross
// product vanishes, and Right falls back to +x.
void CameraDirector::RebuildBasis() {
    const Vec3f upRef{-std::sin(Roll), std::cos(Roll), 0.0f};
    Vec3f r = Cross(Forward, upRef);
    const float rl = Length(r);
    Right = rl > 0.0001f ? Vec3f{r.X / rl, r.Y / rl, r.Z / rl} : Vec3f{1.0f, 0.0f, 0.0f};
    Vec3f u = Cross(Right, Forward);
    const float ul = Length(u);
    Up = ul > 0.0001f ? Vec3f{u.X / ul, u.Y / ul, u.Z / ul} : u;
}

void CameraDirector::Update(float time) {
    // A route shorter than 0.001, or of NaN length, leaves the whole camera untouched, LastTime
    // included.
    if (!(Route.TotalLength >= 0.001f)) return;
    // Example: speed 10, route length 500 and time 60 give 600 / 500 = 1.2, so RouteT is 0.2.
    RouteT = std::fmod(time * Speed / Route.TotalLength, 1.0f);
    if (std::isnan(RouteT)) RouteT = 0.0f; // an infinite time has no place on the loop
    float dt = LastTime >= 0.0f ? time - LastTime : kFallbackDt;
    if (!(dt >= 0.0f)) dt = kFallbackDt;
    LastTime = time;
    switch (State) {
    case DirectorState::Cruising:
        SampleRoute();
        UpdateBanking(dt);
        break;
    case DirectorState::Approaching: UpdateApproaching(dt); break;
    case DirectorState::Fullscreen: UpdateFullscreen(dt); break;
    case DirectorState::Departing: UpdateDeparting(dt); break;
    }
}

void CameraDirector::UpdateBanking(float dt) {
    // The target roll follows the frame's change in Forward.X: a change of 0.01 gives -0.18, and
    // the result is clamped to ±0.3. Roll eases towards the target with a 0.12 s time constant,
    // closing about 13% of the gap per frame at 60 fps whatever the frame rate.
    const float target = Core::Num::Clamp(-(Forward.X - PrevForwardX) * 18.0f, -0.3f, 0.3f);
    PrevForwardX = Forward.X;
    Roll += (1.0f - std::exp(-dt / 0.12f)) * (target - Roll);
    if (!std::isfinite(Roll)) Roll = 0.0f;
    RebuildBasis();
}

void CameraDirector::StartApproach(const Core::City::BillboardDef& billboard) {
    StartPosition = Position;
    StartForward = Forward;
    StartRoll = Roll;
    // The camera ends 3 units on the -z side of the board, looking along +z at it.
    TargetPosition = {billboard.X, billboard.Y, billboard.Z - 3.0f};
    ApproachSeconds = billboard.ApproachSeconds;
    HoldSeconds = billboard.HoldSeconds;
    DepartSeconds = billboard.DepartSeconds;
    PhaseElapsed = 0.0f;
    State = DirectorState::Approaching;
}

void CameraDirector::UpdateApproaching(float dt) {
    PhaseElapsed += dt;
    const float a = Core::Num::Clamp(PhaseElapsed / ApproachSeconds, 0.0f, 1.0f);
    // Smoothstep: a = 0.25 gives s = 0.156, and a = 0.5 gives 0.5. Forward blends linearly towards
    // +z and is renormalised; when the blend nearly cancels out, the previous Forward is kept.
    const float s = a * a * (3.0f - 2.0f * a);
    Position = {StartPosition.X + (TargetPosition.X - StartPosition.X) * s,
                StartPosition.Y + (TargetPosition.Y - StartPosition.Y) * s,
                StartPosition.Z + (TargetPosition.Z - StartPosition.Z) * s};
    const Vec3f v{(1.0f - s) * StartForward.X, (1.0f - s) * StartForward.Y, (1.0f - s) * StartForward.Z + s};
    const float len = Length(v);
    if (len > 0.0001f) Forward = {v.X / len, v.Y / len, v.Z / len};
    Roll = (1.0f - s) * StartRoll;
    RebuildBasis();
    // The final step snaps to the exact target pose. Any time past ApproachSeconds is dropped
    // rather than carried into the hold.
    if (PhaseElapsed >= ApproachSeconds) {
        Position = TargetPosition;
        Forward = {0.0f, 0.0f, 1.0f};
        Roll = 0.0f;
        RebuildBasis();
        PhaseElapsed = 0.0f;
        State = DirectorState::Fullscreen;
    }
}

void CameraDirector::UpdateFullscreen(float dt) {
    PhaseElapsed += dt;
    if (PhaseElapsed >= HoldSeconds) {
        PhaseElapsed = 0.0f;
        State = DirectorState::Departing;
    }
}

void CameraDirector::UpdateDeparting(float dt) {
    PhaseElapsed += dt;
    if (PhaseElapsed >= DepartSeconds) {
        // Zeroing Roll and resetting PrevForwardX gives the banking step after the snap a zero
        // target, so the roll stays 0.
        Roll = 0.0f;
        SampleRoute();
        PrevForwardX = Forward.X;
        UpdateBanking(dt);
        PhaseElapsed = 0.0f;
        State = DirectorState::Cruising;
    }
}

} // namespace Orvanti::City
