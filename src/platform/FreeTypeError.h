// One-line text for a FreeType error code (the library is built without its own strings).
#pragma once

#include <string>

namespace Orvanti::Platform {

std::string FreeTypeErrorText(int error);

} // namespace Orvanti::Platform
