#pragma once

#include "PFuncBase.h"

#include <optional>

class PFunc_DES_MA;
class PFunc_Sub;

// Unary minus (id 0): an int, a float or a float series negated.
class PFunc_Minus : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

// Logical not (id 1): a flag or a flag series negated.
class PFunc_Not : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

// The two-operand operators (ids 2 to 13). Evaluate combines numbers, flags and series,
// matching two series at the bars both have; the subclasses differ only in the five
// operations below, each of which answers true when it produced a result.
class PFunc_Calc : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }

    virtual bool IntOp(int a, int b, int& out) const;
    virtual bool IntCompare(int a, int b, bool& out) const;
    virtual bool FloatOp(float a, float b, float& out) const;
    virtual bool FloatCompare(float a, float b, bool& out) const;
    virtual bool BoolOp(bool a, bool b, bool& out) const;

protected:
    PFunc_Calc() = default;

    using Points = std::vector<PTPoint::PTIndexPoint>;
    using Flags = std::vector<PTBoolPoint>;
    // The loops over series (one virtual call per evaluation): append the result for the
    // series' points from position `from` on (seriesFirst: the series is the left
    // operand), or for the bars both series have from positions i and j on. The base
    // calls FloatOp / FloatCompare per point; the arithmetic and ordering operators
    // inline their operation.
    virtual void MapSeriesNumber(const Points& series, std::size_t from, float number, bool seriesFirst,
                                 Points& out) const;
    virtual void CompareSeriesNumber(const Points& series, std::size_t from, float number, bool seriesFirst,
                                     Flags& out) const;
    virtual void MapSeries(const Points& x, std::size_t i, const Points& y, std::size_t j, Points& out) const;
    virtual void CompareSeries(const Points& x, std::size_t i, const Points& y, std::size_t j, Flags& out) const;
    // The result of a full computation over two series operands a and b (not a
    // comparison) into the new series out, some other way than MapSeries: false, with
    // nothing written, when the operator has none (see PFunc_Add::SetDifferenceAlongside).
    virtual bool MapSeriesInFull(const PFuncContext& context, const PValue& a, const PValue& b, Points& out);

    // A smoothing of this operator's result that a later line evaluates, worked in the
    // walk of two smoothings under this operator (PFunc_Sub::SetSmoothingAlongside).
    PFuncPtr m_smoothingNode;
    PFunc_DES_MA* m_smoothingAlongside = nullptr;
    // The difference of this operator's result and that smoothing, worked in the same walk
    // (PFunc_Sub::SetSpreadAlongside).
    PFuncPtr m_spreadNode;
    PFunc_Sub* m_spreadAlongside = nullptr;

private:
    // Whether the two arguments are smoothings walked side by side (PFunc_DES_MA::Pairable):
    // it depends on the shape of their trees alone, so it is worked out on the first
    // evaluation (-1: not yet).
    int m_pairable = -1;
};

#define WKL_TYPED_SERIES_DECL                                                                           \
protected:                                                                                              \
    void MapSeriesNumber(const Points& series, std::size_t from, float number, bool seriesFirst,        \
                         Points& out) const override;                                                   \
    void MapSeries(const Points& x, std::size_t i, const Points& y, std::size_t j, Points& out) const override;

#define WKL_TYPED_COMPARE_DECL                                                                          \
protected:                                                                                              \
    void CompareSeriesNumber(const Points& series, std::size_t from, float number, bool seriesFirst,    \
                             Flags& out) const override;                                                \
    void CompareSeries(const Points& x, std::size_t i, const Points& y, std::size_t j, Flags& out) const override;

class PFunc_Add : public PFunc_Calc {
public:
    bool IntOp(int a, int b, int& out) const override;
    bool FloatOp(float a, float b, float& out) const override;
    // A difference of the same two operands (PFunc_Sub) that is evaluated after this node
    // in a pass (a channel's lower band beside its upper one): a full computation of this
    // sum over two series on consecutive bars writes the difference in the same loop, and
    // that node takes those points when it computes in full from the same operand objects
    // in the same pass. Other nodes are ignored.
    void SetDifferenceAlongside(const PFuncPtr& node);
    WKL_TYPED_SERIES_DECL
    bool MapSeriesInFull(const PFuncContext& context, const PValue& a, const PValue& b, Points& out) override;

private:
    PFuncPtr m_differenceNode;
    PFunc_Sub* m_difference = nullptr;
};

class PFunc_Sub : public PFunc_Calc {
public:
    bool IntOp(int a, int b, int& out) const override;
    bool FloatOp(float a, float b, float& out) const override;
    // A smoothing (PFunc_DES_MA) of this difference that is evaluated after this node in a
    // pass: when the operands are two smoothings of the same series that compute in full,
    // their walk also smooths the difference, and that node takes those points (see
    // PSmoothedDifference). Other nodes are ignored.
    void SetSmoothingAlongside(const PFuncPtr& node);
    // A difference (PFunc_Sub) of this node's result and that smoothing's, evaluated after
    // both in a pass (MACD's DIFF - DEA): the walk writes its points too, and that node
    // takes them (SetPointsAhead) when it computes in full from those two results. Has no
    // effect without a smoothing alongside; other nodes are ignored.
    void SetSpreadAlongside(const PFuncPtr& node);
    // Points of this difference written ahead by another node's loop, for a full
    // computation in the pass `pass` from the operand objects a and b: the next full
    // computation takes them instead of computing when all three match.
    void SetPointsAhead(const PValue& pass, const PValue& a, const PValue& b, Points&& points);
    WKL_TYPED_SERIES_DECL
    bool MapSeriesInFull(const PFuncContext& context, const PValue& a, const PValue& b, Points& out) override;

private:
    // Points written ahead (SetPointsAhead), with the pass and operand objects they were
    // written for.
    struct Ahead {
        PValue pass;
        PValue a;
        PValue b;
        Points points;
    };
    std::optional<Ahead> m_ahead;
};

class PFunc_Mul : public PFunc_Calc {
public:
    bool IntOp(int a, int b, int& out) const override;
    bool FloatOp(float a, float b, float& out) const override;
    WKL_TYPED_SERIES_DECL
};

class PFunc_Div : public PFunc_Calc {
public:
    bool IntOp(int a, int b, int& out) const override;
    bool FloatOp(float a, float b, float& out) const override;
    WKL_TYPED_SERIES_DECL
};

class PFunc_Equal : public PFunc_Calc {
public:
    bool IntCompare(int a, int b, bool& out) const override;
    bool FloatCompare(float a, float b, bool& out) const override;
};

class PFunc_NotEqual : public PFunc_Calc {
public:
    bool IntCompare(int a, int b, bool& out) const override;
    bool FloatCompare(float a, float b, bool& out) const override;
};

class PFunc_Greater : public PFunc_Calc {
public:
    bool IntCompare(int a, int b, bool& out) const override;
    bool FloatCompare(float a, float b, bool& out) const override;
    WKL_TYPED_COMPARE_DECL
};

class PFunc_NotGreater : public PFunc_Calc {
public:
    bool IntCompare(int a, int b, bool& out) const override;
    bool FloatCompare(float a, float b, bool& out) const override;
    WKL_TYPED_COMPARE_DECL
};

class PFunc_Less : public PFunc_Calc {
public:
    bool IntCompare(int a, int b, bool& out) const override;
    bool FloatCompare(float a, float b, bool& out) const override;
    WKL_TYPED_COMPARE_DECL
};

class PFunc_NotLess : public PFunc_Calc {
public:
    bool IntCompare(int a, int b, bool& out) const override;
    bool FloatCompare(float a, float b, bool& out) const override;
    WKL_TYPED_COMPARE_DECL
};

class PFunc_And : public PFunc_Calc {
public:
    bool BoolOp(bool a, bool b, bool& out) const override;
};

class PFunc_Or : public PFunc_Calc {
public:
    bool BoolOp(bool a, bool b, bool& out) const override;
};

// The conditional (id 14): condition, then, else. A flag picks one argument's value as a
// whole; a flag series picks, bar by bar, from numbers, flags or series.
class PFunc_If : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};
