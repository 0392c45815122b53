/*
 * Holds one value whose type is chosen at run time and which copies share by reference. A typed
 * setter goes through SetType, which swaps in a fresh object from that type's factory, and then
 * writes through the typed getter, so other holders of the old object see no change. The base
 * classes' own methods throw with the run-time class name, so a derived type that lacks an
 * override fails when that method is first called.
 */
#include "PType.h"

#include <typeinfo>

PTypePtr PTypeBase::Clone() const
{
    throw wkl::PTextError(typeid(*this).name());
}

int PTypeBase::CompareType(const PTypeBase*) const
{
    throw wkl::PTextError(typeid(*this).name());
}

bool PTypeBase::Assign(const PTypeBase*)
{
    throw wkl::PTextError(typeid(*this).name());
}

PTypePtr PTypeFactoryBase::Create() const
{
    throw wkl::PTextError(typeid(*this).name());
}

PTypePtr PTypeFactoryBase::CreateCopy(const PTypeBase*) const
{
    throw wkl::PTextError(typeid(*this).name());
}

PValue::PValue(int value) : m_value(new PType_Int(value)) {}

PValue::PValue(float value) : m_value(new PType_Float(value)) {}

PValue& PValue::operator=(const PValue& other)
{
    if (this != &other) {
        m_value = other.m_value;
        // The float view was converted from the old value, so it goes with it.
        m_floatView = nullptr;
    }
    return *this;
}

void PValue::SetType(const PTypeFactoryBase* factory)
{
    m_floatView = nullptr;
    if (factory == nullptr)
        m_value = nullptr;
    else
        m_value = factory->Create();
}

const std::type_info& PValue::GetTypeInfo() const
{
    PTypeBase* object = GetObjectPtr();
    return object != nullptr ? typeid(*object) : typeid(void);
}

PTypeBase* PValue::GetObjectPtr() const
{
    return m_value.GetOrNull();
}

void PValue::SetInt(int value)
{
    SetType(PTypeFactory<int>::Instance());
    GetInt() = value;
}

void PValue::SetFloat(float value)
{
    SetType(PTypeFactory<float>::Instance());
    GetFloat() = value;
}

void PValue::SetBool(bool value)
{
    SetType(PTypeFactory<bool>::Instance());
    GetBool() = value;
}

void PValue::SetPointArray(const std::vector<PTPoint::PTIndexPoint>& points)
{
    NewPointArray() = points;
}

std::vector<PTPoint::PTIndexPoint>& PValue::NewPointArray()
{
    SetType(PTypeFactory<std::vector<PTPoint::PTIndexPoint>>::Instance());
    return GetPointArray();
}

std::vector<PTBoolPoint>& PValue::NewBoolArray()
{
    SetType(PTypeFactory<std::vector<PTBoolPoint>>::Instance());
    return GetBoolArray();
}

float& PValue::GetAsFloat()
{
    if (IsFloat())
        return GetFloat();
    if (IsInt()) {
        // The reference returned is to a separate converted object: writing through it leaves the
        // int as it was, and the next call replaces it.
        m_floatView = new PType_Float(static_cast<float>(GetInt()));
        return static_cast<PType_Float*>(m_floatView.Get())->m_value;
    }
    throw wkl::PTextError("type mismatch");
}
