#pragma once

#include <filesystem>

namespace platform {

// The file of the module (program or shared library) that contains the given address,
// found with dladdr; empty when it cannot be told.
std::filesystem::path modulePathOf(const void* address);
// Its folder.
std::filesystem::path moduleFolderOf(const void* address);
// The running program's file (/proc/self/exe).
std::filesystem::path executablePath();

} // namespace platform
