#pragma once

#include "PTPoint.h"

#include <wkl/common/PAutoRefCountedPtr.h>
#include <wkl/common/PException.h>
#include <wkl/common/PSingletonHolder.h>

#include <typeinfo>
#include <vector>

class PTypeFactoryBase;

// Base of the typed objects a PValue holds. Reference counted and shared between holders.
class PTypeBase : public wkl::PRefCounted {
public:
    ~PTypeBase() override = default;
    // A new copy of this object, made by the factory of its type.
    virtual wkl::PAutoRefCountedPtr_NonCopyConstructible<PTypeBase> Clone() const;
    // -1: other is not of this type (null included); 1: other is this object; 0: another
    // object of the same type.
    virtual int CompareType(const PTypeBase* other) const;
    // Copies other's value when it has the same type.
    virtual bool Assign(const PTypeBase* other);
};

using PTypePtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PTypeBase>;

template <class T>
class PTypeFactory;

// One typed value.
template <class T>
class PType : public PTypeBase {
public:
    PType() : m_value() {}
    explicit PType(const T& value) : m_value(value) {}

    PTypePtr Clone() const override;
    int CompareType(const PTypeBase* other) const override
    {
        if (other == this)
            return 1;
        return dynamic_cast<const PType<T>*>(other) != nullptr ? 0 : -1;
    }
    bool Assign(const PTypeBase* other) override
    {
        const auto* same = dynamic_cast<const PType<T>*>(other);
        if (same == nullptr)
            return false;
        if (same != this)
            m_value = same->m_value;
        return true;
    }

    T m_value;
};

using PType_Int = PType<int>;
using PType_Float = PType<float>;
using PType_Bool = PType<bool>;
using PType_PointArray = PType<std::vector<PTPoint::PTIndexPoint>>;
using PType_BoolArray = PType<std::vector<PTBoolPoint>>;

class PTypeFactoryBase {
public:
    virtual PTypePtr Create() const;
    virtual PTypePtr CreateCopy(const PTypeBase* source) const;
    virtual ~PTypeFactoryBase() = default;
};

// Factory of one value type; one singleton per type (wkl::PSingletonHolder).
template <class T>
class PTypeFactory : public PTypeFactoryBase {
public:
    PTypePtr Create() const override { return PTypePtr(new PType<T>()); }
    PTypePtr CreateCopy(const PTypeBase* source) const override
    {
        const auto* typed = dynamic_cast<const PType<T>*>(source);
        if (typed == nullptr)
            throw wkl::PTextError("type mismatch");
        return PTypePtr(new PType<T>(typed->m_value));
    }
    static PTypeFactory* Instance() { return wkl::PSingletonHolder<PTypeFactory<T>>::Instance(); }
};

template <class T>
PTypePtr PType<T>::Clone() const
{
    return PTypeFactory<T>::Instance()->CreateCopy(this);
}

// A holder of one dynamically typed value: an int, a float, a flag, a float series or a
// flag series, or nothing. Copies share the typed object; every setter gives the holder a
// new object, so a copy taken earlier keeps its content.
class PValue {
public:
    PValue() = default;
    PValue(int value);
    PValue(float value);
    PValue(bool) = delete; // a flag is made with SetBool, never silently as an int
    PValue(const PValue& other) : m_value(other.m_value) {}
    PValue& operator=(const PValue& other);
    virtual ~PValue() = default;

    void SetType(const PTypeFactoryBase* factory);
    bool IsEmpty() const { return m_value == nullptr; }
    // The run-time type of the typed object; typeid(void) when empty.
    const std::type_info& GetTypeInfo() const;

    // Typed reads; "type mismatch" when empty or of another type.
    int& GetInt() const { return typed<int>(); }
    float& GetFloat() const { return typed<float>(); }
    bool& GetBool() const { return typed<bool>(); }
    std::vector<PTPoint::PTIndexPoint>& GetPointArray() const { return typed<std::vector<PTPoint::PTIndexPoint>>(); }
    std::vector<PTBoolPoint>& GetBoolArray() const { return typed<std::vector<PTBoolPoint>>(); }

    void SetInt(int value);
    void SetFloat(float value);
    void SetBool(bool value);
    void SetPointArray(const std::vector<PTPoint::PTIndexPoint>& points);

    // Starts a new empty float series / flag series and returns it for appending.
    std::vector<PTPoint::PTIndexPoint>& NewPointArray();
    std::vector<PTBoolPoint>& NewBoolArray();

    // The value as a float: a float itself, or an int converted (kept as the float view).
    float& GetAsFloat();

    // Type tests.
    template <class T>
    bool Is() const
    {
        if (m_value == nullptr)
            return false;
        const auto& value = *m_value.Get();
        return typeid(value) == typeid(PType<T>);
    }
    bool IsInt() const { return Is<int>(); }
    bool IsFloat() const { return Is<float>(); }
    bool IsBool() const { return Is<bool>(); }
    bool IsPointArray() const { return Is<std::vector<PTPoint::PTIndexPoint>>(); }
    bool IsBoolArray() const { return Is<std::vector<PTBoolPoint>>(); }
    bool IsNumber() const { return IsInt() || IsFloat(); }

    // The shared typed object (null when empty).
    PTypeBase* GetObjectPtr() const;

private:
    template <class T>
    T& typed() const
    {
        PTypeBase* object = GetObjectPtr();
        auto* p = object != nullptr && typeid(*object) == typeid(PType<T>) ? static_cast<PType<T>*>(object) : nullptr;
        if (p == nullptr)
            throw wkl::PTextError("type mismatch");
        return p->m_value;
    }

    PTypePtr m_value;
    PTypePtr m_floatView;
};
