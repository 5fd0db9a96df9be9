/*
 * Builds a CompiledCity from a validated spec by walking the plot grid row by row, drawing each
 * plot's values from one SeededRandom in a fixed order. Buildings and meshes are appended
 * together, so Buildings[i] and Meshes[i] belong to each other, and each index is also filed into
 * its chunk's list. Billboards are then chosen among the finished buildings, and the route is
 * built from them. The traffic lanes draw from the same sequence last, so any change to an earlier
 * draw shifts every later value.
 */
#include "city/CityGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "city/BuildingGenerator.h"
#include "city/RouteGenerator.h"
#include "core/Numeric.h"

namespace Orvanti::City {

using namespace Core::City;

namespace {

float U01(SeededRandom& rng) { return static_cast<float>(rng.NextDouble()); }

// Far more plots than any city shown needs; keeps a runaway spec from exhausting memory.
constexpr long long kMaxPlots = 1'000'000;
constexpr int kMaxBillboards = 4096;

void Fail(const std::string& what) { throw std::invalid_argument("Invalid city description: " + what); }

} // namespace

void CityGenerator::Validate(const CitySpec& spec) {
    // Empty colour lists would make PaletteAt reduce an index modulo zero. The long long product
    // keeps a large Rows × Columns from overflowing int.
    if (!spec.Palette) Fail("no palette.");
    if (spec.Palette->BuildingColors.empty()) Fail("BuildingColors is empty.");
    if (spec.Palette->NeonColors.empty()) Fail("NeonColors is empty.");
    if (spec.Rows < 2) Fail("Rows must be at least 2.");
    if (spec.Columns < 1) Fail("Columns must be at least 1.");
    if (spec.Columns < 2 && spec.BillboardCount > 0) Fail("Columns must be at least 2 when billboards are requested.");
    if (static_cast<long long>(spec.Rows) * spec.Columns > kMaxPlots) Fail("too many plots.");
    if (spec.BillboardCount > kMaxBillboards) Fail("too many billboards.");
    // Each test is a negated comparison, so NaN fails it as well. The sum check catches two finite
    // sizes whose sum overflows to infinity.
    const float p = spec.PlotSize + spec.StreetWidth;
    if (!std::isfinite(spec.PlotSize) || !std::isfinite(spec.StreetWidth) || !(spec.PlotSize > 0.0f) ||
        !(spec.StreetWidth >= 0.0f) || !std::isfinite(p))
        Fail("PlotSize must be positive and StreetWidth not negative, both finite.");
    // Generate clamps heights to [MinHeight, 1.3 × MaxHeight], and std::clamp needs its lower
    // bound not to exceed its upper bound.
    if (!std::isfinite(spec.MinHeight) || !std::isfinite(spec.MaxHeight) || !(spec.MinHeight <= 1.3f * spec.MaxHeight))
        Fail("MinHeight must not exceed 1.3 x MaxHeight, both finite.");
    // With NaN, the skip comparison in Generate is always false, so every plot would be built.
    if (std::isnan(spec.BuildProbability)) Fail("BuildProbability is NaN.");
}

std::vector<VehicleLane> CityGenerator::GenerateLanes(const CitySpec& spec, float laneLength, SeededRandom& rng) {
    const float p = spec.PlotSize + spec.StreetWidth;
    const int c = spec.Columns;
    // cx is the boundary between columns c/2 - 1 and c/2, which is the middle of the street there.
    // With 10 columns and p = 10 it is 5·10 - 50 = 0, between buildings centred at -5 and 5.
    const float cx = static_cast<float>(c / 2) * p - p * static_cast<float>(c) * 0.5f;
    const int neonCount = static_cast<int>(spec.Palette->NeonColors.size());
    auto makeLane = [&](float x, float y, float direction, float speed, int count) {
        VehicleLane lane;
        lane.Vehicles.reserve(static_cast<size_t>(count));
        // Each vehicle takes six draws in this order; reordering them changes every value drawn
        // after.
        for (int i = 0; i < count; ++i) {
            VehicleDef v;
            v.Width = U01(rng) * 0.4f + 0.8f;
            v.Height = U01(rng) * 0.4f + 0.6f;
            v.Length = U01(rng) * 0.8f + 1.8f;
            v.Position = U01(rng) * laneLength;
            v.ColorIndex = rng.Next(neonCount);
            v.SpeedFactor = U01(rng) * 0.6f + 0.7f;
            lane.Vehicles.push_back(v);
        }
        lane.X = x;
        lane.Y = y;
        lane.Direction = direction;
        lane.Speed = speed;
        lane.Length = laneLength;
        return lane;
    };
    std::vector<VehicleLane> lanes;
    lanes.push_back(makeLane(cx + 0.5f, 0.0f, 1.0f, 7.0f, 5));
    lanes.push_back(makeLane(cx - 0.5f, 0.0f, -1.0f, 8.0f, 5));
    lanes.push_back(makeLane(cx, 12.0f, 1.0f, 14.0f, 3));
    return lanes;
}

CompiledCity CityGenerator::Generate(const CitySpec& spec) {
    Validate(spec);
    const CityColorPalette& palette = *spec.Palette;
    SeededRandom rng(spec.Seed);
    const int C = spec.Columns, R = spec.Rows;
    const float p = spec.PlotSize + spec.StreetWidth;
    const float W = static_cast<float>(C) * p;
    const float L = static_cast<float>(R) * p;
    // Chunks cover 4 columns by 6 rows. 10 columns and 20 rows give 3 × 4 = 12 chunks, with the
    // last column and row of chunks only partly filled.
    const int CC = Core::Num::ToInt(std::ceil(static_cast<float>(C) * 0.25f));
    const int CR = Core::Num::ToInt(std::ceil(static_cast<float>(R) / 6.0f));

    CompiledCity city;
    std::vector<std::vector<int>> chunkLists(static_cast<size_t>(CC) * static_cast<size_t>(CR));
    const int buildingColors = static_cast<int>(palette.BuildingColors.size());
    const int neonColors = static_cast<int>(palette.NeonColors.size());

    for (int i = 0; i < R; ++i) {
        for (int j = 0; j < C; ++j) {
            // The first draw decides whether the plot is built. A skipped plot uses only this one
            // value.
            const double first = rng.NextDouble();
            if (first > static_cast<double>(spec.BuildProbability)) continue;
            BuildingDef b;
            b.X = (static_cast<float>(j) + 0.5f) * p - W * 0.5f;
            b.Z = (static_cast<float>(i) + 0.5f) * p;
            b.Width = (U01(rng) * 0.4f + 0.6f) * spec.PlotSize;
            b.Depth = (U01(rng) * 0.4f + 0.6f) * spec.PlotSize;
            const float raw = U01(rng) * (spec.MaxHeight - spec.MinHeight) + spec.MinHeight;
            // The height factor peaks at 1.3 in the middle column and falls towards the edges.
            // With 10 columns, j = 5 gives 1.3, j = 9 gives 0.82 and j = 0 gives 0.7.
            const float centre =
                (1.0f - (std::fabs(static_cast<float>(j) - static_cast<float>(C) * 0.5f) * 2.0f) / static_cast<float>(C)) *
                    0.6f + 0.7f;
            b.Height = std::clamp(raw * centre, spec.MinHeight, 1.3f * spec.MaxHeight);
            b.ColorIndex = rng.Next(buildingColors);
            if (rng.NextDouble() < 0.55) {
                b.NeonIndex = rng.Next(neonColors);
                b.NeonIntensity = U01(rng) * 0.8f + 0.2f;
            } else {
                b.NeonIndex = -1;
                b.NeonIntensity = 0.0f;
            }
            b.RoofLight = U01(rng);
            b.Seed = rng.Next();
            // Height is tested before strong neon or a bright roof light, so a tall building
            // always takes style 2.
            if (b.Height > spec.MaxHeight * 0.8f) b.Style = 2;
            else if (b.NeonIndex >= 0 && b.NeonIntensity > 0.6f) b.Style = 3;
            else if (b.RoofLight > 0.5f) b.Style = 1;
            else b.Style = 0;
            // This is a row-major chunk index. Plots are visited in order, so each chunk's list
            // comes out ascending.
            b.ChunkIndex = std::clamp(i / 6, 0, CR - 1) * CC + std::clamp(j / 4, 0, CC - 1);
            const int index = static_cast<int>(city.Buildings.size());
            city.Buildings.push_back(b);
            city.Meshes.push_back(BuildingGenerator::Tessellate(b, palette));
            chunkLists[static_cast<size_t>(b.ChunkIndex)].push_back(index);
        }
    }

    city.Chunks.reserve(chunkLists.size());
    for (int ci = 0; ci < CR; ++ci) {
        for (int cj = 0; cj < CC; ++cj) {
            CityChunk chunk;
            chunk.MinX = static_cast<float>(cj) * (4.0f * p) - W * 0.5f;
            chunk.MaxX = chunk.MinX + 4.0f * p;
            chunk.MinZ = static_cast<float>(ci) * (6.0f * p);
            chunk.MaxZ = chunk.MinZ + 6.0f * p;
            chunk.BuildingIndices = std::move(chunkLists[static_cast<size_t>(ci * CC + cj)]);
            city.Chunks.push_back(std::move(chunk));
        }
    }

    const int n = std::max(0, spec.BillboardCount);
    // Targets are spread evenly along the length: L = 200 with 3 billboards gives z = 50, 100 and
    // 150. A candidate must lie within 0.45 of the spacing from its target, so no building can
    // serve two targets, and within the middle 80% of the width. The score favours height and
    // penalises distance from the target and from x = 0. On a tie, the first building in plot
    // order is kept.
    const float spacing = L / static_cast<float>(n + 1);
    for (int k = 0; k < n; ++k) {
        const float target = static_cast<float>(k + 1) * spacing;
        float best = std::numeric_limits<float>::lowest();
        const BuildingDef* chosen = nullptr;
        for (const BuildingDef& b : city.Buildings) {
            const float dz = std::fabs(b.Z - target);
            if (dz > 0.45f * spacing || std::fabs(b.X) > 0.4f * W) continue;
            const float score = b.Height - 0.6f * dz - 0.4f * std::fabs(b.X);
            if (score > best) {
                best = score;
                chosen = &b;
            }
        }
        // A target with no candidate gets no billboard, but later boards keep their own k, so
        // Index values can skip.
        if (!chosen) continue;
        BillboardDef bb;
        bb.X = chosen->X;
        bb.Y = 0.5f * chosen->Height;
        // The board sits 0.05 in front of the building's -z face, at half its height. Its width is
        // capped at 5.5 with a 16:9 height, and the camera leaves the route 14 units before it.
        bb.Z = chosen->Z - 0.5f * chosen->Depth - 0.05f;
        bb.NormalX = 0.0f;
        bb.NormalZ = -1.0f;
        bb.Width = std::min(5.5f, chosen->Width);
        bb.Height = bb.Width / 1.7777778f;
        bb.Index = k;
        bb.TriggerZ = bb.Z - 14.0f;
        city.Billboards.push_back(bb);
    }

    // The route needs the finished billboards. The lanes draw from rng after every building draw.
    city.Route = RouteGenerator::Generate(spec, city.Billboards);
    city.Lanes = GenerateLanes(spec, L, rng);
    city.Palette = spec.Palette;
    city.Width = W;
    city.Length = L;
    city.ChunkColumns = CC;
    city.ChunkRows = CR;
    city.ChunkWidth = 4.0f * p;
    city.ChunkDepth = 6.0f * p;
    return city;
}

} // namespace Orvanti::City
