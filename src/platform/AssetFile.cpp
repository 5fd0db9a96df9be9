/*
 * Deletes the file behind a temporary path exactly once: on destruction, on Dispose, or when a
 * move assignment replaces it. A move hands the path over and leaves the source with an empty path
 * and no temporary flag, so the source deletes nothing.
 */
#include "platform/AssetFile.h"

#include <unistd.h>

#include <utility>

namespace Orvanti::Core {

AssetFile::AssetFile(std::string path, bool isTemporary) : m_path(std::move(path)), m_isTemporary(isTemporary) {}

AssetFile::~AssetFile() { Dispose(); }

AssetFile::AssetFile(AssetFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_isTemporary(std::exchange(other.m_isTemporary, false)) {
    other.m_path.clear();
}

AssetFile& AssetFile::operator=(AssetFile&& other) noexcept {
    if (this != &other) {
        Dispose();
        m_path = std::move(other.m_path);
        m_isTemporary = std::exchange(other.m_isTemporary, false);
        other.m_path.clear();
    }
    return *this;
}

void AssetFile::Dispose() noexcept {
    if (m_isTemporary && !m_path.empty()) ::unlink(m_path.c_str());
    // Only the flag is cleared, so Path() still names the deleted file afterwards.
    m_isTemporary = false;
}

} // namespace Orvanti::Core
