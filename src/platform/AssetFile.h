// A real file path for an asset: the disk file itself, or a private temporary copy of an
// embedded asset that is deleted when the AssetFile is released (destructor or Dispose).
// Move-only, so exactly one owner deletes the copy.
#pragma once

#include <string>

namespace Orvanti::Core {

class AssetFile {
public:
    AssetFile() = default;
    AssetFile(std::string path, bool isTemporary);
    ~AssetFile();
    AssetFile(AssetFile&& other) noexcept;
    AssetFile& operator=(AssetFile&& other) noexcept;
    AssetFile(const AssetFile&) = delete;
    AssetFile& operator=(const AssetFile&) = delete;

    const std::string& Path() const { return m_path; }
    bool IsTemporary() const { return m_isTemporary; }

    // Deletes a temporary copy; a failure to delete is ignored. Safe to call twice.
    void Dispose() noexcept;

private:
    std::string m_path;
    bool m_isTemporary = false;
};

} // namespace Orvanti::Core
