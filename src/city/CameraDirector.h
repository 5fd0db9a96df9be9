// Moves the fly-through camera: cruises the route at a constant rate of the route
// parameter, banks into turns, and on request glides to a billboard, holds, lingers and
// snaps back onto the route where the route parameter has meanwhile arrived.
#pragma once

#include "city/CityModel.h"

namespace Orvanti::City {

enum class DirectorState : int { Cruising = 0, Approaching = 1, Fullscreen = 2, Departing = 3 };

class CameraDirector {
public:
    using Vec3f = Core::City::Vec3f;

    CameraDirector(Core::City::CityRoute route, float speed);

    void Update(float time); // time = frame time in seconds
    void StartApproach(const Core::City::BillboardDef& billboard);

    Core::City::CityRoute Route;
    Vec3f Position{};
    Vec3f Forward{0, 0, 1};
    Vec3f Right{1, 0, 0};
    Vec3f Up{0, 1, 0};
    float Roll = 0.0f;
    DirectorState State = DirectorState::Cruising;
    Vec3f StartPosition{}, StartForward{};
    float StartRoll = 0.0f;
    Vec3f TargetPosition{};
    float ApproachSeconds = 0.0f, HoldSeconds = 0.0f, DepartSeconds = 0.0f;
    float PhaseElapsed = 0.0f;
    float RouteT = 0.0f;
    float Speed = 0.0f;
    float PrevForwardX = 0.0f;
    float LastTime = -1.0f;

    void SampleRoute();
    void RebuildBasis();
    void UpdateBanking(float dt);
    void UpdateApproaching(float dt);
    void UpdateFullscreen(float dt);
    void UpdateDeparting(float dt);
};

} // namespace Orvanti::City
