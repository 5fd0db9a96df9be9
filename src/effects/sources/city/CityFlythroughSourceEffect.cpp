/*
 * Flies a camera through a generated city: the director moves the camera and picks the state, and
 * Render either rasterises the city view (ground, visible buildings, distant glow, vehicles,
 * billboards, rain) or, in the fullscreen state, hands the whole target to the active billboard's
 * full-size effect. Each billboard slot owns a small buffer its effect redraws while in range,
 * plus a snapshot taken at construction that is shown while the camera approaches it. Cruising
 * past a billboard's trigger starts one approach per billboard, tracked in Visited. View-space
 * vertices go through member scratch arrays shared by every draw, and the rasteriser's texture
 * fields are set per draw, so draws must run one after another.
 */
#include "effects/sources/city/CityFlythroughSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "city/CityGenerator.h"
#include "city/ViewSpace.h"
#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "effects/sources/city/BillboardEffects.h"
#include "textures/ProceduralTextureGenerator.h"

namespace Orvanti::Effects::Sources {

using namespace Core::City;
using City::DirectorState;
using Core::Effects::Params::SurfaceTextureMode;
using Rendering::EffectContext;
using Rendering::FrameBuffer;
using Rendering::SurfaceMaterial;

namespace {

constexpr float kFov = 65.0f;
constexpr float kGlowDepth = 36.4f;

uint32_t SkyPixel(const Rgb& sky) {
    auto ch = [](float c) { return static_cast<uint32_t>(Core::ColorKit::ByteTruncated(255.0f * c)); };
    return 0xFF000000u | ch(sky.R) << 16 | ch(sky.G) << 8 | ch(sky.B);
}

// A context for an inner effect: no record, the shared billboard state, not a layer.
EffectContext InnerContext(float time, float dt, const FrameBuffer* previous) {
    return EffectContext{.Time = time, .DeltaTime = dt, .PreviousFrame = previous,
                         .State = CityFlythroughSourceEffect::BillboardState()};
}

// The billboard buffer is a quarter of the width and 45/200 of the height, at least 40 by 23:
// 1280×720 gives 320×162.
int BillboardWidthFor(int width) { return std::max(40, width * 80 / 320); }
int BillboardHeightFor(int height) { return std::max(23, height * 45 / 200); }

} // namespace

// One default-constructed state, built on first use and shared by every inner render, so inner
// effects never see the outer sequencer state.
const Sequencing::SequencerState& CityFlythroughSourceEffect::BillboardState() {
    static const Sequencing::SequencerState state{};
    return state;
}

// A fixed seed, so every instance builds the same city.
CitySpec CityFlythroughSourceEffect::FlythroughSpec() {
    CitySpec spec;
    spec.Seed = 42;
    spec.Columns = 10;
    spec.Rows = 50;
    spec.PlotSize = 5.5f;
    spec.StreetWidth = 2.5f;
    spec.MinHeight = 2.0f;
    spec.MaxHeight = 20.0f;
    spec.BuildProbability = 0.8f;
    return spec;
}

// Sizes are raised to at least 1 before the rasteriser, rain and billboard sizes use them.
CityFlythroughSourceEffect::CityFlythroughSourceEffect(int width, int height)
    : City(City::CityGenerator::Generate(FlythroughSpec())),
      Rasterizer(std::make_unique<Rendering::TriangleRasterizer>(std::max(1, width), std::max(1, height))),
      Director(City.Route, 5.0f),
      Vehicles(City.Lanes, City.Palette),
      Rain(std::max(1, width), std::max(1, height)),
      TanHalfFov(std::tan(0.567232f)),
      BillboardWidth(BillboardWidthFor(std::max(1, width))),
      BillboardHeight(BillboardHeightFor(std::max(1, height))),
      Width(std::max(1, width)),
      Height(std::max(1, height)) {
    Visited.assign(City.Billboards.size(), false);
    Slots.reserve(City.Billboards.size());
    for (const BillboardDef& b : City.Billboards) {
        BillboardSlot slot;
        slot.Billboard = b;
        slot.Buffer = std::make_unique<FrameBuffer>(BillboardWidth, BillboardHeight);
        const BillboardEffectPair pair =
            MakeBillboardEffects(b.Index, BillboardWidth, BillboardHeight, Width, Height, ownedEffects_);
        slot.Effect = pair.Effect;
        slot.FullEffect = pair.FullEffect;
        // The buffer is cleared to 0xFF000000 and the effect run once at time 0 with a 1/60 s
        // step, its own buffer as the previous frame; the copy kept in CachedPixels is what the
        // billboard shows while approached.
        std::fill(slot.Buffer->Pixels.begin(), slot.Buffer->Pixels.end(), 0xFF000000u);
        if (slot.Effect) slot.Effect->Render(InnerContext(0.0f, 1.0f / 60.0f, slot.Buffer.get()), *slot.Buffer);
        slot.CachedPixels = slot.Buffer->Pixels;
        Slots.push_back(std::move(slot));
    }
    Core::Textures::ProceduralTextureParams ground;
    ground.Style = Core::Textures::TextureStyleVariant::LiquidPlasma;
    ground.Seed = 17;
    ground.Frequency = 5.0f;
    ground.WarpStrength = 0.25f;
    ground.Octaves = 4;
    ground.ColorSpeed = 0.0f;
    ground.Contrast = 3.0f;
    ground.Brightness = 0.85f;
    ground.Saturation = 0.18f;
    ground.Time = 0.0f;
    // Generated once at 256 by 256, the size RenderGroundPlane declares to the rasteriser.
    GroundTexture = Core::Textures::ProceduralTextureGenerator::GenerateNew(ground, 0.0f, 256, 256);
}

CityFlythroughSourceEffect::~CityFlythroughSourceEffect() = default;

void CityFlythroughSourceEffect::EnsureSize(int width, int height) {
    // The rasteriser indexes the target with its own size; a target of another size
    // gets a rasteriser (and rain) of that size rather than writes outside it.
    if (width == Width && height == Height) return;
    Width = width;
    Height = height;
    Rasterizer = std::make_unique<Rendering::TriangleRasterizer>(width, height);
    Rain = CityRain(width, height);
}

void CityFlythroughSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    if (target.Width <= 0 || target.Height <= 0) return;
    EnsureSize(target.Width, target.Height);
    Director.Update(context.Time);
    // Leaving fullscreen clears FullscreenStart, so the next fullscreen spell restarts the inner
    // effect's time at 0.
    if (Director.State != LastState) {
        if (LastState == DirectorState::Fullscreen) FullscreenStart = -1.0f;
        LastState = Director.State;
    }
    // Only while cruising: the first unvisited billboard whose trigger the camera has reached
    // starts an approach, at most one per frame and once per billboard; the negated comparison
    // means a NaN trigger or position never fires.
    if (Director.State == DirectorState::Cruising) {
        for (size_t i = 0; i < Slots.size(); ++i) {
            if (Visited[i] || !(Slots[i].Billboard.TriggerZ <= Director.Position.Z)) continue;
            Visited[i] = true;
            ActiveBillboard = static_cast<int>(i);
            Director.StartApproach(Slots[i].Billboard);
            break;
        }
    }
    if (Director.State != DirectorState::Fullscreen) RenderCity(context, target);
    else RenderFullscreen(context, target);
}

void CityFlythroughSourceEffect::RenderFullscreen(const EffectContext& context, FrameBuffer& target) {
    // Inner time counts from the first fullscreen frame; a layered render keeps what lies beneath
    // instead of clearing to black.
    if (FullscreenStart < 0.0f) FullscreenStart = context.Time;
    if (!context.IsLayered) std::fill(target.Pixels.begin(), target.Pixels.end(), 0xFF000000u);
    if (ActiveBillboard < 0) return;
    BillboardSlot& slot = Slots[static_cast<size_t>(ActiveBillboard)];
    if (!slot.FullEffect) return;
    // The full-size effect draws the whole target, with the slot's small buffer passed as its
    // previous frame.
    slot.FullEffect->Render(InnerContext(context.Time - FullscreenStart, context.DeltaTime, slot.Buffer.get()), target);
}

void CityFlythroughSourceEffect::RenderCity(const EffectContext& context, FrameBuffer& target) {
    const Vec3f c = Director.Position, r = Director.Right, u = Director.Up, f = Director.Forward;
    const Rgb& sky = City.Palette->SkyColor;
    // Sky fills the frame first, and the world light is turned into view space once, so every draw
    // below shades with the same view-space direction.
    std::fill(target.Pixels.begin(), target.Pixels.end(), SkyPixel(sky));
    Rasterizer->BeginFrame(0.0f, kFov, 12.0f, 52.0f, sky.R, sky.G, sky.B);
    const Vec3f worldLight{0.7f, 0.55f, -0.45f};
    const Vec3f light = City::ViewBasis{c, r, u, f}.Direction(worldLight.X, worldLight.Y, worldLight.Z);
    const float flash = context.State.FlashIntensity;

    RenderGroundPlane(target, c, r, u, f, light);

    for (const CityChunk& chunk : City.Chunks) {
        if (!ChunkVisible(chunk, c, r, f)) continue;
        for (int index : chunk.BuildingIndices) {
            const BuildingDef& b = City.Buildings[static_cast<size_t>(index)];
            // e is the building centre's distance along the forward axis in the ground plane; with
            // Depth as margin, buildings wholly before Near or beyond Far are skipped.
            const float e = (b.X - c.X) * f.X + (b.Z - c.Z) * f.Z;
            if (e < Near - b.Depth || e > b.Depth + Far) continue;
            const BuildingMesh& mesh = City.Meshes[static_cast<size_t>(index)];
            const int n = ToViewSpace(mesh, c, r, u, f);
            Rasterizer->RasterizeTriangles(target, vx_, vy_, vz_, vnx_, vny_, vnz_, vu_, vv_, n, mesh.BodyMaterial,
                                           light.X, light.Y, light.Z, flash);
            // The emissive pass uses the second scratch set, without UVs and without flash.
            if (mesh.EmissiveVertexCount > 0) {
                const int m = ToViewSpaceSimple(mesh, c, r, u, f);
                Rasterizer->RasterizeTriangles(target, ex_, ey_, ez_, enx_, eny_, enz_, m, mesh.EmissiveMaterial,
                                               light.X, light.Y, light.Z, 0.0f);
            }
        }
    }

    RenderDistantGlow(target, light);
    // A non-finite step is taken as 0 so vehicles and rain don't jump.
    const float dt = std::isfinite(context.DeltaTime) ? context.DeltaTime : 0.0f;
    Vehicles.Update(dt);
    Vehicles.Render(target, *Rasterizer, c, r, u, f, light, Near, Far, flash);
    RenderBillboards(target, context, c, r, u, f);
    Rain.Render(target, dt);
}

// Tests the four corners in the ground plane: t is depth along forward, s the sideways offset, v
// the view's half-width at that depth, with depth floored at 0.3 for corners behind. The chunk is
// culled if no corner is more than 0.3 ahead, every corner is at or beyond Far, or all lie past
// the same side edge; a chunk with corners on both sides stays. Example: a corner 10 ahead is
// outside on the right when s > 10·TanHalfFov.
bool CityFlythroughSourceEffect::ChunkVisible(const CityChunk& chunk, Vec3f c, Vec3f r, Vec3f f) const {
    const float xs[4] = {chunk.MinX, chunk.MaxX, chunk.MaxX, chunk.MinX};
    const float zs[4] = {chunk.MinZ, chunk.MinZ, chunk.MaxZ, chunk.MaxZ};
    bool anyInFront = false, allFar = true, allLeft = true, allRight = true;
    for (int i = 0; i < 4; ++i) {
        const float dx = xs[i] - c.X, dz = zs[i] - c.Z;
        const float t = dx * f.X + dz * f.Z;
        const float s = dx * r.X + dz * r.Z;
        const float v = std::max(0.3f, t) * TanHalfFov;
        anyInFront |= t > 0.3f;
        allFar &= t >= Far;
        allLeft &= s < -v;
        allRight &= s > v;
    }
    return anyInFront && !allFar && !allLeft && !allRight;
}

int CityFlythroughSourceEffect::ToViewSpace(const BuildingMesh& mesh, Vec3f c, Vec3f r, Vec3f u, Vec3f f) {
    // Clamped to 0 … min(ScratchSize, length of X); UVs are copied as they are, since view space
    // doesn't change them.
    const int n = std::clamp(mesh.BodyVertexCount, 0, std::min(ScratchSize, static_cast<int>(mesh.X.size())));
    City::ToViewSpace(City::ViewBasis{c, r, u, f}, City::VertexSpans{mesh.X, mesh.Y, mesh.Z, mesh.NX, mesh.NY, mesh.NZ},
                      City::MutableVertexSpans{vx_, vy_, vz_, vnx_, vny_, vnz_}, n);
    std::copy_n(mesh.U.begin(), n, vu_.begin());
    std::copy_n(mesh.V.begin(), n, vv_.begin());
    return n;
}

int CityFlythroughSourceEffect::ToViewSpaceSimple(const BuildingMesh& mesh, Vec3f c, Vec3f r, Vec3f u, Vec3f f) {
    // The same clamp against the emissive arrays; this form carries no UVs.
    const int n = std::clamp(mesh.EmissiveVertexCount, 0, std::min(ScratchSize, static_cast<int>(mesh.EmX.size())));
    City::ToViewSpace(City::ViewBasis{c, r, u, f},
                      City::VertexSpans{mesh.EmX, mesh.EmY, mesh.EmZ, mesh.EmNX, mesh.EmNY, mesh.EmNZ},
                      City::MutableVertexSpans{ex_, ey_, ez_, enx_, eny_, enz_}, n);
    return n;
}

// Writes slot i of the body scratch: position and normal turned into view space by the camera
// basis, UVs as given.
void CityFlythroughSourceEffect::SetVert(int i, float x, float y, float z, Vec3f n, float uu, float vv, Vec3f c,
                                         Vec3f r, Vec3f u, Vec3f f) {
    const size_t k = static_cast<size_t>(i);
    const City::ViewBasis basis{c, r, u, f};
    const Vec3f p = basis.Point(x, y, z);
    const Vec3f vn = basis.Direction(n.X, n.Y, n.Z);
    vx_[k] = p.X;
    vy_[k] = p.Y;
    vz_[k] = p.Z;
    vnx_[k] = vn.X;
    vny_[k] = vn.Y;
    vnz_[k] = vn.Z;
    vu_[k] = uu;
    vv_[k] = vv;
}

// The ground is one trapezoid on y = 0 from Near to Far, its half-width 1.5 times aspect ×
// TanHalfFov × depth at each end, split into triangles (nearA, nearB, farB) and (nearA, farB,
// farA).
void CityFlythroughSourceEffect::RenderGroundPlane(FrameBuffer& target, Vec3f c, Vec3f r, Vec3f u, Vec3f f,
                                                   Vec3f light) {
    Rasterizer->Texture = GroundTexture;
    Rasterizer->TextureWidth = 256;
    Rasterizer->TextureHeight = 256;
    const SurfaceMaterial material{.ColorR = 1, .ColorG = 1, .ColorB = 1, .Ambient = 0.2f, .Diffuse = 0.75f,
                                   .Specular = 0.55f, .SpecularPower = 8, .TextureMode = SurfaceTextureMode::Baked,
                                   .TextureFreqU = 1, .TextureFreqV = 1};
    const float a = static_cast<float>(Width) / static_cast<float>(Height);
    const float hn = TanHalfFov * Near * a * 1.5f;
    const float hf = a * (TanHalfFov * Far) * 1.5f;
    const float ncx = c.X + f.X * Near, ncz = c.Z + f.Z * Near;
    const float fcx = c.X + f.X * Far, fcz = c.Z + f.Z * Far;
    const float nAx = ncx - hn * r.X, nAz = ncz - hn * r.Z;
    const float nBx = ncx + hn * r.X, nBz = ncz + hn * r.Z;
    const float fBx = fcx + hf * r.X, fBz = fcz + hf * r.Z;
    const float fAx = fcx - hf * r.X, fAz = fcz - hf * r.Z;
    const Vec3f up{0.0f, 1.0f, 0.0f};
    // UVs are world x and z times 0.1, so the texture stays fixed to the ground as the camera
    // moves.
    auto setGroundVert = [&](int i, float x, float z) { SetVert(i, x, 0.0f, z, up, 0.1f * x, 0.1f * z, c, r, u, f); };
    setGroundVert(0, nAx, nAz);
    setGroundVert(1, nBx, nBz);
    setGroundVert(2, fBx, fBz);
    setGroundVert(3, nAx, nAz);
    setGroundVert(4, fBx, fBz);
    setGroundVert(5, fAx, fAz);
    Rasterizer->RasterizeTriangles(target, vx_, vy_, vz_, vnx_, vny_, vnz_, vu_, vv_, 6, material, light.X, light.Y,
                                   light.Z, 0.0f);
}

// A band written straight in view space, without the camera basis, so it stays fixed on screen:
// depth 36.4, heights 1 to 8, width 1.3 times the view at that depth. It reuses the emissive
// scratch, whose buildings are already drawn, and its colour is the sky brightened per channel and
// capped at 1.
void CityFlythroughSourceEffect::RenderDistantGlow(FrameBuffer& target, Vec3f light) {
    const Rgb& sky = City.Palette->SkyColor;
    const float a = static_cast<float>(Width) / static_cast<float>(Height);
    const float hw = a * (kGlowDepth * TanHalfFov) * 1.3f;
    const float xs[6] = {-hw, hw, hw, -hw, hw, -hw};
    const float ys[6] = {1, 1, 8, 1, 8, 8};
    for (size_t i = 0; i < 6; ++i) {
        ex_[i] = xs[i];
        ey_[i] = ys[i];
        ez_[i] = kGlowDepth;
        enx_[i] = 0.0f;
        eny_[i] = 0.0f;
        enz_[i] = -1.0f;
    }
    const SurfaceMaterial material{.ColorR = std::min(1.0f, 5.0f * sky.R + 0.18f),
                                   .ColorG = std::min(1.0f, 3.0f * sky.G + 0.03f),
                                   .ColorB = std::min(1.0f, 4.0f * sky.B + 0.2f), .Ambient = 1.0f,
                                   .SpecularPower = 1.0f, .TextureFreqU = 8, .TextureFreqV = 8};
    Rasterizer->RasterizeTriangles(target, ex_, ey_, ez_, enx_, eny_, enz_, 6, material, light.X, light.Y, light.Z,
                                   0.0f);
}

void CityFlythroughSourceEffect::RenderBillboards(FrameBuffer& target, const EffectContext& context, Vec3f c, Vec3f r,
                                                  Vec3f u, Vec3f f) {
    // inner is built before the fullscreen check and carries the outer previous frame, unlike
    // construction and fullscreen, which pass the slot buffer.
    const EffectContext inner = InnerContext(context.Time, context.DeltaTime, context.PreviousFrame);
    if (Director.State == DirectorState::Fullscreen) return;
    const SurfaceMaterial material{.ColorR = 1, .ColorG = 1, .ColorB = 1, .Ambient = 1.0f, .SpecularPower = 1.0f,
                                   .TextureMode = SurfaceTextureMode::Baked, .TextureFreqU = 8, .TextureFreqV = 8};
    for (size_t i = 0; i < Slots.size(); ++i) {
        BillboardSlot& slot = Slots[i];
        const bool active = static_cast<int>(i) == ActiveBillboard;
        // The active billboard vanishes while departing and shows its construction-time snapshot
        // while approached; every other billboard within Near to Far is cleared and re-rendered at
        // the outer time each frame.
        if (active && Director.State == DirectorState::Departing) continue;
        const BillboardDef& b = slot.Billboard;
        const float e = (b.X - c.X) * f.X + (b.Z - c.Z) * f.Z;
        if (e < Near || e > Far) continue;
        if (active && Director.State == DirectorState::Approaching) {
            Rasterizer->Texture = slot.CachedPixels;
        } else {
            std::fill(slot.Buffer->Pixels.begin(), slot.Buffer->Pixels.end(), 0xFF000000u);
            if (slot.Effect) slot.Effect->Render(inner, *slot.Buffer);
            Rasterizer->Texture = slot.Buffer->Pixels;
        }
        Rasterizer->TextureWidth = BillboardWidth;
        Rasterizer->TextureHeight = BillboardHeight;
        const float hw = 0.5f * b.Width, hh = 0.5f * b.Height;
        const Vec3f n{b.NormalX, 0.0f, b.NormalZ};
        // v is 1 at the bottom corners, so buffer row 0 lands at the top; the light is fixed at
        // (0, 1, −1) with ambient 1.
        SetVert(0, b.X - hw, b.Y - hh, b.Z, n, 0, 1, c, r, u, f);
        SetVert(1, b.X + hw, b.Y - hh, b.Z, n, 1, 1, c, r, u, f);
        SetVert(2, b.X + hw, b.Y + hh, b.Z, n, 1, 0, c, r, u, f);
        SetVert(3, b.X - hw, b.Y - hh, b.Z, n, 0, 1, c, r, u, f);
        SetVert(4, b.X + hw, b.Y + hh, b.Z, n, 1, 0, c, r, u, f);
        SetVert(5, b.X - hw, b.Y + hh, b.Z, n, 0, 0, c, r, u, f);
        Rasterizer->RasterizeTriangles(target, vx_, vy_, vz_, vnx_, vny_, vnz_, vu_, vv_, 6, material, 0.0f, 1.0f,
                                       -1.0f, 0.0f);
    }
    // Leaves the rasteriser with no texture for whatever draws next.
    Rasterizer->Texture = {};
    Rasterizer->TextureWidth = 0;
    Rasterizer->TextureHeight = 0;
}

} // namespace Orvanti::Effects::Sources
