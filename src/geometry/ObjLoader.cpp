/*
 * Turns Wavefront OBJ text into a flat Mesh. Load fetches the text through the reader held in
 * gReader, which is the file reader unless SetAssetTextReader replaced it. Parse splits the text
 * into lines that feed position, normal and texture lists, plus three parallel per-corner index
 * lists, fanning each face into triangles. BuildMesh then centres and scales the positions,
 * rejects corners whose position index is out of range, and writes one unshared mesh corner per
 * index, with a file or generated normal and a file or spherical texture coordinate. Unreadable
 * numbers drop their line quietly; size caps and bad position indices throw.
 */
#include "geometry/ObjLoader.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/MathConstants.h"
#include "core/Numeric.h"

namespace Orvanti::Core::Geometry {

namespace {

std::string ReadFileText(const std::string& path) {
    // Throws when the size cannot be read, exceeds kMaxFileBytes, or the file cannot be opened.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw std::runtime_error("OBJ asset not found: " + path);
    if (size > ObjLoader::kMaxFileBytes)
        throw std::runtime_error("OBJ asset too large (" + std::to_string(size) + " bytes): " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("OBJ asset cannot be opened: " + path);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // Trimmed to the bytes actually read, so a file that shrank after its size was taken yields
    // shorter text.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// Atomic, so one thread may swap the reader while another loads; each Load uses the reader stored
// when it starts.
std::atomic<ObjLoader::AssetTextReader> gReader{&ReadFileText};

// A fixed set of six characters, independent of locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

enum class NumberRead { Ok, NotANumber, OutOfRange };

// Locale-independent float: optional sign, '.' decimal point, optional exponent. Values that
// are not finite or above kMaxCoordinate are OutOfRange: the centring sums squares in float,
// and one such vertex would turn the whole mesh into NaN or collapse it to a point.
NumberRead ReadNumber(std::string_view token, float& out) {
    token = Trim(token);
    // Removed here because from_chars does not accept a leading plus.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return NumberRead::NotANumber;
    const char* const end = token.data() + token.size();
    float v = 0.0f;
    auto res = std::from_chars(token.data(), end, v, std::chars_format::general);
    // Trailing characters, such as in "1.5abc" or "1\t2", make the whole token no number.
    if (res.ptr != end) return NumberRead::NotANumber;
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars reports underflow as out of range too; such a number is just about 0.
        double d = 0.0;
        res = std::from_chars(token.data(), end, d, std::chars_format::general);
        // The retry in double tells the two cases apart. "1e-50" reads as a tiny double and
        // becomes 0 in float, while "1e50" reads as 1e50, which is at least 1 and so OutOfRange.
        if (res.ec != std::errc() || std::fabs(d) >= 1.0) return NumberRead::OutOfRange;
        v = static_cast<float>(d);
    } else if (res.ec != std::errc()) {
        return NumberRead::NotANumber;
    }
    // kMaxCoordinate caps the magnitude of every accepted coordinate.
    if (!std::isfinite(v) || std::fabs(v) > ObjLoader::kMaxCoordinate) return NumberRead::OutOfRange;
    out = v;
    return NumberRead::Ok;
}

// Both kinds of failure read as false.
bool ParseNumber(std::string_view token, float& out) { return ReadNumber(token, out) == NumberRead::Ok; }

// The token up to the next space (or the end), and the rest after it.
std::string_view TakeToken(std::string_view& s) {
    // Only the space character separates tokens. The rest keeps its leading spaces, so "1 2" gives
    // the token "1" and the rest " 2", and callers skip spaces before the next token.
    const size_t space = s.find(' ');
    const std::string_view token = s.substr(0, space);
    s = space == std::string_view::npos ? std::string_view() : s.substr(space);
    return token;
}

void SkipSpaces(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

// Positive numbers are one-based and become zero-based. Negative numbers count back from the items
// read so far; with count 10, -1 gives 9 and -11 gives -1. Zero or text without a value gives -1.
int ResolveIndex(std::string_view text, int count) {
    const auto n = Num::ParseInt(text);
    if (!n || *n == 0) return -1;
    if (*n > 0) return *n - 1;
    const int64_t resolved = static_cast<int64_t>(count) + *n;
    return resolved < 0 ? -1 : static_cast<int>(resolved);
}

struct Vec3 {
    float X, Y, Z;
};

float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }
Vec3 Normalised(const Vec3& v) {
    const float l = Length(v.X, v.Y, v.Z);
    // Vectors of length 0.0001 or less are returned unchanged.
    return l > 0.0001f ? Vec3{v.X / l, v.Y / l, v.Z / l} : v;
}

// What the lines of a file give: the three lists in file order and one entry per corner.
struct ObjLists {
    std::vector<Vec3> Positions, Normals;
    std::vector<float> TexU, TexV;
    std::vector<int> PositionIndices, NormalIndices, TexCoordIndices;
};

// A line is recognised only by its keyword followed by a space, and any other keyword is ignored.
// A line that fails to parse adds nothing, which shifts the numbering of every later entry in that
// list.
void ReadLine(std::string_view line, ObjLists& lists) {
    float x, y, z;
    if (line.size() >= 3 && line.starts_with("vn ")) {
        if (ObjLoader::TryParseVec3(line.substr(3), x, y, z)) lists.Normals.push_back({x, y, z});
    } else if (line.size() >= 3 && line.starts_with("vt ")) {
        if (ObjLoader::TryParseVec2(line.substr(3), x, y)) {
            lists.TexU.push_back(x);
            lists.TexV.push_back(y);
        }
    } else if (line.size() >= 2 && line.starts_with("v ")) {
        if (ObjLoader::TryParseVec3(line.substr(2), x, y, z)) lists.Positions.push_back({x, y, z});
    } else if (line.size() >= 2 && line.starts_with("f ")) {
        // Indices are resolved against the list sizes at this line, so negative indices refer to
        // items read above it.
        ObjLoader::ParseFace(line.substr(2), static_cast<int>(lists.Positions.size()),
                             static_cast<int>(lists.Normals.size()), static_cast<int>(lists.TexU.size()),
                             lists.PositionIndices, lists.NormalIndices, lists.TexCoordIndices);
        // Checked after each face, so the limit stops reading as soon as it is passed.
        if (lists.PositionIndices.size() > ObjLoader::kMaxCorners)
            throw std::runtime_error("OBJ has more than " + std::to_string(ObjLoader::kMaxCorners / 3) +
                                     " triangles");
    }
}

// Lines end at line feeds only; carriage returns go with the trimming.
ObjLists ReadLines(std::string_view text) {
    ObjLists lists;
    size_t start = 0;
    // Using <= also processes a last line without a line feed. For example, "a\n" reads "a", then
    // an empty tail, then stops.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        // Lines whose first non-space character is '#' are comments.
        if (!line.empty() && line.front() != '#') ReadLine(line, lists);
    }
    return lists;
}

// Centres on the mean of every position (used or not) and scales into the unit sphere;
// true when the model was scaled (its largest radius above 0.0001).
bool CentreAndScale(std::vector<Vec3>& positions) {
    // For example, positions (0,0,0) and (4,0,0) have mean x 2 and radius 2, so they become
    // (-1,0,0) and (1,0,0). Callers pass a non-empty list.
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (const Vec3& p : positions) {
        sx += p.X;
        sy += p.Y;
        sz += p.Z;
    }
    const float count = static_cast<float>(positions.size());
    const float mx = sx / count, my = sy / count, mz = sz / count;
    float radius = 0.0f;
    for (Vec3& p : positions) {
        p = {p.X - mx, p.Y - my, p.Z - mz};
        radius = std::max(radius, Length(p.X, p.Y, p.Z));
    }
    const bool scaled = radius > 0.0001f;
    const float scale = scaled ? 1.0f / radius : 1.0f;
    for (Vec3& p : positions) p = {p.X * scale, p.Y * scale, p.Z * scale};
    return scaled;
}

// Forward references are allowed: indices are checked against the final list.
void CheckPositionIndices(const std::vector<int>& indices, size_t positionCount) {
    // Also catches the -1 that ResolveIndex gives for indices that could not be resolved.
    for (size_t j = 0; j < indices.size(); ++j) {
        const int p = indices[j];
        if (p < 0 || static_cast<size_t>(p) >= positionCount)
            throw std::out_of_range("OBJ face corner " + std::to_string(j % 3 + 1) + " of triangle " +
                                    std::to_string(j / 3 + 1) + " refers to a vertex outside the " +
                                    std::to_string(positionCount) + " vertices");
    }
}

// Per-position normals from the unnormalised face crosses, so larger faces weigh more.
std::vector<Vec3> GenerateNormals(const std::vector<Vec3>& positions, const std::vector<int>& indices) {
    // Each corner's position collects the cross product of its triangle. A position no triangle
    // uses keeps a zero sum and ends up as (0, 1, 0).
    std::vector<Vec3> generated(positions.size(), Vec3{0.0f, 0.0f, 0.0f});
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vec3& a = positions[static_cast<size_t>(indices[t])];
        const Vec3& b = positions[static_cast<size_t>(indices[t + 1])];
        const Vec3& c = positions[static_cast<size_t>(indices[t + 2])];
        const float ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
        const float vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
        const Vec3 n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        for (size_t k = 0; k < 3; ++k) {
            Vec3& acc = generated[static_cast<size_t>(indices[t + k])];
            acc = {acc.X + n.X, acc.Y + n.Y, acc.Z + n.Z};
        }
    }
    for (Vec3& n : generated) {
        const float l = Length(n.X, n.Y, n.Z);
        // Sums too short to normalise, such as those from degenerate faces, fall back to pointing
        // up.
        n = l > 0.0001f ? Vec3{n.X / l, n.Y / l, n.Z / l} : Vec3{0.0f, 1.0f, 0.0f};
    }
    return generated;
}

// The file's normal of corner j, or (0, 1, 0) when its index falls outside the list.
Vec3 FileNormal(const ObjLists& lists, size_t j) {
    // Used only when the file has normals. The file normal is normalised, and a corner with no
    // normal index gets (0, 1, 0).
    const int ni = lists.NormalIndices[j];
    if (ni < 0 || static_cast<size_t>(ni) >= lists.Normals.size()) return {0.0f, 1.0f, 0.0f};
    return Normalised(lists.Normals[static_cast<size_t>(ni)]);
}

void SetTexCoord(Mesh& mesh, const ObjLists& lists, size_t j, const Vec3& p) {
    // When the file has any texture coordinates, a corner without a valid index keeps the 0, 0
    // that Resize gave it.
    if (!lists.TexU.empty()) {
        const int ti = lists.TexCoordIndices[j];
        if (ti >= 0 && static_cast<size_t>(ti) < lists.TexU.size()) {
            mesh.U[j] = lists.TexU[static_cast<size_t>(ti)];
            mesh.V[j] = 1.0f - lists.TexV[static_cast<size_t>(ti)];  // the file's v axis points up
        }
        return;
    }
    using ::Orvanti::Core::Num::kTwoPi;
    using ::Orvanti::Core::Num::kPi;
    // Without file coordinates, a spherical mapping from the centred position: U goes round the Y
    // axis and V follows latitude. For example, direction (1,0,0) gives U 0.5 and V 0.5.
    const Vec3 d = Normalised(p);
    mesh.U[j] = std::atan2(d.Z, d.X) / kTwoPi + 0.5f;
    mesh.V[j] = std::asin(std::clamp(d.Y, -1.0f, 1.0f)) / kPi + 0.5f;
}

Mesh BuildMesh(ObjLists& lists) {
    Mesh mesh;
    // No positions or no faces gives an empty mesh with BoundingRadius 0.
    if (lists.Positions.empty() || lists.PositionIndices.empty()) return mesh;
    const bool scaled = CentreAndScale(lists.Positions);
    CheckPositionIndices(lists.PositionIndices, lists.Positions.size());
    const std::vector<Vec3> generated =
        lists.Normals.empty() ? GenerateNormals(lists.Positions, lists.PositionIndices) : std::vector<Vec3>{};

    const size_t corners = lists.PositionIndices.size();
    mesh.Resize(static_cast<int>(corners));
    for (size_t j = 0; j < corners; ++j) {
        const size_t pi = static_cast<size_t>(lists.PositionIndices[j]);
        const Vec3& p = lists.Positions[pi];
        mesh.X[j] = p.X;
        mesh.Y[j] = p.Y;
        mesh.Z[j] = p.Z;
        const Vec3 n = generated.empty() ? FileNormal(lists, j) : generated[pi];
        mesh.NX[j] = n.X;
        mesh.NY[j] = n.Y;
        mesh.NZ[j] = n.Z;
        SetTexCoord(mesh, lists, j, p);
    }
    // 1 once the positions fill the unit sphere, and 0 when they all sat at one point.
    mesh.BoundingRadius = scaled ? 1.0f : 0.0f;
    return mesh;
}

} // namespace

// A null reader restores the file reader.
void ObjLoader::SetAssetTextReader(AssetTextReader reader) { gReader.store(reader ? reader : &ReadFileText); }

Mesh ObjLoader::Load(const std::string& path) { return Parse(gReader.load()(path)); }

// A coordinate out of range drops the line like text that is no number, except a third (z)
// token that is no number, which leaves z at 0.
bool ObjLoader::TryParseVec3(std::string_view span, float& x, float& y, float& z) {
    span = Trim(span);
    x = y = z = 0.0f;
    // At least two values are needed, so a lone value is rejected.
    if (span.find(' ') == std::string_view::npos) return false;
    if (!ParseNumber(TakeToken(span), x)) return false;
    SkipSpaces(span);
    if (!ParseNumber(TakeToken(span), y)) return false;
    // Two values leave z at 0. For example, "1 2 abc" gives (1, 2, 0), while "1 2 1e50" is
    // rejected.
    if (span.empty()) return true;
    SkipSpaces(span);
    const NumberRead third = ReadNumber(TakeToken(span), z);
    if (third == NumberRead::OutOfRange) return false;
    if (third == NumberRead::NotANumber) z = 0.0f;
    return true;
}

bool ObjLoader::TryParseVec2(std::string_view span, float& u, float& v) {
    span = Trim(span);
    u = v = 0.0f;
    // A lone value sets u and leaves v at 0; SetTexCoord then stores V as 1.
    if (span.find(' ') == std::string_view::npos) return ParseNumber(span, u);
    if (!ParseNumber(TakeToken(span), u)) return false;
    SkipSpaces(span);
    return ParseNumber(TakeToken(span), v);
}

// Accepts p, p/t, p//n and p/t/n. For example, "3//2" sets position 2 and normal 1 and leaves the
// texture index at -1.
void ObjLoader::ParseCorner(std::string_view token, int positionCount, int normalCount, int texCoordCount,
                            int& positionIndex, int& normalIndex, int& texCoordIndex) {
    positionIndex = normalIndex = texCoordIndex = -1;
    const size_t slash = token.find('/');
    positionIndex = ResolveIndex(token.substr(0, slash), positionCount);
    if (slash == std::string_view::npos) return;
    const std::string_view rest = token.substr(slash + 1);
    const size_t second = rest.find('/');
    if (second == std::string_view::npos) {
        texCoordIndex = ResolveIndex(rest, texCoordCount);
        return;
    }
    if (second > 0) texCoordIndex = ResolveIndex(rest.substr(0, second), texCoordCount);
    if (second + 1 < rest.size()) normalIndex = ResolveIndex(rest.substr(second + 1), normalCount);
}

void ObjLoader::ParseFace(std::string_view span, int positionCount, int normalCount, int texCoordCount,
                          std::vector<int>& positionIndices, std::vector<int>& normalIndices,
                          std::vector<int>& texCoordIndices) {
    int p[kMaxFaceCorners], n[kMaxFaceCorners], t[kMaxFaceCorners];
    int corners = 0;
    // Reads at most kMaxFaceCorners corners; any further ones on the line are ignored.
    while (corners < kMaxFaceCorners) {
        SkipSpaces(span);
        if (span.empty()) break;
        ParseCorner(TakeToken(span), positionCount, normalCount, texCoordCount, p[corners], n[corners], t[corners]);
        ++corners;
    }
    // Fans from the first corner: corners 0..3 give triangles (0,1,2) and (0,2,3). Fewer than
    // three corners add nothing.
    for (int i = 1; i + 1 < corners; ++i)
        for (int k : {0, i, i + 1}) {
            positionIndices.push_back(p[k]);
            normalIndices.push_back(n[k]);
            texCoordIndices.push_back(t[k]);
        }
}

Mesh ObjLoader::Parse(std::string_view text) {
    // Applies the same cap to text that comes from a replaced reader.
    if (text.size() > kMaxFileBytes)
        throw std::runtime_error("OBJ asset too large (" + std::to_string(text.size()) + " bytes)");
    ObjLists lists = ReadLines(text);
    return BuildMesh(lists);
}

} // namespace Orvanti::Core::Geometry
