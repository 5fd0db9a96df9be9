// Points the asset loader at a test folder and puts the previous root back afterwards, so
// tests run in one process do not see each other's folders.
#pragma once

#include "platform/AssetLoader.h"

#include <string>

namespace Orvanti::Testing {

class ScopedAssetsRoot {
public:
    explicit ScopedAssetsRoot(const std::string& root) : m_previous(Core::AssetLoader::GetAssetsRootDir()) {
        Core::AssetLoader::OverrideAssetsRootDir(root);
    }
    ~ScopedAssetsRoot() { Core::AssetLoader::OverrideAssetsRootDir(m_previous); }
    ScopedAssetsRoot(const ScopedAssetsRoot&) = delete;
    ScopedAssetsRoot& operator=(const ScopedAssetsRoot&) = delete;

private:
    std::string m_previous;
};

} // namespace Orvanti::Testing
