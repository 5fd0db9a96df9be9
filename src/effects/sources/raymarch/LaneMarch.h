// The sphere-tracing march of several rays at once, shared by the ray-marched effects.
// Every lane follows the scalar march step for step: it starts at Start, stops as a hit
// when its distance falls below HitEpsilon (keeping the t it was sampled at), and stops as
// a miss once the advanced t exceeds MaxDistance; stopped lanes are masked, neither moved
// nor tested again. A NaN distance never hits and keeps its lane running to the step limit.
//
// V is Float4 (four rays) or LaneBlock<N> (4 × N rays). With N > 1 the N independent
// dependency chains of one step sit in one instruction stream, which is what makes the
// 4-lane march pay: a single group's step is one long chain of dependent operations.
// The block runs until all its lanes have stopped, so a finished group may be evaluated
// (masked) a few more steps; per-lane results are the same as marching each group alone.
#pragma once

#include <limits>

#include "effects/sources/sdf/LaneMath.h"
#include "effects/sources/sdf/SdfVec3.h"

namespace Orvanti::Effects::Sources {

// Groups of four rays the effects' rows march together. Measured one thread, 1280×720, on
// the infinite structure: two groups march a sine-free scene about 1.4× as fast as one, four
// spill registers and fall below one; on its preset 1 (sine-heavy) two are about 1.15× one.
inline constexpr int kInterleavedGroups = 2;

struct LaneMarchLimits {
    float Start = 0.01f;
    float HitEpsilon = 0.003f;
    float MaxDistance = 28.0f;
    float StepScale = 0.85f;
    int MaxSteps = 56;  // 0 or less: no step, every lane a miss at Start
    // Stop a lane, as a miss, once its t is NaN: every later sample would be at a NaN point
    // and miss too, so only the wasted steps go (for fields whose NaN distances stay NaN).
    bool StopOnNaN = false;
};

// Marches the rays origin + dir × t through `scene` (a callable taking x, y, z lane values
// by reference, which it may overwrite, and the mask of the lanes still marching, and
// returning distances; what it returns in stopped lanes is not used). Each step advances by
// the distance times `stepScale`(x, y, z) of the same point, asked before the scene, and is
// shown to observe(distance, t, active) before its hit test: the distance, the t it was
// sampled at and the lanes still marching (e.g. to notice a ray that passed close by a
// surface). Leaves each lane's final t in `t` and an all-ones mask in `hit` for hits.
// Returns the number of scene evaluations made (one per step for the whole block).
// limits.StepScale is not read.
template <class V, class Scene, class StepScale, class Observe>
int MarchLiveLanesObserved(const Scene& scene, const StepScale& stepScale, const Observe& observe, SdfVec3 origin,
                           const V& dirX, const V& dirY, const V& dirZ, const LaneMarchLimits& limits, V& t, V& hit) {
    const V ox(origin.x), oy(origin.y), oz(origin.z);
    const V epsilon(limits.HitEpsilon), maxDistance(limits.MaxDistance);
    t = V(limits.Start);
    hit = V(0.0f);
    V active = V(0.0f) < V(1.0f);
    int steps = 0;
    while (steps < limits.MaxSteps) {
        V px = dirX * t + ox;
        V py = dirY * t + oy;
        V pz = dirZ * t + oz;
        const V scale = stepScale(px, py, pz);
        const V dist = scene(px, py, pz, static_cast<const V&>(active));
        ++steps;
        observe(dist, static_cast<const V&>(t), static_cast<const V&>(active));
        const V newHit = active & (dist < epsilon);
        hit = hit | newHit;
        active = Lanes::AndNot(newHit, active);
        t = Lanes::Select(active, dist * scale + t, t);
        active = Lanes::AndNot(maxDistance < t, active);
        if (limits.StopOnNaN) {
            const float infinity = std::numeric_limits<float>::infinity();
            active = active & ((t < V(infinity)) | (t > V(-infinity)));  // false only for NaN
        }
        if (!Lanes::Any(active)) break;
    }
    return steps;
}

// The same without an observer.
template <class V, class Scene, class StepScale>
int MarchLiveLanesScaled(const Scene& scene, const StepScale& stepScale, SdfVec3 origin, const V& dirX,
                         const V& dirY, const V& dirZ, const LaneMarchLimits& limits, V& t, V& hit) {
    const auto unobserved = [](const V&, const V&, const V&) {};
    return MarchLiveLanesObserved(scene, stepScale, unobserved, origin, dirX, dirY, dirZ, limits, t, hit);
}

// The march with one step factor, limits.StepScale, for every point, the scene told which
// lanes still march (see MarchLiveLanesObserved).
template <class V, class Scene>
int MarchLiveLanes(const Scene& scene, SdfVec3 origin, const V& dirX, const V& dirY, const V& dirZ,
                   const LaneMarchLimits& limits, V& t, V& hit) {
    const V scale(limits.StepScale);
    const auto constant = [&scale](const V&, const V&, const V&) { return scale; };
    return MarchLiveLanesScaled(scene, constant, origin, dirX, dirY, dirZ, limits, t, hit);
}

// The same with a scene of x, y, z alone.
template <class V, class Scene>
int MarchLanes(const Scene& scene, SdfVec3 origin, const V& dirX, const V& dirY, const V& dirZ,
               const LaneMarchLimits& limits, V& t, V& hit) {
    const auto everyLane = [&scene](V& x, V& y, V& z, const V&) { return scene(x, y, z); };
    return MarchLiveLanes(everyLane, origin, dirX, dirY, dirZ, limits, t, hit);
}

// MarchLiveLanes that also marks in `grazed` the lanes whose ray came near a surface it did
// not stop on: a step's distance fell below closeness × t and a later step's distance grew
// again (the ray passed a local minimum of the field). A hit's final approach, where the
// distance only shrinks, does not mark. `laneSteps` receives the steps each lane took. The
// same t and hit as MarchLiveLanes, step for step.
template <class V, class Scene>
int MarchLiveLanesGrazing(const Scene& scene, SdfVec3 origin, const V& dirX, const V& dirY, const V& dirZ,
                          const LaneMarchLimits& limits, float closeness, V& t, V& hit, V& grazed, V& laneSteps) {
    const V near(closeness), one(1.0f), scale(limits.StepScale);
    grazed = V(0.0f);
    laneSteps = V(0.0f);
    V wasClose(0.0f), previous(0.0f);
    const auto observe = [&](const V& dist, const V& at, const V& active) {
        laneSteps = laneSteps + (active & one);
        grazed = grazed | (wasClose & (previous < dist) & active);
        wasClose = wasClose | (active & (dist < near * at));
        previous = dist;
    };
    const auto constant = [&scale](const V&, const V&, const V&) { return scale; };
    return MarchLiveLanesObserved(scene, constant, observe, origin, dirX, dirY, dirZ, limits, t, hit);
}

} // namespace Orvanti::Effects::Sources
