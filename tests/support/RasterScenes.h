// A fixed set of rasteriser scenes that together reach every shading branch and every
// awkward triangle shape: lit clouds with fog, each texture and environment mode, values
// outside the enumerations, sub-pixel, sliver, huge and border-crossing triangles, and
// wire edges over a filled surface. Rendering a scene is deterministic for a given
// setting of the 4-lane switch.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "rendering/FrameBuffer.h"
#include "rendering/SurfaceMaterial.h"
#include "rendering/TriangleRasterizer.h"

namespace RasterScenes {

using Orvanti::Core::Effects::Params::SurfaceEnvBlendMode;
using Orvanti::Core::Effects::Params::SurfaceTextureMode;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::SurfaceMaterial;
using Orvanti::Rendering::TriangleRasterizer;

// Every scene renders into a frame of this size, and Render reads depth over the same area.
constexpr int kWidth = 160, kHeight = 120;
// Render passes this as both fog distances for scenes whose Fog is false.
constexpr float kNoFog = std::numeric_limits<float>::max();

// Flat vertex arrays, three corners per triangle.
struct Soup {
    // Parallel arrays: index i is one vertex, and each run of three consecutive vertices is one
    // triangle. Add is the only way they grow, so all eight always have the same length.
    std::vector<float> X, Y, Z, NX, NY, NZ, U, V;
    void Add(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
        X.push_back(x), Y.push_back(y), Z.push_back(z);
        NX.push_back(nx), NY.push_back(ny), NZ.push_back(nz);
        U.push_back(u), V.push_back(v);
    }
    // Counts vertices, not triangles: three per triangle.
    int Count() const { return static_cast<int>(X.size()); }
};

// Triangles of `size` world units scattered over depths −0.5 … 2 with ragged normals and
// texture coordinates −2 … 2, overlapping many times.
inline Soup Cloud(int triangles, float size, unsigned seed) {
    // The fixed seed and the fixed order of the draws below make a cloud identical on every run.
    // Reordering the calls changes every scene built on it and so every hash.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-1.4f, 1.4f), depth(-0.5f, 2.0f), jitter(-size, size),
        normal(-1.0f, 1.0f), uv(-2.0f, 2.0f);
    Soup s;
    for (int i = 0; i < triangles; ++i) {
        // One centre per triangle, with each corner offset by up to ±size on every axis. Normal
        // components are drawn independently in −1 … 1 and are not normalised.
        const float cx = pos(rng), cy = pos(rng), cz = depth(rng);
        for (int c = 0; c < 3; ++c)
            s.Add(cx + jitter(rng), cy + jitter(rng), cz + jitter(rng), normal(rng), normal(rng), normal(rng),
                  uv(rng), uv(rng));
    }
    return s;
}

// Long thin triangles along rows, columns and diagonals, some thinner than a pixel.
inline Soup Slivers() {
    Soup s;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-1.5f, 1.5f), thin(0.0005f, 0.02f), normal(-1.0f, 1.0f);
    // With i % 3 choosing the orientation, the 120 slivers are 40 along rows, 40 along columns and
    // 40 diagonals.
    for (int i = 0; i < 120; ++i) {
        const float x0 = pos(rng), y0 = pos(rng), x1 = pos(rng), y1 = pos(rng), w = thin(rng);
        // Depths step through seven values, 0 … 0.6. For example, i = 9 gives 0.1 × 2 = 0.2.
        const float z = 0.1f * static_cast<float>(i % 7);
        // The same three values are rotated across the corners, so each corner of a sliver gets a
        // different normal.
        const float n[3] = {normal(rng), normal(rng), normal(rng)};
        switch (i % 3) {
        case 0: // along a row
            // Two corners share y0 and the third is raised by w, so the triangle is only 0.0005 …
            // 0.02 world units tall.
            s.Add(x0, y0, z, n[0], n[1], n[2], 0, 0), s.Add(x1, y0, z, n[1], n[2], n[0], 1, 0);
            s.Add(x1, y0 + w, z, n[2], n[0], n[1], 1, 1);
            break;
        case 1: // along a column
            // All corners keep x0 except the last, which is offset by w. The middle corner is
            // pushed 0.3 deeper, so the sliver is also tilted in depth.
            s.Add(x0, y0, z, n[0], n[1], n[2], 0, 0), s.Add(x0, y1, z + 0.3f, n[1], n[2], n[0], 1, 0);
            s.Add(x0 + w, y1, z, n[2], n[0], n[1], 1, 1);
            break;
        default: // diagonal
            s.Add(x0, y0, z, n[0], n[1], n[2], 0, 0), s.Add(x1, y1, z, n[1], n[2], n[0], 1, 0);
            s.Add(x1 + w, y1 - w, z + 0.2f, n[2], n[0], n[1], 1, 1);
            break;
        }
    }
    return s;
}

// Triangles far larger than the frame, one with corners close to the near limit, and
// triangles that cross each border of the frame.
inline Soup HugeAndClipped() {
    Soup s;
    // Corners tens of units apart, at depths 2 … 4, with texture coordinates well outside 0 … 1
    // (−5 … 11).
    s.Add(-60, -40, 3.0f, 0.2f, 0.1f, -1, -5, -5), s.Add(80, -30, 2.0f, -0.3f, 0.4f, -1, 9, -4);
    s.Add(0, 90, 4.0f, 0.1f, -0.5f, -0.8f, 2, 11);
    // A triangle at depths −0.95 … −0.98.
    s.Add(-0.5f, -0.4f, -0.98f, 0.6f, 0.1f, -0.7f, 0, 0), s.Add(0.6f, -0.2f, -0.97f, -0.2f, 0.3f, -1, 3, 0);
    s.Add(0.1f, 0.5f, -0.95f, 0, -0.6f, -0.7f, 1, 2);
    const float e = 1.25f; // just past the frame edge at depth 1.5
    // Each row holds the three (x, y) corners of one triangle. The rows cross, in turn, the
    // negative-x border, the positive-x border, the positive-y border, the negative-y border and
    // the negative corner. The last row has every coordinate at e + 3 or beyond, so it lies wholly
    // outside the frame.
    const float rims[][6] = {
        {-e - 0.4f, -0.3f, -e + 0.3f, 0.1f, -e + 0.1f, 0.5f}, {e + 0.4f, -0.2f, e - 0.35f, 0.2f, e - 0.1f, -0.6f},
        {-0.3f, e + 0.5f, 0.4f, e - 0.2f, 0.1f, e - 0.5f},    {-0.2f, -e - 0.6f, 0.5f, -e + 0.25f, -0.4f, -e + 0.1f},
        {-e - 0.2f, -e - 0.2f, -e + 0.6f, -e, -e, -e + 0.5f}, {e + 3, e + 3, e + 4, e + 3, e + 3, e + 5},
    };
    // Each rim becomes one triangle at depths 0.4 … 0.6, with the same three normals and corner
    // texture coordinates as every other rim.
    for (const auto& r : rims) {
        s.Add(r[0], r[1], 0.5f, 0.3f, 0.2f, -0.9f, 0, 0), s.Add(r[2], r[3], 0.6f, -0.4f, 0.1f, -0.8f, 1, 0);
        s.Add(r[4], r[5], 0.4f, 0.1f, -0.3f, -0.9f, 0, 1);
    }
    return s;
}

// A texture of odd size with distinct texels.
inline const std::vector<uint32_t>& Texels() {
    // Built once, on the first call, as a function-local static. Its 37 × 23 size must match the
    // TextureWidth and TextureHeight set in Render. Every texel is forced opaque.
    static const std::vector<uint32_t> t = [] {
        std::vector<uint32_t> v(37 * 23);
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint32_t>(i * 2654435761u) | 0xFF000000u;
        return v;
    }();
    return t;
}

inline SurfaceMaterial Lit(SurfaceTextureMode mode = SurfaceTextureMode::Solid, float env = 0.0f,
                           SurfaceEnvBlendMode blend = SurfaceEnvBlendMode::Linear, bool twoSided = true) {
    // A single orange material shared by most scenes. Only the texture mode, environment amount,
    // blend mode and sidedness vary from one scene to the next.
    return {.ColorR = 0.9f, .ColorG = 0.55f, .ColorB = 0.25f, .Ambient = 0.12f, .Diffuse = 0.8f, .Specular = 0.7f,
            .SpecularPower = 18, .TextureMode = mode, .EnvBlend = env, .EnvBlendMode = blend, .TextureFreqU = 3.0f,
            .TextureFreqV = 2.0f, .TwoSided = twoSided};
}

// Fog defaults to on; a scene opts out by giving false as the third member.
struct Scene {
    std::string Name;
    std::function<void(TriangleRasterizer&, FrameBuffer&)> Draw;
    bool Fog = true;
};

// Material uses the rasteriser overload that takes texture coordinates. Fixed uses the one without
// them, which takes the flash level last.
inline void Material(TriangleRasterizer& r, FrameBuffer& fb, const Soup& s, const SurfaceMaterial& m) {
    r.RasterizeTriangles(fb, s.X, s.Y, s.Z, s.NX, s.NY, s.NZ, s.U, s.V, s.Count(), m, 0.4f, 0.7f, -0.6f, 0.2f);
}
inline void Fixed(TriangleRasterizer& r, FrameBuffer& fb, const Soup& s, const SurfaceMaterial& m, float flash) {
    r.RasterizeTriangles(fb, s.X, s.Y, s.Z, s.NX, s.NY, s.NZ, s.Count(), m, -0.3f, 0.5f, -0.8f, flash);
}

inline std::vector<Scene> All() {
    // The soups are static, so they are built once per process. The pointer each mat lambda
    // captures therefore stays valid after All returns, and the capture-less lambdas can name them
    // directly.
    static const Soup cloud = Cloud(400, 0.3f, 7), dust = Cloud(3000, 0.004f, 5), slivers = Slivers(),
                      huge = HugeAndClipped();
    auto mat = [](std::string name, SurfaceMaterial m, const Soup* s = nullptr) {
        if (!s) s = &cloud;
        return Scene{std::move(name), [m, s](TriangleRasterizer& r, FrameBuffer& fb) { Material(r, fb, *s, m); }};
    };
    // Two scenes cast 7 and 9 into the texture and blend enumerations to reach values outside
    // their members.
    std::vector<Scene> scenes{
        {"fixed lit cloud", [](TriangleRasterizer& r, FrameBuffer& fb) { Fixed(r, fb, cloud, Lit(), 0.3f); }},
        {"fixed lit cloud without fog",
         [](TriangleRasterizer& r, FrameBuffer& fb) { Fixed(r, fb, cloud, Lit(), 0); }, false},
        {"fixed power 0 and 0.5",
         [](TriangleRasterizer& r, FrameBuffer& fb) {
             // Two passes draw into the same frame: power 0 over the cloud, then power 0.5 with a
             // blue above 1 over the slivers.
             SurfaceMaterial m = Lit();
             m.SpecularPower = 0;
             Fixed(r, fb, cloud, m, 0);
             m.SpecularPower = 0.5f, m.ColorB = 1.4f;
             Fixed(r, fb, slivers, m, 0);
         }},
        mat("solid two-sided", Lit()),
        mat("solid one-sided", Lit(SurfaceTextureMode::Solid, 0, SurfaceEnvBlendMode::Linear, false)),
        mat("checker", Lit(SurfaceTextureMode::Checker)),
        mat("stripes", Lit(SurfaceTextureMode::Stripes)),
        mat("uv gradient", Lit(SurfaceTextureMode::UVGradient)),
        mat("baked", Lit(SurfaceTextureMode::Baked)),
        {"baked without a texture",
         [](TriangleRasterizer& r, FrameBuffer& fb) {
             // Clearing the texture affects only this scene, because Render makes a new rasteriser
             // for every scene.
             r.Texture = {};
             Material(r, fb, cloud, Lit(SurfaceTextureMode::Baked));
         }},
        mat("texture mode outside the members", Lit(static_cast<SurfaceTextureMode>(7))),
        mat("env linear", Lit(SurfaceTextureMode::Solid, 0.6f, SurfaceEnvBlendMode::Linear)),
        mat("env additive", Lit(SurfaceTextureMode::Solid, 0.6f, SurfaceEnvBlendMode::Additive)),
        mat("env additive one-sided", Lit(SurfaceTextureMode::Solid, 0.8f, SurfaceEnvBlendMode::Additive, false)),
        mat("env screen", Lit(SurfaceTextureMode::Solid, 0.6f, SurfaceEnvBlendMode::Screen)),
        mat("env multiply", Lit(SurfaceTextureMode::Solid, 0.6f, SurfaceEnvBlendMode::Multiply)),
        mat("env overlay on checker", Lit(SurfaceTextureMode::Checker, 0.7f, SurfaceEnvBlendMode::Overlay)),
        mat("env blend outside the members on stripes",
            Lit(SurfaceTextureMode::Stripes, 0.5f, static_cast<SurfaceEnvBlendMode>(9))),
        mat("env baked screen", Lit(SurfaceTextureMode::Baked, 0.4f, SurfaceEnvBlendMode::Screen)),
        mat("sub-pixel dust", Lit(), &dust),
        {"sub-pixel dust fixed", [](TriangleRasterizer& r, FrameBuffer& fb) { Fixed(r, fb, dust, Lit(), 0); }},
        mat("slivers", Lit(SurfaceTextureMode::UVGradient), &slivers),
        {"slivers fixed", [](TriangleRasterizer& r, FrameBuffer& fb) { Fixed(r, fb, slivers, Lit(), 0.1f); }},
        mat("huge and clipped", Lit(SurfaceTextureMode::Checker, 0.3f, SurfaceEnvBlendMode::Additive), &huge),
        {"huge and clipped fixed", [](TriangleRasterizer& r, FrameBuffer& fb) { Fixed(r, fb, huge, Lit(), 0); }},
        {"wire edges over a cloud",
         [](TriangleRasterizer& r, FrameBuffer& fb) {
             // The cloud is filled first and the slivers' edges are drawn over it in a second
             // pass.
             Fixed(r, fb, cloud, Lit(), 0);
             r.DrawWireframeEdges(fb, slivers.X, slivers.Y, slivers.Z, slivers.Count(), 0.2f, 1.0f, 0.6f, 2);
         }},
    };
    return scenes;
}

// Renders one scene from a fresh frame (camera z −2.5, 65° view).
struct Rendered {
    // A new frame for each render, so no scene inherits pixels from another.
    FrameBuffer Frame{kWidth, kHeight};
    std::vector<float> Depth;
};
// A new rasteriser per scene, given the shared texture before BeginFrame, so no state can carry
// over from one scene to the next.
inline Rendered Render(const Scene& scene) {
    Rendered out;
    TriangleRasterizer r(kWidth, kHeight);
    r.Texture = Texels();
    r.TextureWidth = 37;
    r.TextureHeight = 23;
    // Fog scenes pass fixed distances and a fog colour. The others pass kNoFog for both distances
    // and a black colour.
    if (scene.Fog) r.BeginFrame(-2.5f, 65, 1.0f, 4.5f, 0.1f, 0.2f, 0.3f);
    else r.BeginFrame(-2.5f, 65, kNoFog, kNoFog, 0, 0, 0);
    scene.Draw(r, out.Frame);
    // Depth is read with rows in the outer loop, so Depth[y × kWidth + x] lines up with the pixel
    // at the same index.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) out.Depth.push_back(r.DepthAt(x, y));
    return out;
}

// FNV-1a over the pixels and the bits of the depth buffer.
inline uint32_t Hash(const Rendered& r) {
    uint32_t h = 2166136261u;
    // Feeds the four bytes of a word into FNV-1a, low byte first.
    auto word = [&h](uint32_t w) {
        for (int i = 0; i < 4; ++i) h = (h ^ ((w >> (8 * i)) & 255u)) * 16777619u;
    };
    for (uint32_t p : r.Frame.Pixels) word(p);
    // memcpy takes the float's exact bits without breaking aliasing rules, so any bit of
    // difference, even −0 against +0, changes the hash.
    for (float d : r.Depth) {
        uint32_t bits;
        std::memcpy(&bits, &d, 4);
        word(bits);
    }
    // Pixels are hashed before depth, so swapping the two loops would change every stored hash.
    return h;
}

} // namespace RasterScenes
