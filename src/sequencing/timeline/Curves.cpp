/*
 * Maps a progress value to a weight through one of seven shapes chosen by name in ResolveCurve.
 * The six stateless shapes are each handed out as one shared instance. A bell is built on every
 * call, because it carries its own peak.
 */
#include "sequencing/timeline/Curves.h"

#include <cmath>

#include "core/Numeric.h"
#include "core/MathConstants.h"

namespace Orvanti::Core::Curves {

namespace {
using ::Orvanti::Core::Num::kPi;

template <class T>
const std::shared_ptr<const ICurve>& Shared() {
    // A function-local static, so each curve type is built once on first use, and every later
    // caller gets the same pointer.
    static const std::shared_ptr<const ICurve> instance = std::make_shared<const T>();
    return instance;
}
} // namespace

float LinearCurve::Evaluate(float t) const { return t; }
float EaseInCurve::Evaluate(float t) const { return t * t; }
float EaseOutCurve::Evaluate(float t) const { return 1.0f - (1.0f - t) * (1.0f - t); }
float EaseInOutCurve::Evaluate(float t) const {
    // Two quadratic halves meet at 0.5. For example, t 0.25 gives 0.125, and t 0.75 gives u 0.5
    // and a result of 1 - 0.125 = 0.875.
    if (t < 0.5f) return 2.0f * t * t;
    const float u = 2.0f - 2.0f * t;
    return 1.0f - u * u * 0.5f;
}
float SinePulseCurve::Evaluate(float t) const { return std::sin(kPi * Num::Clamp(t, 0.0f, 1.0f)); }
float TriangleCurve::Evaluate(float t) const {
    // Unlike the ease curves, the input is clamped first, so values outside 0..1 give the end
    // values. For example, c 0.25 and c 0.75 both give 0.5.
    const float c = Num::Clamp(t, 0.0f, 1.0f);
    return c < 0.5f ? 2.0f * c : (1.0f - c) * 2.0f;
}
float BellCurve::Evaluate(float t) const {
    // Rises linearly up to Peak and falls after it, with no clamping. With Peak 0.25, t 0.125 and
    // t 0.625 both give 0.5. A peak of 0 or 1 returns 0 on that side instead of dividing by zero.
    if (t <= Peak) return Peak > 0.0f ? t / Peak : 0.0f;
    return Peak < 1.0f ? (1.0f - t) / (1.0f - Peak) : 0.0f;
}

std::shared_ptr<const ICurve> ResolveCurve(std::string_view name, std::optional<float> peak) {
    // Lower-cased once, so the matching below ignores ASCII case.
    const std::string lower = Num::ToLowerAscii(name);
    if (lower == "easein") return Shared<EaseInCurve>();
    if (lower == "easeout") return Shared<EaseOutCurve>();
    if (lower == "easeinout") return Shared<EaseInOutCurve>();
    // Only a bell allocates per call; every other name returns a shared instance.
    if (lower == "bell") return std::make_shared<const BellCurve>(peak ? Num::Clamp(*peak, 0.0f, 1.0f) : 0.5f);
    if (lower == "sinepulse") return Shared<SinePulseCurve>();
    if (lower == "triangle") return Shared<TriangleCurve>();
    return Shared<LinearCurve>();
}

} // namespace Orvanti::Core::Curves
