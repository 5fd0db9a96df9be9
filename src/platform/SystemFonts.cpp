/*
 * Finds a font file for a family name and a regular or bold weight through fontconfig, with every
 * call serialised on one mutex and every answer, misses included, remembered per (name, bold).
 * MatchUncached builds a pattern with the family, the weight, roman slant and outline-only, runs
 * configuration and then default substitution, and reads file, family, face index and weight from
 * the best match. A match under another family name counts as a substitute only when the
 * substituted pattern binds that family to the request non-weakly.
 */
#include "platform/SystemFonts.h"

#include "core/Numeric.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <utility>

namespace Orvanti::Platform {

namespace {

std::mutex g_fontconfigMutex;
// Holds nullopt results as well, so a name that matched nothing never reaches fontconfig again;
// entries are never removed.
std::map<std::pair<std::string, bool>, std::optional<SystemFontMatch>> g_cache;

using Core::Num::EqualsIgnoreCase;

// After substitution the pattern lists the name, then the families fontconfig's rules bind
// to it strongly (metric aliases such as Liberation Sans for Arial), then weakly bound
// default families. A match among the strong ones is a configured stand-in.
bool IsConfiguredStandIn(FcPattern* substituted, std::string_view matchedFamily) {
    FcValue value;
    FcValueBinding binding;
    // Starts at index 1 because index 0 is the requested name itself; the loop ends at the first
    // index fontconfig cannot return.
    for (int i = 1; FcPatternGetWithBinding(substituted, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        // Weakly bound entries are the appended default families, so matching one of them is a
        // plain fallback, not a configured substitute.
        if (value.type != FcTypeString || binding == FcValueBindingWeak) continue;
        if (EqualsIgnoreCase(reinterpret_cast<const char*>(value.u.s), matchedFamily)) return true;
    }
    return false;
}

std::optional<SystemFontMatch> MatchUncached(const std::string& familyName, bool bold) {
    // A failed FcInit yields nullopt, which Match then caches like any miss.
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue); // outlines only: the renderer draws paths
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<SystemFontMatch> found;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // Both the file and the family must be present; otherwise found stays empty and the match is
    // only destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
        SystemFontMatch m;
        m.FilePath = reinterpret_cast<const char*>(file);
        m.FamilyName = reinterpret_cast<const char*>(family);
        int index = 0;
        // A missing index keeps face 0, and a missing weight leaves IsBold at its false default.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) m.FaceIndex = index;
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) m.IsBold = weight >= FC_WEIGHT_BOLD;
        // Checks the family name case-insensitively, so asking for "arial" and getting "Arial" is
        // never reported as a substitute.
        m.IsStandIn = !EqualsIgnoreCase(m.FamilyName, familyName) && IsConfiguredStandIn(pattern, m.FamilyName);
        found = std::move(m);
    }
    // The strings read from match belong to it and were already copied into std::string above, so
    // destroying it here is in order.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

std::optional<SystemFontMatch> SystemFonts::Match(std::string_view familyName, bool bold) {
    std::lock_guard lock(g_fontconfigMutex);
    // The key keeps the name's exact spelling, so "Arial" and "arial" are looked up and cached as
    // separate entries.
    auto key = std::make_pair(std::string(familyName), bold);
    auto it = g_cache.find(key);
    if (it != g_cache.end()) return it->second;
    std::optional<SystemFontMatch> found = MatchUncached(key.first, bold);
    g_cache.emplace(std::move(key), found);
    return found;
}

} // namespace Orvanti::Platform
