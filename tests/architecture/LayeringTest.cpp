// Folder dependencies point one way: a file may include files of its own folder and of the
// folders below it in kLayers, never above. The README's "Source layout" lists the same order.
// An include counts by the file it lands on, however it is spelt ("../", angle brackets).
// GCC 12 with the sanitizers warns falsely inside std::regex (std::function moves): not our code.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace LayeringTestFile {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 10> kLayers = {"core",   "platform", "geometry", "textures",   "rendering",
                                                       "city",   "effects",  "pipeline", "sequencing", "app"};

int LayerOf(std::string_view folder) {
    for (size_t i = 0; i < kLayers.size(); ++i)
        if (kLayers[i] == folder) return static_cast<int>(i);
    return -1;
}

// A path that stays inside src/ once normalised ("effects/../pipeline/X.h" is
// "pipeline/X.h"; "../x.h" and "/usr/x.h" are outside).
bool InsideSrc(const fs::path& normal) {
    return !normal.empty() && !normal.is_absolute() && *normal.begin() != "..";
}

struct Include {
    std::string Written;  // "name" or <name>, as on the line
    std::string Target;   // the file under src/ it names; empty when none (system and library headers)
};

// Where an include line lands, as the compiler finds it with src/ on the include path: a
// quoted name first beside the including file, then under src/; an angle-bracket name
// under src/ only. `file` is relative to src/. Nothing for a line that is no include.
std::optional<Include> ResolveInclude(const fs::path& srcRoot, const std::string& file, const std::string& line) {
    static const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::smatch m;
    if (!std::regex_search(line, m, include)) return std::nullopt;
    const bool quoted = m[1] == "\"";
    Include found{quoted ? "\"" + m[2].str() + "\"" : "<" + m[2].str() + ">", {}};
    const fs::path name = m[2].str();
    std::vector<fs::path> candidates;
    if (quoted) candidates.push_back((fs::path(file).parent_path() / name).lexically_normal());
    candidates.push_back(name.lexically_normal());
    for (const fs::path& candidate : candidates) {
        if (InsideSrc(candidate) && fs::is_regular_file(srcRoot / candidate)) {
            found.Target = candidate.generic_string();
            break;
        }
    }
    return found;
}

// Back-edges in one file's text: "file -> include (where it lands)" for each include that
// lands in a folder above the file's own.
std::vector<std::string> BackEdges(const fs::path& srcRoot, const std::string& file, int layer, std::istream& text) {
    std::vector<std::string> found;
    std::string line;
    while (std::getline(text, line)) {
        const std::optional<Include> include = ResolveInclude(srcRoot, file, line);
        if (!include || include->Target.empty()) continue;
        if (LayerOf(fs::path(include->Target).begin()->string()) > layer)
            found.push_back(file + " -> " + include->Written + " (" + include->Target + ")");
    }
    return found;
}

const fs::path kSrc = fs::path(TOVREL_SOURCE_DIR) / "src";

TEST(LayeringTest, NoSourceFileIncludesAFolderAboveItsOwn) {
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSrc)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
        const fs::path relative = fs::relative(entry.path(), kSrc);
        const std::string folder = relative.begin()->string();
        const int layer = LayerOf(folder);
        ASSERT_GE(layer, 0) << "folder src/" << folder << " has no place in the layer order (" << relative.string() << ")";
        std::ifstream in(entry.path());
        for (const std::string& edge : BackEdges(kSrc, relative.generic_string(), layer, in))
            ADD_FAILURE() << "back-edge: " << edge;
        ++files;
    }
    EXPECT_GT(files, 100); // the walk found the tree
}

// Every spelling of an include that reaches a folder above is caught, wherever the path
// leads through "..", in quotes or in angle brackets; the checker looks at real files of the
// tree, the including file only gives the folder the search starts from.
TEST(LayeringTest, IncludesAreJudgedByTheFileTheyLandOn) {
    struct Case {
        const char* file;
        const char* line;
        const char* landsOn;  // "" when no file under src/
        bool backEdge;
    };
    const Case cases[] = {
        {"effects/Sample.cpp", "#include \"pipeline/EffectSet.h\"", "pipeline/EffectSet.h", true},
        {"effects/Sample.cpp", "#include <pipeline/EffectSet.h>", "pipeline/EffectSet.h", true},
        {"effects/Sample.cpp", "#include \"../pipeline/EffectSet.h\"", "pipeline/EffectSet.h", true},
        {"effects/sources/tunnel/Sample.cpp", "#include \"../../../app/DemoHost.h\"", "app/DemoHost.h", true},
        {"effects/Sample.cpp", "#include \"core/../sequencing/ManualSequencer.h\"", "sequencing/ManualSequencer.h", true},
        {"effects/Sample.cpp", "  #  include\t<app/DemoHost.h>  // why", "app/DemoHost.h", true},
        {"effects/Sample.cpp", "#include \"../core/Numeric.h\"", "core/Numeric.h", false},
        {"effects/Sample.cpp", "#include <rendering/EffectContext.h>", "rendering/EffectContext.h", false},
        {"effects/sources/tunnel/Sample.cpp", "#include \"TunnelParams.h\"", "effects/sources/tunnel/TunnelParams.h", false},
        // Beside the file there is no such path, and from src/ it leaves the tree.
        {"effects/Sample.cpp", "#include \"../../pipeline/EffectSet.h\"", "", false},
        // Angle brackets never search beside the including file.
        {"effects/sources/tunnel/Sample.cpp", "#include <TunnelParams.h>", "", false},
        {"effects/Sample.cpp", "#include <vector>", "", false},
        {"effects/Sample.cpp", "// #include \"app/DemoHost.h\"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        const std::optional<Include> include = ResolveInclude(kSrc, c.file, c.line);
        EXPECT_EQ(include ? include->Target : std::string(), c.landsOn);
        std::istringstream text(c.line);
        const std::string folder = fs::path(c.file).begin()->string();
        EXPECT_EQ(BackEdges(kSrc, c.file, LayerOf(folder), text).size(), c.backEdge ? 1u : 0u);
    }
}

TEST(LayeringTest, ABackEdgeIsReportedWithItsFile) {
    std::istringstream text("#include \"core/Numeric.h\"\n  #include \"../app/DemoHost.h\"\n#include <vector>\n");
    const auto edges = BackEdges(kSrc, "rendering/X.cpp", LayerOf("rendering"), text);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0], "rendering/X.cpp -> \"../app/DemoHost.h\" (app/DemoHost.h)");
}

} // namespace

} // namespace LayeringTestFile
