#pragma once

#include "PSeriesTail.h"
#include "PStampedMap.h"
#include "PType.h"

#include <wkl/common/PAutoRefCountedPtr.h>
#include <wkl/common/PSingletonHolder.h>

#include <climits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class PFuncBase;
class PFunc_DES_MA;
struct PSmoothedDifference;
using PFuncPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PFuncBase>;
// The named inputs of a formula: data series, parameters, earlier output lines.
using PFuncContext = PStampedMap<PValue>;
// What changed in the context since the previous evaluation: for a named series updated
// in place, the first bar index from which its points may differ (points, values or the
// end of the series). A name not listed whose value is still the same object has not
// changed; a name bound to another object has changed entirely.
using PFuncChanges = PStampedMap<int>;

// Change marks of a result: everything may differ; nothing differs.
inline constexpr int kChangedAll = INT_MIN;
inline constexpr int kUnchanged = INT_MAX;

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

    // Brings the result up to date after the context changed as `changes` says. A node
    // whose arguments changed only from some bar on updates its previous series in place
    // from that bar, from the state it kept; other nodes compute in full. The result is
    // the one Evaluate gives for the same context. Continues from the previous
    // Recalculate of this tree (an Evaluate in between makes the next one compute in full).
    bool Recalculate(PFuncContext& context, bool flag, const PFuncChanges& changes);
    // After Recalculate: the first bar index from which the result may differ from the
    // previous one (kUnchanged: not at all; kChangedAll: a new result as a whole).
    int GetChangedFrom() const { return m_changedFrom; }

    // Whether a recalculation that continues this node's result finds every point it
    // reads, of its arguments and of its own result, by bar, none further back than its
    // window (an argument's value) before the first changed bar, and marks kChangedAll
    // whenever it computes in full. Then the series it reads and its own may be cut to
    // their newest points between recalculations (PIndexCalculator) without changing
    // what a continuing pass computes.
    virtual bool ContinuesByBar() const { return false; }

    // The node as an exponential smoothing, or null. Asked on every pass where two
    // smoothings may be walked side by side, so a virtual answer instead of a walk of the
    // class hierarchy.
    virtual const PFunc_DES_MA* AsSmoothing() const { return nullptr; }
    PFunc_DES_MA* AsSmoothing() { return const_cast<PFunc_DES_MA*>(std::as_const(*this).AsSmoothing()); }

    void AddArg(const PFuncPtr& node) { m_args.push_back(node); }
    void AddIntArg(int value);
    void AddFloatArg(float value);
    void AddVarArg(std::string name);

    std::size_t GetArgCount() const { return m_args.size(); }
    const PFuncPtr& GetArg(std::size_t i) const { return m_args[i]; }
    // Puts another node in place of argument i (for rewriting a tree before its first use).
    void SetArg(std::size_t i, const PFuncPtr& node) { m_args[i] = node; }

protected:
    // Evaluates argument i: its result when it succeeded, null when it failed.
    // In a recalculation the argument is recalculated with the same changes, and its
    // change mark joins those of the arguments before it (ArgsChangedFrom).
    PValue* EvaluateArg(std::size_t i, PFuncContext& context, bool flag)
    {
        PFuncBase* arg = m_args[i].Get();
        if (m_changes == nullptr)
            return arg->Evaluate(context, flag) ? arg->GetResult() : nullptr;
        if (!arg->Recalculate(context, flag, *m_changes))
            return nullptr;
        if (arg->m_changedFrom < m_argsFrom)
            m_argsFrom = arg->m_changedFrom;
        return arg->GetResult();
    }

    // Evaluates arguments i and j as EvaluateArg(i) and then EvaluateArg(j) do (in a
    // recalculation too). Two smoothings that both compute in full walk their series side
    // by side (PFunc_DES_MA::EvaluatePair); other arguments go one after the other. With
    // `difference`, a walk of two smoothings of the same series also works their
    // difference and its smoothing (see PSmoothedDifference).
    void EvaluateArgPair(std::size_t i, std::size_t j, PFuncContext& context, bool flag, PValue*& first,
                         PValue*& second, PSmoothedDifference* difference = nullptr);

    // Recalculate around its body, in steps, for running the bodies of two nodes
    // together: EnterPass before the body (changes null: a plain evaluation, nothing to
    // do), LeavePass after it, AbortPass when the body threw.
    void EnterPass(const PFuncChanges* changes);
    void LeavePass(bool ok);
    void AbortPass();

    // For bodies that can continue their previous series result: true when this is a
    // recalculation, the previous pass of this node succeeded through the same `path`
    // (a number the body chooses, not 0), the result still holds the series it made
    // then, and no argument evaluated so far changed as a whole. `from` is then the
    // first bar from which an argument may differ (kUnchanged: none did).
    bool CanContinue(int path, int& from) const
    {
        from = m_argsFrom;
        return m_changes != nullptr && m_valid && m_previousPath == path && from != kChangedAll &&
               m_result.GetObjectPtr() == m_lastResult.GetObjectPtr();
    }
    // Marks the path that made the current result (so that the next recalculation can
    // continue it) and from which bar it changed (kChangedAll after a full computation).
    void SetPath(int path, int changedFrom = kChangedAll)
    {
        m_path = path;
        m_changedFrom = changedFrom;
    }
    bool IsRecalculating() const { return m_changes != nullptr; }

    // For bodies whose points each depend on the arguments' points of the same bar: the
    // series to write into and the bar `from` which to compute (start the input cursors
    // at PositionOfBar(input, from)). In a recalculation that can continue `path` it is
    // the previous series without its points from `from` on; otherwise a new empty series
    // and from = kChangedAll (compute everything).
    template <class Point>
    std::vector<Point>& PointwiseOutput(int path, int& from)
    {
        if (CanContinue(path, from)) {
            auto& out = resultSeries<Point>();
            KeepBeforeBar(out, from);
            SetPath(path, from);
            return out;
        }
        from = kChangedAll;
        SetPath(path);
        if constexpr (std::is_same_v<Point, PTBoolPoint>)
            return m_result.NewBoolArray();
        else
            return m_result.NewPointArray();
    }

    // The two arguments of a window function: argument 0 evaluated and read as a float
    // series, then argument 1 evaluated and read as an int. False when the function does
    // not have exactly two arguments or an argument fails; "type mismatch" when one has another type.
    bool EvaluateSeriesAndCount(PFuncContext& context, bool flag, PValue& series, int& count);

    std::vector<PFuncPtr> m_args;
    PValue m_result;
    int m_changedFrom = kChangedAll;

private:
    template <class Point>
    std::vector<Point>& resultSeries()
    {
        if constexpr (std::is_same_v<Point, PTBoolPoint>)
            return m_result.GetBoolArray();
        else
            return m_result.GetPointArray();
    }

    const PFuncChanges* m_changes = nullptr; // set while a recalculation runs the body
    int m_argsFrom = kUnchanged;
    int m_path = 0;         // the path that made the current result
    int m_previousPath = 0; // the one that made the previous result
    bool m_valid = false; // the previous recalculation succeeded
    PValue m_lastResult;  // its result (holds the object, so identity is reliable)

    friend class PVarFunc;
    friend class PValFunc;
};

// Whether `node` is `tree` or found among its arguments at any depth.
bool TreeContains(const PFuncBase& tree, const PFuncBase& node);

// A constant leaf: its result is the value given at construction (shared).
class PValFunc : public PFuncBase {
public:
    PValFunc() = default;
    explicit PValFunc(const PValue& value) { m_result = value; }
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }
};

// A variable leaf: its result is the context's value of its name (shared).
class PVarFunc : public PFuncBase {
public:
    PVarFunc() = default;
    explicit PVarFunc(std::string name) : m_name(std::move(name)) {}
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }
    const std::string& GetName() const { return m_name; }

private:
    // The entry of the name in `map` (null when it has none): looked up again only when
    // the map is another one or its names changed since (its stamp), else the one found
    // last, so that a pass over the same names walks neither map.
    template <class Map>
    struct Found {
        using Entry = decltype(&std::declval<Map&>().begin()->second);
        const Map* map = nullptr;
        std::uint64_t stamp = 0;
        Entry entry = nullptr;
    };
    template <class Map>
    typename Found<Map>::Entry find(Map& map, Found<Map>& found) const;

    std::string m_name;
    PValue m_bound; // the context value of the previous recalculation
    Found<PFuncContext> m_value;
    Found<const PFuncChanges> m_mark;
};

// The context name under which the caller of a set of formulas marks one pass over
// them: a new value object per pass. Formulas do not name it (it is no variable).
inline constexpr const char* kPassName = "#pass";

// A subexpression that several places of a set of formulas share: its one argument is
// evaluated once per pass (see kPassName) and every place reads the same result. Without
// a pass mark in the context it evaluates its argument every time.
class PSharedFunc : public PFuncBase {
public:
    explicit PSharedFunc(const PFuncPtr& node) { AddArg(node); }
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }

private:
    PValue m_pass;              // the pass mark of the last evaluation (held, so never reused)
    bool m_passRecalculating = false;
    bool m_passOk = false;
    int m_passChangedFrom = kChangedAll;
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
