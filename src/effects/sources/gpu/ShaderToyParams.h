// The record of a user-shader layer: which shader file to run. Relative paths resolve
// against the assets root and may use either slash; rooted paths are used as they are.
#pragma once

#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct ShaderToyParams {
    std::string ShaderPath = "shaders/shadertoy-template.glsl";
};
ORVANTI_RECORD(ShaderToyParams, ShaderPath)

} // namespace Orvanti::Core::Effects::Params
