/*
 * Tests of loading bundled fonts: disk fonts under Fonts/ come before the embedded one, and a disk
 * file replaces an embedded one of the same name regardless of case. A damaged file is reported on
 * the error stream while the rest still load, and a summary line counts the fonts that loaded. The
 * tests also cover family lookup regardless of case, font-file recognition, and MakeFont's
 * fallback from the bundled collection to system fonts. LoadFrom runs one load against a chosen
 * assets root and captures both log streams.
 */
#include "platform/BundledFonts.h"

#include "platform/AssetLoader.h"
#include "platform/SystemFonts.h"
#include "support/ScopedAssetsRoot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace BundledFontsTestFile {

using Orvanti::Core::AssetLoader;
using Orvanti::Core::BundledFonts;
using Orvanti::Platform::FontFamily;
using Orvanti::Testing::TempDir;

namespace {

// The raw bytes of the embedded font, used both for its size in KB and to write an exact disk
// copy.
std::string EmbeddedAntonBytes() {
    const auto bytes = AssetLoader::OpenResource("Fonts/Anton-Regular.ttf");
    EXPECT_TRUE(bytes.has_value());
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything one load yields: the two logs, the families that loaded, and the paths that were
// found.
struct Fill {
    std::string Out, Err;
    std::vector<FontFamily> Families;
    std::vector<std::string> Paths;
};

Fill LoadFrom(const TempDir& root) {
    // The root applies only while this function runs, so discovery and loading see the same
    // folder.
    const Orvanti::Testing::ScopedAssetsRoot useRoot(root.Str());
    std::ostringstream out, err;
    Fill fill;
    fill.Families = BundledFonts::LoadAll(out, err);
    fill.Paths = BundledFonts::DiscoverFontPaths();
    fill.Out = out.str();
    fill.Err = err.str();
    return fill;
}

// The reason after the colon is FreeType's; the frame of the line is fixed.
void ExpectOneFailureLine(const std::string& err, const std::string& path) {
    const std::string start = "[fonts] kon '" + path + "' niet laden: ";
    EXPECT_TRUE(err.starts_with(start)) << err;
    // Text must follow the colon, so the reason given is not empty.
    EXPECT_GT(err.size(), start.size() + 1) << err;
    // The only newline is the last character, so the error is exactly one line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

} // namespace

TEST(BundledFontsTest, EmbeddedFontAloneLogsOneFileAndTheSummary) {
    TempDir emptyRoot;
    const Fill fill = LoadFrom(emptyRoot);
    // Integer division rounds down, as the log line does: for example, 123,000 bytes shows as 120
    // KB.
    const size_t kb = EmbeddedAntonBytes().size() / 1024;
    EXPECT_EQ(fill.Out, "[fonts] geladen: Fonts/Anton-Regular.ttf (" + std::to_string(kb) +
                            " KB)\n[fonts] 1 files \u2192 families: Anton\n");
    EXPECT_EQ(fill.Err, "");
    ASSERT_EQ(fill.Families.size(), 1u);
    EXPECT_EQ(fill.Families[0].Name, "Anton");
}

TEST(BundledFontsTest, DiskFontReplacesEmbeddedOneOfTheSameNameIgnoringCase) {
    TempDir root;
    // The disk name differs from the embedded one only in case, so it replaces the embedded font
    // instead of being added beside it.
    root.Write("Fonts/anton-regular.TTF", EmbeddedAntonBytes());
    const Fill fill = LoadFrom(root);
    // Only the disk spelling remains among the paths.
    EXPECT_EQ(fill.Paths, std::vector<std::string>{"Fonts/anton-regular.TTF"});
    EXPECT_NE(fill.Out.find("[fonts] geladen: Fonts/anton-regular.TTF ("), std::string::npos);
    EXPECT_NE(fill.Out.find("[fonts] 1 files \u2192 families: Anton\n"), std::string::npos);
}

TEST(BundledFontsTest, DiskFontsFirstDamagedOneReportedOthersStillLoad) {
    TempDir root;
    const auto liberation = Orvanti::Platform::SystemFonts::Match("Liberation Sans", false);
    ASSERT_TRUE(liberation.has_value());
    root.Write("Fonts/Extra.TTF", FileBytes(liberation->FilePath));
    root.Write("Fonts/broken.otf", "this is not a font file at all");
    root.Write("Fonts/readme.txt", "not a font name");
    const Fill fill = LoadFrom(root);

    // The readme is skipped because it lacks a font extension, leaving two disk fonts and the
    // embedded one.
    ASSERT_EQ(fill.Paths.size(), 3u);
    EXPECT_EQ(fill.Paths[2], "Fonts/Anton-Regular.ttf"); // embedded after every disk font
    ExpectOneFailureLine(fill.Err, "Fonts/broken.otf");
    EXPECT_NE(fill.Out.find("[fonts] geladen: Fonts/Extra.TTF ("), std::string::npos);
    // The summary counts only fonts that loaded: three paths minus the damaged one.
    EXPECT_NE(fill.Out.find("[fonts] 2 files \u2192 families: "), std::string::npos);
    // The copied system font is found under its own family name, whatever the file is called.
    EXPECT_NE(BundledFonts::FindIn(fill.Families, "liberation sans"), nullptr);
    EXPECT_NE(BundledFonts::FindIn(fill.Families, "ANTON"), nullptr);
}

TEST(BundledFontsTest, NoLoadableFontWritesNoSummaryAndFindsNothing) {
    TempDir root;
    // The damaged disk file replaces the embedded font, so nothing is left to load.
    root.Write("Fonts/Anton-Regular.ttf", "damaged");
    const Fill fill = LoadFrom(root);
    // Without a loaded font even the summary line is missing.
    EXPECT_EQ(fill.Out, "");
    ExpectOneFailureLine(fill.Err, "Fonts/Anton-Regular.ttf");
    EXPECT_EQ(BundledFonts::FindIn(fill.Families, "Anton"), nullptr);
}

TEST(BundledFontsTest, FindFamilyIgnoresCaseAndBlankNamesFindNothing) {
    const FontFamily* anton = BundledFonts::FindFamily("anton");
    ASSERT_NE(anton, nullptr);
    EXPECT_EQ(anton->Name, "Anton");
    // Both spellings return the same object from one process-wide collection.
    EXPECT_EQ(BundledFonts::FindFamily("ANTON"), anton);
    for (const char* name : {"", "  ", "\t", "Anto", "Arial"}) EXPECT_EQ(BundledFonts::FindFamily(name), nullptr) << name;
    // Only the final extension counts, and its case does not.
    EXPECT_TRUE(BundledFonts::IsFontFile("a/B.TTF"));
    EXPECT_TRUE(BundledFonts::IsFontFile("x.otf"));
    EXPECT_FALSE(BundledFonts::IsFontFile("x.ttf.bak"));
}

TEST(BundledFontsTest, MakeFontTriesTheCollectionThenTheSystem) {
    EXPECT_EQ(BundledFonts::MakeFont("ANTON", 20, Orvanti::Platform::FontStyle::Regular).FamilyName(), "Anton");
    EXPECT_EQ(BundledFonts::MakeFont("Arial", 20, Orvanti::Platform::FontStyle::Bold).FamilyName(), "Arial");
    // An unknown family still yields a font, just one of another family.
    EXPECT_NE(BundledFonts::MakeFont("NoSuchFamilyQwerty", 20, Orvanti::Platform::FontStyle::Regular).FamilyName(),
              "NoSuchFamilyQwerty");
}

} // namespace BundledFontsTestFile
