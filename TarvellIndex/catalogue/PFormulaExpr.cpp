/*
 * Turns formula text into a tree of PFormulaExpr nodes and back. Parsing is recursive descent: an
 * expression is a number, a variable or a call whose arguments are expressions again, and a syntax
 * error leaves as an exception, so no partial tree comes out. Function names become slots of one
 * table while parsing, where argument counts are checked too; printing walks the tree and takes
 * the names from the same table.
 */
#include "PFormulaExpr.h"

#include <platform/base/Numbers.h>

#include <array>
#include <cctype>
#include <climits>

namespace {

// The position of an entry is its function id, so inserting or moving one renumbers the functions
// after it.
struct FunctionInfo
{
    const char* name;
    int args; // -1: any number
};

// Function ids are the slots of the formula-function table.
constexpr std::array<FunctionInfo, PFormulaText::kFunctionCount> kFunctions = {{
    {"Minus", 1}, {"Not", 1}, {"Add", 2}, {"Sub", 2}, {"Mul", 2}, {"Div", 2},
    {"Equal", 2}, {"NotEqual", 2}, {"Greater", 2}, {"NotGreater", 2}, {"Less", 2},
    {"NotLess", 2}, {"And", 2}, {"Or", 2}, {"If", 3}, {"Min", -1}, {"Max", -1},
    {"Ref", 2}, {"SAR", 3}, {"Sum", 2}, {"MA", 2}, {"DMA", 2}, {"EMA", 2}, {"SMA", 3},
    {"HHV", 2}, {"LLV", 2}, {"AveDev", 2}, {"DevSq", 2}, {"Std", 2}, {"StdP", 2},
    {"Var", 2}, {"VarP", 2}, {"Abs", 1}, {"IntPart", 1},
}};

// Serves one text. It holds only a view, so the caller's characters must outlive the parse, and
// its position moves forward except when set back to a name just before an error.
class Parser
{
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    PFormulaExpr parseAll()
    {
        PFormulaExpr e = parseExpr();
        skipBlanks();
        // Without this check "A B" would pass as the variable A.
        if (m_pos != m_text.size())
            fail("unexpected text");
        return e;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        // The text is copied into the message, so the exception does not depend on the caller's
        // buffer.
        throw PFormulaSyntaxError("formula \"" + std::string(m_text) + "\" at " + std::to_string(m_pos)
                                  + ": " + what);
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    // Skips blanks even when the character does not match, so a failed call can still move the
    // position.
    bool take(char c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    PFormulaExpr parseExpr()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail("formula expected");
        const char c = m_text[m_pos];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')
            return parseNumber();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            return parseNameOrCall();
        fail("unexpected character");
    }

    PFormulaExpr parseNumber()
    {
        const std::size_t start = m_pos;
        if (m_text[m_pos] == '-')
            ++m_pos;
        bool point = false;
        while (m_pos < m_text.size()
               && (std::isdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.')) {
            // A point anywhere in the token makes it a Float: "5" is an Int, "5.0" a Float.
            point = point || m_text[m_pos] == '.';
            ++m_pos;
        }
        const std::string_view token = m_text.substr(start, m_pos - start);
        PFormulaExpr e;
        if (point) {
            // The scan takes any run of digits and points, so "1.2.3" arrives here as one token
            // for parseDouble to judge.
            auto v = platform::parseDouble(token);
            if (!v)
                fail("bad number");
            e.m_kind = PFormulaExpr::Kind::Float;
            e.m_float = static_cast<float>(*v);
        } else {
            auto v = platform::parseInt(token);
            // The range is tested before the cast, which would otherwise change a number too large
            // for int.
            if (!v || *v < INT_MIN || *v > INT_MAX)
                fail("bad integer");
            e.m_kind = PFormulaExpr::Kind::Int;
            e.m_int = static_cast<int>(*v);
        }
        return e;
    }

    PFormulaExpr parseNameOrCall()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size()
               && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
            ++m_pos;
        const std::string_view name = m_text.substr(start, m_pos - start);
        PFormulaExpr e;
        // The parenthesis alone decides: "MA" is a variable even though a function has that name,
        // while "MA (TYP, 5)" with a blank is a call.
        if (!take('(')) {
            e.m_kind = PFormulaExpr::Kind::Var;
            e.m_name = std::string(name);
            return e;
        }
        e.m_kind = PFormulaExpr::Kind::Call;
        e.m_funcId = PFormulaText::FunctionId(name);
        if (e.m_funcId < 0) {
            // Back to the start of the name, so that the reported position points at it and not
            // past the parenthesis.
            m_pos = start;
            fail("unknown function " + std::string(name));
        }
        // An empty list is accepted only here; after a comma an expression must follow, so
        // "Add(A,)" fails.
        if (!take(')')) {
            do
                e.m_args.push_back(parseExpr());
            while (take(','));
            if (!take(')'))
                fail("')' expected");
        }
        // Min and Max have -1 here and pass with any count, even none.
        const int wanted = PFormulaText::ArgumentCount(e.m_funcId);
        if (wanted >= 0 && static_cast<int>(e.m_args.size()) != wanted) {
            m_pos = start;
            fail(std::string(name) + " takes " + std::to_string(wanted) + " arguments");
        }
        return e;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

void print(const PFormulaExpr& e, std::string& out)
{
    switch (e.m_kind) {
    case PFormulaExpr::Kind::Int:
        out += std::to_string(e.m_int);
        break;
    case PFormulaExpr::Kind::Float:
        out += PFormulaText::FormatFloat(e.m_float);
        break;
    case PFormulaExpr::Kind::Var:
        out += e.m_name;
        break;
    case PFormulaExpr::Kind::Call: {
        const char* name = PFormulaText::FunctionName(e.m_funcId);
        // A tree built by hand may carry an id outside the table, which gives a null name.
        out += name ? name : "?";
        out += '(';
        for (std::size_t i = 0; i < e.m_args.size(); ++i) {
            if (i)
                out += ", ";
            print(e.m_args[i], out);
        }
        out += ')';
        break;
    }
    }
}

} // namespace

namespace PFormulaText {

const char* FunctionName(int funcId)
{
    return funcId >= 0 && funcId < kFunctionCount ? kFunctions[static_cast<std::size_t>(funcId)].name
                                                  : nullptr;
}

int FunctionId(std::string_view name)
{
    for (int i = 0; i < kFunctionCount; ++i)
        if (name == kFunctions[static_cast<std::size_t>(i)].name)
            return i;
    return -1;
}

int ArgumentCount(int funcId)
{
    return funcId >= 0 && funcId < kFunctionCount ? kFunctions[static_cast<std::size_t>(funcId)].args : -1;
}

PFormulaExpr Parse(std::string_view text)
{
    return Parser(text).parseAll();
}

std::string Print(const PFormulaExpr& expr)
{
    std::string out;
    print(expr, out);
    return out;
}

std::string FormatFloat(float value)
{
    std::string text;
    // Tries one more significant digit each time until the text reads back as the same float:
    // 0.015f fails with one digit and stops at two. Nine digits are enough to tell any two finite
    // floats apart.
    for (int digits = 1; digits <= 9; ++digits) {
        text = platform::formatGeneral(value, digits);
        auto back = platform::parseDouble(text);
        if (back && static_cast<float>(*back) == value)
            break;
    }
    // A whole value such as "2" becomes "2.0", as parsing "2" would give an Int node.
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace PFormulaText
