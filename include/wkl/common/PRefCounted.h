#pragma once

#include "PException.h"

#include <platform/base/Debug.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iostream>

namespace wkl {

// Intrusive reference count of every shared object of the chart library. The count is
// 0 after construction and is never copied; only addRef/removeRef touch it, atomically.
class PRefCounted {
public:
    PRefCounted() = default;
    PRefCounted(const PRefCounted&) : m_refCount(0), m_shareable(true) {}
    PRefCounted& operator=(const PRefCounted&) { return *this; }
    virtual ~PRefCounted() = default;

    // Deletes the object; called when the last reference is released.
    virtual void destroy() { delete this; }

    void addRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }

    void removeRef()
    {
        const std::int32_t now = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (now == 0) {
            destroy();
        } else if (now < 0) {
            char line[1024];
            std::snprintf(line, sizeof line, "**Fatal error: object %p reference count negative in removeRef()\n",
                          static_cast<const void*>(this));
            std::cout << line << std::endl;
            platform::debugOutput("Assertion failed at ..\\PRefCounted, line 139: false\n");
            XAssertionFailed("..\\PRefCounted", 139, "false").Raise("..\\PRefCounted", 139);
        }
    }

    bool IsShareable() const { return m_shareable; }
    void SetShareable(bool shareable) { m_shareable = shareable; }
    std::int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

protected:
    std::atomic<std::int32_t> m_refCount{0};
    bool m_shareable = true;
};

} // namespace wkl
