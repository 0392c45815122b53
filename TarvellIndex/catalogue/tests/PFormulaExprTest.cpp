/*
 * Checks the formula language from both ends: text is parsed into a tree of nodes, the tree is
 * printed back as text, and bad text must be refused with a message that says why. The tests share
 * no state and call PFormulaText directly, so each can run alone. Function ids are pinned as plain
 * numbers, so renumbering a function fails here.
 */
#include "PFormulaExpr.h"

#include <gtest/gtest.h>

namespace {

using Kind = PFormulaExpr::Kind;

TEST(PFormulaExprTest, ParsesCallsConstantsAndVariablesWithTheirTypes)
{
    const PFormulaExpr e = PFormulaText::Parse("Mul(MA(CLOSE, N), 1.06)");
    ASSERT_EQ(e.m_kind, Kind::Call);
    EXPECT_EQ(e.m_funcId, 4);
    // Fatal on a wrong count, because the lines below index into the arguments.
    ASSERT_EQ(e.m_args.size(), 2u);
    const PFormulaExpr& ma = e.m_args[0];
    EXPECT_EQ(ma.m_funcId, 20);
    EXPECT_EQ(ma.m_args[0].m_kind, Kind::Var);
    EXPECT_EQ(ma.m_args[0].m_name, "CLOSE");
    EXPECT_EQ(ma.m_args[1].m_name, "N");
    EXPECT_EQ(e.m_args[1].m_kind, Kind::Float);
    EXPECT_FLOAT_EQ(e.m_args[1].m_float, 1.06f);

    // A number without a point becomes an Int, while 1.06 above became a Float.
    const PFormulaExpr two = PFormulaText::Parse("2");
    EXPECT_EQ(two.m_kind, Kind::Int);
    EXPECT_EQ(two.m_int, 2);
    EXPECT_EQ(PFormulaText::Parse("VOL").m_kind, Kind::Var);
}

TEST(PFormulaExprTest, FunctionIdsFollowTheTable)
{
    EXPECT_EQ(PFormulaText::FunctionId("Minus"), 0);
    EXPECT_EQ(PFormulaText::FunctionId("If"), 14);
    EXPECT_EQ(PFormulaText::FunctionId("SAR"), 18);
    EXPECT_EQ(PFormulaText::FunctionId("IntPart"), 33);
    // Lookup is case-sensitive: "MA" is 20, "ma" is not found.
    EXPECT_EQ(PFormulaText::FunctionId("ma"), -1);
    // The round trip also proves the names unique, since two ids sharing one name could not both
    // come back.
    for (int id = 0; id < PFormulaText::kFunctionCount; ++id)
        EXPECT_EQ(PFormulaText::FunctionId(PFormulaText::FunctionName(id)), id);
    EXPECT_EQ(PFormulaText::FunctionName(34), nullptr);
}

TEST(PFormulaExprTest, PrintGivesTheWrittenFormBack)
{
    // Compared exactly, so these texts must already use the printer's spacing.
    for (const char* text : {"Div(Div(Sub(TYP, MA(TYP, N)), 0.015), AveDev(TYP, N))",
                             "Ref(MA(CR, M1), IntPart(Add(Div(M1, 2.5), 1)))",
                             "Sum(If(Greater(CLOSE, LC), VOL, If(Less(CLOSE, LC), Minus(VOL), 0)), 0)",
                             "Max(0, Sub(HIGH, Ref(CLOSE, 1)))", "Mul(MA(CLOSE, N), 0.94)", "VOL", "-3",
                             "Max()"})
        EXPECT_EQ(PFormulaText::Print(PFormulaText::Parse(text)), text);
    EXPECT_EQ(PFormulaText::Print(PFormulaText::Parse("Add( HIGH ,LOW )")), "Add(HIGH, LOW)");
}

TEST(PFormulaExprTest, FloatsPrintShortestWithAPoint)
{
    EXPECT_EQ(PFormulaText::FormatFloat(1.06f), "1.06");
    EXPECT_EQ(PFormulaText::FormatFloat(0.015f), "0.015");
    // The point is kept because "2" would parse back as an Int.
    EXPECT_EQ(PFormulaText::FormatFloat(2.0f), "2.0");
    EXPECT_EQ(PFormulaText::FormatFloat(0.1f + 0.2f), "0.3");
}

TEST(PFormulaExprTest, FaultsNameTheirPlace)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{"Foo(CLOSE, 1)", "unknown function Foo"}, Case{"MA(CLOSE)", "MA takes 2 arguments"},
                          Case{"If(1, 2)", "If takes 3 arguments"}, Case{"Add(HIGH, LOW", "')' expected"},
                          Case{"Add(HIGH, LOW))", "unexpected text"}, Case{"", "formula expected"},
                          Case{"Add(HIGH, )", "unexpected character"}, Case{"Add(1.2.3, 1)", "bad number"},
                          Case{"Abs(#)", "unexpected character"}}) {
        try {
            PFormulaText::Parse(c.text);
            // Reached only when Parse accepts the bad text; the failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const PFormulaSyntaxError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
