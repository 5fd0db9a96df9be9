// A font family of the program's own collection: its name and the faces (regular, bold…)
// loaded from font files held in memory for the whole run. Read-only once built, so any
// thread may make fonts from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvanti::Platform {

struct FontFaceSource {
    std::shared_ptr<const std::vector<uint8_t>> Bytes; // the whole font file
    int FaceIndex = 0;                                 // face inside a collection file
    bool IsBold = false;
    bool IsItalic = false;
};

struct FontFamily {
    std::string Name;
    std::vector<FontFaceSource> Faces;
};

} // namespace Orvanti::Platform

namespace Orvanti::Platform {

// One face found in a font file, with the family name it declares.
struct FontFileFace {
    std::string FamilyName;
    FontFaceSource Source;
};

// Every scalable face of a font file (a .ttc holds several). Throws FontError (Font.h)
// when FreeType cannot read the file or it holds no outline face.
std::vector<FontFileFace> ReadFontFileFaces(std::shared_ptr<const std::vector<uint8_t>> bytes);

} // namespace Orvanti::Platform
