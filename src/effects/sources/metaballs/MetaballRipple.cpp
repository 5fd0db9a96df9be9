/*
 * Tilts a unit surface normal by the slope of a travelling sine wave, in the mode ApplyRipple
 * picks. The field-weighted and multi-source modes share ViewBall, which gives each ball in reach
 * its distance, a weight of (1 - d²/R²)³ and a unit tangent pointing away from it; the plane-wave
 * mode uses the settings' direction instead. Every mode adds slope × tangent to the normal and
 * renormalises, leaving the normal unchanged when no direction survives.
 */
#include "effects/sources/metaballs/MetaballRipple.h"

#include <cmath>
#include <cstddef>

namespace Orvanti::Effects::Sources {

namespace {

// Below this a squared distance, tangent length or weight sum counts as zero.
constexpr float kEpsilon = 0.0001f;
constexpr float kMinAmplitude = 0.001f;
constexpr float kMinDirectionLength = 0.0001f;

// One ball as seen from the point: distance, field weight and the unit tangent pointing
// away from it. False when the ball does not take part (too near, out of reach, or the
// direction away from it is along the normal).
struct BallView {
    float Distance, Weight, Tx, Ty, Tz;
};

bool ViewBall(const RippleBalls& balls, size_t i, float px, float py, float pz, float nx, float ny, float nz,
              BallView& out) {
    const float dx = px - balls.X[i], dy = py - balls.Y[i], dz = pz - balls.Z[i];
    const float d2 = dx * dx + dy * dy + dz * dz;
    // Negated so a NaN distance also drops the ball; a point within 0.01 of a centre has no
    // direction away from it.
    if (!(d2 >= kEpsilon && d2 < balls.RadiusSquared)) return false;
    const float r = std::sqrt(d2);
    const float ex = dx / r, ey = dy / r, ez = dz / r;
    const float along = ex * nx + ey * ny + ez * nz;
    // Removes the away-direction's part along n, leaving a tangent in the surface plane.
    const float tx = ex - along * nx, ty = ey - along * ny, tz = ez - along * nz;
    const float tangentLength = std::sqrt(tx * tx + ty * ty + tz * tz);
    if (!(tangentLength >= kEpsilon)) return false;
    // With R² = 0.64 and d = 0.4, h = 0.75 and the weight is 0.421875.
    const float h = 1.0f - d2 / balls.RadiusSquared;
    out = {r, h * h * h, tx / tangentLength, ty / tangentLength, tz / tangentLength};
    return true;
}

size_t BallCount(const RippleBalls& balls) {
    // The shortest span sets the count, so mismatched spans are never overrun.
    size_t n = balls.X.size();
    if (balls.Y.size() < n) n = balls.Y.size();
    if (balls.Z.size() < n) n = balls.Z.size();
    return n;
}

void RenormaliseAfterTilt(float& nx, float& ny, float& nz) {
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > kEpsilon) nx /= length, ny /= length, nz /= length;
}

} // namespace

bool RippleSettings::Active() const {
    const int mode = static_cast<int>(Mode);
    // A NaN amplitude fails the comparison, and mode values outside 0..2 switch ripples off.
    return Amplitude > kMinAmplitude && mode >= 0 && mode <= 2;
}

void NormaliseRippleDirection(float x, float y, float z, float& outX, float& outY, float& outZ) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length > kMinDirectionLength) {
        outX = x / length, outY = y / length, outZ = z / length;
    } else {
        outX = 1.0f, outY = 0.0f, outZ = 0.0f; // also a NaN length
    }
}

void ApplyRipple(const RippleSettings& ripple, const RippleBalls& balls, float px, float py, float pz, float& nx,
                 float& ny, float& nz) {
    if (!ripple.Active()) return;
    using Core::Effects::Params::RippleMode;
    switch (ripple.Mode) {
    case RippleMode::FieldWeighted: ApplyRippleFieldWeighted(ripple, balls, px, py, pz, nx, ny, nz); break;
    case RippleMode::PlaneWave: ApplyRipplePlaneWave(ripple, px, py, pz, nx, ny, nz); break;
    case RippleMode::MultiSource: ApplyRippleMultiSource(ripple, balls, px, py, pz, nx, ny, nz); break;
    }
}

void ApplyRippleFieldWeighted(const RippleSettings& ripple, const RippleBalls& balls, float px, float py, float pz,
                              float& nx, float& ny, float& nz) {
    float weightSum = 0.0f, weightedDistance = 0.0f, tx = 0.0f, ty = 0.0f, tz = 0.0f;
    const size_t n = BallCount(balls);
    for (size_t i = 0; i < n; ++i) {
        BallView b;
        if (!ViewBall(balls, i, px, py, pz, nx, ny, nz, b)) continue;
        weightSum += b.Weight;
        weightedDistance += b.Weight * b.Distance;
        tx += b.Weight * b.Tx, ty += b.Weight * b.Ty, tz += b.Weight * b.Tz;
    }
    if (!(weightSum >= kEpsilon)) return;
    const float F = ripple.Frequency;
    // slope is the derivative of A · sin(F · D + φ) at the weighted mean distance D; A = 0.05, F =
    // 8 and a cosine of 1 give 0.4.
    const float slope = ripple.Amplitude * F * std::cos(F * weightedDistance / weightSum + ripple.Phase);
    // Tangents from balls on opposite sides can cancel; then no tilt is applied.
    const float tangentLength = std::sqrt(tx * tx + ty * ty + tz * tz);
    if (!(tangentLength >= kEpsilon)) return;
    nx += slope * tx / tangentLength, ny += slope * ty / tangentLength, nz += slope * tz / tangentLength;
    RenormaliseAfterTilt(nx, ny, nz);
}

void ApplyRipplePlaneWave(const RippleSettings& ripple, float px, float py, float pz, float& nx, float& ny,
                          float& nz) {
    const float kx = ripple.DirX, ky = ripple.DirY, kz = ripple.DirZ;
    const float F = ripple.Frequency;
    const float slope = ripple.Amplitude * F * std::cos(F * (px * kx + py * ky + pz * kz) + ripple.Phase);
    const float along = kx * nx + ky * ny + kz * nz;
    // A direction parallel to the normal leaves no tangent and so no tilt.
    const float tx = kx - along * nx, ty = ky - along * ny, tz = kz - along * nz;
    const float tangentLength = std::sqrt(tx * tx + ty * ty + tz * tz);
    if (!(tangentLength >= kEpsilon)) return;
    nx += slope * tx / tangentLength, ny += slope * ty / tangentLength, nz += slope * tz / tangentLength;
    RenormaliseAfterTilt(nx, ny, nz);
}

void ApplyRippleMultiSource(const RippleSettings& ripple, const RippleBalls& balls, float px, float py, float pz,
                            float& nx, float& ny, float& nz) {
    float weightSum = 0.0f, tx = 0.0f, ty = 0.0f, tz = 0.0f;
    const float F = ripple.Frequency;
    const size_t n = BallCount(balls);
    for (size_t i = 0; i < n; ++i) {
        BallView b;
        if (!ViewBall(balls, i, px, py, pz, nx, ny, nz, b)) continue;
        // Each ball's wave is sloped at its own distance and scaled by its weight, so the division
        // below yields a weighted mean of slope × tangent rather than one wave at a mean distance.
        const float slope = ripple.Amplitude * F * std::cos(F * b.Distance + ripple.Phase) * b.Weight;
        weightSum += b.Weight;
        tx += slope * b.Tx, ty += slope * b.Ty, tz += slope * b.Tz;
    }
    if (!(weightSum >= kEpsilon)) return;
    nx += tx / weightSum, ny += ty / weightSum, nz += tz / weightSum;
    RenormaliseAfterTilt(nx, ny, nz);
}

} // namespace Orvanti::Effects::Sources
