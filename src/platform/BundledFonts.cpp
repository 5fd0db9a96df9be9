/*
 * Builds the program's font collection from two sources: font files in the assets root's Fonts
 * folder, and embedded assets. DiscoverFontPaths lists their relative paths, disk first. LoadAll
 * reads each path through AssetLoader, splits it into faces and groups the faces into families by
 * case-insensitive name. Collection runs that fill once under g_sync and keeps the result in
 * file-scope state. FindIn and FindFamily search that list, and MakeFont falls back to a system
 * font by name when the collection has no such family.
 */
#include "platform/BundledFonts.h"

#include "platform/AssetLoader.h"
#include "platform/EmbeddedAssets.h"
#include "core/Numeric.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>

namespace Orvanti::Core {

namespace {

using Num::ToLowerAscii;

using Core::Num::IsBlankAscii;
using Core::Num::StartsWithIgnoreCase;

// Guards only the one-time fill; g_collection is not written again once g_loaded is true, so
// callers reading the returned reference take no lock.
std::mutex g_sync;
bool g_loaded = false;
std::vector<Platform::FontFamily> g_collection;

} // namespace

bool BundledFonts::IsFontFile(std::string_view path) {
    const std::string lower = ToLowerAscii(path);
    return lower.ends_with(".ttf") || lower.ends_with(".otf");
}

std::vector<std::string> BundledFonts::DiscoverFontPaths() {
    std::set<std::string> seen; // lower-cased
    std::vector<std::string> paths;
    // Keeps the first spelling of each path; a later path differing only in case, such as
    // "fonts/a.ttf" after "Fonts/A.ttf", is dropped.
    const auto produce = [&](std::string rel) {
        if (seen.insert(ToLowerAscii(rel)).second) paths.push_back(std::move(rel));
    };

    namespace fs = std::filesystem;
    const fs::path dir = fs::path(AssetLoader::GetAssetsRootDir()) / "Fonts";
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        std::vector<std::string> onDisk;
        // A missing or unreadable folder adds nothing instead of throwing, and iteration stops at
        // the first error, keeping what it has found so far.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            // Entries whose type cannot be read are skipped just like folders.
            if (!it->is_regular_file(typeError)) continue;
            const std::string name = it->path().filename().string();
            if (IsFontFile(name)) onDisk.push_back("Fonts/" + name);
        }
        for (std::string& rel : onDisk) produce(std::move(rel));
    }

    constexpr std::string_view kPrefix = "Orvanti.Assets.";
    for (const EmbeddedAsset& asset : EmbeddedAssets()) {
        if (!StartsWithIgnoreCase(asset.Name, kPrefix) || !IsFontFile(asset.Name)) continue;
        std::string rel(asset.Name.substr(kPrefix.size()));
        for (char& c : rel)
            if (c == '\\') c = '/';
        // Only names under a Fonts folder count. For example, "Orvanti.Assets.Fonts.Inter.ttf"
        // loses its prefix and becomes "Fonts/Inter.ttf", which matches the disk path, so a copy
        // found on disk earlier wins.
        if (StartsWithIgnoreCase(rel, "fonts/")) {
            // kept as stored
        } else if (StartsWithIgnoreCase(rel, "fonts.")) {
            rel = "Fonts/" + rel.substr(6);
        } else {
            continue;
        }
        produce(std::move(rel));
    }
    return paths;
}

std::vector<Platform::FontFamily> BundledFonts::LoadAll(std::ostream& out, std::ostream& err) {
    std::vector<Platform::FontFamily> families;
    int count = 0;
    for (const std::string& path : DiscoverFontPaths()) {
        try {
            // Every face read from one file shares this one buffer, so a file holding several
            // faces stays in memory once.
            auto bytes = std::make_shared<const std::vector<uint8_t>>(AssetLoader::ReadAllBytes(path));
            const size_t length = bytes->size();
            for (Platform::FontFileFace& face : Platform::ReadFontFileFaces(bytes)) {
                Platform::FontFamily* family = nullptr;
                // Families match ignoring case and keep the spelling of the first face seen. The
                // pointer is found again for each face because push_back can move the vector's
                // elements.
                for (Platform::FontFamily& existing : families)
                    if (ToLowerAscii(existing.Name) == ToLowerAscii(face.FamilyName)) family = &existing;
                if (!family) {
                    families.push_back({face.FamilyName, {}});
                    family = &families.back();
                }
                family->Faces.push_back(std::move(face.Source));
            }
            // Counted only when reading and splitting succeeded; a failing file is logged to err
            // and none of its faces are added.
            ++count;
            // The size rounds down, e.g. 150000 bytes is logged as 146 KB.
            out << "[fonts] geladen: " << path << " (" << length / 1024 << " KB)\n" << std::flush;
        } catch (const std::exception& e) {
            err << "[fonts] kon '" << path << "' niet laden: " << e.what() << "\n" << std::flush;
        }
    }
    // The summary line appears only when at least one file loaded.
    if (count >= 1) {
        std::string names;
        for (const Platform::FontFamily& family : families) {
            if (!names.empty()) names += ", ";
            names += family.Name;
        }
        out << "[fonts] " << count << " files \u2192 families: " << names << "\n" << std::flush;
    }
    return families;
}

const std::vector<Platform::FontFamily>& BundledFonts::Collection() {
    std::lock_guard lock(g_sync);
    if (!g_loaded) {
        g_loaded = true; // set first: a partly failing fill is not retried
        g_collection = LoadAll(std::cout, std::cerr);
    }
    return g_collection;
}

const Platform::FontFamily* BundledFonts::FindIn(const std::vector<Platform::FontFamily>& families,
                                                 std::string_view name) {
    if (IsBlankAscii(name)) return nullptr;
    const std::string wanted = ToLowerAscii(name);
    for (const Platform::FontFamily& family : families)
        if (ToLowerAscii(family.Name) == wanted) return &family;
    return nullptr;
}

const Platform::FontFamily* BundledFonts::FindFamily(std::string_view name) {
    // Checked here too, so a blank name never triggers the fill.
    if (IsBlankAscii(name)) return nullptr;
    return FindIn(Collection(), name);
}

Platform::Font BundledFonts::MakeFont(std::string_view familyName, float emPx, Platform::FontStyle style) {
    // When the collection has no such family, the name goes to the system font lookup.
    if (const Platform::FontFamily* family = FindFamily(familyName)) return Platform::Font::FromFamily(*family, emPx, style);
    return Platform::Font::FromName(familyName, emPx, style);
}

} // namespace Orvanti::Core
