#include "geometry/ObjLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace ObjLoaderTestFile {

using Orvanti::Core::Geometry::Mesh;
using Orvanti::Core::Geometry::ObjLoader;

namespace {
constexpr float kEps = 1e-5f;

// Position of corner j before centring/scaling, recovered from the mesh and known transform.
struct Triangle {
    int A, B, C;
};

// Checks that the mesh's corners are the given (1-based) vertices of a square's positions
// after centring and scaling, by comparing to a slow reference transform.
void ExpectCorners(const Mesh& m, const std::vector<std::array<float, 3>>& positions, const std::vector<int>& corners) {
    ASSERT_EQ(m.VertexCount, int(corners.size()));
    double mx = 0, my = 0, mz = 0;
    for (auto& p : positions) mx += p[0], my += p[1], mz += p[2];
    mx /= positions.size(), my /= positions.size(), mz /= positions.size();
    double radius = 0;
    for (auto& p : positions) radius = std::max(radius, std::sqrt((p[0] - mx) * (p[0] - mx) + (p[1] - my) * (p[1] - my) + (p[2] - mz) * (p[2] - mz)));
    const double scale = radius > 0.0001 ? 1 / radius : 1;
    for (size_t j = 0; j < corners.size(); ++j) {
        const auto& p = positions[size_t(corners[j] - 1)];
        EXPECT_NEAR(m.X[j], (p[0] - mx) * scale, kEps) << j;
        EXPECT_NEAR(m.Y[j], (p[1] - my) * scale, kEps) << j;
        EXPECT_NEAR(m.Z[j], (p[2] - mz) * scale, kEps) << j;
    }
}

std::string Polygon(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        const double a = i * 6.283185307179586 / n;
        s += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    }
    s += "f";
    for (int i = 1; i <= n; ++i) s += " " + std::to_string(i);
    return s + "\n";
}
} // namespace

TEST(ObjLoaderTest, FacesAreFanTriangulated) {
    const std::vector<std::array<float, 3>> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const Mesh quad = ObjLoader::Parse("v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 3 4\n");
    ExpectCorners(quad, square, {1, 2, 3, 1, 3, 4});
    EXPECT_EQ(quad.BoundingRadius, 1.0f);

    const Mesh forty = ObjLoader::Parse(Polygon(40));
    EXPECT_EQ(forty.VertexCount, 30 * 3); // only the first 32 corners count
    EXPECT_EQ(ObjLoader::Parse(Polygon(3)).VertexCount, 3);
    EXPECT_EQ(ObjLoader::Parse("v 0 0 0\nv 1 0 0\nf 1 2\n").VertexCount, 0);

    // Relative indices count back from the vertices read so far.
    const Mesh relative = ObjLoader::Parse("v 9 9 9\nv 0 0 0\nv 2 0 0\nv 2 2 0\nf -3 -2 -1\n");
    ExpectCorners(relative, {{9, 9, 9}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {2, 3, 4});
}

TEST(ObjLoaderTest, LinesAndKeywordsFollowTheSubset) {
    const char* text =
        "# comment\r\n"
        "v 1 2\r\n"           // z defaults to 0
        "v 1,5 0 0\r\n"       // comma decimal: dropped, numbering shifts
        "v\t7 7 7\r\n"        // tab after keyword: ignored
        "V 8 8 8\r\n"         // upper case: ignored
        "vp 1 2 3\r\nusemtl x\r\ng grp\r\ns 1\r\nl 1 2\r\n"
        "  v -1 -2 0 1.0 0.5 0.5  \r\n" // extra w and colours ignored, surrounding space trimmed
        "v +1e0 -2 .0\r\n"
        "f 1 2 3\r\n";
    const Mesh m = ObjLoader::Parse(text);
    ExpectCorners(m, {{1, 2, 0}, {-1, -2, 0}, {1, -2, 0}}, {1, 2, 3});
    EXPECT_EQ(ObjLoader::Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\n").VertexCount, 0); // no faces
    EXPECT_EQ(ObjLoader::Parse("").VertexCount, 0);
}

TEST(ObjLoaderTest, NormalsAndTextureCoordinates) {
    const std::string v = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    {   // no normals: generated from the face; no UVs: spherical mapping
        const Mesh m = ObjLoader::Parse(v + "f 1 2 3\n");
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(m.NX[j], 0, kEps);
            EXPECT_NEAR(m.NY[j], 0, kEps);
            EXPECT_NEAR(m.NZ[j], 1, kEps);
            const float l = std::sqrt(m.X[j] * m.X[j] + m.Y[j] * m.Y[j] + m.Z[j] * m.Z[j]);
            EXPECT_NEAR(m.U[j], std::atan2(m.Z[j] / l, m.X[j] / l) / 6.2831855f + 0.5f, kEps);
            EXPECT_NEAR(m.V[j], std::asin(m.Y[j] / l) / 3.1415927f + 0.5f, kEps);
        }
    }
    {   // p/t: UVs with flipped v
        const Mesh m = ObjLoader::Parse(v + "vt 0.25 0.75\nvt 0.5\nf 1/1 2/2 3/9\n");
        EXPECT_FLOAT_EQ(m.U[0], 0.25f);
        EXPECT_FLOAT_EQ(m.V[0], 0.25f);
        EXPECT_FLOAT_EQ(m.U[1], 0.5f);
        EXPECT_FLOAT_EQ(m.V[1], 1.0f);
        EXPECT_EQ(m.U[2], 0.0f); // outside the list: 0, 0
        EXPECT_EQ(m.V[2], 0.0f);
    }
    {   // p//n normalised; a corner without normal gets (0, 1, 0)
        const Mesh m = ObjLoader::Parse(v + "vn 0 0 2\nf 1//1 2//1 3\n");
        EXPECT_FLOAT_EQ(m.NZ[0], 1.0f);
        EXPECT_FLOAT_EQ(m.NZ[1], 1.0f);
        EXPECT_EQ(m.NY[2], 1.0f);
        EXPECT_EQ(m.NZ[2], 0.0f);
    }
    {   // p/t/n both
        const Mesh m = ObjLoader::Parse(v + "vt 0.1 0.2\nvt 0.3 0.4\nvn 1 0 0\nvn 0 1 0\nvn 0 0 1\nf 1/2/3 2/2/3 3/1/1\n");
        EXPECT_FLOAT_EQ(m.U[0], 0.3f);
        EXPECT_FLOAT_EQ(m.V[0], 0.6f);
        EXPECT_FLOAT_EQ(m.NZ[0], 1.0f);
        EXPECT_FLOAT_EQ(m.NX[2], 1.0f);
    }
    {   // every position at the origin: scale 1, radius 0, default normal and centre UVs
        const Mesh m = ObjLoader::Parse("v 0 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 3\n");
        EXPECT_EQ(m.BoundingRadius, 0.0f);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(m.NY[j], 1.0f);
            EXPECT_EQ(m.U[j], 0.5f);
            EXPECT_EQ(m.V[j], 0.5f);
        }
    }
}

TEST(ObjLoaderTest, BadIndicesFailWithRangeError) {
    // Forward references resolve against the final vertex list, as the index algorithm does.
    EXPECT_EQ(ObjLoader::Parse("f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n").VertexCount, 3);
    const char* bad[] = {
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",             // index 0
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",             // past the end
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n",            // before the first
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n",             // unparsable
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 2147483648\n",    // past int range
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -2147483648\n",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf /1 2 3\n",            // position absent
    };
    for (const char* text : bad) EXPECT_THROW(ObjLoader::Parse(text), std::out_of_range) << text;
    // Out-of-range normal and UV indices are not failures.
    EXPECT_EQ(ObjLoader::Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1/5/7 2//-9 3/0/0\n").VertexCount, 3);
}

// A number that is not finite or too large for the float centring drops its line like any
// malformed one: the numbering of later lines shifts and the file still loads.
TEST(ObjLoaderTest, OutOfRangeNumbersDropTheirLine) {
    const std::vector<std::array<float, 3>> triangle = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    for (const char* bad : {"v 1e20 0 0", "v 1e39 0 0", "v nan 0 0", "v 0 inf 0", "v -infinity 0 0", "v 0 0 1e20",
                            "v 0 0 -nan", "v 1e400 0 0"}) {
        const std::string text = std::string("v 0 0 0\n") + bad + "\nv 2 0 0\nv 0 2 0\nf 1 2 3\n";
        const Mesh m = ObjLoader::Parse(text);
        ExpectCorners(m, triangle, {1, 2, 3});
        // Only three positions remain, so a fourth is out of range.
        EXPECT_THROW(ObjLoader::Parse(text + "f 1 2 4\n"), std::out_of_range) << bad;
    }
    // vn and vt lines: dropped, so the corners fall back to the defaults.
    const Mesh n = ObjLoader::Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1e39\nvn 0 0 1\nf 1//2 2//2 3//2\n");
    EXPECT_EQ(n.NY[0], 1.0f); // index 2 now lies outside the one normal left
    const Mesh t = ObjLoader::Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt -inf 0\nvt 0.5 0.5\nf 1/1 2/1 3/1\n");
    EXPECT_FLOAT_EQ(t.U[0], 0.5f);
    // A third token that is no number leaves z at 0; an underflowing one is just about 0.
    ExpectCorners(ObjLoader::Parse("v 0 0 x\nv 2 0 1e-60\nv 0 2 0\nf 1 2 3\n"), triangle, {1, 2, 3});
    // Large but sane coordinates still load and are scaled into the unit sphere.
    const Mesh big = ObjLoader::Parse("v 1e14 0 0\nv -1e14 0 0\nv 0 1e14 0\nf 1 2 3\n");
    EXPECT_EQ(big.BoundingRadius, 1.0f);
    for (float x : big.X) EXPECT_TRUE(std::isfinite(x));
}

TEST(ObjLoaderTest, OversizedFilesFailWithClearMessage) {
    try {
        ObjLoader::Parse(std::string(ObjLoader::kMaxFileBytes + 1, '#'));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

TEST(ObjLoaderTest, LoadReadsFilesAndReportsMissingOnes) {
    const auto path = std::filesystem::temp_directory_path() / "tovrel_objloader_test.obj";
    {
        std::ofstream out(path);
        out << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    }
    EXPECT_EQ(ObjLoader::Load(path.string()).VertexCount, 3);
    std::filesystem::remove(path);
    EXPECT_THROW(ObjLoader::Load(path.string()), std::runtime_error);
}

TEST(ObjLoaderTest, ParsingIgnoresCommaDecimalLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale previousCpp = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    bool cLocale = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_ALL, name) != nullptr) {
            cLocale = true;
            break;
        }
    if (!cLocale && std::filesystem::exists("/usr/bin/localedef") &&
        std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
        // Build a private German locale when the system has none installed.
        const auto dir = std::filesystem::temp_directory_path() / "tovrel_locales";
        std::filesystem::create_directories(dir);
        const std::string command =
            "/usr/bin/localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", dir.c_str(), 1);
            cLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        }
    }
    if (cLocale) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        EXPECT_EQ(std::string(buf), "1,5"); // the C library really is in a comma locale
    }
    const Mesh m = ObjLoader::Parse("v 0.5 0 0\nv -0.5 0 0\nv 0 1.5 0\nvt 0.25 0.75\nf 1/1 2/1 3/1\n");
    const Mesh comma = ObjLoader::Parse("v 0,5 0 0\nv -0,5 0 0\nv 0 1,5 0\nv 1 1 1\nv 2 2 2\nv 3 3 3\nf 1 2 3\n");
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previousCpp);
    unsetenv("LOCPATH");
    ExpectCorners(m, {{0.5f, 0, 0}, {-0.5f, 0, 0}, {0, 1.5f, 0}}, {1, 2, 3});
    EXPECT_FLOAT_EQ(m.V[0], 0.25f);
    // Comma numbers stay malformed whatever the locale: the first three lines are dropped.
    ExpectCorners(comma, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {1, 2, 3});
    if (!cLocale) GTEST_SKIP() << "no comma-decimal C locale installed; checked the C++ global locale only";
}

} // namespace ObjLoaderTestFile
