/*
 * Builds the complete line before locking, so the mutex covers just the write and flush; empty
 * text gives a blank line.
 */
#include "platform/base/Debug.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

void debugOutput(std::string_view text)
{
    static std::mutex mutex;
    std::string line(text);
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace platform
