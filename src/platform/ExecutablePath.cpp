/*
 * Finds the running executable's folder through the /proc/self/exe link, falling back to the
 * current folder.
 */
#include "platform/ExecutablePath.h"

#include <system_error>

namespace Orvanti::Platform {

std::filesystem::path ExecutableDirectory() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

} // namespace Orvanti::Platform
