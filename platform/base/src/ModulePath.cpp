#include "platform/base/ModulePath.h"

#include <dlfcn.h>

namespace platform {

namespace fs = std::filesystem;

fs::path modulePathOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0')
        return {};
    std::error_code ec;
    fs::path p = fs::canonical(info.dli_fname, ec);
    if (ec) {
        // The main program may be reported by its bare name; fall back to /proc.
        p = executablePath();
    }
    return p;
}

fs::path moduleFolderOf(const void* address)
{
    return modulePathOf(address).parent_path();
}

fs::path executablePath()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

} // namespace platform
