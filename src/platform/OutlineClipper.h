// Cuts a filled outline down to a box before it is rasterised. FreeType's rasteriser walks
// every cell an edge crosses, also outside its clip box, so a glyph scaled a thousandfold
// took seconds to fill while the surface showed a window of it. Inside the box the cut
// outline fills exactly as the original (nonzero and even-odd alike): each contour is cut
// against the box's four sides in turn, pieces of curves inside stay curves (split at the
// crossings), pieces outside are laid flat on that side, which adds no winding inside.
// Input and output use FreeType's outline layout (point tags, contour ends).
// One instance per thread: it reuses its scratch, so nothing is allocated once it has grown.
#pragma once

#include <vector>

namespace Orvanti::Platform {

struct OutlineBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class OutlineClipper {
public:
    OutlineClipper();

    // Whether every point lies in the box (then the outline needs no cut).
    static bool Within(const float* xs, const float* ys, int pointCount, const OutlineBox& box);

    // Cuts the outline; false when it is malformed the way FreeType refuses (contour ends
    // out of order or out of range, a contour starting on a cubic control, a lone cubic
    // control), which draws nothing there either. Coordinates that are not finite count as
    // far outside.
    bool Cut(const float* xs, const float* ys, const char* tags, const short* contourEnds, int pointCount,
             int contourCount, const OutlineBox& box);

    // The cut outline: contours with nothing inside the box are gone.
    const std::vector<float>& Xs() const { return m_xs; }
    const std::vector<float>& Ys() const { return m_ys; }
    const std::vector<char>& Tags() const { return m_tags; }
    const std::vector<short>& ContourEnds() const { return m_ends; }
    int PointCount() const { return static_cast<int>(m_xs.size()); }
    int ContourCount() const { return static_cast<int>(m_ends.size()); }

    struct Point {
        double X = 0, Y = 0;
    };
    // A line (Degree 1), conic (2) or cubic (3) from the previous segment's end.
    struct Segment {
        int Degree = 1;
        Point C1, C2, End;
    };

private:
    bool Decompose(const float* xs, const float* ys, const char* tags, int first, int last);
    // One closed path (m_start, m_path) cut against one side; false when nothing is left.
    bool CutSide(int axis, double limit, double sign);
    void Emit();

    Point m_start;
    std::vector<Segment> m_path, m_next;
    std::vector<float> m_xs, m_ys;
    std::vector<char> m_tags;
    std::vector<short> m_ends;
};

} // namespace Orvanti::Platform
