/*
 * Builds the camera route as a list of axis-parallel street points, then wraps them into a
 * CityRoute. Planner holds the street pitch, the current corridor and the last planned z; Generate
 * walks the billboards in z order, uses PlanPath to jog sideways over cross streets to each
 * billboard's corridor, and finally returns to the centre corridor. The plan points become control
 * points 1..n, with one mirrored phantom point added at each end.
 */
#include "city/RouteGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/Numeric.h"

namespace Orvanti::City {

using namespace Core::City;

namespace {

struct PlanPoint {
    float X, Z;
};

class Planner {
public:
    // p_ is the pitch of one plot plus its street; w_ is the width of all columns.
    explicit Planner(const CitySpec& spec)
        : p_(spec.PlotSize + spec.StreetWidth), columns_(spec.Columns), rows_(spec.Rows),
          w_(static_cast<float>(spec.Columns) * p_) {
        points_.reserve(512);
    }

    // Corridor k is the street line k pitches from the left edge, so the centre column index sits
    // near x = 0.
    float CorridorX(int k) const { return static_cast<float>(k) * p_ - w_ * 0.5f; }

    // Nearest cross street (halves to even).
    float CrossStreetZ(float z) const {
        const int r = std::clamp(Core::Num::RoundEvenToInt(z / p_), 1, std::max(1, rows_ - 1));
        return static_cast<float>(r) * p_;
    }

    int NearestCorridor(float x) const {
        // Only interior streets, 1..Columns − 1, are chosen, never the outer edges.
        return std::clamp(Core::Num::RoundEvenToInt((w_ * 0.5f + x) / p_), 1, std::max(1, columns_ - 1));
    }

    void Add(float x, float z) { points_.push_back({x, z}); }

    void PlanPath(int k, float z) {
        // Staying on the same corridor only extends the path forward; a z not past lastZ_ adds
        // nothing.
        if (k == corridor_) {
            if (z > lastZ_ + 0.01f) {
                Add(CorridorX(k), z);
                lastZ_ = z;
            }
            return;
        }
        const int m = std::abs(k - corridor_);
        const int s = k > corridor_ ? 1 : -1;
        const float z0 = lastZ_;
        // The span is at least two pitches per corridor crossed, so the crossings can spread out
        // even when the target z is close.
        const float span = std::max(z - z0, 2.0f * static_cast<float>(m) * p_);
        // Cross streets are computed first, then walked.
        heights_.clear();
        for (int i = 0; i < m; ++i) {
            // Example: p = 8.5, from corridor 6 to 8 with z0 = 0 and z = 100: m = 2 and span =
            // 100; the crossings land at 33.3 → 34 and 66.7 → 68.
            float h = CrossStreetZ(z0 + (static_cast<float>(i + 1) * span) / static_cast<float>(m + 1));
            // Each crossing lies at least one pitch past the previous one, so the heights rise
            // strictly.
            if (i > 0) h = std::max(h, heights_.back() + p_);
            // This leaves one pitch per remaining crossing before z.
            h = std::min(h, z - static_cast<float>(m - 1 - i) * p_);
            // The first crossing never sits closer than half a pitch to the starting z.
            h = std::max(h, z0 + 0.5f * p_);
            heights_.push_back(h);
        }
        for (int i = 0; i < m; ++i) {
            // Each crossing adds two points at the same z, one per corridor, giving a purely
            // sideways leg.
            Add(CorridorX(corridor_), heights_[static_cast<size_t>(i)]);
            corridor_ += s;
            Add(CorridorX(corridor_), heights_[static_cast<size_t>(i)]);
            lastZ_ = heights_[static_cast<size_t>(i)];
        }
        if (z > lastZ_ + 0.01f) {
            Add(CorridorX(corridor_), z);
            lastZ_ = z;
        }
    }

    float p_;
    int columns_;
    int rows_;
    float w_;
    int corridor_ = 0;
    float lastZ_ = 0.0f;
    std::vector<PlanPoint> points_;
    std::vector<float> heights_;
};

} // namespace

CityRoute RouteGenerator::Generate(const CitySpec& spec, std::span<const BillboardDef> billboards) {
    Planner plan(spec);
    const float p = plan.p_;
    const float length = static_cast<float>(spec.Rows) * p;
    const int centre = spec.Columns / 2;
    plan.corridor_ = centre;
    plan.lastZ_ = 0.0f;
    plan.Add(plan.CorridorX(centre), 0.0f);

    std::vector<BillboardDef> sorted(billboards.begin(), billboards.end());
    // A stable sort keeps billboards with equal Z in their given order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const BillboardDef& a, const BillboardDef& b) { return a.Z < b.Z; });
    for (const BillboardDef& b : sorted) {
        const int k = plan.NearestCorridor(b.X);
        // The approach starts 20 units before the billboard, but never less than two pitches past
        // the last planned z.
        const float approach = std::max(b.Z - 20.0f, plan.lastZ_ + 2.0f * p);
        plan.PlanPath(k, approach);
        // These two points run along corridor k past the billboard, from 1.5 before it to one
        // pitch beyond.
        plan.Add(plan.CorridorX(k), b.Z - 1.5f);
        plan.Add(plan.CorridorX(k), b.Z + p);
        plan.lastZ_ = b.Z + p;
        plan.corridor_ = k;
    }
    // The route returns to the centre corridor one pitch before the far end, then runs straight to
    // the end.
    plan.PlanPath(centre, length - p);
    plan.Add(plan.CorridorX(centre), length);

    const auto& pts = plan.points_;
    const int n = static_cast<int>(pts.size()); // at least 2: the start and the far end
    CityRoute route;
    route.Count = n + 2;
    route.X.resize(static_cast<size_t>(n + 2));
    route.Y.assign(static_cast<size_t>(n + 2), EyeHeight);
    route.Z.resize(static_cast<size_t>(n + 2));
    for (int i = 0; i < n; ++i) {
        route.X[static_cast<size_t>(i + 1)] = pts[static_cast<size_t>(i)].X;
        route.Z[static_cast<size_t>(i + 1)] = pts[static_cast<size_t>(i)].Z;
    }
    // The phantom start mirrors point 2 through point 1 (X0 = 2·X1 − X2), so the spline starts on
    // point 1 with its first leg's direction.
    route.X[0] = route.X[1] - (route.X[2] - route.X[1]);
    route.Z[0] = route.Z[1] - (route.Z[2] - route.Z[1]);
    const size_t last = static_cast<size_t>(n + 1);
    // The phantom end mirrors the second-to-last plan point through the last one in the same way.
    route.X[last] = route.X[last - 1] - route.X[last - 2] + route.X[last - 1];
    route.Z[last] = route.Z[last - 1] - route.Z[last - 2] + route.Z[last - 1];
    float total = 0.0f;
    // Every segment, phantoms included, is summed; Y is constant, so dy is always 0.
    for (size_t i = 1; i <= last; ++i) {
        const float dx = route.X[i] - route.X[i - 1];
        const float dy = route.Y[i] - route.Y[i - 1];
        const float dz = route.Z[i] - route.Z[i - 1];
        total += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    route.TotalLength = total;
    return route;
}

} // namespace Orvanti::City
