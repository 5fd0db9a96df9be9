/*
 * Draws 3-D line segments as anti-aliased wires into a frame buffer, with a camera on the z axis
 * looking toward +z. ProjectSegments fills the scratch arrays with both screen ends and depths and
 * marks which segments are drawable. DrawSegments then caps the wire radii to a pixel budget with
 * HeldRadii and hands one shared SegmentCall to row bands; each band walks every drawable segment
 * but writes only its own rows. A pixel's coverage is full inside the core radius and falls
 * linearly to zero at the outer radius; it can also fade with depth. The pixel is then added to
 * the buffer, or blended with a depth test. BeginFrame sets the focal length and clears depth; the
 * constructor leaves depth zero-filled.
 */
#include "rendering/WireRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
#include "core/MathConstants.h"

namespace Orvanti::Rendering {

namespace {
// An end at or nearer than this depth is not in front, and its segment is dropped whole rather
// than clipped.
constexpr float kWireNearLimit = 0.01f;
constexpr float kMinIntensity = 0.002f;
// Pixels whose final coverage is at or below this are skipped, so faint halo and fade tails cost
// no writes.
constexpr float kMinCoverage = 0.003f;
constexpr float kStrongCoverage = 0.5f; // above this a pixel is depth-tested and writes depth
constexpr float kMinRadius = 0.5f;
// Floor on the squared screen length, so a segment whose ends share a pixel keeps a finite inverse
// and draws as a dot around its first end.
constexpr float kMinLengthSquared = 1e-4f;
// Fading switches on only when FadeFar exceeds FadeNear by more than this, which keeps FadeRange
// finite.
constexpr float kFadeEpsilon = 0.001f;
using ::Orvanti::Core::Num::kPi;

// max(lo, v) where a NaN setting falls back to the minimum.
inline float AtLeast(float v, float lo) { return v > lo ? v : lo; }
inline uint32_t ChannelByte(float v) { return static_cast<uint32_t>(Core::ColorKit::ByteTruncated(v)); }

// Read-only state that every band shares for one DrawSegments call: borrowed pointers into the
// caller's colour and intensity arrays, the projected scratch arrays and the radii and fade
// settings.
struct SegmentCall {
    WireRenderer* Self;
    uint32_t* Pixels;
    const uint32_t* Colours;
    const float* Intensities;
    const float *Sx0, *Sy0, *D0, *Sx1, *Sy1, *D1;
    const uint8_t* Drawable;
    int Count;
    float Core, Outer, Feather;
    bool Additive, FadeOn;
    float FadeNear, FadeRange, FadeFloor;
};
} // namespace

// Width and Height are clamped at zero, but the aspect ratio uses the arguments as given.
WireRenderer::WireRenderer(int width, int height)
    : Width(std::max(0, width)),
      Height(std::max(0, height)),
      Depth(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0.0f),
      aspect_(static_cast<float>(width) / static_cast<float>(height)) {}

void WireRenderer::BeginFrame(float cameraZ, float fovDegrees) {
    CameraZ = cameraZ;
    // Half the field of view in radians; for 90° this gives tan(π/4) = 1, so Focal = 1.
    Focal = 1.0f / std::tan(fovDegrees * kPi / 360.0f);
    // The largest float lets the first strong pixel at any depth pass.
    std::fill(Depth.begin(), Depth.end(), std::numeric_limits<float>::max());
}

WireRenderer::Projected WireRenderer::Project(float x, float y, float z) const {
    const float depth = z - CameraZ;
    // Non-finite ends are treated as behind the camera.
    if (!(depth > kWireNearLimit) || !std::isfinite(depth)) return {false, 0.0f, 0.0f, depth};
    // Maps x/(depth·aspect)·Focal from −1..1 onto 0..Width; a point on the axis lands at Width/2,
    // for example 320 of 640.
    const float sx = (x / (depth * aspect_) * Focal + 1.0f) * 0.5f * static_cast<float>(Width);
    // The y axis is flipped so that +y goes up the screen.
    const float sy = (1.0f - y / depth * Focal) * 0.5f * static_cast<float>(Height);
    // An end whose screen coordinates overflow or turn NaN also counts as not in front.
    return {std::isfinite(sx) && std::isfinite(sy), sx, sy, depth};
}

// Grows only. assign discards old contents, which is harmless because ProjectSegments rewrites
// every index below count before it is read.
void WireRenderer::EnsureScratch(int count) {
    if (static_cast<int>(drawable_.size()) >= count) return;
    const size_t n = static_cast<size_t>(count);
    for (auto* a : {&sx0_, &sy0_, &d0_, &sx1_, &sy1_, &d1_}) a->assign(n, 0.0f);
    drawable_.assign(n, 0);
}

// Projects both ends of every segment into the scratch arrays.
int WireRenderer::ProjectSegments(const WireSegments& segments, int& drawable) {
    drawable = 0;
    const auto& g = segments;
    // Arrays shorter than the count must not be read past.
    const size_t shortest =
        std::min({g.X0.size(), g.Y0.size(), g.Z0.size(), g.X1.size(), g.Y1.size(), g.Z1.size(), g.Colours.size(),
                  g.Intensities.size()});
    // Count is clamped at zero and then to the shortest of the eight arrays.
    const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(0, g.Count)), shortest));
    if (count <= 0) return 0;
    EnsureScratch(count);
    for (int i = 0; i < count; ++i) {
        const Projected a = Project(g.X0[i], g.Y0[i], g.Z0[i]);
        const Projected b = Project(g.X1[i], g.Y1[i], g.Z1[i]);
        sx0_[i] = a.Sx, sy0_[i] = a.Sy, d0_[i] = a.Depth;
        sx1_[i] = b.Sx, sy1_[i] = b.Sy, d1_[i] = b.Depth;
        // Both ends must be in front and the intensity must be above the minimum; a NaN intensity
        // fails the test.
        drawable_[i] = a.InFront && b.InFront && g.Intensities[i] > kMinIntensity;
        drawable += drawable_[i];
    }
    return count;
}

namespace {

// One covered pixel: additive saturating, or blended with the depth test (strong pixels write depth).
inline void ShadeWirePixel(const SegmentCall& call, uint32_t& pixel, float& depth, float coverage, float z,
                           float cr, float cg, float cb) {
    const uint32_t dst = pixel;
    const float rr = static_cast<float>((dst >> 16) & 255u);
    const float rg = static_cast<float>((dst >> 8) & 255u);
    const float rb = static_cast<float>(dst & 255u);
    // Additive mode ignores depth and never writes it.
    if (call.Additive) {
        // Intensities above 1 could push a term past 255: every channel saturates.
        pixel = 0xFF000000u | ChannelByte(rr + std::trunc(cr * coverage)) << 16 |
                ChannelByte(rg + std::trunc(cg * coverage)) << 8 | ChannelByte(rb + std::trunc(cb * coverage));
    } else if (z < depth || coverage <= kStrongCoverage) {
        if (coverage > kStrongCoverage) depth = z;
        const float keep = 1.0f - coverage;
        pixel = 0xFF000000u | ChannelByte(cr * coverage + rr * keep) << 16 |
                ChannelByte(cg * coverage + rg * keep) << 8 | ChannelByte(cb * coverage + rb * keep);
    }
}

// Segment i's pixels in rows rowStart..rowEnd-1; returns the pixels visited.
int64_t DrawSegmentInBand(const SegmentCall& call, int i, int rowStart, int rowEnd) {
    const int width = call.Self->Width;
    float* depth = call.Self->Depth.data();
    const float outer = call.Outer;
    const float sx0 = call.Sx0[i], sy0 = call.Sy0[i], sx1 = call.Sx1[i], sy1 = call.Sy1[i];
    const float d0 = call.D0[i], d1 = call.D1[i];
    // The segment's bounds widened by outer, clipped to this band's rows and the screen columns.
    const int top = std::max(Core::Num::FloorToInt(std::min(sy0, sy1) - outer), rowStart);
    const int bottom = std::min(Core::Num::CeilToInt(std::max(sy0, sy1) + outer), rowEnd - 1);
    const int left = std::max(0, Core::Num::FloorToInt(std::min(sx0, sx1) - outer));
    const int right = std::min(width - 1, Core::Num::CeilToInt(std::max(sx0, sx1) + outer));
    if (top > bottom || left > right) return 0;
    int64_t visits = 0;
    const float dx = sx1 - sx0, dy = sy1 - sy0;
    const float inverseLengthSquared = 1.0f / std::max(kMinLengthSquared, dx * dx + dy * dy);
    const uint32_t colour = call.Colours[i];
    const float cr = static_cast<float>((colour >> 16) & 255u);
    const float cg = static_cast<float>((colour >> 8) & 255u);
    const float cb = static_cast<float>(colour & 255u);
    const float intensity = call.Intensities[i];
    for (int j = top; j <= bottom; ++j) {
        uint32_t* row = call.Pixels + static_cast<size_t>(j) * width;
        float* depthRow = depth + static_cast<size_t>(j) * width;
        const float fy = static_cast<float>(j) - sy0;
        // Only pixels whose nearest segment point lies within `outer` rows of this row
        // can be covered: scan the x span of that piece (widened by outer), not the
        // whole box, which for a long diagonal segment is mostly empty.
        int rowLeft = left, rowRight = right;
        if (std::fabs(dy) > 1e-6f) {
            // Range of t over which the segment's y lies within outer of row j. With sy0 = 10, dy
            // = 20, row 15 and outer 2, fy = 5 gives t from 0.15 to 0.35.
            float t0 = (fy - outer) / dy, t1 = (fy + outer) / dy;
            if (t0 > t1) std::swap(t0, t1);
            t0 = std::clamp(t0, 0.0f, 1.0f);
            t1 = std::clamp(t1, 0.0f, 1.0f);
            const float xa = sx0 + t0 * dx, xb = sx0 + t1 * dx;
            // The one-pixel margins in 64 bits: far-off points saturate to the int range.
            const int64_t spanLeft = int64_t{Core::Num::FloorToInt(std::min(xa, xb) - outer)} - 1;
            const int64_t spanRight = int64_t{Core::Num::CeilToInt(std::max(xa, xb) + outer)} + 1;
            rowLeft = static_cast<int>(std::max<int64_t>(left, spanLeft));
            rowRight = static_cast<int>(std::min<int64_t>(right, spanRight));
        }
        // Counts pixels scanned, not pixels drawn.
        visits += std::max(0, rowRight - rowLeft + 1);
        for (int k = rowLeft; k <= rowRight; ++k) {
            const float fx = static_cast<float>(k) - sx0;
            // The parameter of the segment point nearest the pixel, clamped to the segment so the
            // ends come out round.
            const float t = std::clamp((fx * dx + fy * dy) * inverseLengthSquared, 0.0f, 1.0f);
            const float ex = fx - t * dx, ey = fy - t * dy;
            const float distance = std::sqrt(ex * ex + ey * ey);
            // The negated test also rejects a NaN distance.
            if (!(distance < outer)) continue;
            // Feather is 1/(outer − core), so coverage is 1 at the core edge and 0 at outer.
            float coverage = distance <= call.Core ? 1.0f : (outer - distance) * call.Feather;
            coverage *= intensity;
            // Depth is interpolated linearly in the screen-space parameter t.
            const float z = d0 + (d1 - d0) * t;
            if (call.FadeOn) {
                // q is 1 at FadeNear and 0 at FadeFar, then held within FadeFloor..1. With
                // FadeNear 2, FadeFar 6 and z 4, q = 0.5.
                const float q = 1.0f - (z - call.FadeNear) * call.FadeRange;
                coverage *= call.FadeFloor > q ? call.FadeFloor : std::min(q, 1.0f);
            }
            if (!(coverage > kMinCoverage)) continue;
            ShadeWirePixel(call, row[k], depthRow[k], coverage, z, cr, cg, cb);
        }
    }
    return visits;
}

} // namespace

// Budget of kWidthBudgetFrames·W·H pixels shared among the drawable segments. Each may cover a
// square of side √(budget/drawable), which gives an outer-radius limit of (side − 1)/2, at least
// kMinHeldOuter. If the limit is too small, core and feather are scaled by one factor so that
// outer equals the limit. With limit 4, core 3 and feather 5, k = 0.5, which gives core 1.5 and
// outer 4.
WireRenderer::Radii WireRenderer::HeldRadii(float thickness, float glow, int drawable, int width, int height) {
    const float core = AtLeast(thickness, kMinRadius);
    const float feather = AtLeast(glow, kMinRadius);
    const double budget = kWidthBudgetFrames * std::max(0, width) * std::max(0, height);
    const double side = std::sqrt(budget / std::max(1, drawable)); // 2 outer + 1
    const float limit = static_cast<float>(std::max<double>(kMinHeldOuter, (side - 1.0) * 0.5));
    if (core + feather <= limit) return {core, core + feather};
    // An infinite radius first becomes the limit, so the shared factor stays finite.
    const float c = std::min(core, limit), f = std::min(feather, limit);
    const float k = limit / (c + f);
    const float heldCore = AtLeast(c * k, kMinRadius);
    // Each part stays at least kMinRadius, so Outer − Core is never below 0.5 and Feather stays
    // finite.
    return {heldCore, heldCore + AtLeast(f * k, kMinRadius)};
}

void WireRenderer::DrawSegments(FrameBuffer& target, const WireSegments& segments, const WireStyle& style) {
    // Reset first, so the count reads zero after an early return.
    visits_.store(0, std::memory_order_relaxed);
    // A target of another size must not be written past.
    if (target.Width != Width || target.Height != Height) return;
    int drawable = 0;
    const int count = ProjectSegments(segments, drawable);
    if (count <= 0 || drawable == 0) return;

    SegmentCall call{};
    call.Self = this;
    call.Pixels = target.Pixels.data();
    call.Colours = segments.Colours.data();
    call.Intensities = segments.Intensities.data();
    call.Sx0 = sx0_.data(), call.Sy0 = sy0_.data(), call.D0 = d0_.data();
    call.Sx1 = sx1_.data(), call.Sy1 = sy1_.data(), call.D1 = d1_.data();
    call.Drawable = drawable_.data();
    call.Count = count;
    const Radii radii = HeldRadii(style.Thickness, style.Glow, drawable, Width, Height);
    call.Core = radii.Core;
    call.Outer = radii.Outer;
    call.Feather = 1.0f / (call.Outer - call.Core);
    call.Additive = style.Additive;
    call.FadeOn = style.FadeFar > style.FadeNear + kFadeEpsilon;
    call.FadeNear = style.FadeNear;
    // Computed even when fading is off; it is read only when FadeOn is set.
    call.FadeRange = 1.0f / (style.FadeFar - style.FadeNear);
    call.FadeFloor = style.FadeFloor;

    // A band clamps every segment to its own rows, so bands write disjoint pixels and depths. Only
    // the visit total is shared, so relaxed atomic adds are enough.
    ParallelRender::Bands(Height, [this, &call](int rowStart, int rowEnd) {
        int64_t visits = 0;
        for (int i = 0; i < call.Count; ++i)
            if (call.Drawable[i]) visits += DrawSegmentInBand(call, i, rowStart, rowEnd);
        visits_.fetch_add(visits, std::memory_order_relaxed);
    });
}

} // namespace Orvanti::Rendering
