#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A named lock held by one process at a time (the stand-in of a named mutex): an
// exclusive flock on "<name>.lock" in the user's runtime folder. The OS drops it when
// the holder dies. Names are restricted to [A-Za-z0-9_.-] (not "." or ".."), so a name
// can never point outside the folder; any other name is refused.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(std::string name, std::filesystem::path folder = runtimeFolder());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    static bool isValidName(std::string_view name);
    // $VUKA_RUNTIME_DIR, else $XDG_RUNTIME_DIR/vuka, else /tmp/vuka-<uid>; created 0700.
    static std::filesystem::path runtimeFolder();
    // Whether some holder (this process included) has the lock now.
    static bool isHeldElsewhere(std::string_view name,
                                const std::filesystem::path& folder = runtimeFolder());

    bool tryAcquire(); // false when the name is invalid or another holder has it
    void release();
    bool isHeld() const { return m_fd >= 0; }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    std::filesystem::path m_folder;
    int m_fd = -1;
};

} // namespace platform
