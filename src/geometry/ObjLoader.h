// Wavefront OBJ (v, vt, vn, f only) to a flat triangle Mesh, recentred on the mean vertex
// and scaled into the unit sphere, with normals and texture coordinates for every corner
// (generated when the file has none). Materials, groups and everything else are ignored.
// Numbers are read locale-independently. Malformed v/vt/vn lines (a coordinate that is no
// number, not finite or above kMaxCoordinate) are dropped; a file fails only for a bad
// position index or when it exceeds the size caps, each with a clear message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Mesh.h"

namespace Orvanti::Core::Geometry {

class ObjLoader {
public:
    static constexpr size_t kMaxFileBytes = 64u * 1024u * 1024u;  // larger assets are refused
    static constexpr size_t kMaxCorners = 16u * 1024u * 1024u;     // triangle corners after fan splitting
    static constexpr float kMaxCoordinate = 1.0e15f;               // |value| above this drops the line
    static constexpr int kMaxFaceCorners = 32;

    // Reads the asset's text and returns its text; throws when it is missing.
    using AssetTextReader = std::string (*)(const std::string& path);
    // The asset service (disk first, embedded second) is set at start-up; until then
    // Load reads the path from disk.
    static void SetAssetTextReader(AssetTextReader reader);

    // Throws std::out_of_range for a face corner whose position index falls outside the
    // final position list, std::runtime_error for oversized files and too many triangles.
    static Mesh Load(const std::string& path);
    static Mesh Parse(std::string_view text);

    static bool TryParseVec3(std::string_view span, float& x, float& y, float& z);
    static bool TryParseVec2(std::string_view span, float& u, float& v);
    static void ParseFace(std::string_view span, int positionCount, int normalCount, int texCoordCount,
                          std::vector<int>& positionIndices, std::vector<int>& normalIndices,
                          std::vector<int>& texCoordIndices);
    static void ParseCorner(std::string_view token, int positionCount, int normalCount, int texCoordCount,
                            int& positionIndex, int& normalIndex, int& texCoordIndex);
};

} // namespace Orvanti::Core::Geometry
