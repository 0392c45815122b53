/*
 * Holds a hand-written table of indicator types and turns it, once, into ready definitions that
 * callers look up by type id. rows() supplies the raw table, whose names and formulas are plain
 * string literals. The Catalogue constructor walks that table in order, parses each formula, and
 * fills a map for lookup and a list of ids. Find and TypeIds both go through catalogue(), so
 * whichever is called first triggers the whole build and later calls only read. Both hand out
 * pointers or references into that one shared object, so a caller that wants its own parameter
 * values has to copy them first.
 */
#include "PIndexCatalogue.h"

#include <map>

namespace {

// The draw styles run from 0 to 6, so 0x100 is a bit none of them uses and both facts fit in one
// int. A hidden line is still a full line of the definition, because later formulas may name it.
constexpr int kHidden = 0x100; // mark of a line that is calculated but not drawn
// Lies outside the PIndexKind values 0 to 2, so it can't be mistaken for a real kind. It stays
// inside the table: the constructor turns it into m_hasKind = false.
constexpr int kNoKind = -1;    // a definition that sets a name only

// One parameter as written in the table. Rows are filled by position, so the order name, min, max,
// def must match the braces: {"N", 2, 100, 14} allows 2 to 100 and starts at 14.
struct ParamRow
{
    // Serves two purposes: formulas of the same type refer to the parameter by this exact text,
    // and PIndexParameterManager matches stored user values by it. Renaming one means changing the
    // formulas too, and values already saved under the old name no longer apply. A name equal to
    // "ID" in any letter case can't be saved, since the store keeps the type id under that key.
    const char* name;
    int min, max, def;
};

// One line of an indicator as written in the table, before its formula is parsed and its marks are
// split into style and hidden flag.
struct LineRow
{
    // Must not be null, because the constructor assigns it to a std::string. An unnamed line can't
    // be referred to by a later formula, so a line that others build on needs a name.
    const char* name; // "" for an unnamed line
    int marks;        // draw style, | kHidden
    // Arithmetic is written as nested calls, and arguments may themselves be calculated from
    // parameters. In type 48, IntPart(Add(Div(M1, 2.5), 1)) with the default M1 = 5 is 5 / 2.5 + 1
    // = 3, so that line refers back by 3; with M2 = 10 it is 5 and with M3 = 20 it is 9.
    const char* formula;
};

// One indicator type as written in the table. The pointers refer to string literals, which live as
// long as the program, so rows can be copied freely.
struct TypeRow
{
    // Also the key under which the user's values are kept in Chart.ini, so giving a type another
    // id detaches the values saved for it.
    int id;
    const char* name;
    // A PIndexKind value or kNoKind, held as a plain int so that both fit.
    int kind;
    const char* indicatorName; // given to every line of the type
    // The order is kept in the definition and is the order the dialog shows. It differs between
    // similar types: MACD lists LONG before SHORT, VMACD the reverse, so go by name and not by
    // position.
    std::vector<ParamRow> params;
    // The order matters, because a formula may use only lines that stand before it. It may be
    // empty, as for the types that are the price chart itself.
    std::vector<LineRow> lines;
};

// Builds the lines of a type from a shared beginning and its own ending. The first argument is
// taken by value, so the shared static list stays as it is for the other type of the pair: KDJ
// gets the three stochastic lines plus J, while KD still gets just the three.
std::vector<LineRow> join(std::vector<LineRow> first, std::initializer_list<LineRow> more)
{
    // Added at the end and not the front, because the added formulas name shared lines: J uses K
    // and D, which must come before it.
    first.insert(first.end(), more);
    return first;
}

// The built-in indicator types: one row per type id in ascending order. Each line's
// marks are its own; a formula may name the data series (OPEN, HIGH, LOW, CLOSE, VOL,
// DATE), the type's parameters and the named lines before it.
const std::vector<TypeRow>& rows()
{
    // Lines shared by the two ids of a pair.
    static const std::vector<LineRow> swingIndexLines = {
        {"LC", kLine | kHidden, "Ref(CLOSE, 1)"},
        {"AA", kLine | kHidden, "Abs(Sub(HIGH, LC))"},
        {"BB", kLine | kHidden, "Abs(Sub(LOW, LC))"},
        {"CC", kLine | kHidden, "Abs(Sub(HIGH, Ref(LOW, 1)))"},
        {"DD", kLine | kHidden, "Abs(Sub(LC, Ref(OPEN, 1)))"},
        {"R", kLine | kHidden, "If(And(Greater(AA, BB), Greater(AA, CC)), Add(Add(AA, Div(BB, 2)), Div(DD, 4)), If(And(Greater(BB, CC), Greater(BB, AA)), Add(Add(BB, Div(AA, 2)), Div(DD, 4)), Add(CC, Div(DD, 4))))"},
        {"X", kLine | kHidden, "Sub(Add(CLOSE, Div(Sub(CLOSE, OPEN), 2)), Ref(OPEN, 1))"},
    };
    // Names X, R, AA and BB, so it works only after swingIndexLines. With AA = 4, BB = 2, CC = 3
    // and DD = 4, AA is the largest, so R = 4 + 2/2 + 4/4 = 6; with X = 3 the result is 16 * 3 / 6
    // * 4 = 32. Type 32 draws it, while type 53 hides it and draws its running Sum instead.
    static const char* const swingIndex = "Mul(Div(Mul(16, X), R), Max(AA, BB))";
    // Names the parameters N, M1 and M2, so a type that uses this list must define all three. RSV
    // places the close within the range of the last N entries: close 15 between a low of 10 and a
    // high of 20 gives (15 - 10) / (20 - 10) * 100 = 50.
    static const std::vector<LineRow> stochasticLines = {
        {"RSV", kLine | kHidden, "Mul(Div(Sub(CLOSE, LLV(LOW, N)), Sub(HHV(HIGH, N), LLV(LOW, N))), 100)"},
        {"K", kLine, "SMA(RSV, M1, 1)"},
        {"D", kLine, "SMA(K, M2, 1)"},
    };

    // Comes after the shared lists because its initialiser copies them. Each row reads id, name,
    // kind, indicator name, parameters, lines. Ids must be unique and stay ascending, since
    // nothing sorts or checks them later and TypeIds promises that order. Gaps are allowed: there
    // is no row for 7 or 8, for example. The last three rows carry kNoKind and have neither
    // parameters nor lines.
    static const std::vector<TypeRow> table = {
    {4, "MA", kOverlay, "MA",
     {{"P1", 0, 300, 5}, {"P2", 0, 300, 10}, {"P3", 0, 300, 20}, {"P4", 0, 300, 60}},
     {
         {"MA1", kLine, "MA(CLOSE, P1)"},
         {"MA2", kLine, "MA(CLOSE, P2)"},
         {"MA3", kLine, "MA(CLOSE, P3)"},
         {"MA4", kLine, "MA(CLOSE, P4)"},
     }},
    {5, "PBX", kOverlay, "",
     {},
     {
         {"", kLine, "Div(Add(Add(EMA(CLOSE, 4), MA(CLOSE, 8)), MA(CLOSE, 16)), 3)"},
         {"", kLine, "Div(Add(Add(EMA(CLOSE, 6), MA(CLOSE, 12)), MA(CLOSE, 24)), 3)"},
         {"", kLine, "Div(Add(Add(EMA(CLOSE, 9), MA(CLOSE, 18)), MA(CLOSE, 36)), 3)"},
         {"", kLine, "Div(Add(Add(EMA(CLOSE, 13), MA(CLOSE, 26)), MA(CLOSE, 52)), 3)"},
         {"", kLine, "Div(Add(Add(EMA(CLOSE, 18), MA(CLOSE, 36)), MA(CLOSE, 72)), 3)"},
         {"", kLine, "Div(Add(Add(EMA(CLOSE, 24), MA(CLOSE, 48)), MA(CLOSE, 96)), 3)"},
     }},
    {6, "TWR", kPriceChart, "",
     {},
     {}},
    {9, "K", kPriceChart, "",
     {},
     {}},
    {10, "BBI", kOverlay, "",
     {{"N1", 1, 100, 3}, {"N2", 1, 100, 6}, {"N3", 1, 100, 12}, {"N4", 1, 100, 24}},
     {
         {"", kLine, "Div(Add(Add(Add(MA(CLOSE, N1), MA(CLOSE, N2)), MA(CLOSE, N3)), MA(CLOSE, N4)), 4)"},
     }},
    {11, "DDI", kOwnPane, "",
     {{"N", 1, 100, 13}, {"N1", 1, 100, 30}, {"M", 1, 100, 10}, {"M1", 1, 100, 5}},
     {
         {"TR", kLine | kHidden, "Max(Abs(Sub(HIGH, Ref(HIGH, 1))), Abs(Sub(LOW, Ref(LOW, 1))))"},
         {"DMZ", kLine | kHidden, "If(NotGreater(Add(HIGH, LOW), Add(Ref(HIGH, 1), Ref(LOW, 1))), 0, TR)"},
         {"DMF", kLine | kHidden, "If(NotLess(Add(HIGH, LOW), Add(Ref(HIGH, 1), Ref(LOW, 1))), 0, TR)"},
         {"DIZ", kLine | kHidden, "Div(Sum(DMZ, N), Add(Sum(DMZ, N), Sum(DMF, N)))"},
         {"DIF", kLine | kHidden, "Div(Sum(DMF, N), Add(Sum(DMF, N), Sum(DMZ, N)))"},
         {"DDI", kColourStick, "Sub(DIZ, DIF)"},
         {"ADDI", kLine, "SMA(DDI, N1, M)"},
         {"AD", kLine, "MA(ADDI, M1)"},
     }},
    {12, "DMA", kOwnPane, "",
     {{"SHORT", 2, 300, 10}, {"LONG", 10, 300, 50}, {"M", 1, 300, 10}},
     {
         {"DDD", kLine, "Sub(MA(CLOSE, SHORT), MA(CLOSE, LONG))"},
         {"AMA", kLine, "MA(DDD, M)"},
     }},
    {13, "DMI", kOwnPane, "",
     {{"N", 2, 100, 14}, {"M", 1, 100, 6}},
     {
         {"TR", kLine | kHidden, "Sum(Max(Max(Sub(HIGH, LOW), Abs(Sub(HIGH, Ref(CLOSE, 1)))), Abs(Sub(LOW, Ref(CLOSE, 1)))), N)"},
         {"HD", kLine | kHidden, "Sub(HIGH, Ref(HIGH, 1))"},
         {"LD", kLine | kHidden, "Sub(Ref(LOW, 1), LOW)"},
         {"DMP", kLine | kHidden, "Sum(If(And(Greater(HD, 0), Greater(HD, LD)), HD, 0), N)"},
         {"DMM", kLine | kHidden, "Sum(If(And(Greater(LD, 0), Greater(LD, HD)), LD, 0), N)"},
         {"PDI", kLine, "Div(Mul(DMP, 100), TR)"},
         {"MDI", kLine, "Div(Mul(DMM, 100), TR)"},
         {"ADX", kLine, "MA(Mul(Div(Abs(Sub(MDI, PDI)), Add(MDI, PDI)), 100), M)"},
         {"ADXR", kLine, "Div(Add(ADX, Ref(ADX, M)), 2)"},
     }},
    {14, "DMIQL", kOwnPane, "",
     {{"N", 2, 100, 14}, {"M", 1, 100, 6}},
     {
         {"TR", kLine | kHidden, "SMA(Max(Max(Sub(HIGH, LOW), Abs(Sub(HIGH, Ref(CLOSE, 1)))), Abs(Sub(LOW, Ref(CLOSE, 1)))), N, 1)"},
         {"HD", kLine | kHidden, "Sub(HIGH, Ref(HIGH, 1))"},
         {"LD", kLine | kHidden, "Sub(Ref(LOW, 1), LOW)"},
         {"DMP", kLine | kHidden, "SMA(If(And(Greater(HD, 0), Greater(HD, LD)), HD, 0), N, 1)"},
         {"DMM", kLine | kHidden, "SMA(If(And(Greater(LD, 0), Greater(LD, HD)), LD, 0), N, 1)"},
         {"PDI", kLine, "Div(Mul(DMP, 100), TR)"},
         {"MDI", kLine, "Div(Mul(DMM, 100), TR)"},
         {"ADX", kLine, "SMA(Mul(Div(Abs(Sub(MDI, PDI)), Add(MDI, PDI)), 100), N, 1)"},
         {"ADXR", kLine, "Div(Add(ADX, Ref(ADX, M)), 2)"},
     }},
    {16, "EXPMA", kOverlay, "",
     {{"P1", 0, 300, 5}, {"P2", 0, 300, 10}, {"P3", 0, 300, 20}, {"P4", 0, 300, 60}},
     {
         {"MA1", kLine, "EMA(CLOSE, P1)"},
         {"MA2", kLine, "EMA(CLOSE, P2)"},
         {"MA3", kLine, "EMA(CLOSE, P3)"},
         {"MA4", kLine, "EMA(CLOSE, P4)"},
     }},
    {17, "MACD", kOwnPane, "",
     {{"LONG", 20, 100, 26}, {"SHORT", 5, 40, 12}, {"M", 2, 60, 9}},
     {
         {"DIFF", kLine, "Sub(EMA(CLOSE, SHORT), EMA(CLOSE, LONG))"},
         {"DEA", kLine, "EMA(DIFF, M)"},
         {"MACD", kColourStick, "Mul(2, Sub(DIFF, DEA))"},
     }},
    {18, "MTM", kOwnPane, "",
     {{"N", 1, 100, 6}, {"N1", 1, 100, 6}},
     {
         {"MTM", kLine, "Sub(CLOSE, Ref(CLOSE, N))"},
         {"MTMMA", kLine, "MA(MTM, N1)"},
     }},
    {19, "SAR", kOverlay, "",
     {{"N", 1, 100, 10}, {"STEP", 1, 100, 2}, {"MAXP", 5, 100, 20}},
     {
         {"", kCircleDot, "SAR(N, STEP, MAXP)"},
     }},
    {20, "TRIX", kOwnPane, "",
     {{"N", 3, 100, 12}, {"M", 1, 100, 9}},
     {
         {"TR", kLine | kHidden, "EMA(EMA(EMA(CLOSE, N), N), N)"},
         {"TRIX", kLine, "Mul(Sub(Div(TR, Ref(TR, 1)), 1), 100)"},
         {"TRMA", kLine, "MA(TRIX, M)"},
     }},
    {21, "PRI", kOwnPane, "",
     {{"LONG", 5, 100, 26}, {"SHORT", 2, 40, 12}},
     {
         {"", kLine, "Mul(Div(Sub(MA(CLOSE, SHORT), MA(CLOSE, LONG)), MA(CLOSE, SHORT)), 100)"},
     }},
    {22, "VMACD", kOwnPane, "",
     {{"SHORT", 1, 50, 12}, {"LONG", 20, 100, 26}, {"M", 3, 50, 9}},
     {
         {"DIFF", kLine, "Sub(EMA(VOL, SHORT), EMA(VOL, LONG))"},
         {"DEA", kLine, "EMA(DIFF, M)"},
         {"MACD", kColourStick, "Sub(DIFF, DEA)"},
     }},
    {23, "BIAS", kOwnPane, "",
     {{"L1", 1, 300, 6}, {"L2", 1, 300, 12}, {"L3", 1, 300, 24}},
     {
         {"BIAS1", kLine, "Mul(Sub(Div(CLOSE, MA(CLOSE, L1)), 1), 100)"},
         {"BIAS2", kLine, "Mul(Sub(Div(CLOSE, MA(CLOSE, L2)), 1), 100)"},
         {"BIAS3", kLine, "Mul(Sub(Div(CLOSE, MA(CLOSE, L3)), 1), 100)"},
     }},
    {24, "B3612", kOwnPane, "",
     {},
     {
         {"B36", kLine, "Sub(MA(CLOSE, 3), MA(CLOSE, 6))"},
         {"B612", kLine, "Sub(MA(CLOSE, 6), MA(CLOSE, 12))"},
     }},
    {25, "DBCD", kOwnPane, "",
     {{"N", 1, 100, 5}, {"M", 1, 100, 16}, {"T", 1, 100, 76}},
     {
         {"BIAS", kLine | kHidden, "Sub(Div(CLOSE, MA(CLOSE, N)), 1)"},
         {"DIF", kLine | kHidden, "Sub(BIAS, Ref(BIAS, M))"},
         {"DBCD", kLine, "SMA(DIF, T, 1)"},
         {"MM", kLine, "MA(DBCD, 5)"},
     }},
    {26, "DPO", kOwnPane, "",
     {},
     {
         {"", kLine, "Sub(CLOSE, Ref(MA(CLOSE, 20), 11))"},
     }},
    {27, "CCI", kOwnPane, "",
     {{"N", 2, 100, 14}},
     {
         {"TYP", kLine | kHidden, "Div(Add(Add(HIGH, LOW), CLOSE), 3)"},
         {"", kLine, "Div(Div(Sub(TYP, MA(TYP, N)), 0.015), AveDev(TYP, N))"},
     }},
    {28, "KDJ", kOwnPane, "",
     {{"N", 1, 100, 9}, {"M1", 2, 40, 3}, {"M2", 2, 40, 3}},
     join(stochasticLines, {{"J", kLine, "Sub(Mul(3, K), Mul(2, D))"}})},
    {29, "LW_R", kOwnPane, "",
     {{"N", 1, 100, 9}, {"M1", 2, 40, 3}, {"M2", 2, 40, 3}},
     {
         {"RSV", kLine | kHidden, "Mul(Div(Sub(HHV(HIGH, N), CLOSE), Sub(HHV(HIGH, N), LLV(LOW, N))), 100)"},
         {"LWR1", kLine, "SMA(RSV, M1, 1)"},
         {"LWR2", kLine, "SMA(LWR1, M2, 1)"},
     }},
    {30, "ROC", kOwnPane, "",
     {{"N", 1, 100, 12}, {"M", 1, 50, 6}},
     {
         {"ROC", kLine, "Mul(Sub(Div(CLOSE, Ref(CLOSE, N)), 1), 100)"},
         {"ROCMA", kLine, "MA(ROC, M)"},
     }},
    {31, "RSI", kOwnPane, "",
     {{"N1", 2, 100, 6}, {"N2", 2, 100, 12}, {"N3", 2, 100, 24}},
     {
         {"LC", kLine | kHidden, "Ref(CLOSE, 1)"},
         {"X1", kLine | kHidden, "Sub(CLOSE, LC)"},
         {"X2", kLine | kHidden, "Max(X1, 0)"},
         {"X3", kLine | kHidden, "Abs(X1)"},
         {"RSI1", kLine, "Mul(Div(SMA(X2, N1, 1), SMA(X3, N1, 1)), 100)"},
         {"RSI2", kLine, "Mul(Div(SMA(X2, N2, 1), SMA(X3, N2, 1)), 100)"},
         {"RSI3", kLine, "Mul(Div(SMA(X2, N3, 1), SMA(X3, N3, 1)), 100)"},
     }},
    {32, "SI", kOwnPane, "",
     {},
     join(swingIndexLines, {{"SI", kLine, swingIndex}})},
    {33, "SLOWKD", kOwnPane, "",
     {{"N", 1, 100, 9}, {"M1", 2, 50, 3}, {"M2", 2, 50, 3}, {"M3", 1, 20, 5}},
     {
         {"RSV", kLine | kHidden, "Mul(Div(Sub(CLOSE, LLV(LOW, N)), Sub(HHV(HIGH, N), LLV(LOW, N))), 100)"},
         {"FASTK", kLine | kHidden, "SMA(RSV, M1, 1)"},
         {"K", kLine, "SMA(FASTK, M2, 1)"},
         {"D", kLine, "SMA(K, M3, 1)"},
     }},
    {34, "SRDM", kOwnPane, "",
     {{"N", 1, 100, 30}},
     {
         {"DMZ", kLine | kHidden, "If(NotGreater(Add(HIGH, LOW), Add(Ref(HIGH, 1), Ref(LOW, 1))), 0, Max(Abs(Sub(HIGH, Ref(HIGH, 1))), Abs(Sub(LOW, Ref(LOW, 1)))))"},
         {"DMF", kLine | kHidden, "If(NotLess(Add(HIGH, LOW), Add(Ref(HIGH, 1), Ref(LOW, 1))), 0, Max(Abs(Sub(HIGH, Ref(HIGH, 1))), Abs(Sub(LOW, Ref(LOW, 1)))))"},
         {"ADMZ", kLine | kHidden, "MA(DMZ, 10)"},
         {"ADMF", kLine | kHidden, "MA(DMF, 10)"},
         {"SRDM", kLine, "If(Greater(ADMZ, ADMF), Div(Sub(ADMZ, ADMF), ADMZ), If(Equal(ADMZ, ADMF), 0, Div(Sub(ADMZ, ADMF), ADMF)))"},
         {"ASRDM", kLine, "SMA(SRDM, N, 1)"},
     }},
    {35, "VROC", kOwnPane, "",
     {{"N", 2, 300, 12}},
     {
         {"", kLine, "Mul(Sub(Div(VOL, Ref(VOL, N)), 1), 100)"},
     }},
    {36, "VRSI", kOwnPane, "",
     {{"N", 1, 100, 6}},
     {
         {"", kLine, "Mul(Div(SMA(Max(Sub(VOL, Ref(VOL, 1)), 0), N, 1), SMA(Abs(Sub(VOL, Ref(VOL, 1))), N, 1)), 100)"},
     }},
    {37, "W_R", kOwnPane, "",
     {{"N", 2, 100, 14}},
     {
         {"", kLine, "Mul(Div(Sub(HHV(HIGH, N), CLOSE), Sub(HHV(HIGH, N), LLV(LOW, N))), 100)"},
     }},
    {38, "KD", kOwnPane, "",
     {{"N", 1, 100, 9}, {"M1", 2, 40, 3}, {"M2", 2, 40, 3}},
     stochasticLines},
    {39, "BBIBOLL", kOverlay, "",
     {{"N", 1, 100, 10}, {"P", 0, 20, 3}},
     {
         {"BBI", kLine, "Div(Add(Add(Add(MA(CLOSE, 3), MA(CLOSE, 6)), MA(CLOSE, 12)), MA(CLOSE, 24)), 4)"},
         {"UPR", kLine, "Add(BBI, Mul(P, Std(BBI, N)))"},
         {"DWN", kLine, "Sub(BBI, Mul(P, Std(BBI, N)))"},
     }},
    {40, "BOLL", kOverlay, "",
     {{"N", 5, 300, 26}, {"P", 0, 10, 2}},
     {
         {"MID", kLine, "MA(CLOSE, N)"},
         {"UPPER", kLine, "Add(MID, Mul(P, Std(CLOSE, N)))"},
         {"LOWER", kLine, "Sub(MID, Mul(P, Std(CLOSE, N)))"},
     }},
    {41, "CDP", kOverlay, "",
     {},
     {
         {"PT", kLine | kHidden, "Sub(Ref(HIGH, 1), Ref(LOW, 1))"},
         {"CDP", kLine, "Div(Add(Add(HIGH, LOW), CLOSE), 3)"},
         {"AH", kLine, "Add(CDP, PT)"},
         {"AL", kLine, "Sub(CDP, PT)"},
         {"NH", kLine, "Sub(Mul(2, CDP), LOW)"},
         {"NL", kLine, "Sub(Mul(2, CDP), HIGH)"},
     }},
    {42, "ENV", kOverlay, "",
     {{"N", 2, 300, 14}},
     {
         {"UPPER", kLine, "Mul(MA(CLOSE, N), 1.06)"},
         {"LOWER", kLine, "Mul(MA(CLOSE, N), 0.94)"},
     }},
    {44, "MIKE", kOverlay, "",
     {{"N", 1, 100, 12}},
     {
         {"TYP", kLine | kHidden, "Div(Add(Add(HIGH, LOW), CLOSE), 3)"},
         {"LL", kLine | kHidden, "LLV(LOW, N)"},
         {"HH", kLine | kHidden, "HHV(HIGH, N)"},
         {"WR", kLine, "Add(TYP, Sub(TYP, LL))"},
         {"MR", kLine, "Add(TYP, Sub(HH, LL))"},
         {"SR", kLine, "Sub(Mul(2, HH), LL)"},
         {"WS", kLine, "Sub(TYP, Sub(HH, TYP))"},
         {"MS", kLine, "Sub(TYP, Sub(HH, LL))"},
         {"SS", kLine, "Sub(Mul(2, LL), HH)"},
     }},
    {45, "RAIL", kOverlay, "",
     {{"M1", 1, 100, 30}, {"M2", 1, 100, 30}},
     {
         {"MA_HIGH", kLine, "MA(HIGH, M1)"},
         {"MA_LOW", kLine, "MA(LOW, M2)"},
     }},
    {47, "ARBR", kOwnPane, "",
     {{"N", 2, 300, 26}},
     {
         {"AR", kLine, "Mul(Div(Sum(Sub(HIGH, OPEN), N), Sum(Sub(OPEN, LOW), N)), 100)"},
         {"BR", kLine, "Mul(Div(Sum(Max(0, Sub(HIGH, Ref(CLOSE, 1))), N), Sum(Max(0, Sub(Ref(CLOSE, 1), LOW)), N)), 100)"},
     }},
    {48, "CR", kOwnPane, "",
     {{"N", 5, 300, 26}, {"M1", 1, 100, 5}, {"M2", 1, 100, 10}, {"M3", 1, 100, 20}},
     {
         {"MID", kLine | kHidden, "Div(Add(Add(HIGH, LOW), CLOSE), 3)"},
         {"CR", kLine, "Mul(Div(Sum(Max(0, Sub(HIGH, Ref(MID, 1))), N), Sum(Max(0, Sub(Ref(MID, 1), LOW)), N)), 100)"},
         {"MA1", kLine, "Ref(MA(CR, M1), IntPart(Add(Div(M1, 2.5), 1)))"},
         {"MA2", kLine, "Ref(MA(CR, M2), IntPart(Add(Div(M2, 2.5), 1)))"},
         {"MA3", kLine, "Ref(MA(CR, M3), IntPart(Add(Div(M3, 2.5), 1)))"},
     }},
    {50, "VR", kOwnPane, "",
     {{"N", 5, 300, 26}},
     {
         {"LC", kLine | kHidden, "Ref(CLOSE, 1)"},
         {"", kLine, "Mul(Div(Sum(If(Greater(CLOSE, LC), VOL, 0), N), Sum(If(NotGreater(CLOSE, LC), VOL, 0), N)), 100)"},
     }},
    {51, "MI", kOwnPane, "",
     {{"N", 1, 100, 12}},
     {
         {"A", kLine, "Sub(CLOSE, Ref(CLOSE, N))"},
         {"MI", kLine, "SMA(A, N, 1)"},
     }},
    {52, "RCCD", kOwnPane, "",
     {{"N", 1, 100, 59}, {"N1", 1, 100, 21}, {"N2", 1, 100, 28}},
     {
         {"RC", kLine | kHidden, "Div(CLOSE, Ref(CLOSE, N))"},
         {"ARC", kLine | kHidden, "SMA(Ref(RC, 1), N, 1)"},
         {"DIF", kLine, "Sub(MA(Ref(ARC, 1), N1), MA(Ref(ARC, 1), N2))"},
         {"RCCD", kLine, "SMA(DIF, N, 1)"},
     }},
    {53, "ASI", kOwnPane, "",
     {},
     join(swingIndexLines, {{"SI", kLine | kHidden, swingIndex}, {"ASI", kLine, "Sum(SI, 0)"}})},
    {54, "PVT", kOwnPane, "",
     {},
     {
         {"", kLine, "Sum(Mul(Sub(Div(CLOSE, Ref(CLOSE, 1)), 1), VOL), 0)"},
     }},
    {56, "OBV", kOwnPane, "",
     {},
     {
         {"LC", kLine | kHidden, "Ref(CLOSE, 1)"},
         {"", kLine, "Sum(If(Greater(CLOSE, LC), VOL, If(Less(CLOSE, LC), Minus(VOL), 0)), 0)"},
     }},
    {57, "SOBV", kOwnPane, "",
     {},
     {
         {"", kLine, "Sum(If(Greater(CLOSE, OPEN), VOL, If(Less(CLOSE, OPEN), Minus(VOL), 0)), 0)"},
     }},
    {58, "WVAD", kOwnPane, "",
     {},
     {
         {"", kLine, "Mul(Div(Sub(CLOSE, OPEN), Sub(HIGH, LOW)), VOL)"},
     }},
    {71, "ADTM", kOwnPane, "",
     {{"N", 1, 100, 23}, {"M", 1, 100, 8}},
     {
         {"DTM", kLine | kHidden, "If(NotGreater(OPEN, Ref(OPEN, 1)), 0, Max(Sub(HIGH, OPEN), Sub(OPEN, Ref(OPEN, 1))))"},
         {"DBM", kLine | kHidden, "If(NotLess(OPEN, Ref(OPEN, 1)), 0, Max(Sub(OPEN, LOW), Sub(OPEN, Ref(OPEN, 1))))"},
         {"STM", kLine | kHidden, "Sum(DTM, N)"},
         {"SBM", kLine | kHidden, "Sum(DBM, N)"},
         {"ADTM", kLine, "If(Greater(STM, SBM), Div(Sub(STM, SBM), STM), If(Equal(STM, SBM), 0, Div(Sub(STM, SBM), SBM)))"},
         {"MA1", kLine, "MA(ADTM, M)"},
     }},
    {72, "AD", kOwnPane, "",
     {},
     {
         {"", kLine, "Sum(Mul(Div(Sub(Sub(CLOSE, LOW), Sub(HIGH, CLOSE)), Sub(HIGH, LOW)), VOL), 0)"},
     }},
    {73, "ATR", kOwnPane, "",
     {{"N", 1, 300, 14}},
     {
         {"TR", kLine, "Max(Max(Sub(HIGH, LOW), Abs(Sub(Ref(CLOSE, 1), HIGH))), Abs(Sub(Ref(CLOSE, 1), LOW)))"},
         {"ATR", kLine, "MA(TR, N)"},
     }},
    {74, "MICD", kOwnPane, "",
     {{"N", 1, 100, 3}, {"N1", 1, 100, 10}, {"N2", 1, 100, 20}},
     {
         {"MI", kLine | kHidden, "Sub(CLOSE, Ref(CLOSE, 1))"},
         {"AMI", kLine | kHidden, "SMA(MI, N, 1)"},
         {"DIF", kLine, "Sub(MA(Ref(AMI, 1), N1), MA(Ref(AMI, 1), N2))"},
         {"MICD", kLine, "SMA(DIF, 10, 1)"},
     }},
    {75, "RC", kOwnPane, "",
     {{"N", 1, 100, 50}},
     {
         {"RC", kLine | kHidden, "Div(CLOSE, Ref(CLOSE, N))"},
         {"ARC", kLine, "SMA(Ref(RC, 1), N, 1)"},
     }},
    {76, "SRMI", kOwnPane, "",
     {{"N", 1, 100, 9}},
     {
         {"LC", kLine | kHidden, "Ref(CLOSE, N)"},
         {"", kLine, "If(Less(CLOSE, LC), Div(Sub(CLOSE, LC), LC), If(Equal(CLOSE, LC), 0, Div(Sub(CLOSE, LC), CLOSE)))"},
     }},
    {77, "VOL", kOwnPane, "",
     {{"M1", 1, 10, 5}, {"M2", 5, 30, 10}},
     {
         {"", kVolumeStick, "VOL"},
         {"MA1", kLine, "MA(VOL, M1)"},
         {"MA2", kLine, "MA(VOL, M2)"},
     }},
    {78, "Tick Index", kNoKind, "",
     {},
     {}},
    {79, "Time Index", kNoKind, "",
     {},
     {}},
    {80, "Vol", kNoKind, "",
     {},
     {}},
    };
    return table;
}

// The finished form of the table. It is filled only by its constructor and reached only as const,
// which is what lets Find give out pointers into it.
struct Catalogue
{
    // A std::map keeps each element at a fixed address, so a pointer to a definition stays valid
    // however many are added after it.
    std::map<int, PIndexDefinition> definitions;
    // The same ids as the map's keys, kept as a vector so that TypeIds can return a reference
    // without building a list on each call.
    std::vector<int> ids;

    // Converts every row in table order. Parsing all formulas here means the first lookup pays for
    // the whole catalogue and later ones pay only for a map search.
    Catalogue()
    {
        for (const TypeRow& row : rows()) {
            // A fresh object for each row, since the previous one was moved into the map and its
            // lists must not carry over.
            PIndexDefinition d;
            d.m_typeId = row.id;
            d.m_name = row.name;
            d.m_hasKind = row.kind != kNoKind;
            // Types without a kind get kPriceChart as a filler so that -1 never leaves the table.
            // Ids 9 and 78 therefore both end with m_kind 0, and only m_hasKind tells them apart.
            d.m_kind = d.m_hasKind ? row.kind : kPriceChart;
            // The default is passed twice, once as the default and once as the value in use: {"N",
            // 2, 100, 14} becomes limits 2 and 100, default 14, value 14. User values are not
            // mixed in here; PIndexParameterManager::Apply sets them on a list the caller can
            // change.
            for (const ParamRow& p : row.params)
                d.m_params.emplace_back(p.name, PIndexParam(p.min, p.max, p.def, p.def));
            // Keeps the table order, hidden lines included, because later formulas depend on
            // earlier lines by name.
            for (const LineRow& l : row.lines) {
                PIndexDefinition::Line line;
                line.m_name = l.name;
                line.m_indicatorName = row.indicatorName;
                // Clears the mark so that a plain draw style remains: kLine | kHidden is 0x100 and
                // becomes 0, which is kLine, while kColourStick stays 1.
                line.m_style = l.marks & ~kHidden;
                line.m_hidden = (l.marks & kHidden) != 0;
                // The parsed form is stored and the text is not, so users of a definition never
                // see the formula string.
                line.m_formula = PFormulaText::Parse(l.formula);
                d.m_lines.push_back(std::move(line));
            }
            // Appended without a check, so the list has exactly the order of the rows. A repeated
            // id would appear here twice.
            ids.push_back(row.id);
            // emplace leaves an existing entry alone, so with a repeated id the first row would
            // win and the later one would be dropped silently. The definition is moved because it
            // is not needed after this.
            definitions.emplace(row.id, std::move(d));
        }
    }
};

// The single access point to the built catalogue. Nothing reached from the constructor may call
// it, since entering it again during the build is undefined behaviour.
const Catalogue& catalogue()
{
    // Built on the first call and not at program start, so it doesn't depend on the order in which
    // other globals are set up. The language makes concurrent first calls wait until one of them
    // has finished the build, and if the build throws, the next call tries again.
    static const Catalogue c;
    return c;
}

} // namespace

namespace PIndexCatalogue {

// The catalogue owns the result, so the caller must not delete it. Check for null first: id 0,
// which the parameter store uses for a missing section, has no definition. A result that isn't
// null may still have no kind, parameters or lines, as for id 78.
const PIndexDefinition* Find(int typeId)
{
    // Bound by reference; plain auto would copy the whole map, and the returned pointer would then
    // point into a copy that is gone on return.
    const auto& defs = catalogue().definitions;
    auto found = defs.find(typeId);
    return found == defs.end() ? nullptr : &found->second;
}

// Gives the ids in table order, including those that define only a name, so a caller listing
// drawable indicators has to check m_hasKind. Find returns a definition for each id in the list.
const std::vector<int>& TypeIds()
{
    return catalogue().ids;
}

} // namespace PIndexCatalogue
