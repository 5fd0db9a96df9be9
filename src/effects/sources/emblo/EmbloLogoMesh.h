// The logo's triangles for one frame: a torus ring in the model's x-y plane and an
// extruded block letter (a stem and two slanted arms), turned, scaled and placed into world
// space. At most 4096 corners; only whole triangles are stored, and building stops at the
// first triangle that no longer fits (the ring comes first, so a huge ring crowds out the
// letter).
#pragma once

#include <array>
#include <vector>

#include "effects/sources/emblo/EmbloParams.h"

namespace Orvanti::Effects::Sources {

class EmbloLogoMesh {
public:
    static constexpr int kCapacity = 4096;

    struct Placement {
        std::array<float, 9> R; // row-major rotation
        float OffsetX, OffsetY; // world offset of the model origin
        float S;                // world size of one model unit
    };

    EmbloLogoMesh();

    static std::array<float, 9> Rotation(float rotateX, float rotateY, float rotateZ);

    void Clear();
    void BuildRing(const Core::Effects::Params::EmbloParams& p, float ringY, const Placement& at);
    void BuildLetter(const Core::Effects::Params::EmbloParams& p, float letterY, const Placement& at);

    int Count() const { return count_; }
    bool Full() const { return full_; }

    std::vector<float> X, Y, Z, NX, NY, NZ;

private:
    struct V3 {
        float x, y, z;
    };
    struct V2 {
        float x, y;
    };
    // Transformed corner: world position and normal.
    struct Corner {
        V3 p, n;
    };
    static Corner Transform(V3 p, V3 n, const Placement& at);
    void AddTriangle(const Corner& a, const Corner& b, const Corner& c);
    void EmitFace(V3 a, V3 b, V3 c, V3 d, V3 normal, float letterY, const Placement& at);
    void EmitBox(float x0, float y0, float x1, float y1, float hd, float letterY, const Placement& at);
    void EmitParallelogramBox(V2 p0, V2 p1, V2 p2, V2 p3, float hd, float letterY, const Placement& at);
    void EmitSideFace(V2 a, V2 b, float hd, float letterY, const Placement& at);

    int count_ = 0;
    bool full_ = false;
};

} // namespace Orvanti::Effects::Sources
