#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A formula of the indicator catalogue in its written form: nested calls of the formula
// functions by name (without their PFunc_ prefix), variables in capitals, integer
// constants without and floating-point constants with a decimal point, e.g.
//   Mul(2, Sub(DIFF, DEA))    Div(Div(Sub(TYP, MA(TYP, N)), 0.015), AveDev(TYP, N))
// The catalogue writes its formulas this way; they are parsed once into this tree and
// built into formula-engine nodes from it.
struct PFormulaExpr
{
    enum class Kind { Call, Int, Float, Var };

    Kind m_kind = Kind::Int;
    int m_funcId = -1;      // Call: the slot of the function table
    int m_int = 0;          // Int
    float m_float = 0.0f;   // Float
    std::string m_name;     // Var
    std::vector<PFormulaExpr> m_args; // Call
};

class PFormulaSyntaxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace PFormulaText {

constexpr int kFunctionCount = 34;

// Name of function id 0..33 ("Minus" .. "IntPart"); nullptr outside.
const char* FunctionName(int funcId);
// Function id of a name (exact case), -1 when there is none.
int FunctionId(std::string_view name);
// The number of arguments the function takes; -1 for any number (Min, Max).
int ArgumentCount(int funcId);

// Parses one formula; throws PFormulaSyntaxError naming the position of the fault
// (unknown function, wrong argument count, bad token, trailing text).
PFormulaExpr Parse(std::string_view text);

// Writes the tree back in the written form ("Add(HIGH, 1.06)").
std::string Print(const PFormulaExpr& expr);
// The shortest decimal text that reads back as the same float, always with a point.
std::string FormatFloat(float value);

} // namespace PFormulaText
