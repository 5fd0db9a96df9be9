#include "geometry/ObjLoader.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/Numeric.h"
#include "core/MathConstants.h"

namespace Orvanti::Core::Geometry {

namespace {

// Thrown inside the number readers and turned into a message with the line number.
struct BadNumber {};

std::string ReadFileText(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw std::runtime_error("OBJ asset not found: " + path);
    if (size > ObjLoader::kMaxFileBytes)
        throw std::runtime_error("OBJ asset too large (" + std::to_string(size) + " bytes): " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("OBJ asset cannot be opened: " + path);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

std::atomic<ObjLoader::AssetTextReader> gReader{&ReadFileText};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Locale-independent float: optional sign, '.' decimal point, optional exponent. A number
// that parses but is not finite or too large throws BadNumber; other text gives false.
bool ParseNumber(std::string_view token, float& out) {
    token = Trim(token);
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    float v = 0.0f;
    const auto res = std::from_chars(token.data(), token.data() + token.size(), v, std::chars_format::general);
    if (res.ptr != token.data() + token.size()) return false;
    if (res.ec == std::errc::result_out_of_range) throw BadNumber{};
    if (res.ec != std::errc()) return false;
    if (!std::isfinite(v) || std::fabs(v) > ObjLoader::kMaxCoordinate) throw BadNumber{};
    out = v;
    return true;
}

// The token up to the next space (or the end), and the rest after it.
std::string_view TakeToken(std::string_view& s) {
    const size_t space = s.find(' ');
    const std::string_view token = s.substr(0, space);
    s = space == std::string_view::npos ? std::string_view() : s.substr(space);
    return token;
}

void SkipSpaces(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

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

} // namespace

void ObjLoader::SetAssetTextReader(AssetTextReader reader) { gReader.store(reader ? reader : &ReadFileText); }

Mesh ObjLoader::Load(const std::string& path) { return Parse(gReader.load()(path)); }

bool ObjLoader::TryParseVec3(std::string_view span, float& x, float& y, float& z) {
    span = Trim(span);
    x = y = z = 0.0f;
    if (span.find(' ') == std::string_view::npos) return false;
    if (!ParseNumber(TakeToken(span), x)) return false;
    SkipSpaces(span);
    if (!ParseNumber(TakeToken(span), y)) return false;
    if (span.empty()) return true;
    SkipSpaces(span);
    if (!ParseNumber(TakeToken(span), z)) z = 0.0f;
    return true;
}

bool ObjLoader::TryParseVec2(std::string_view span, float& u, float& v) {
    span = Trim(span);
    u = v = 0.0f;
    if (span.find(' ') == std::string_view::npos) return ParseNumber(span, u);
    if (!ParseNumber(TakeToken(span), u)) return false;
    SkipSpaces(span);
    return ParseNumber(TakeToken(span), v);
}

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
    while (corners < kMaxFaceCorners) {
        SkipSpaces(span);
        if (span.empty()) break;
        ParseCorner(TakeToken(span), positionCount, normalCount, texCoordCount, p[corners], n[corners], t[corners]);
        ++corners;
    }
    for (int i = 1; i + 1 < corners; ++i)
        for (int k : {0, i, i + 1}) {
            positionIndices.push_back(p[k]);
            normalIndices.push_back(n[k]);
            texCoordIndices.push_back(t[k]);
        }
}

Mesh ObjLoader::Parse(std::string_view text) {
    if (text.size() > kMaxFileBytes)
        throw std::runtime_error("OBJ asset too large (" + std::to_string(text.size()) + " bytes)");

    std::vector<Vec3> positions, normals;
    std::vector<float> texU, texV;
    std::vector<int> positionIndices, normalIndices, texCoordIndices;

    size_t lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        ++lineNumber;
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        try {
            float x, y, z;
            if (line.size() >= 3 && line.starts_with("vn ")) {
                if (TryParseVec3(line.substr(3), x, y, z)) normals.push_back({x, y, z});
            } else if (line.size() >= 3 && line.starts_with("vt ")) {
                if (TryParseVec2(line.substr(3), x, y)) {
                    texU.push_back(x);
                    texV.push_back(y);
                }
            } else if (line.size() >= 2 && line.starts_with("v ")) {
                if (TryParseVec3(line.substr(2), x, y, z)) positions.push_back({x, y, z});
            } else if (line.size() >= 2 && line.starts_with("f ")) {
                ParseFace(line.substr(2), static_cast<int>(positions.size()), static_cast<int>(normals.size()),
                          static_cast<int>(texU.size()), positionIndices, normalIndices, texCoordIndices);
                if (positionIndices.size() > kMaxCorners)
                    throw std::runtime_error("OBJ has more than " + std::to_string(kMaxCorners / 3) + " triangles");
            }
        } catch (const BadNumber&) {
            throw std::runtime_error("OBJ line " + std::to_string(lineNumber) +
                                     ": number not finite or out of range");
        }
    }

    Mesh mesh;
    if (positions.empty() || positionIndices.empty()) return mesh;

    // Centre on the mean of every position (used or not), scale into the unit sphere.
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

    const size_t corners = positionIndices.size();
    // Forward references are allowed: indices are checked against the final list.
    for (size_t j = 0; j < corners; ++j) {
        const int p = positionIndices[j];
        if (p < 0 || static_cast<size_t>(p) >= positions.size())
            throw std::out_of_range("OBJ face corner " + std::to_string(j % 3 + 1) + " of triangle " +
                                    std::to_string(j / 3 + 1) + " refers to a vertex outside the " +
                                    std::to_string(positions.size()) + " vertices");
    }

    const bool fileNormals = !normals.empty();
    std::vector<Vec3> generated;
    if (!fileNormals) {
        generated.assign(positions.size(), Vec3{0.0f, 0.0f, 0.0f});
        for (size_t t = 0; t + 2 < corners; t += 3) {
            const Vec3& a = positions[static_cast<size_t>(positionIndices[t])];
            const Vec3& b = positions[static_cast<size_t>(positionIndices[t + 1])];
            const Vec3& c = positions[static_cast<size_t>(positionIndices[t + 2])];
            const float ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
            const float vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
            const Vec3 n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
            for (size_t k = 0; k < 3; ++k) {
                Vec3& acc = generated[static_cast<size_t>(positionIndices[t + k])];
                acc = {acc.X + n.X, acc.Y + n.Y, acc.Z + n.Z};
            }
        }
        for (Vec3& n : generated) {
            const float l = Length(n.X, n.Y, n.Z);
            n = l > 0.0001f ? Vec3{n.X / l, n.Y / l, n.Z / l} : Vec3{0.0f, 1.0f, 0.0f};
        }
    }

    using ::Orvanti::Core::Num::kTwoPi;
    using ::Orvanti::Core::Num::kPi;
    const bool fileTexCoords = !texU.empty();
    mesh.Resize(static_cast<int>(corners));
    for (size_t j = 0; j < corners; ++j) {
        const Vec3& p = positions[static_cast<size_t>(positionIndices[j])];
        mesh.X[j] = p.X;
        mesh.Y[j] = p.Y;
        mesh.Z[j] = p.Z;

        Vec3 n{0.0f, 1.0f, 0.0f};
        if (fileNormals) {
            const int ni = normalIndices[j];
            if (ni >= 0 && static_cast<size_t>(ni) < normals.size()) {
                n = normals[static_cast<size_t>(ni)];
                const float l = Length(n.X, n.Y, n.Z);
                if (l > 0.0001f) n = {n.X / l, n.Y / l, n.Z / l};
            }
        } else {
            n = generated[static_cast<size_t>(positionIndices[j])];
        }
        mesh.NX[j] = n.X;
        mesh.NY[j] = n.Y;
        mesh.NZ[j] = n.Z;

        if (fileTexCoords) {
            const int ti = texCoordIndices[j];
            if (ti >= 0 && static_cast<size_t>(ti) < texU.size()) {
                mesh.U[j] = texU[static_cast<size_t>(ti)];
                mesh.V[j] = 1.0f - texV[static_cast<size_t>(ti)];
            }
        } else {
            const float l = Length(p.X, p.Y, p.Z);
            const Vec3 d = l > 0.0001f ? Vec3{p.X / l, p.Y / l, p.Z / l} : p;
            mesh.U[j] = std::atan2(d.Z, d.X) / kTwoPi + 0.5f;
            mesh.V[j] = std::asin(std::clamp(d.Y, -1.0f, 1.0f)) / kPi + 0.5f;
        }
    }
    mesh.BoundingRadius = scaled ? 1.0f : 0.0f;
    return mesh;
}

} // namespace Orvanti::Core::Geometry
