// The record of a user-shader layer: which shader file to run. Relative paths resolve
// against the assets root and may use either slash; rooted paths are used as they are.
// A scene's explicit null is kept as none (the build then fails with its line); an absent
// key keeps the template.
#pragma once

#include <optional>
#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct ShaderToyParams {
    std::optional<std::string> ShaderPath = std::string("shaders/shadertoy-template.glsl");
};
ORVANTI_RECORD(ShaderToyParams, ShaderPath)

} // namespace Orvanti::Core::Effects::Params
