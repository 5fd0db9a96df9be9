/*
 * Builds one building's render mesh in world space: a lit box body and up to seven self-lit quads.
 * Each part is written through AppendQuad with a running vertex counter, and that counter becomes
 * the part's vertex count. The body material comes from the building's style and palette colour.
 * The emissive material comes from its neon colour, or from the window light colour when there is
 * no neon.
 */
#include "city/BuildingGenerator.h"

#include <algorithm>

#include "city/QuadWriter.h"

namespace Orvanti::City {

using namespace Core::City;
using Core::Effects::Params::SurfaceTextureMode;
using Rendering::SurfaceMaterial;

// Styles 1 to 3 get a checker texture whose U and V frequencies set the density of the window
// grid, and a stronger specular than the default. Any other style value, negative ones included,
// takes the solid default.
SurfaceMaterial BuildingGenerator::BodyMaterial(int style, const Rgb& c) {
    SurfaceMaterial m{.ColorR = c.R, .ColorG = c.G, .ColorB = c.B, .Diffuse = 0.9f};
    switch (style) {
    case 1: m.Ambient = 0.05f; m.Specular = 0.65f; m.SpecularPower = 22; m.TextureMode = SurfaceTextureMode::Checker;
        m.TextureFreqU = 7; m.TextureFreqV = 11; break;
    case 2: m.Ambient = 0.06f; m.Specular = 0.8f; m.SpecularPower = 28; m.TextureMode = SurfaceTextureMode::Checker;
        m.TextureFreqU = 10; m.TextureFreqV = 18; break;
    case 3: m.Ambient = 0.04f; m.Specular = 0.9f; m.SpecularPower = 14; m.TextureMode = SurfaceTextureMode::Checker;
        m.TextureFreqU = 5; m.TextureFreqV = 8; break;
    default: m.Ambient = 0.04f; m.Specular = 0.45f; m.SpecularPower = 40; m.TextureMode = SurfaceTextureMode::Solid;
        m.TextureFreqU = 8; m.TextureFreqV = 8; break;
    }
    return m;
}

BuildingMesh BuildingGenerator::Tessellate(const BuildingDef& b, const CityColorPalette& palette) {
    BuildingMesh mesh(BodyCapacity, EmissiveCapacity);
    mesh.BodyMaterial = BodyMaterial(b.Style, PaletteAt(palette.BuildingColors, b.ColorIndex));
    const Rgb& em = b.NeonIndex >= 0 ? PaletteAt(palette.NeonColors, b.NeonIndex) : palette.WindowLightColor;
    // Full ambient lets these quads show their colour whatever the lighting.
    mesh.EmissiveMaterial = SurfaceMaterial{.ColorR = em.R, .ColorG = em.G, .ColorB = em.B, .Ambient = 1.0f,
                                            .SpecularPower = 1.0f, .TextureFreqU = 8.0f, .TextureFreqV = 8.0f};

    const float h = b.Height;
    const float xL = b.X - b.Width * 0.5f, xR = b.X + b.Width * 0.5f;
    const float zN = b.Z - b.Depth * 0.5f, zP = b.Z + b.Depth * 0.5f;

    const VertexArrays body{mesh.X, mesh.Y, mesh.Z, mesh.NX, mesh.NY, mesh.NZ, mesh.U, mesh.V};
    int n = 0;
    // Five faces, each given its outward normal: +z, -z, -x, +x and the roof. There is no bottom
    // face.
    AppendQuad(body, n, {xL, 0, zP}, {xR, 0, zP}, {xR, h, zP}, {xL, h, zP}, 0, 0, 1);
    AppendQuad(body, n, {xR, 0, zN}, {xL, 0, zN}, {xL, h, zN}, {xR, h, zN}, 0, 0, -1);
    AppendQuad(body, n, {xL, 0, zP}, {xL, 0, zN}, {xL, h, zN}, {xL, h, zP}, -1, 0, 0);
    AppendQuad(body, n, {xR, 0, zN}, {xR, 0, zP}, {xR, h, zP}, {xR, h, zN}, 1, 0, 0);
    AppendQuad(body, n, {xL, h, zN}, {xR, h, zN}, {xR, h, zP}, {xL, h, zP}, 0, 1, 0);
    mesh.BodyVertexCount = n;

    const VertexArrays emissive{mesh.EmX, mesh.EmY, mesh.EmZ, mesh.EmNX, mesh.EmNY, mesh.EmNZ, {}, {}};
    int e = 0;
    // Neon needs both a colour and an intensity above 0.001. The band is 5% of the height but at
    // least 0.15. At h = 10 the upper band spans y 6 to 6.5 and the lower one 2 to 2.5. At h = 2
    // the band is 0.15 high.
    if (b.NeonIndex >= 0 && b.NeonIntensity > 0.001f) {
        const float band = std::max(0.15f, 0.05f * h);
        const float u0 = 0.6f * h, u1 = 0.6f * h + band;
        const float l0 = 0.2f * h, l1 = 0.2f * h + band;
        // Setting the bands 0.01 off the walls keeps them in front of the body faces in the depth
        // test rather than fighting with them.
        const float zp = zP + 0.01f, zn = zN - 0.01f;
        auto plusZ = [&](float y0, float y1) {
            AppendQuad(emissive, e, {xL, y0, zp}, {xR, y0, zp}, {xR, y1, zp}, {xL, y1, zp}, 0, 0, 1);
        };
        auto minusZ = [&](float y0, float y1) {
            AppendQuad(emissive, e, {xR, y0, zn}, {xL, y0, zn}, {xL, y1, zn}, {xR, y1, zn}, 0, 0, -1);
        };
        plusZ(u0, u1);
        minusZ(u0, u1);
        // Style 3 adds the upper band on both x sides and a lower band on both z sides.
        if (b.Style == 3) {
            const float xl = xL - 0.01f, xr = xR + 0.01f;
            AppendQuad(emissive, e, {xl, u0, zP}, {xl, u0, zN}, {xl, u1, zN}, {xl, u1, zP}, -1, 0, 0);
            AppendQuad(emissive, e, {xr, u0, zN}, {xr, u0, zP}, {xr, u1, zP}, {xr, u1, zN}, 1, 0, 0);
            plusZ(l0, l1);
            minusZ(l0, l1);
        }
    }
    // The roof light is a single upward quad over the middle 40% of the footprint in each
    // direction, lifted 0.02 above the roof.
    if (b.RoofLight > 0.3f) {
        const float y = h + 0.02f;
        const float x0 = b.X - 0.2f * b.Width, x1 = b.X + 0.2f * b.Width;
        const float z0 = b.Z - 0.2f * b.Depth, z1 = b.Z + 0.2f * b.Depth;
        AppendQuad(emissive, e, {x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, 0, 1, 0);
    }
    mesh.EmissiveVertexCount = e;
    return mesh;
}

} // namespace Orvanti::City
