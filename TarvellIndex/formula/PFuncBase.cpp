/*
 * Runs the passes over a formula tree. A recalculation opens a pass on a node, runs its Evaluate,
 * which brings the arguments up to date, and closes the pass, keeping the result and its path so
 * that the next pass can continue from the first changed bar. Change marks rise from the leaves:
 * constants and variables set them, and a parent takes the lowest. The table of function factories
 * is filled on first use and refused after Destroy.
 */
#include "PFuncBase.h"

#include "Pcommonfunc.h"
#include "Pfunc_devvar.h"
#include "Pfunc_hhvllv.h"
#include "Pfunc_minmax.h"
#include "Pfunc_ref.h"
#include "Pfunc_sar.h"
#include "Pfunc_sumavr.h"
#include "Pmathfunc.h"

#include <atomic>
#include <mutex>
#include <typeinfo>

void PFuncBase::AddIntArg(int value)
{
    m_args.push_back(PFuncPtr(new PValFunc(PValue(value))));
}

void PFuncBase::AddFloatArg(float value)
{
    m_args.push_back(PFuncPtr(new PValFunc(PValue(value))));
}

void PFuncBase::AddVarArg(std::string name)
{
    m_args.push_back(PFuncPtr(new PVarFunc(std::move(name))));
}

bool PFuncBase::EvaluateSeriesAndCount(PFuncContext& context, bool flag, PValue& series, int& count)
{
    if (m_args.size() != 2)
        return false;
    // The first argument is type-checked and copied out before the second one runs, so a wrong
    // type throws without evaluating the count. When the count fails, series has already been set.
    PValue* x = EvaluateArg(0, context, flag);
    if (x == nullptr)
        return false;
    (void)x->GetPointArray();
    series = *x;
    PValue* n = EvaluateArg(1, context, flag);
    if (n == nullptr)
        return false;
    count = n->GetInt();
    return true;
}

bool PFuncBase::Recalculate(PFuncContext& context, bool flag, const PFuncChanges& changes)
{
    EnterPass(&changes);
    bool ok = false;
    try {
        ok = Evaluate(context, flag);
    } catch (...) {
        // Closes the pass before the exception goes on, since m_changes points at the caller's map
        // and could otherwise outlive it.
        AbortPass();
        throw;
    }
    LeavePass(ok);
    return ok;
}

void PFuncBase::EnterPass(const PFuncChanges* changes)
{
    if (changes == nullptr)
        return;
    m_changes = changes;
    m_argsFrom = kUnchanged;
    m_changedFrom = kChangedAll;
    m_previousPath = m_path;
    m_path = 0; // the body marks its path again when its result can be continued
}

void PFuncBase::LeavePass(bool ok)
{
    if (m_changes == nullptr)
        return;
    m_changes = nullptr;
    m_valid = ok;
    if (ok) {
        // Holding the result keeps its object alive, so CanContinue can compare addresses: an
        // equal one means the series of this pass was not replaced.
        m_lastResult = m_result;
    } else {
        m_path = 0;
        m_changedFrom = kChangedAll;
        m_lastResult = PValue();
    }
}

void PFuncBase::AbortPass()
{
    if (m_changes == nullptr)
        return;
    m_changes = nullptr;
    m_valid = false;
    m_path = 0;
    m_lastResult = PValue();
}

void PFuncBase::EvaluateArgPair(std::size_t i, std::size_t j, PFuncContext& context, bool flag, PValue*& first,
                                PValue*& second, PSmoothedDifference* difference)
{
    PFuncBase* a = m_args[i].Get();
    PFuncBase* b = m_args[j].Get();
    // One node in both places cannot have two passes open: the second EnterPass would copy the
    // already cleared m_path into m_previousPath and lose the chance to continue.
    if (a == b) {
        first = EvaluateArg(i, context, flag);
        second = EvaluateArg(j, context, flag);
        return;
    }
    a->EnterPass(m_changes);
    b->EnterPass(m_changes);
    bool aOk = false;
    bool bOk = false;
    try {
        PFunc_DES_MA::EvaluatePair(*a, *b, context, flag, aOk, bOk, difference);
    } catch (...) {
        a->AbortPass();
        b->AbortPass();
        throw;
    }
    a->LeavePass(aOk);
    b->LeavePass(bOk);
    // As EvaluateArg: a result that succeeded joins its change mark to the arguments'.
    auto take = [this](PFuncBase* arg, bool ok) -> PValue* {
        if (!ok)
            return nullptr;
        // The lowest bar wins: marks of 40 and 25 leave 25. A failed argument adds no mark.
        if (m_changes != nullptr && arg->m_changedFrom < m_argsFrom)
            m_argsFrom = arg->m_changedFrom;
        return arg->GetResult();
    };
    first = take(a, aOk);
    second = take(b, bOk);
}

bool TreeContains(const PFuncBase& tree, const PFuncBase& node)
{
    if (&tree == &node)
        return true;
    for (std::size_t i = 0; i < tree.GetArgCount(); ++i)
        if (TreeContains(*tree.GetArg(i), node))
            return true;
    return false;
}

bool PValFunc::Evaluate(PFuncContext&, bool)
{
    // The first recalculation reports the constant as wholly new and the next as unchanged,
    // because m_valid is set when a pass succeeds.
    if (IsRecalculating())
        m_changedFrom = m_valid ? kUnchanged : kChangedAll;
    return !m_result.IsEmpty();
}

template <class Map>
typename PVarFunc::Found<Map>::Entry PVarFunc::find(Map& map, Found<Map>& found) const
{
    // A miss is remembered as well, as a null entry. The entry points into the map, so a value
    // replaced under the same name is seen without a new lookup.
    if (found.map != &map || found.stamp != map.GetStamp()) {
        const auto it = map.find(m_name);
        found = {&map, map.GetStamp(), it == map.end() ? nullptr : &it->second};
    }
    return found.entry;
}

bool PVarFunc::Evaluate(PFuncContext& context, bool)
{
    const PValue* value = find(context, m_value);
    if (value == nullptr) {
        m_bound = PValue();
        return false;
    }
    if (IsRecalculating()) {
        if (m_valid && value->GetObjectPtr() == m_bound.GetObjectPtr() && !m_bound.IsEmpty()) {
            const int* mark = find(*m_changes, m_mark);
            m_changedFrom = mark == nullptr ? kUnchanged : *mark;
        } else {
            m_changedFrom = kChangedAll;
        }
        m_bound = *value;
    }
    m_result = *value;
    return true;
}

bool PSharedFunc::Evaluate(PFuncContext& context, bool flag)
{
    const auto pass = context.find(kPassName);
    const bool marked = pass != context.end() && !pass->second.IsEmpty();
    // A plain evaluation and a recalculation do not share a result even under one pass mark. In a
    // recalculation the stored change mark has to be put back, because EnterPass has just reset
    // m_changedFrom to kChangedAll.
    if (marked && pass->second.GetObjectPtr() == m_pass.GetObjectPtr() && m_passRecalculating == IsRecalculating()) {
        // Evaluated already in this pass: the same result, changed from the same bar.
        m_changedFrom = m_passChangedFrom;
        return m_passOk;
    }
    PValue* value = EvaluateArg(0, context, flag);
    // A failure is remembered too, so under the same pass mark the other places fail without
    // evaluating the argument again.
    m_passOk = value != nullptr;
    if (m_passOk) {
        m_result = *value;
        m_changedFrom = m_args[0]->GetChangedFrom();
    } else {
        m_result = PValue();
        m_changedFrom = kChangedAll;
    }
    m_pass = marked ? pass->second : PValue();
    m_passRecalculating = IsRecalculating();
    m_passChangedFrom = m_changedFrom;
    return m_passOk;
}

PFuncPtr PFuncFactoryBase::Create() const
{
    // typeid on the object names the derived factory that has no Create of its own.
    throw wkl::PTextError(typeid(*this).name());
}

namespace {

PFuncTable s_table{};
std::atomic<bool> s_tableMade{false};
std::atomic<bool> s_tableDestroyed{false};
std::once_flag s_tableOnce;

template <class T>
void put(int id)
{
    s_table[id] = PFuncFactory<T>::Instance();
}

} // namespace

void RegisterFormulaFunctions()
{
    // The slot number is the function's id, so one more function would need id 34 and a larger
    // kFuncTableSize.
    put<PFunc_Minus>(0);
    put<PFunc_Not>(1);
    put<PFunc_Add>(2);
    put<PFunc_Sub>(3);
    put<PFunc_Mul>(4);
    put<PFunc_Div>(5);
    put<PFunc_Equal>(6);
    put<PFunc_NotEqual>(7);
    put<PFunc_Greater>(8);
    put<PFunc_NotGreater>(9);
    put<PFunc_Less>(10);
    put<PFunc_NotLess>(11);
    put<PFunc_And>(12);
    put<PFunc_Or>(13);
    put<PFunc_If>(14);
    put<PFunc_Min>(15);
    put<PFunc_Max>(16);
    put<PFunc_Ref>(17);
    put<PFunc_SAR>(18);
    put<PFunc_Sum>(19);
    put<PFunc_MA>(20);
    put<PFunc_DMA>(21);
    put<PFunc_EMA>(22);
    put<PFunc_SMA>(23);
    put<PFunc_HHV>(24);
    put<PFunc_LLV>(25);
    put<PFunc_AveDev>(26);
    put<PFunc_DevSq>(27);
    put<PFunc_Std>(28);
    put<PFunc_StdP>(29);
    put<PFunc_Var>(30);
    put<PFunc_VarP>(31);
    put<PFunc_Abs>(32);
    put<PFunc_IntPart>(33);
}

PFuncTable* wkl::PSingletonHolder<PFuncTable>::Instance()
{
    if (s_tableMade.load(std::memory_order_acquire))
        return &s_table;
    // This test has to come before call_once: the once flag is spent after the first fill, so a
    // destroyed table would not be filled again.
    if (s_tableDestroyed.load(std::memory_order_acquire))
        XInvalidObject("PSingletonHolder").Raise("..\\..\\..\\include\\wkl\\common\\PSingletonHolder", 61);
    // Threads arriving during the fill wait here; the release store publishes the finished slots
    // to the acquire load above.
    std::call_once(s_tableOnce, [] {
        RegisterFormulaFunctions();
        s_tableMade.store(true, std::memory_order_release);
    });
    return &s_table;
}

void wkl::PSingletonHolder<PFuncTable>::Destroy()
{
    // Set first, so that a thread which reads the false stored next also sees the table as
    // destroyed.
    s_tableDestroyed.store(true, std::memory_order_release);
    s_tableMade.store(false, std::memory_order_release);
}

bool wkl::PSingletonHolder<PFuncTable>::IsDestroyed()
{
    return s_tableDestroyed.load(std::memory_order_acquire);
}
