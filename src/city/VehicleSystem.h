// Moves and draws the city's traffic: boxes on two street lanes and one flying lane,
// each with coloured headlights and red tail lights, drawn in view space.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "city/CityModel.h"
#include "rendering/FrameBuffer.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::City {

class VehicleSystem {
public:
    using Vec3f = Core::City::Vec3f;

    // Borrows the lanes (the city's own; Update moves their vehicles).
    VehicleSystem(std::vector<Core::City::VehicleLane>& lanes, std::shared_ptr<Core::City::CityColorPalette> palette);

    void Update(float dt);
    void Render(Rendering::FrameBuffer& target, Rendering::TriangleRasterizer& rasterizer, Vec3f camera, Vec3f right,
                Vec3f up, Vec3f forward, Vec3f light, float nearDepth, float farDepth, float flash);

    static void ToViewSpace(std::span<float> x, std::span<float> y, std::span<float> z, std::span<float> nx,
                            std::span<float> ny, std::span<float> nz, int count, Vec3f camera, Vec3f right, Vec3f up,
                            Vec3f forward);

    std::vector<Core::City::VehicleLane>& Lanes;
    std::shared_ptr<Core::City::CityColorPalette> Palette;

private:
    static constexpr size_t kScratch = 32;
    using Scratch = std::array<float, kScratch>;
    Scratch bx_{}, by_{}, bz_{}, bnx_{}, bny_{}, bnz_{};
    Scratch lx_{}, ly_{}, lz_{}, lnx_{}, lny_{}, lnz_{};

    void TessellateBox(const Core::City::VehicleDef& v, float laneX, float laneY, float z, int& count);
    void TessellateLights(const Core::City::VehicleDef& v, const Core::City::VehicleLane& lane, int& count);
};

} // namespace Orvanti::City
