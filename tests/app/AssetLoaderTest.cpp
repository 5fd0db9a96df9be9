/*
 * Tests of the asset loader: how it finds the assets root, how a file on disk wins over the
 * embedded copy of the same name, and how embedded names match regardless of separator and case.
 * It also checks the fixed error texts, rooted paths inside and outside the root, temporary files
 * made from embedded assets, seekable streams over embedded bytes, decoding of byte order marks,
 * and the size caps. Most tests point the root at an empty or prepared temporary folder through
 * ScopedAssetsRoot, so an asset is served from disk only when the test wrote it there.
 */
#include "platform/AssetLoader.h"

#include "support/ScopedAssetsRoot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace AssetLoaderTestFile {

using Orvanti::Core::AssetFile;
using Orvanti::Core::AssetLoader;
using Orvanti::Core::AssetNotFoundError;
using Orvanti::Testing::ScopedAssetsRoot;
using Orvanti::Testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The embedded licence text starts like this; a disk copy in the tests says something else.
constexpr std::string_view kEmbeddedLicenceStart = "Copyright 2020 The Anton Project Authors";

// Reads the stream to its end through the stream buffer, byte for byte with no formatting, so the
// result can be compared with ReadAllBytes.
std::string ReadStream(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Only the dev tree has a CMakeLists.txt marker; the installed tree has only a
// Skelbrin.Core/Assets folder above the start, and the lonely tree has neither.
TEST(AssetLoaderTest, RootSearchFindsDevelopmentTreeOrFallsBackBesideExecutable) {
    TempDir tmp;
    tmp.Write("dev/CMakeLists.txt", "project(x)");
    fs::create_directories(tmp.Path() / "dev/assets");
    fs::create_directories(tmp.Path() / "dev/build/bin");
    tmp.Write("installed/Skelbrin.Core/Assets/demo.json", "{}");
    fs::create_directories(tmp.Path() / "installed/out");
    fs::create_directories(tmp.Path() / "lonely/bin");
    // Nine folders below the marker: beyond the eight-folder search.
    const fs::path deep = tmp.Path() / "dev/1/2/3/4/5/6/7/8";
    fs::create_directories(deep);

    // From dev/build/bin the search climbs two folders to the marker and returns the assets folder
    // beside it.
    EXPECT_EQ(AssetLoader::FindAssetsRoot(tmp.Path() / "dev/build/bin"), (tmp.Path() / "dev/assets").string());
    EXPECT_EQ(AssetLoader::FindAssetsRoot(tmp.Path() / "installed/out"),
              (tmp.Path() / "installed/Skelbrin.Core/Assets").string());
    // With nothing found, the result is an Assets folder inside the start folder itself, whether
    // or not it exists.
    EXPECT_EQ(AssetLoader::FindAssetsRoot(tmp.Path() / "lonely/bin"), (tmp.Path() / "lonely/bin/Assets").string());
    // Here the fallback shows that the marker lies beyond the search limit.
    EXPECT_EQ(AssetLoader::FindAssetsRoot(deep), (deep / "Assets").string());
    // This test program sits in a build folder of the source tree: the search starts at
    // the program's own folder, whatever the working directory is.
    EXPECT_TRUE(fs::equivalent(AssetLoader::GetAssetsRootDir(), fs::path(TOVREL_SOURCE_DIR) / "assets"));
}

TEST(AssetLoaderTest, DiskCopyWinsOverEmbeddedOne) {
    TempDir root;
    const ScopedAssetsRoot useRoot(root.Str());
    // The root is empty at first, so the embedded copy answers.
    EXPECT_TRUE(AssetLoader::ReadAllText("Fonts/OFL.txt").starts_with(kEmbeddedLicenceStart));

    root.Write("Fonts/OFL.txt", "from disk");
    EXPECT_EQ(AssetLoader::ReadAllText("Fonts/OFL.txt"), "from disk");
    auto stream = AssetLoader::OpenStream("Fonts/OFL.txt");
    EXPECT_EQ(ReadStream(*stream), "from disk");
    // A disk copy is handed out as the file itself, not as a temporary copy, so disposing of it
    // must not delete the asset.
    const AssetFile file = AssetLoader::MaterializeToFile("Fonts/OFL.txt");
    EXPECT_FALSE(file.IsTemporary());
    EXPECT_EQ(file.Path(), (root.Path() / "Fonts/OFL.txt").string());
}

TEST(AssetLoaderTest, EmbeddedAssetFoundWithEitherSeparatorAndAnyCase) {
    TempDir emptyRoot;
    const ScopedAssetsRoot useRoot(emptyRoot.Str());
    // Slash, backslash and dot all separate folders, and the match ignores case; the name returned
    // keeps the embedded resource's own spelling.
    for (const char* name : {"Fonts/OFL.txt", "Fonts\\OFL.txt", "fonts/ofl.TXT", "FONTS.Ofl.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AssetLoader::FindResourceName(name), std::optional<std::string>("Orvanti.Assets.Fonts\\OFL.txt"));
        EXPECT_TRUE(AssetLoader::Exists(name));
        EXPECT_TRUE(AssetLoader::ReadAllText(name).starts_with(kEmbeddedLicenceStart));
    }
    EXPECT_EQ(AssetLoader::FindResourceName("images/grain.png"),
              std::optional<std::string>("Orvanti.Assets.images\\grain.png"));
    // The match covers the whole name: a shortened extension, a missing folder, an added prefix
    // and an empty name are all misses.
    for (const char* name : {"Fonts/OFL.tx", "OFL.txt", "Assets.Fonts.OFL.txt", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AssetLoader::FindResourceName(name).has_value());
        EXPECT_FALSE(AssetLoader::Exists(name));
    }
}

TEST(AssetLoaderTest, MissingAssetsGiveTheFixedMessages) {
    TempDir emptyRoot;
    const ScopedAssetsRoot useRoot(emptyRoot.Str());
    const auto messageOf = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const AssetNotFoundError& e) {
            return e.what();
        }
        return "no failure";
    };
    EXPECT_EQ(messageOf([] { AssetLoader::ReadAllText("scenes/nope.json"); }),
              "Asset niet gevonden (disk noch resource): scenes/nope.json");
    EXPECT_EQ(messageOf([] { AssetLoader::OpenStream("scenes/nope.json"); }), "Asset niet gevonden: scenes/nope.json");
    EXPECT_EQ(messageOf([] { AssetLoader::MaterializeToFile("scenes/nope.json"); }),
              "Asset niet gevonden: scenes/nope.json");
    EXPECT_EQ(messageOf([] { AssetLoader::ReadAllBytes("nope.bin"); }), "Asset niet gevonden: nope.bin");
    // A rooted path under the root is reported relative to it.
    const std::string underRoot = (emptyRoot.Path() / "a/b.json").string();
    // The message strips the root from a rooted path, so the same text appears however the asset
    // was named.
    EXPECT_EQ(messageOf([&] { AssetLoader::OpenStream(underRoot); }), "Asset niet gevonden: a/b.json");
}

TEST(AssetLoaderTest, RootedPathsOutsideAndUnderTheRoot) {
    TempDir root;
    TempDir elsewhere;
    const ScopedAssetsRoot useRoot(root.Str());
    const fs::path outside = elsewhere.Write("notes.txt", "outside");
    // A rooted path outside the root is read straight from disk.
    EXPECT_EQ(AssetLoader::ReadAllText(outside.string()), "outside");
    // Under the root but absent on disk: the embedded asset of that relative name.
    const std::string underRoot = (root.Path() / "Fonts/OFL.txt").string();
    // Under the root, the path becomes a relative asset name and then falls back to the embedded
    // asset like any other.
    EXPECT_TRUE(AssetLoader::ReadAllText(underRoot).starts_with(kEmbeddedLicenceStart));

    std::string upper = root.Str();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The root prefix matches regardless of case.
    EXPECT_EQ(AssetLoader::ToRelative(upper + "/scenes/a.json"), "scenes/a.json");
    // The root followed directly by "x" is not a folder boundary, so the path is returned
    // unchanged.
    EXPECT_EQ(AssetLoader::ToRelative(root.Str() + "x/a.json"), root.Str() + "x/a.json"); // not a folder boundary
    EXPECT_EQ(AssetLoader::ToRelative("scenes/a.json"), "scenes/a.json");
}

TEST(AssetLoaderTest, MaterialisedCopiesAreDistinctPrivateAndDeleted) {
    TempDir emptyRoot;
    TempDir tempFolder;
    const ScopedAssetsRoot useRoot(emptyRoot.Str());
    ::setenv("TMPDIR", tempFolder.Str().c_str(), 1);
    // The destructor restores TMPDIR even when an ASSERT below leaves the test early.
    struct UnsetOnExit {
        ~UnsetOnExit() { ::unsetenv("TMPDIR"); }
    } unsetTmpdir;
    const std::vector<uint8_t> embedded = AssetLoader::ReadAllBytes("images/grain.png");

    std::string firstPath, secondPath;
    {
        AssetFile first = AssetLoader::MaterializeToFile("images/grain.png");
        // This is the same asset spelled differently, and it must still get its own file, so two
        // users never share one copy.
        AssetFile second = AssetLoader::MaterializeToFile("images\\GRAIN.png");
        firstPath = first.Path();
        secondPath = second.Path();
        EXPECT_NE(firstPath, secondPath);
        for (const AssetFile* file : {&first, &second}) {
            const fs::path path(file->Path());
            EXPECT_TRUE(file->IsTemporary());
            EXPECT_EQ(path.parent_path(), tempFolder.Path());
            EXPECT_TRUE(path.filename().string().starts_with("orvanti_"));
            EXPECT_EQ(path.extension(), ".png");
            struct stat info {};
            ASSERT_EQ(::stat(file->Path().c_str(), &info), 0);
            // Owner read and write only.
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_EQ(static_cast<size_t>(info.st_size), embedded.size());
        }
        // Moving hands over ownership: only the final owner deletes.
        AssetFile moved = std::move(first);
        // The moved-from object gave up the file, so its destruction at the end of the block must
        // not delete it.
        EXPECT_TRUE(fs::exists(firstPath));
        moved.Dispose();
        EXPECT_FALSE(fs::exists(firstPath));
        EXPECT_TRUE(fs::exists(secondPath));
    }
    // The second copy is deleted by its destructor when the block ends, with no Dispose call.
    EXPECT_FALSE(fs::exists(secondPath));
}

TEST(AssetLoaderTest, StreamsOverEmbeddedBytesReadAndSeek) {
    TempDir emptyRoot;
    const ScopedAssetsRoot useRoot(emptyRoot.Str());
    const std::vector<uint8_t> bytes = AssetLoader::ReadAllBytes("Fonts/OFL.txt");
    auto stream = AssetLoader::OpenStream("Fonts/OFL.txt");
    const std::string text = ReadStream(*stream);
    EXPECT_EQ(text, std::string(bytes.begin(), bytes.end()));
    // Clears any state flags left by reading to the end, so the seeks below are not ignored.
    stream->clear();
    stream->seekg(-4, std::ios::end);
    EXPECT_EQ(static_cast<size_t>(stream->tellg()), bytes.size() - 4);
    stream->seekg(10, std::ios::beg);
    EXPECT_EQ(stream->get(), bytes[10]);
}

TEST(AssetLoaderTest, ReadAllTextHonoursByteOrderMarks) {
    TempDir root;
    const ScopedAssetsRoot useRoot(root.Str());
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Text;
    };
    using namespace std::string_literals;
    // The expected text is UTF-8 every time; each case name gives the encoding its leading mark
    // announces. The utf32le mark begins with the same two bytes as the utf16le mark, so that case
    // passes only if the four-byte mark is recognised first.
    const Case cases[] = {
        {"plain", "h\xC3\xA9", "h\xC3\xA9"},
        {"utf8-bom", "\xEF\xBB\xBFh\xC3\xA9", "h\xC3\xA9"},
        {"utf16le", "\xFF\xFEh\0\xE9\0"s, "h\xC3\xA9"},
        {"utf16be", "\xFE\xFF\0h\0\xE9"s, "h\xC3\xA9"},
        {"utf16-pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"}, // U+1F600
        {"utf32le", "\xFF\xFE\0\0h\0\0\0"s, "h"},
        {"utf32be", "\0\0\xFE\xFF\0\0\0h"s, "h"},
    };
    // Each case is written to its own file, because a disk file is what the loader reads first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        root.Write(std::string("text/") + c.Name + ".txt", c.Bytes);
        EXPECT_EQ(AssetLoader::ReadAllText(std::string("text/") + c.Name + ".txt"), c.Text);
    }
}

TEST(AssetLoaderTest, FilesOverTheCapAreRefusedBeforeReading) {
    // Sparse files: the stated size is all there is to them, so a test of the check costs
    // no disk, and a reader that read before checking would take the full size in memory.
    TempDir root;
    const ScopedAssetsRoot useRoot(root.Str());
    const auto sparse = [&](const char* name, uintmax_t size) {
        const fs::path file = root.Write(name, "");
        fs::resize_file(file, size);
        return file.string();
    };
    // The two caps are read from the loader itself, so the expected messages follow any change to
    // them.
    const uintmax_t text = AssetLoader::kMaxTextFileBytes, binary = AssetLoader::kMaxBinaryFileBytes;
    const std::string scene = sparse("scene.json", text + 1);
    const std::string image = sparse("big.png", binary + 1);
    const std::string limitImage = sparse("limit.png", text + 1); // binary files may be larger
    const auto messageOf = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "read";
    };
    const std::string textSizes = " (" + std::to_string(text + 1) + " bytes, grens " + std::to_string(text) + ")";
    // Asked for by relative name, the message still names the full disk path and gives both the
    // size and the cap.
    EXPECT_EQ(messageOf([&] { AssetLoader::ReadAllText("scene.json"); }), "Bestand te groot: " + scene + textSizes);
    EXPECT_EQ(messageOf([&] { AssetLoader::ReadAllText(scene); }), "Bestand te groot: " + scene + textSizes);
    EXPECT_EQ(messageOf([&] { AssetLoader::ReadAllBytes("big.png"); }),
              "Bestand te groot: " + image + " (" + std::to_string(binary + 1) + " bytes, grens " +
                  std::to_string(binary) + ")");
    // A file one byte over the text cap is still under the binary cap, so ReadAllBytes accepts it.
    EXPECT_EQ(messageOf([&] { AssetLoader::ReadAllBytes("limit.png"); }), "read");
    // The same file is refused by ReadAllText: the cap depends on the call that reads the file,
    // not on the file's extension.
    EXPECT_EQ(messageOf([&] { AssetLoader::ReadAllText(limitImage); }), "Bestand te groot: " + limitImage +
                                                                             textSizes);
}

} // namespace AssetLoaderTestFile
