#pragma once

#include "PException.h"

#include <type_traits>
#include <utility>

// A value that must be set before it is read. The default constructor leaves it unset
// (and value-initialises the value, so plain records start zeroed); Get on an unset
// value throws the must-initialise text.
template <class T>
class PMustInitObj {
public:
    PMustInitObj() : m_value(), m_initialized(false) {}
    PMustInitObj(const T& value) : m_value(value), m_initialized(true) {}

    PMustInitObj& Set(const T& value)
    {
        m_value = value;
        m_initialized = true;
        return *this;
    }
    const T& Get() const
    {
        if (!m_initialized)
            throw wkl::PTextError("PMustInitObj error: visited before initialized!");
        return m_value;
    }
    T& Get()
    {
        if (!m_initialized)
            throw wkl::PTextError("PMustInitObj error: visited before initialized!");
        return m_value;
    }
    bool IsInitialized() const { return m_initialized; }
    void Reset() { m_initialized = false; }

private:
    T m_value;
    bool m_initialized;
};
