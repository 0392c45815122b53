/*
 * Checks how formula trees evaluate: nodes are built by hand, take variables from a name-to-value
 * context, and either leave a result on the root or report failure. A missing input or wrong
 * argument count comes back as false, while an argument of the wrong type throws. The last test
 * turns to the singleton table that holds one factory per function id.
 */
#include "FormulaTestUtil.h"
#include "Pcommonfunc.h"
#include "Pmathfunc.h"

#include <gtest/gtest.h>

using namespace formula_test;

namespace {

TEST(PFuncTree, MissingVariableFailsTheTreeUntilAdded)
{
    // MA(CLOSE - OPEN, 2) + 1
    PFuncPtr diff = node(Sub);
    diff->AddVarArg("CLOSE");
    diff->AddVarArg("OPEN");
    PFuncPtr ma = node(MA);
    ma->AddArg(diff);
    ma->AddIntArg(2);
    PFuncPtr root = node(Add);
    root->AddArg(ma);
    root->AddFloatArg(1.0f);

    PFuncContext context;
    // CLOSE - OPEN gives 1, 3, 5, its two-bar means are 2 and 4 at bars 1 and 2, and adding 1
    // gives 3 and 5.
    context["CLOSE"] = series({2, 4, 6});
    EXPECT_FALSE(root->Evaluate(context, false));
    // The failed lookup of OPEN must not insert an empty entry under that name.
    EXPECT_EQ(context.size(), 1u);
    context["OPEN"] = series({1, 1, 1});
    ASSERT_TRUE(root->Evaluate(context, false));
    EXPECT_TRUE(sameValue(*root->GetResult(), seriesAt({{1, 3.0f}, {2, 5.0f}})));
}

TEST(PFuncTree, VariableSharesTheContextObject)
{
    PFuncPtr v(new PVarFunc("CLOSE"));
    PFuncContext context{{"CLOSE", series({1, 2})}};
    ASSERT_TRUE(v->Evaluate(context, false));
    EXPECT_EQ(v->GetResult()->GetObjectPtr(), context["CLOSE"].GetObjectPtr());
}

TEST(PFuncTree, ConstantsFromFactoryAndFromAddIntArg)
{
    // A constant straight from the factory holds no value yet, so evaluating it fails.
    PFuncPtr empty = wkl::PSingletonHolder<PFuncFactory<PValFunc>>::Instance()->Create();
    PFuncContext context;
    EXPECT_FALSE(empty->Evaluate(context, false));
    PFuncPtr minus = node(Minus);
    minus->AddIntArg(5);
    PValue out;
    ASSERT_TRUE(evaluate(minus, out));
    EXPECT_TRUE(sameValue(out, PValue(-5)));
    PFuncPtr var = wkl::PSingletonHolder<PFuncFactory<PVarFunc>>::Instance()->Create();
    EXPECT_FALSE(var->Evaluate(context, false));
}

TEST(PFuncTree, ReevaluationRecomputesAndEarlierCopiesKeepTheirValue)
{
    PFuncPtr sum = node(Sum);
    sum->AddVarArg("X");
    // A window of 0 makes the sum cumulative: 1, 2 becomes 1, 3.
    sum->AddIntArg(0);
    PFuncContext context{{"X", series({1, 2})}};
    ASSERT_TRUE(sum->Evaluate(context, false));
    // This copy keeps 1, 3 only if the second evaluation leaves the object it holds unwritten.
    const PValue first = *sum->GetResult();
    context["X"] = series({10, 20});
    ASSERT_TRUE(sum->Evaluate(context, false));
    EXPECT_TRUE(sameValue(first, series({1, 3})));
    EXPECT_TRUE(sameValue(*sum->GetResult(), series({10, 30})));
}

TEST(PFuncTree, WrongArgumentCountFails)
{
    PValue out;
    EXPECT_FALSE(evaluate(call(Add, {PValue(1)}), out));
    EXPECT_FALSE(evaluate(call(If, {flag(true), PValue(1)}), out));
    EXPECT_FALSE(evaluate(call(MA, {series({1, 2}), PValue(1), PValue(1)}), out));
    EXPECT_FALSE(evaluate(call(SMA, {series({1, 2}), PValue(2)}), out));
}

TEST(PFuncTree, TypeMismatchEscapesEvaluate)
{
    PFuncPtr ma = call(MA, {PValue(1), PValue(2)});
    PFuncContext context;
    EXPECT_THROW(ma->Evaluate(context, false), wkl::PTextError);
    // A float window throws even when it is a whole number; nothing rounds it to an int.
    PFuncPtr ma2 = call(MA, {series({1}), PValue(2.0f)});
    try {
        ma2->Evaluate(context, false);
        FAIL();
    } catch (const wkl::PTextError& e) {
        EXPECT_STREQ(e.what(), "type mismatch");
    }
}

TEST(PFuncTable, FilledOnFirstUseAndRefillKeepsTheSameFactories)
{
    PFuncTable* table = wkl::PSingletonHolder<PFuncTable>::Instance();
    PFuncFactoryBase* before[kFuncTableSize];
    for (int id = 0; id < kFuncTableSize; ++id) {
        ASSERT_NE((*table)[id], nullptr) << id;
        before[id] = (*table)[id];
    }
    // Filling the table again must leave every pointer as it was, so factories fetched earlier
    // stay current.
    RegisterFormulaFunctions();
    for (int id = 0; id < kFuncTableSize; ++id)
        EXPECT_EQ((*table)[id], before[id]) << id;
    EXPECT_EQ((*table)[0], PFuncFactory<PFunc_Minus>::Instance());
    EXPECT_EQ((*table)[33], PFuncFactory<PFunc_IntPart>::Instance());
}

} // namespace
