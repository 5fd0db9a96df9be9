#include "platform/OutlineClipper.h"

#include <algorithm>
#include <cmath>

namespace Orvanti::Platform {

namespace {

using Point = OutlineClipper::Point;
using Segment = OutlineClipper::Segment;

constexpr char kTagOn = 1, kTagConic = 0, kTagCubic = 2; // FreeType's FT_CURVE_TAG_*
constexpr double kFarPx = 1e9; // stands in for coordinates that are not finite or beyond it

double Sane(float v) {
    if (!(v > -kFarPx)) return -kFarPx; // NaN lands here too
    return v > kFarPx ? kFarPx : static_cast<double>(v);
}

Point Mid(Point a, Point b) { return {(a.X + b.X) * 0.5, (a.Y + b.Y) * 0.5}; }
Point Lerp(Point a, Point b, double t) { return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t}; }

// The blossom of a curve of `degree` with control points `p` at the parameters `at`: with
// (a, …, a, b, …, b) it gives the control points of the piece between a and b.
Point Blossom(const Point* p, int degree, const double* at) {
    Point q[4] = {p[0], p[1], p[2], p[3]};
    for (int level = 0; level < degree; ++level)
        for (int i = 0; i < degree - level; ++i) q[i] = Lerp(q[i], q[i + 1], at[level]);
    return q[0];
}

double ScalarAt(const double* h, int degree, double t) {
    double q[4] = {h[0], h[1], h[2], h[3]};
    for (int level = 0; level < degree; ++level)
        for (int i = 0; i < degree - level; ++i) q[i] += (q[i + 1] - q[i]) * t;
    return q[0];
}

// Parameters in (0, 1) where the Bernstein polynomial h changes sign, ascending. Between its
// turning points it is monotonic, so each sign change there is found by bisection.
int SignChanges(const double* h, int degree, double* roots) {
    double breaks[4] = {0.0, 1.0, 1.0, 1.0};
    int breakCount = 1;
    const auto addBreak = [&](double t) {
        if (t > 0.0 && t < 1.0) breaks[breakCount++] = t;
    };
    if (degree == 2) {
        const double d0 = h[1] - h[0], d1 = h[2] - h[1];
        if (d0 != d1) addBreak(d0 / (d0 - d1));
    } else if (degree == 3) {
        // The derivative's Bernstein coefficients d0..d2, as a t² + b t + c.
        const double d0 = h[1] - h[0], d1 = h[2] - h[1], d2 = h[3] - h[2];
        const double a = d0 - 2.0 * d1 + d2, b = 2.0 * (d1 - d0), c = d0;
        if (std::fabs(a) < 1e-12 * (std::fabs(b) + std::fabs(c))) {
            if (b != 0.0) addBreak(-c / b);
        } else {
            const double disc = b * b - 4.0 * a * c;
            if (disc >= 0.0) {
                const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
                const double t1 = q / a, t2 = q != 0.0 ? c / q : t1;
                addBreak(std::min(t1, t2));
                if (t2 != t1) addBreak(std::max(t1, t2));
            }
        }
    }
    breaks[breakCount++] = 1.0; // the turning points came in ascending order
    int count = 0;
    for (int k = 0; k + 1 < breakCount; ++k) {
        double lo = breaks[k], hi = breaks[k + 1];
        const bool inLo = ScalarAt(h, degree, lo) >= 0.0;
        if (inLo == (ScalarAt(h, degree, hi) >= 0.0)) continue;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (lo + hi);
            (ScalarAt(h, degree, mid) >= 0.0) == inLo ? lo = mid : hi = mid;
        }
        const double root = 0.5 * (lo + hi);
        if (root > 0.0 && root < 1.0 && (count == 0 || root > roots[count - 1])) roots[count++] = root;
    }
    return count;
}

} // namespace

OutlineClipper::OutlineClipper() {
    // Room for a glyph cut into a few hundred pieces, so a frame does not grow them.
    constexpr size_t kSegments = 1024, kPoints = 2048, kContours = 64;
    m_path.reserve(kSegments);
    m_next.reserve(kSegments);
    m_xs.reserve(kPoints);
    m_ys.reserve(kPoints);
    m_tags.reserve(kPoints);
    m_ends.reserve(kContours);
}

bool OutlineClipper::Within(const float* xs, const float* ys, int pointCount, const OutlineBox& box) {
    for (int i = 0; i < pointCount; ++i)
        if (!(xs[i] >= box.Left && xs[i] <= box.Right && ys[i] >= box.Top && ys[i] <= box.Bottom)) return false;
    return true;
}

// Mirrors FreeType's outline decomposition, so the cut outline fills as the given one.
bool OutlineClipper::Decompose(const float* xs, const float* ys, const char* tags, int first, int last) {
    const auto at = [&](int i) { return Point{Sane(xs[i]), Sane(ys[i])}; };
    const auto tag = [&](int i) { return static_cast<char>(tags[i] & 3); };
    m_path.clear();
    int limit = last;
    int i = first;
    if (tag(first) == kTagCubic) return false;
    if (tag(first) == kTagConic) {
        // Starts on a control point: from the last point when it is on the curve, else from
        // the middle of the first and last.
        if (tag(last) == kTagOn) {
            m_start = at(last);
            --limit;
        } else {
            m_start = Mid(at(first), at(last));
        }
        --i;
    } else {
        m_start = at(first);
    }
    while (i < limit) {
        ++i;
        if (tag(i) == kTagOn) {
            m_path.push_back({1, {}, {}, at(i)});
            continue;
        }
        if (tag(i) == kTagConic) {
            Point control = at(i);
            for (;;) {
                if (i >= limit) {
                    m_path.push_back({2, control, {}, m_start});
                    return true;
                }
                ++i;
                const Point next = at(i);
                if (tag(i) == kTagOn) {
                    m_path.push_back({2, control, {}, next});
                    break;
                }
                if (tag(i) != kTagConic) return false;
                m_path.push_back({2, control, {}, Mid(control, next)});
                control = next;
            }
            continue;
        }
        // Cubic: two controls, then a point on the curve (or the start).
        if (i + 1 > limit || tag(i + 1) != kTagCubic) return false;
        const Point c1 = at(i), c2 = at(i + 1);
        i += 2;
        if (i <= limit) {
            m_path.push_back({3, c1, c2, at(i)});
            continue;
        }
        m_path.push_back({3, c1, c2, m_start});
        return true;
    }
    m_path.push_back({1, {}, {}, m_start}); // the closing line
    return true;
}

bool OutlineClipper::CutSide(int axis, double limit, double sign) {
    // h ≥ 0 inside: sign (limit − coordinate).
    const auto h = [&](Point p) { return sign * (limit - (axis == 0 ? p.X : p.Y)); };
    const auto flat = [&](Point p) {
        (axis == 0 ? p.X : p.Y) = limit;
        return p;
    };
    m_next.clear();
    bool anyInside = false;
    bool lastFlat = false; // the last segment kept lies on this side: a next flat one extends it
    const auto addFlat = [&](Point end) {
        if (lastFlat)
            m_next.back().End = end;
        else
            m_next.push_back({1, {}, {}, end});
        lastFlat = true;
    };
    const Point start = m_start;
    Point from = start;
    for (const Segment& s : m_path) {
        // Control points in order (then padded with the end), and their side values.
        const Point p[4] = {from, s.Degree == 1 ? s.End : s.C1, s.Degree == 3 ? s.C2 : s.End, s.End};
        double hs[4] = {h(p[0]), 0, 0, 0};
        bool allIn = hs[0] >= 0.0, allOut = hs[0] <= 0.0;
        for (int k = 1; k <= s.Degree; ++k) {
            hs[k] = h(p[k]);
            allIn = allIn && hs[k] >= 0.0;
            allOut = allOut && hs[k] <= 0.0;
        }
        from = s.End;
        if (allIn) {
            m_next.push_back(s);
            anyInside = true;
            lastFlat = false;
            continue;
        }
        if (allOut) {
            addFlat(flat(s.End));
            continue;
        }
        // Crosses the side: pieces between the crossings, each wholly in or out.
        const Point* control = p; // the first Degree + 1 entries are its control points
        double roots[3];
        const int rootCount = SignChanges(hs, s.Degree, roots);
        double a = 0.0;
        for (int r = 0; r <= rootCount; ++r) {
            const double b = r < rootCount ? roots[r] : 1.0;
            const bool last = r == rootCount;
            const double params[3][3] = {{a, a, b}, {a, b, b}, {b, b, b}};
            const Point end = last ? s.End : Blossom(control, s.Degree, params[2]);
            const double middle = 0.5 * (a + b);
            if (ScalarAt(hs, s.Degree, middle) >= 0.0) {
                Segment piece{s.Degree, {}, {}, end};
                if (s.Degree == 2) {
                    const double ab[2] = {a, b};
                    piece.C1 = Blossom(control, 2, ab);
                } else if (s.Degree == 3) {
                    piece.C1 = Blossom(control, 3, params[0]);
                    piece.C2 = Blossom(control, 3, params[1]);
                }
                m_next.push_back(piece);
                anyInside = true;
                lastFlat = false;
            } else {
                addFlat(flat(end));
            }
            a = b;
        }
    }
    if (!anyInside) return false; // wholly outside: it adds no winding inside
    m_start = h(start) >= 0.0 ? start : flat(start);
    m_path.swap(m_next);
    return true;
}

void OutlineClipper::Emit() {
    const auto add = [&](Point p, char tag) {
        m_xs.push_back(static_cast<float>(p.X));
        m_ys.push_back(static_cast<float>(p.Y));
        m_tags.push_back(tag);
    };
    add(m_start, kTagOn);
    for (const Segment& s : m_path) {
        if (s.Degree == 2) add(s.C1, kTagConic);
        if (s.Degree == 3) {
            add(s.C1, kTagCubic);
            add(s.C2, kTagCubic);
        }
        add(s.End, kTagOn); // the last one meets the start: a closing line of no length
    }
    m_ends.push_back(static_cast<short>(std::min<size_t>(m_xs.size() - 1, 32767)));
}

bool OutlineClipper::Cut(const float* xs, const float* ys, const char* tags, const short* contourEnds, int pointCount,
                         int contourCount, const OutlineBox& box) {
    m_xs.clear();
    m_ys.clear();
    m_tags.clear();
    m_ends.clear();
    if (pointCount <= 0 || contourCount <= 0) return true;
    int first = 0;
    for (int c = 0; c < contourCount; ++c) {
        const int last = contourEnds[c];
        if (last < first || last >= pointCount) return false;
        if (!Decompose(xs, ys, tags, first, last)) return false;
        first = last + 1;
        if (CutSide(0, box.Right, 1.0) && CutSide(0, box.Left, -1.0) && CutSide(1, box.Bottom, 1.0) &&
            CutSide(1, box.Top, -1.0))
            Emit();
    }
    return first == pointCount;
}

} // namespace Orvanti::Platform
