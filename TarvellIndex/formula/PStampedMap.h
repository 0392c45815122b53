#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

// A map by name whose set of names carries a stamp: every change of that set (an entry
// added or removed, the map emptied, assigned, swapped or moved) gives the map a new
// stamp, unique in the process, as does making a map. A reader that found an entry may
// keep its address while the map it reads has the address and the stamp it saw then
// (values written into entries keep the stamp). Changes made through a reference to the
// std::map itself are not seen: the map is only ever handled as itself.
template <class Value>
class PStampedMap : public std::map<std::string, Value> {
    using Base = std::map<std::string, Value>;

public:
    using Base::Base;
    PStampedMap() = default;
    PStampedMap(const PStampedMap& other) : Base(other) {}
    PStampedMap(PStampedMap&& other) noexcept : Base(std::move(other)) { other.restamp(); }
    PStampedMap& operator=(const PStampedMap& other)
    {
        Base::operator=(other);
        restamp();
        return *this;
    }
    PStampedMap& operator=(PStampedMap&& other) noexcept
    {
        Base::operator=(std::move(other));
        restamp();
        other.restamp();
        return *this;
    }
    PStampedMap& operator=(std::initializer_list<typename Base::value_type> entries)
    {
        Base::operator=(entries);
        restamp();
        return *this;
    }
    ~PStampedMap() = default;

    std::uint64_t GetStamp() const { return m_stamp; }

    template <class Key>
    Value& operator[](Key&& key)
    {
        return try_emplace(std::forward<Key>(key)).first->second;
    }
    template <class Key, class... Args>
    std::pair<typename Base::iterator, bool> try_emplace(Key&& key, Args&&... args)
    {
        auto result = Base::try_emplace(std::forward<Key>(key), std::forward<Args>(args)...);
        if (result.second)
            restamp();
        return result;
    }
    template <class... Args>
    auto insert(Args&&... args)
    {
        restamp();
        return Base::insert(std::forward<Args>(args)...);
    }
    auto insert(const typename Base::value_type& entry)
    {
        restamp();
        return Base::insert(entry);
    }
    auto insert(typename Base::value_type&& entry)
    {
        restamp();
        return Base::insert(std::move(entry));
    }
    void insert(std::initializer_list<typename Base::value_type> entries)
    {
        restamp();
        Base::insert(entries);
    }
    template <class... Args>
    auto insert_or_assign(Args&&... args)
    {
        restamp();
        return Base::insert_or_assign(std::forward<Args>(args)...);
    }
    template <class... Args>
    auto emplace(Args&&... args)
    {
        restamp();
        return Base::emplace(std::forward<Args>(args)...);
    }
    template <class... Args>
    auto emplace_hint(Args&&... args)
    {
        restamp();
        return Base::emplace_hint(std::forward<Args>(args)...);
    }
    template <class... Args>
    auto erase(Args&&... args)
    {
        restamp();
        return Base::erase(std::forward<Args>(args)...);
    }
    template <class... Args>
    auto extract(Args&&... args)
    {
        restamp();
        return Base::extract(std::forward<Args>(args)...);
    }
    void clear() noexcept
    {
        Base::clear();
        restamp();
    }
    template <class Source>
    void merge(Source&& source)
    {
        restamp();
        Base::merge(std::forward<Source>(source));
        if constexpr (std::is_base_of_v<PStampedMap, std::remove_reference_t<Source>>)
            source.restamp();
    }
    void swap(PStampedMap& other) noexcept
    {
        Base::swap(other);
        restamp();
        other.restamp();
    }
    friend void swap(PStampedMap& a, PStampedMap& b) noexcept { a.swap(b); }

private:
    static std::uint64_t nextStamp() noexcept
    {
        static std::atomic<std::uint64_t> s_last{0};
        return s_last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    void restamp() noexcept { m_stamp = nextStamp(); }

    std::uint64_t m_stamp = nextStamp();
};
