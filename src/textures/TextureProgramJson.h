// Scene JSON of the two shared arrays inside texture programs. Include it in any file that
// compiles a binding of a record holding a texture program (before ORVANTI_JSON_RECORD).
#pragma once

#include "core/json/SceneJson.h"
#include "textures/TextureProgram.h"

namespace Orvanti::Sequencing::Timeline::Detail {

// Scene JSON carries a kernel as its numbers (null stays null); a read builds a new array.
template <>
void ReadValue(const json::value& v, Core::Textures::TextureStudio::KernelArray& out, ReadContext& ctx);
template <>
json::value WriteValue(const Core::Textures::TextureStudio::KernelArray& v, const WriteContext& ctx);

// Scene JSON carries the ops as an array of op objects (null elements and a null array
// stay null); a read always builds a new array, so the program compares unequal to the
// one written while its ContentHash stays the same.
template <>
void ReadValue(const json::value& v, Core::Textures::TextureStudio::TextureOpList& out, ReadContext& ctx);
template <>
json::value WriteValue(const Core::Textures::TextureStudio::TextureOpList& v, const WriteContext& ctx);
} // namespace Orvanti::Sequencing::Timeline::Detail
