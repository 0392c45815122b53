#pragma once

#include "PException.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

namespace wkl {

// One lazily built object of type T in static storage. Instance builds it on first use
// and returns it; Destroy tears it down explicitly (where state must be saved at a known
// moment); after that Instance raises XInvalidObject. Nothing is destroyed by static
// destructors, so no unit depends on the order in which they run at exit.
// For an array type (the formula-function table) the storage is zeroed and nothing is
// constructed.
template <class T>
class PSingletonHolder {
public:
    static T* Instance()
    {
        T* p = s_instance.load(std::memory_order_acquire);
        if (p != nullptr)
            return p;
        if (s_destroyed.load(std::memory_order_acquire))
            XInvalidObject("PSingletonHolder").Raise(kHeaderFile, 61);
        return MakeInstance();
    }

    static T* MakeInstance()
    {
        std::call_once(s_once, [] {
            T* made = nullptr;
            if constexpr (std::is_array_v<T>) {
                made = &s_array; // zero-initialised static array: nothing to build
            } else {
                made = new (&s_storage) T();
            }
            s_instance.store(made, std::memory_order_release);
        });
        T* p = s_instance.load(std::memory_order_acquire);
        if (p == nullptr)
            XInvalidObject("PSingletonHolder").Raise(kHeaderFile, 61);
        return p;
    }

    // Marks the singleton destroyed and destroys what it holds (if it was made).
    static void Destroy()
    {
        s_destroyed.store(true, std::memory_order_release);
        T* p = s_instance.exchange(nullptr, std::memory_order_acq_rel);
        if constexpr (!std::is_array_v<T>) {
            if (p != nullptr)
                std::destroy_at(p);
        }
    }

    static bool IsDestroyed() { return s_destroyed.load(std::memory_order_acquire); }

    static constexpr const char* kHeaderFile = "..\\..\\..\\include\\wkl\\common\\PSingletonHolder";

private:
    struct Empty {};
    using Storage = std::conditional_t<std::is_array_v<T>, Empty, std::aligned_storage_t<sizeof(T), alignof(T)>>;
    using Array = std::conditional_t<std::is_array_v<T>, T, Empty>;
    static inline Storage s_storage;
    static inline Array s_array{};
    static inline std::atomic<T*> s_instance{nullptr};
    static inline std::atomic<bool> s_destroyed{false};
    static inline std::once_flag s_once;
};

} // namespace wkl
