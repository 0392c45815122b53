#pragma once

#include "PFuncBase.h"

#include <cstdint>
#include <vector>

// A chain of operators whose every point depends only on its arguments' points of the
// same bar (arithmetic, comparisons, And/Or, If, Max/Min of two, Abs, unary minus), worked
// as one node: it walks the bars in short blocks and runs every operator over a block
// before the next, so the series between the operators are never stored. The chain's
// inputs (variables, constants, window functions, ...) are its arguments.
//
// The result is the one the chain of separate operators gives, bit for bit; a
// recalculation continues the previous series from the first bar an input changed. Inputs
// of other shapes (a series with gaps in its bars, a single flag as a condition, an
// operator with only numbers) go through the separate operators, kept for that.
class PFusedFunc : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }

    // Rewrites a tree (in place where it can, so shared nodes stay shared): every chain of
    // two or more such operators becomes one fused node. Returns the new root.
    static PFuncPtr Fuse(const PFuncPtr& root);
    // The same chain as separate operators.
    const PFuncPtr& GetSeparate() const { return m_separate; }

private:
    enum class Op : std::uint8_t { Add, Sub, Mul, Div, Greater, NotGreater, Less, NotLess, And, Or, Max, Min, Minus, Abs, If };
    // One operator: its operands are rows (the arguments first, then the operators).
    struct Step {
        Op op;
        std::uint16_t a = 0, b = 0, c = 0;
    };
    enum class Kind : std::uint8_t { Float, Flag };

    class Builder;

    // Works out which inputs are evaluated in pairs (m_partner).
    void planPairs();
    bool evaluateFused(int& from, bool& flagOut);
    bool fallBack(PFuncContext& context, bool flag);
    // Runs the steps over the first `count` bars of the rows, which lie `stride` apart.
    void runSteps(const std::vector<Step>& steps, std::size_t count, std::size_t stride);

    PFuncPtr m_separate; // the same chain as separate operators
    std::vector<Step> m_steps;
    // Per row while evaluating: a value kind, whether it is one number for all bars, and
    // for a series its bars.
    std::vector<Kind> m_kind;
    std::vector<bool> m_single;
    std::vector<float> m_value; // a block of values per row (at most kBlock)
    std::vector<std::uint8_t> m_has; // a block of presence marks per row
    std::vector<PValue> m_inputs;
    // Per input: the later input evaluated in a pair with it, kAlone, or kTaken when it
    // is the later one of a pair (empty until the first evaluation).
    static constexpr std::size_t kAlone = SIZE_MAX;
    static constexpr std::size_t kTaken = SIZE_MAX - 1;
    std::vector<std::size_t> m_partner;
};
