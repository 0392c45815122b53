#pragma once

#include "PType.h"

#include <wkl/common/PAutoRefCountedPtr.h>
#include <wkl/common/PSingletonHolder.h>

#include <map>
#include <string>
#include <vector>

class PFuncBase;
using PFuncPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PFuncBase>;
// The named inputs of a formula: data series, parameters, earlier output lines.
using PFuncContext = std::map<std::string, PValue>;

// A node of a formula tree: a function whose arguments are further nodes. Evaluate
// computes the whole subtree from the context and leaves the value in the node's result.
class PFuncBase : public wkl::PRefCounted {
public:
    PFuncBase() = default;
    ~PFuncBase() override = default;

    // True when the node produced a value (then in GetResult()); false when it did not.
    // Throws wkl::PTextError("type mismatch") where a fixed-type argument has another type.
    virtual bool Evaluate(PFuncContext& context, bool flag) = 0;

    PValue* GetResult() { return &m_result; }

    void AddArg(const PFuncPtr& node) { m_args.push_back(node); }
    void AddIntArg(int value);
    void AddFloatArg(float value);
    void AddVarArg(std::string name);

    std::size_t GetArgCount() const { return m_args.size(); }

protected:
    // Evaluates argument i: its result when it succeeded, null when it failed.
    PValue* EvaluateArg(std::size_t i, PFuncContext& context, bool flag)
    {
        PFuncBase* arg = m_args[i].Get();
        return arg->Evaluate(context, flag) ? arg->GetResult() : nullptr;
    }

    // The two arguments of a window function: argument 0 evaluated and read as a float
    // series, then argument 1 evaluated and read as an int. False when an argument
    // fails; "type mismatch" when one has another type.
    bool EvaluateSeriesAndCount(PFuncContext& context, bool flag, PValue& series, int& count);

    std::vector<PFuncPtr> m_args;
    PValue m_result;
};

// A constant leaf: its result is the value given at construction (shared).
class PValFunc : public PFuncBase {
public:
    PValFunc() = default;
    explicit PValFunc(const PValue& value) { m_result = value; }
    bool Evaluate(PFuncContext& context, bool flag) override;
};

// A variable leaf: its result is the context's value of its name (shared).
class PVarFunc : public PFuncBase {
public:
    PVarFunc() = default;
    explicit PVarFunc(std::string name) : m_name(std::move(name)) {}
    bool Evaluate(PFuncContext& context, bool flag) override;
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

class PFuncFactoryBase {
public:
    virtual PFuncPtr Create() const;
    virtual ~PFuncFactoryBase() = default;
};

// Factory of one node class: Create makes a node with no arguments and an empty result.
template <class T>
class PFuncFactory : public PFuncFactoryBase {
public:
    PFuncPtr Create() const override { return PFuncPtr(new T()); }
    static PFuncFactory* Instance() { return wkl::PSingletonHolder<PFuncFactory<T>>::Instance(); }
};

// Number of slots of the formula-function table (ids 0 to 33).
inline constexpr int kFuncTableSize = 34;
using PFuncTable = PFuncFactoryBase* [kFuncTableSize];

// Writes every slot of the function table, in slot order, with the factory singletons of
// its functions (0 PFunc_Minus ... 33 PFunc_IntPart). The table is filled this way when it
// is first made; the chart frame writes it again when it is created.
void RegisterFormulaFunctions();

// The function table: made (and filled) on first use, so it is complete whenever it can
// be read; Destroy marks it gone like every other singleton.
template <>
class wkl::PSingletonHolder<PFuncTable> {
public:
    static PFuncTable* Instance();
    static void Destroy();
    static bool IsDestroyed();
};
