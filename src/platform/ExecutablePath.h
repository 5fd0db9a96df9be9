// Where the running executable lives, from /proc/self/exe. Files the player writes for
// the user (the profiling report) go beside it.
#pragma once

#include <filesystem>

namespace Orvanti::Platform {

// The executable's folder; the current folder when /proc is not available.
std::filesystem::path ExecutableDirectory();

} // namespace Orvanti::Platform
