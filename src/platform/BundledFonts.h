// The program's own font collection: every .ttf/.otf in the Fonts folder of the assets
// root, then the embedded fonts not already found on disk. Filled once, on first use,
// under a lock; read-only afterwards, so lookups need no lock.
// It only finds families; making a font at a size is Platform::Font's job.
#pragma once

#include "platform/Font.h"
#include "platform/FontFamily.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanti::Core {

class BundledFonts {
public:
    // The filled collection (families in the order they were first seen).
    static const std::vector<Platform::FontFamily>& Collection();
    // Family names compared ignoring case; null for a blank name (without filling) or no match.
    static const Platform::FontFamily* FindFamily(std::string_view name);

    // A font of the collection's family of that name, else of the system family of that
    // name (fontconfig: a configured stand-in, or its default family). Throws
    // Platform::FontError only when neither can be made.
    static Platform::Font MakeFont(std::string_view familyName, float emPx, Platform::FontStyle style);

    // Relative asset paths: disk fonts first, then embedded ones, no path twice (ignoring case).
    static std::vector<std::string> DiscoverFontPaths();
    static bool IsFontFile(std::string_view path);
    // One fill with its log lines ("[fonts] geladen: …", "[fonts] kon '…' niet laden: …" and
    // the summary). Collection() runs it once with standard output and standard error.
    static std::vector<Platform::FontFamily> LoadAll(std::ostream& out, std::ostream& err);
    static const Platform::FontFamily* FindIn(const std::vector<Platform::FontFamily>& families, std::string_view name);
};

} // namespace Orvanti::Core
