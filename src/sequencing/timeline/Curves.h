// Curves shape a progress value into a weight for envelopes and switcher fades. The six
// stateless curves are shared instances; only a bell carries its peak.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace Orvanti::Core::Curves {

class ICurve {
public:
    virtual ~ICurve() = default;
    virtual float Evaluate(float t) const = 0;
};

class LinearCurve final : public ICurve { public: float Evaluate(float t) const override; };
class EaseInCurve final : public ICurve { public: float Evaluate(float t) const override; };
class EaseOutCurve final : public ICurve { public: float Evaluate(float t) const override; };
class EaseInOutCurve final : public ICurve { public: float Evaluate(float t) const override; };
class SinePulseCurve final : public ICurve { public: float Evaluate(float t) const override; };
class TriangleCurve final : public ICurve { public: float Evaluate(float t) const override; };
class BellCurve final : public ICurve {
public:
    explicit BellCurve(float peak) : Peak(peak) {}
    float Evaluate(float t) const override;
    float Peak;
};

// The curve for a scene-file name (any letter case, nothing trimmed); unknown names give
// the linear curve. Bell peaks are clamped to 0..1, default 0.5.
std::shared_ptr<const ICurve> ResolveCurve(std::string_view name, std::optional<float> peak = std::nullopt);

} // namespace Orvanti::Core::Curves
