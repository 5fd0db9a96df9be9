/*
 * Turns a FreeType face into a sized font that hands out cached glyphs. The face comes either from
 * a collection family's shared bytes or from a system font file found through SystemFonts.
 * FromFamily and FromName pick and open the face, then SetSize fixes the scale and line metrics.
 * Glyph loads an outline once per code point into Glyphs, and GlyphWithCoverage adds a bitmap
 * rasterised by OutlineRaster. Font only forwards to Impl, which owns the face, the bytes it reads
 * and the caches.
 */
#include "platform/Font.h"

#include "platform/FreeTypeError.h"
#include "platform/OutlineRaster.h"
#include "platform/SystemFonts.h"
#include "platform/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Orvanti::Platform {

namespace {

// Above this size hinting buys nothing visible and the bytecode's fixed-point maths gets
// close to its limits.
constexpr float kMaxHintedEmPx = 512.0f;
// Coverage bitmaps larger than this are not cached; such glyphs are filled from the outline.
constexpr int kMaxCachedCoveragePixels = 512 * 512;

// Passed as the opaque context of Raster.Fill, so WriteCoverage knows the bitmap and its row
// length.
struct CoverageTarget {
    uint8_t* Pixels;
    int Width;
};

// Starts at 1 and is atomic, so fonts made on different threads still get distinct serials.
uint64_t NextSerial() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

void WriteCoverage(void* context, int row, int x, int length, uint8_t coverage) {
    auto* target = static_cast<CoverageTarget*>(context);
    // Writes one horizontal run: pixels x through x + length - 1 of that row all get the same
    // coverage.
    std::fill_n(target->Pixels + static_cast<size_t>(row) * static_cast<size_t>(target->Width) + x, length, coverage);
}

} // namespace

struct Font::Impl {
    OutlineRaster Raster; // first member: its FreeType library outlives the face
    FT_Face Face = nullptr;
    // Kept alive here because a memory face reads from this buffer for as long as it stays open.
    std::shared_ptr<const std::vector<uint8_t>> Bytes;
    std::string FamilyName;
    uint64_t Serial = NextSerial();
    float EmPx = 0.0f;
    FontStyle Style = FontStyle::Regular;
    bool SyntheticBold = false;
    bool Hinted = true;
    float AscentPx = 0.0f, DescentPx = 0.0f, LineHeightPx = 0.0f;
    std::unordered_map<char32_t, FontGlyph> Glyphs;
    // Scratch space reused by BuildCoverage for each glyph's shifted points.
    std::vector<float> ShiftedX, ShiftedY;

    ~Impl() {
        if (Face) FT_Done_Face(Face);
    }

    void SetSize(float emPx) {
        EmPx = emPx;
        Hinted = emPx <= kMaxHintedEmPx;
        // The size is in 26.6 fixed point at 72 dpi, where one point is one pixel: 12.5 px gives
        // 800, and anything below 1 px is raised to 64.
        const FT_F26Dot6 size = std::max<FT_F26Dot6>(64, std::lround(static_cast<double>(emPx) * 64.0));
        const FT_Error error = FT_Set_Char_Size(Face, 0, size, 72, 72);
        if (error != 0) throw FontError("cannot size font '" + FamilyName + "': " + FreeTypeErrorText(error));
        // Metrics are in font units, and a face reporting 0 units per em is scaled as if it had
        // 2048. With 2048 units, an ascender of 1854 at 16 px gives 14.48 px.
        const float unitsPerEm = Face->units_per_EM > 0 ? static_cast<float>(Face->units_per_EM) : 2048.0f;
        const float scale = emPx / unitsPerEm;
        AscentPx = static_cast<float>(Face->ascender) * scale;
        DescentPx = -static_cast<float>(Face->descender) * scale;
        LineHeightPx = static_cast<float>(Face->height) * scale;
        // Keeps lines from overlapping when the face's own line height is smaller than its ascent
        // plus descent.
        if (LineHeightPx < AscentPx + DescentPx) LineHeightPx = AscentPx + DescentPx;
    }

    void LoadGlyph(char32_t codePoint, FontGlyph& glyph) {
        // A character the face lacks gives index 0, so the face's fallback glyph is loaded instead
        // of failing.
        const FT_UInt index = FT_Get_Char_Index(Face, static_cast<FT_ULong>(codePoint));
        FT_Int32 flags = FT_LOAD_NO_BITMAP | (Hinted ? FT_LOAD_TARGET_NORMAL : FT_LOAD_NO_HINTING);
        FT_Error error = FT_Load_Glyph(Face, index, flags);
        // A hinted load that fails is retried without hinting before giving up.
        if (error != 0 && Hinted) error = FT_Load_Glyph(Face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
        if (error != 0) return; // an unloadable glyph draws nothing and takes no room
        FT_GlyphSlot slot = Face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
        if (SyntheticBold) FT_GlyphSlot_Embolden(slot);
        glyph.Advance = static_cast<float>(slot->advance.x) / 64.0f;
        const FT_Outline& outline = slot->outline;
        // Empty outlines, like a space, keep their advance but get no points, bounds or coverage.
        if (outline.n_points <= 0 || outline.n_contours <= 0) return;
        glyph.X.resize(static_cast<size_t>(outline.n_points));
        glyph.Y.resize(static_cast<size_t>(outline.n_points));
        glyph.Tags.assign(outline.tags, outline.tags + outline.n_points);
        glyph.ContourEnds.assign(outline.contours, outline.contours + outline.n_contours);
        glyph.EvenOdd = (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
        glyph.MinX = glyph.MinY = 1e30f;
        glyph.MaxX = glyph.MaxY = -1e30f;
        for (int i = 0; i < outline.n_points; ++i) {
            const float x = static_cast<float>(outline.points[i].x) / 64.0f;
            // Points arrive in 26.6 units with y pointing up; dividing by 64 and negating gives
            // pixels with y pointing down.
            const float y = -static_cast<float>(outline.points[i].y) / 64.0f;
            glyph.X[static_cast<size_t>(i)] = x;
            glyph.Y[static_cast<size_t>(i)] = y;
            glyph.MinX = std::min(glyph.MinX, x);
            glyph.MaxX = std::max(glyph.MaxX, x);
            glyph.MinY = std::min(glyph.MinY, y);
            glyph.MaxY = std::max(glyph.MaxY, y);
        }
    }

    void BuildCoverage(FontGlyph& glyph) {
        // Set before any early return, so a glyph that is empty or too large is not tried again.
        glyph.CoverageBuilt = true;
        if (glyph.X.empty()) return;
        const int left = static_cast<int>(std::floor(glyph.MinX));
        const int top = static_cast<int>(std::floor(glyph.MinY));
        const int width = static_cast<int>(std::ceil(glyph.MaxX)) - left;
        const int height = static_cast<int>(std::ceil(glyph.MaxY)) - top;
        // For example, MinX -0.5 and MaxX 7.2 give Left -1 and Width 9. Bitmaps over 512 x 512
        // pixels, such as 600 x 500, are skipped and HasCoverage stays false.
        if (width <= 0 || height <= 0 || static_cast<long>(width) * height > kMaxCachedCoveragePixels) return;
        glyph.Left = left;
        glyph.Top = top;
        glyph.Width = width;
        glyph.Height = height;
        glyph.Coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        ShiftedX.resize(glyph.X.size());
        ShiftedY.resize(glyph.Y.size());
        // Points are moved so the bitmap's top-left corner becomes the origin the rasteriser fills
        // from.
        for (size_t i = 0; i < glyph.X.size(); ++i) {
            ShiftedX[i] = glyph.X[i] - static_cast<float>(left);
            ShiftedY[i] = glyph.Y[i] - static_cast<float>(top);
        }
        CoverageTarget target{glyph.Coverage.data(), width};
        Raster.Fill(ShiftedX.data(), ShiftedY.data(), glyph.Tags.data(), glyph.ContourEnds.data(),
                    static_cast<int>(glyph.X.size()), static_cast<int>(glyph.ContourEnds.size()), glyph.EvenOdd, width,
                    height, WriteCoverage, &target);
        glyph.HasCoverage = true;
    }
};

float Font::ClampEmSize(float emPx) {
    // The negated test also catches NaN, which fails every comparison; 0.5 becomes 1 and 20000
    // becomes 16384.
    if (!(emPx >= kMinEmPx)) return kMinEmPx; // NaN too
    return emPx > kMaxEmPx ? kMaxEmPx : emPx;
}

Font::Font(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

Font Font::FromFamily(const FontFamily& family, float emPx, FontStyle style) {
    const bool wantBold = style == FontStyle::Bold;
    const FontFaceSource* chosen = nullptr;
    // Each pick keeps the first matching face, so family order decides between duplicates.
    const auto pick = [&](bool bold, bool italic) {
        for (const FontFaceSource& face : family.Faces)
            if (!chosen && face.IsBold == bold && face.IsItalic == italic) chosen = &face;
    };
    // The order of preference is the requested weight upright, then regular upright, then the
    // requested weight italic, then the first face.
    pick(wantBold, false);
    if (!chosen) pick(false, false);
    if (!chosen) pick(wantBold, true);
    if (!chosen && !family.Faces.empty()) chosen = &family.Faces.front();
    if (!chosen || !chosen->Bytes) throw FontError("font family '" + family.Name + "' has no faces");

    auto impl = std::make_unique<Impl>();
    impl->Bytes = chosen->Bytes;
    impl->FamilyName = family.Name;
    impl->Style = style;
    // When the chosen face lacks the bold that was asked for, each outline is emboldened at load
    // time.
    impl->SyntheticBold = wantBold && !chosen->IsBold;
    const FT_Error error = FT_New_Memory_Face(impl->Raster.Library(), impl->Bytes->data(),
                                              static_cast<FT_Long>(impl->Bytes->size()), chosen->FaceIndex, &impl->Face);
    if (error != 0) throw FontError("cannot open font '" + family.Name + "': " + FreeTypeErrorText(error));
    impl->SetSize(ClampEmSize(emPx));
    return Font(std::move(impl));
}

Font Font::FromName(std::string_view familyName, float emPx, FontStyle style) {
    const bool wantBold = style == FontStyle::Bold;
    const std::optional<SystemFontMatch> match = SystemFonts::Match(familyName, wantBold);
    if (!match) throw FontError("no system font for '" + std::string(familyName) + "'");

    auto impl = std::make_unique<Impl>();
    impl->FamilyName = match->IsStandIn ? std::string(familyName) : match->FamilyName;
    impl->Style = style;
    impl->SyntheticBold = wantBold && !match->IsBold;
    const FT_Error error = FT_New_Face(impl->Raster.Library(), match->FilePath.c_str(), match->FaceIndex, &impl->Face);
    if (error != 0) throw FontError("cannot open font file '" + match->FilePath + "': " + FreeTypeErrorText(error));
    // Bitmap-only faces are refused because glyphs are loaded as outlines only.
    if (!FT_IS_SCALABLE(impl->Face)) throw FontError("font '" + match->FamilyName + "' has no outlines");
    impl->SetSize(ClampEmSize(emPx));
    return Font(std::move(impl));
}

const std::string& Font::FamilyName() const { return m_impl->FamilyName; }
uint64_t Font::Serial() const { return m_impl->Serial; }
float Font::EmSize() const { return m_impl->EmPx; }
FontStyle Font::Style() const { return m_impl->Style; }
bool Font::IsSyntheticBold() const { return m_impl->SyntheticBold; }
float Font::Ascent() const { return m_impl->AscentPx; }
float Font::Descent() const { return m_impl->DescentPx; }
float Font::LineHeight() const { return m_impl->LineHeightPx; }

const FontGlyph& Font::Glyph(char32_t codePoint) {
    // A code point is loaded once, and a failed load leaves an empty glyph that stays cached.
    // Returned references stay valid as more glyphs are added, because unordered_map insertion
    // does not move elements.
    auto [it, inserted] = m_impl->Glyphs.try_emplace(codePoint);
    if (inserted) m_impl->LoadGlyph(codePoint, it->second);
    return it->second;
}

const FontGlyph& Font::GlyphWithCoverage(char32_t codePoint) {
    // Makes sure the outline is loaded, then looks it up again to get a mutable reference.
    Glyph(codePoint);
    FontGlyph& glyph = m_impl->Glyphs.find(codePoint)->second;
    if (!glyph.CoverageBuilt) m_impl->BuildCoverage(glyph);
    return glyph;
}

float Font::Advance(char32_t codePoint) { return Glyph(codePoint).Advance; }

SizeF Font::MeasureString(std::string_view utf8) {
    if (utf8.empty()) return {};
    float widest = 0.0f, line = 0.0f;
    int lines = 1;
    for (size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, pos);
        // For example, "ab\ncd" counts two lines with the advances of each summed, and "\r" adds
        // nothing.
        if (cp == U'\n') {
            widest = std::max(widest, line);
            line = 0.0f;
            ++lines;
        } else if (cp != U'\r') {
            line += Advance(cp);
        }
    }
    widest = std::max(widest, line);
    // The height counts every line, including an empty last line after a trailing newline.
    return {widest, static_cast<float>(lines) * LineHeight()};
}

} // namespace Orvanti::Platform
