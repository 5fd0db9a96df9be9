// Folder dependencies point one way: a file may include files of its own folder and of the
// folders below it in kLayers, never above. The README's "Source layout" lists the same order.
// GCC 12 with the sanitizers warns falsely inside std::regex (std::function moves): not our code.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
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

// Back-edges in one file's text: "file -> include (folder above)" for each.
std::vector<std::string> BackEdges(const std::string& file, int layer, std::istream& text) {
    static const std::regex include(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")");
    std::vector<std::string> found;
    std::string line;
    std::smatch m;
    while (std::getline(text, line)) {
        if (!std::regex_search(line, m, include)) continue;
        const int target = LayerOf(m[1].str());
        if (target > layer) found.push_back(file + " -> " + line.substr(line.find('"')));
    }
    return found;
}

TEST(LayeringTest, NoSourceFileIncludesAFolderAboveItsOwn) {
    const fs::path src = fs::path(TOVREL_SOURCE_DIR) / "src";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
        const fs::path relative = fs::relative(entry.path(), src);
        const std::string folder = relative.begin()->string();
        const int layer = LayerOf(folder);
        ASSERT_GE(layer, 0) << "folder src/" << folder << " has no place in the layer order (" << relative.string() << ")";
        std::ifstream in(entry.path());
        for (const std::string& edge : BackEdges(relative.string(), layer, in)) ADD_FAILURE() << "back-edge: " << edge;
        ++files;
    }
    EXPECT_GT(files, 100); // the walk found the tree
}

TEST(LayeringTest, ABackEdgeIsReportedWithItsFile) {
    std::istringstream text("#include \"core/Numeric.h\"\n  #include \"app/DemoHost.h\"\n#include <vector>\n");
    const auto edges = BackEdges("rendering/X.cpp", LayerOf("rendering"), text);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0], "rendering/X.cpp -> \"app/DemoHost.h\"");
}

} // namespace

} // namespace LayeringTestFile
