// Number semantics the player relies on, made explicit: float→int conversions that are
// never undefined behaviour, round-half-to-even, NaN-propagating min/max/clamp, wrapping
// 32-bit hashes and locale-independent number text. Use these instead of bare casts.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace Orvanti::Core::Num {

// Truncates toward zero; NaN gives 0, out-of-range values saturate.
inline int32_t ToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
inline int32_t ToInt(float v) { return ToInt(static_cast<double>(v)); }

inline int64_t ToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// Truncates toward zero into 0..255-style unsigned bytes callers clamp themselves;
// here only NaN → 0 and saturation to the uint32 range.
inline uint32_t ToUInt(double v) {
    if (std::isnan(v) || v <= 0.0) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

// Round half to even (banker's rounding) as a float; relies on the default rounding mode.
inline float RoundEven(float v) { return std::nearbyint(v); }
inline double RoundEven(double v) { return std::nearbyint(v); }
// Round half to even, then convert with NaN → 0 and saturation.
inline int32_t RoundEvenToInt(float v) { return ToInt(std::nearbyint(static_cast<double>(v))); }
inline int32_t RoundEvenToInt(double v) { return ToInt(std::nearbyint(v)); }

inline int32_t FloorToInt(float v) { return ToInt(std::floor(v)); }
inline int32_t FloorToInt(double v) { return ToInt(std::floor(v)); }
inline int32_t CeilToInt(float v) { return ToInt(std::ceil(v)); }
inline int32_t CeilToInt(double v) { return ToInt(std::ceil(v)); }

// min/max that return NaN when either argument is NaN (std::min/max return one side).
template <class T>
inline T Min(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<T>::quiet_NaN();
    }
    return b < a ? b : a;
}
template <class T>
inline T Max(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<T>::quiet_NaN();
    }
    return a < b ? b : a;
}
// clamp = min(max(v, lo), hi): defined for crossed bounds (gives hi), NaN stays NaN.
template <class T>
inline T Clamp(T v, T lo, T hi) { return Min(Max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

// Wrapping 32-bit integer arithmetic for hashes (signed overflow is UB, unsigned is not).
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Shortest text that reads back as the same float ("1", "0.1", "1e+30", "NaN", "Infinity").
inline std::string FormatFloat(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}
inline std::string FormatDouble(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}
inline std::string FormatInt(int64_t v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Locale-independent parsing of the whole text (surrounding white space allowed).
inline std::string_view TrimAscii(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}
inline std::optional<double> ParseDouble(std::string_view s) {
    s = TrimAscii(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}
inline std::optional<float> ParseFloat(std::string_view s) {
    s = TrimAscii(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}
inline std::optional<int64_t> ParseInt64(std::string_view s) {
    s = TrimAscii(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}
inline std::optional<int32_t> ParseInt(std::string_view s) {
    auto v = ParseInt64(s);
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(*v);
}

// ASCII lower-casing: the invariant-culture rules for the names the player compares.
inline std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
inline bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// True when every character is ASCII white space (space, \t, \n, \v, \f, \r); the empty text too.
inline bool IsBlankAscii(std::string_view s) { return s.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos; }

// x − ⌊x⌋: the fractional part in [0, 1] (a tiny negative x rounds up to exactly 1).
inline float Fract(float x) { return x - std::floor(x); }

} // namespace Orvanti::Core::Num
