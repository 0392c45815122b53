/*
 * Looks up the folder of the module containing this code and keeps it, ending in a slash, in one
 * shared object, so that file paths come from plain concatenation.
 */
#include "PModulePath.h"

#include <platform/base/ModulePath.h>
#include <wkl/common/PSingletonHolder.h>

namespace {
// An address inside this module, for the module lookup.
void moduleAnchor() {}
} // namespace

PModulePath::PModulePath()
{
    const std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&moduleAnchor)).string();
    // Passing on an empty lookup would turn the text into "/", the root folder.
    if (!folder.empty())
        SetFolder(folder);
}

void PModulePath::SetFolder(const std::string& folder)
{
    assign(folder);
    if (empty() || back() != '/')
        push_back('/');
}

std::string PModulePath::Folder()
{
    return *wkl::PSingletonHolder<PModulePath>::Instance();
}

std::filesystem::path PModulePath::File(const std::string& name)
{
    return std::filesystem::path(Folder() + name);
}
