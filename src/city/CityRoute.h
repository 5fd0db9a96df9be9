// The camera's path: control points of a uniform Catmull-Rom spline (the first and last
// are phantom end points), sampled by a parameter t in 0..1 that runs uniformly over
// control-point intervals, not over distance.
#pragma once

#include <vector>

namespace Orvanti::Core::City {

struct Vec3f {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
};

struct CityRoute {
    struct Segment {
        int I0 = 0, I1 = 0, I2 = 0, I3 = 0;
        float F = 0.0f;
    };

    std::vector<float> X, Y, Z;
    int Count = 0;
    float TotalLength = 0.0f; // length of the control polygon, phantom segments included

    Segment GetSegment(float t) const;
    static float CatmullRom(float p0, float p1, float p2, float p3, float f);
    // An empty route samples the origin rather than reading outside its arrays.
    Vec3f SamplePosition(float t) const;
    Vec3f SampleForward(float t) const; // unit; (0, 0, 1) on a degenerate stretch
};

} // namespace Orvanti::Core::City
