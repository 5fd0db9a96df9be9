/*
 * Lists the scalable faces of an in-memory font file, using a FreeType library that lives only for
 * this call. Face 0 gives the number of faces in the file. Each face is then opened in turn, and
 * its family name, index and bold/italic flags are copied out before the face is closed. Every
 * result shares the caller's byte buffer.
 */
#include "platform/FontFamily.h"

#include "platform/Font.h"
#include "platform/FreeTypeError.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Orvanti::Platform {

namespace {

// Frees the FreeType library on every way out of ReadFontFileFaces, throws included.
struct LibraryGuard {
    FT_Library Library = nullptr;
    ~LibraryGuard() {
        if (Library) FT_Done_FreeType(Library);
    }
};

} // namespace

std::vector<FontFileFace> ReadFontFileFaces(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    if (!bytes || bytes->empty()) throw FontError("empty font file");
    LibraryGuard guard;
    if (FT_Init_FreeType(&guard.Library) != 0) throw FontError("FreeType could not start");

    std::vector<FontFileFace> faces;
    // Starts at 1 so face 0 is always tried; the count the file declares replaces it once face 0
    // opens.
    long faceCount = 1;
    for (long index = 0; index < faceCount; ++index) {
        FT_Face face = nullptr;
        const FT_Error error = FT_New_Memory_Face(guard.Library, bytes->data(), static_cast<FT_Long>(bytes->size()),
                                                  index, &face);
        if (error != 0) {
            // Only a failure on face 0 means the file is unreadable; a bad later face of a
            // collection is skipped.
            if (index == 0) throw FontError(FreeTypeErrorText(error));
            continue;
        }
        faceCount = face->num_faces;
        // Faces without outlines or without a family name are passed over, and if none remain the
        // call throws.
        if (FT_IS_SCALABLE(face) && face->family_name) {
            FontFileFace found;
            found.FamilyName = face->family_name;
            found.Source.Bytes = bytes;
            found.Source.FaceIndex = static_cast<int>(index);
            found.Source.IsBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            found.Source.IsItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            faces.push_back(std::move(found));
        }
        FT_Done_Face(face);
    }
    if (faces.empty()) throw FontError("no outline font in the file");
    return faces;
}

} // namespace Orvanti::Platform
