// The few 3-vector operations the figure model and its drawing share, on plain float
// triples. A zero vector normalises to itself rather than to NaN.
#pragma once

#include <cmath>

namespace Orvanti::Effects::Sources::FigureVector {

template <class V> V Add(V a, V b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
template <class V> V Sub(V a, V b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
template <class V> V Scale(V a, float s) { return {a.X * s, a.Y * s, a.Z * s}; }
template <class V> float Dot(V a, V b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
template <class V> float Length(V a) { return std::sqrt(Dot(a, a)); }
template <class V> V Cross(V a, V b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
template <class V> V Normalise(V a) {
    const float len = Length(a);
    return len > 0.0f ? Scale(a, 1.0f / len) : a;
}

} // namespace Orvanti::Effects::Sources::FigureVector
