/*
 * Moves and draws the vehicles of lanes it holds by reference. Update advances each vehicle along
 * its lane and wraps it at the lane ends. Render skips vehicles outside the depth window, builds a
 * box and two light quads into fixed scratch arrays, transforms them into view space in place, and
 * rasterizes the body, headlights and tail lights with separate materials. The scratch arrays are
 * members, so one instance must not render from two threads at once.
 */
#include "city/VehicleSystem.h"

#include "city/QuadWriter.h"
#include "city/ViewSpace.h"

namespace Orvanti::City {

using namespace Core::City;
using Rendering::SurfaceMaterial;

// Lanes is a reference, so the vector passed here must outlive this object.
VehicleSystem::VehicleSystem(std::vector<VehicleLane>& lanes, std::shared_ptr<CityColorPalette> palette)
    : Lanes(lanes), Palette(std::move(palette)) {}

void VehicleSystem::Update(float dt) {
    for (VehicleLane& lane : Lanes) {
        for (VehicleDef& v : lane.Vehicles) {
            v.Position += lane.Direction * lane.Speed * v.SpeedFactor * dt;
            // The position wraps by at most one lane length per call, so this assumes a per-frame
            // step shorter than the lane.
            if (v.Position > lane.Length) v.Position -= lane.Length;
            if (v.Position < 0.0f) v.Position += lane.Length;
        }
    }
}

void VehicleSystem::ToViewSpace(std::span<float> x, std::span<float> y, std::span<float> z, std::span<float> nx,
                                std::span<float> ny, std::span<float> nz, int count, Vec3f c, Vec3f r, Vec3f u,
                                Vec3f f) {
    // The same arrays serve as source and destination, so the transform runs in place.
    City::ToViewSpace(ViewBasis{c, r, u, f}, VertexSpans{x, y, z, nx, ny, nz}, MutableVertexSpans{x, y, z, nx, ny, nz},
                      count);
}

// Five quads (top, +z, −z, −x, +x; no bottom) give 30 vertices, which fit the 32-entry scratch
// arrays.
void VehicleSystem::TessellateBox(const VehicleDef& v, float laneX, float laneY, float z, int& count) {
    const float x0 = laneX - 0.5f * v.Width, x1 = laneX + 0.5f * v.Width;
    const float y0 = laneY, y1 = laneY + v.Height;
    const float z0 = z - 0.5f * v.Length, z1 = z + 0.5f * v.Length;
    // The empty U and V spans mean no texture coordinates are written.
    const VertexArrays a{bx_, by_, bz_, bnx_, bny_, bnz_, {}, {}};
    AppendQuad(a, count, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, 0, 1, 0);
    AppendQuad(a, count, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, 0, 0, 1);
    AppendQuad(a, count, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, 0, 0, -1);
    AppendQuad(a, count, {x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, -1, 0, 0);
    AppendQuad(a, count, {x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, 1, 0, 0);
}

void VehicleSystem::TessellateLights(const VehicleDef& v, const VehicleLane& lane, int& count) {
    const float xa = lane.X - 0.3f * v.Width, xb = lane.X + 0.3f * v.Width;
    const float lh = 0.35f * v.Height;
    const float ly0 = lane.Y + 0.5f * v.Height - 0.5f * lh, ly1 = ly0 + lh;
    // The headlight quad sits on the end facing the lane direction and the tail quad on the
    // opposite end; both are 60% of the width and 35% of the height, centred at mid-height.
    const float zh = v.Position + lane.Direction * 0.5f * v.Length;
    const float zt = v.Position - 0.5f * v.Length * lane.Direction;
    const VertexArrays a{lx_, ly_, lz_, lnx_, lny_, lnz_, {}, {}};
    // The light normals point along the direction of travel for the front quad and against it for
    // the rear quad.
    AppendQuad(a, count, {xa, ly0, zh}, {xb, ly0, zh}, {xb, ly1, zh}, {xa, ly1, zh}, 0, 0, lane.Direction);
    AppendQuad(a, count, {xa, ly0, zt}, {xb, ly0, zt}, {xb, ly1, zt}, {xa, ly1, zt}, 0, 0, -lane.Direction);
}

void VehicleSystem::Render(Rendering::FrameBuffer& target, Rendering::TriangleRasterizer& rasterizer, Vec3f c,
                           Vec3f r, Vec3f u, Vec3f f, Vec3f light, float nearDepth, float farDepth, float flash) {
    static constexpr SurfaceMaterial kTail{.ColorR = 0.9f, .ColorG = 0.1f, .ColorB = 0.05f, .Ambient = 1.0f,
                                           .SpecularPower = 1.0f, .TextureFreqU = 8.0f, .TextureFreqV = 8.0f};
    for (const VehicleLane& lane : Lanes) {
        const SurfaceMaterial body{.ColorR = 0.07f, .ColorG = 0.07f, .ColorB = 0.09f, .Ambient = 0.05f,
                                   .Diffuse = 0.4f, .Specular = 0.1f, .SpecularPower = 8.0f,
                                   .TextureFreqU = 8.0f, .TextureFreqV = 8.0f};
        for (const VehicleDef& v : lane.Vehicles) {
            // The depth along forward uses only x and z, ignoring height; the window is widened by
            // the vehicle length so that partly visible vehicles still draw.
            const float e = (lane.X - c.X) * f.X + (v.Position - c.Z) * f.Z;
            if (nearDepth - v.Length > e || e > farDepth + v.Length) continue;
            int n = 0;
            TessellateBox(v, lane.X, lane.Y, v.Position, n);
            ToViewSpace(bx_, by_, bz_, bnx_, bny_, bnz_, n, c, r, u, f);
            rasterizer.RasterizeTriangles(target, bx_, by_, bz_, bnx_, bny_, bnz_, n, body, light.X, light.Y,
                                          light.Z, flash);

            // A negative ColorIndex gives a warm white headlight; otherwise the colour comes from
            // the palette's neon colours.
            const Rgb head = v.ColorIndex < 0 ? Rgb{1.0f, 0.85f, 0.5f} : PaletteAt(Palette->NeonColors, v.ColorIndex);
            const SurfaceMaterial headMat{.ColorR = head.R, .ColorG = head.G, .ColorB = head.B, .Ambient = 1.0f,
                                          .SpecularPower = 1.0f, .TextureFreqU = 8.0f, .TextureFreqV = 8.0f};
            int m = 0;
            TessellateLights(v, lane, m);
            // All 12 light vertices are transformed at once; the first 6 form the headlight quad.
            ToViewSpace(lx_, ly_, lz_, lnx_, lny_, lnz_, m, c, r, u, f);
            // Only the body receives the flash; both light passes use 0.
            rasterizer.RasterizeTriangles(target, lx_, ly_, lz_, lnx_, lny_, lnz_, 6, headMat, light.X, light.Y,
                                          light.Z, 0.0f);
            // The rasterizer reads from index 0, so the tail quad's 6 vertices are copied to the
            // front before the second light pass.
            for (size_t k = 0; k < 6; ++k) {
                lx_[k] = lx_[k + 6]; ly_[k] = ly_[k + 6]; lz_[k] = lz_[k + 6];
                lnx_[k] = lnx_[k + 6]; lny_[k] = lny_[k + 6]; lnz_[k] = lnz_[k + 6];
            }
            rasterizer.RasterizeTriangles(target, lx_, ly_, lz_, lnx_, lny_, lnz_, 6, kTail, light.X, light.Y,
                                          light.Z, 0.0f);
        }
    }
}

} // namespace Orvanti::City
