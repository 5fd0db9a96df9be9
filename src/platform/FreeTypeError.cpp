/*
 * Turns a FreeType error code into a short English message. Named codes come first, then the whole
 * range of stream errors as one message, and any other code as its number in hex.
 */
#include "platform/FreeTypeError.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

namespace Orvanti::Platform {

std::string FreeTypeErrorText(int error) {
    switch (error) {
    case FT_Err_Unknown_File_Format: return "unknown font file format";
    case FT_Err_Invalid_File_Format: return "invalid font file";
    case FT_Err_Invalid_Table: return "broken font table";
    case FT_Err_Invalid_Argument: return "invalid argument";
    case FT_Err_Out_Of_Memory: return "out of memory";
    case FT_Err_Cannot_Open_Resource: return "cannot open font file";
    case FT_Err_Invalid_Pixel_Size: return "invalid pixel size";
    case FT_Err_Invalid_Face_Handle: return "invalid face";
    default: break;
    }
    // Every code from Cannot_Open_Stream to Invalid_Frame_Read is a failed read of the file's
    // bytes, reported alike.
    if (error >= FT_Err_Cannot_Open_Stream && error <= FT_Err_Invalid_Frame_Read) return "truncated or damaged font file";
    char text[48];
    // At least two hex digits; the 48-byte buffer holds any unsigned value.
    std::snprintf(text, sizeof text, "FreeType error 0x%02X", static_cast<unsigned>(error));
    return text;
}

} // namespace Orvanti::Platform
