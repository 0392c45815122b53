#include "PFusedFunc.h"

#include "PPointOps.h"
#include "Pcommonfunc.h"
#include "Pfunc_minmax.h"
#include "Pfunc_sumavr.h"
#include "Pmathfunc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;
using Flags = std::vector<PTBoolPoint>;

// Bars per block: every row of a block stays in the first-level cache.
constexpr std::int64_t kBlock = 256;
// The longest chain worked as one node (its rows stay few; a longer one is worked in
// parts further down).
constexpr std::size_t kMaxChain = 1024;

// True when the series' points sit on consecutive bars.
template <class Point>
bool consecutive(const std::vector<Point>& s)
{
    return s.empty() || static_cast<std::int64_t>(s.back().index) - s.front().index ==
                            static_cast<std::int64_t>(s.size()) - 1;
}

} // namespace

class PFusedFunc::Builder {
public:
    explicit Builder(std::set<PFuncBase*>& done) : m_done(done) {}

    // The operator of a node that can join a chain, with its number of arguments.
    static bool operatorOf(const PFuncBase& node, Op& op)
    {
        const std::type_info& t = typeid(node);
        std::size_t args = 2;
        if (t == typeid(PFunc_Add)) op = Op::Add;
        else if (t == typeid(PFunc_Sub)) op = Op::Sub;
        else if (t == typeid(PFunc_Mul)) op = Op::Mul;
        else if (t == typeid(PFunc_Div)) op = Op::Div;
        else if (t == typeid(PFunc_Greater)) op = Op::Greater;
        else if (t == typeid(PFunc_NotGreater)) op = Op::NotGreater;
        else if (t == typeid(PFunc_Less)) op = Op::Less;
        else if (t == typeid(PFunc_NotLess)) op = Op::NotLess;
        else if (t == typeid(PFunc_And)) op = Op::And;
        else if (t == typeid(PFunc_Or)) op = Op::Or;
        else if (t == typeid(PFunc_Max)) op = Op::Max;
        else if (t == typeid(PFunc_Min)) op = Op::Min;
        else if (t == typeid(PFunc_Minus)) { op = Op::Minus; args = 1; }
        else if (t == typeid(PFunc_Abs)) { op = Op::Abs; args = 1; }
        else if (t == typeid(PFunc_If)) { op = Op::If; args = 3; }
        else return false;
        return node.GetArgCount() == args;
    }

    PFuncPtr rewrite(const PFuncPtr& node)
    {
        if (node.Get() == nullptr || m_done.count(node.Get()) != 0)
            return node;
        Op op{};
        std::size_t length = 0;
        if (operatorOf(*node.Get(), op) && (length = chainLength(*node.Get())) >= 2 && length <= kMaxChain) {
            PFuncPtr fused(new PFusedFunc());
            auto* f = static_cast<PFusedFunc*>(fused.Get());
            f->m_separate = node;
            m_leaves.clear();
            m_steps.clear();
            add(node);
            const std::size_t leaves = m_leaves.size();
            auto row = [leaves](int ref) {
                return static_cast<std::uint16_t>(ref < 0 ? -ref - 1 : static_cast<int>(leaves) + ref);
            };
            for (const PendingStep& s : m_steps) {
                Step step{s.op};
                step.a = row(s.args[0]);
                step.b = s.count > 1 ? row(s.args[1]) : 0;
                step.c = s.count > 2 ? row(s.args[2]) : 0;
                f->m_steps.push_back(step);
            }
            for (const PFuncPtr& leaf : m_leafNodes)
                f->AddArg(leaf);
            m_leafNodes.clear();
            return fused;
        }
        m_done.insert(node.Get());
        for (std::size_t i = 0; i < node->GetArgCount(); ++i)
            node->SetArg(i, rewrite(node->GetArg(i)));
        return node;
    }

private:
    struct PendingStep {
        Op op;
        int args[3];
        std::size_t count;
    };

    static std::size_t chainLength(const PFuncBase& node)
    {
        Op op{};
        if (!operatorOf(node, op))
            return 0;
        std::size_t n = 1;
        for (std::size_t i = 0; i < node.GetArgCount(); ++i)
            n += chainLength(*node.GetArg(i).Get());
        return n;
    }

    // Adds a node of the chain (its operators as steps, anything else as an argument of
    // the fused node); answers its reference (a step >= 0, an argument < 0).
    int add(const PFuncPtr& node)
    {
        Op op{};
        if (!operatorOf(*node.Get(), op)) {
            const auto found = m_leaves.find(node.Get());
            if (found != m_leaves.end())
                return found->second;
            // Chains further down (inside a window function, say) are fused on their own.
            const std::vector<PendingStep> steps = std::move(m_steps);
            const std::map<PFuncBase*, int> leaves = std::move(m_leaves);
            const std::vector<PFuncPtr> leafNodes = std::move(m_leafNodes);
            m_steps.clear();
            m_leaves.clear();
            m_leafNodes.clear();
            PFuncPtr leaf = rewrite(node);
            m_steps = steps;
            m_leaves = leaves;
            m_leafNodes = leafNodes;
            const int ref = -static_cast<int>(m_leafNodes.size()) - 1;
            m_leaves[node.Get()] = ref;
            m_leafNodes.push_back(leaf);
            return ref;
        }
        PendingStep step{op, {0, 0, 0}, node->GetArgCount()};
        for (std::size_t i = 0; i < step.count; ++i)
            step.args[i] = add(node->GetArg(i));
        m_steps.push_back(step);
        return static_cast<int>(m_steps.size()) - 1;
    }

    std::set<PFuncBase*>& m_done;
    std::map<PFuncBase*, int> m_leaves;
    std::vector<PFuncPtr> m_leafNodes;
    std::vector<PendingStep> m_steps;
};

PFuncPtr PFusedFunc::Fuse(const PFuncPtr& root)
{
    std::set<PFuncBase*> done;
    Builder builder(done);
    return builder.rewrite(root);
}

void PFusedFunc::planPairs()
{
    // Smoothings among the inputs go in pairs, each pair walked side by side. The second
    // of a pair is evaluated before the inputs between the two: only where none of those
    // holds it or is held by it, so the order of evaluation stays without effect.
    const std::size_t n = m_args.size();
    m_partner.assign(n, kAlone);
    std::vector<bool> done(n, false);
    auto pairsWith = [&](std::size_t k, std::size_t j) {
        if (done[j] || !PFunc_DES_MA::Pairable(*m_args[k], *m_args[j]))
            return false;
        for (std::size_t m = k + 1; m < j; ++m)
            if (!done[m] && (TreeContains(*m_args[m], *m_args[j]) || TreeContains(*m_args[j], *m_args[m])))
                return false;
        return true;
    };
    for (std::size_t k = 0; k < n; ++k) {
        if (done[k]) {
            m_partner[k] = kTaken;
            continue;
        }
        std::size_t j = n;
        if (PFunc_DES_MA::IsSmoothing(*m_args[k]))
            for (j = k + 1; j < n && !pairsWith(k, j); ++j) {
            }
        if (j < n) {
            m_partner[k] = j;
            done[j] = true;
        }
    }
}

bool PFusedFunc::Evaluate(PFuncContext& context, bool flag)
{
    const std::size_t n = m_args.size();
    // The pairs depend on the shape of the arguments' trees alone: worked out once.
    if (m_partner.size() != n)
        planPairs();
    m_inputs.assign(n, PValue());
    bool ok = true;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = m_partner[k];
        if (j == kTaken)
            continue;
        if (j != kAlone) {
            PValue* vk = nullptr;
            PValue* vj = nullptr;
            EvaluateArgPair(k, j, context, flag, vk, vj);
            ok = ok && vk != nullptr && vj != nullptr;
            if (vk != nullptr)
                m_inputs[k] = *vk;
            if (vj != nullptr)
                m_inputs[j] = *vj;
            continue;
        }
        PValue* v = EvaluateArg(k, context, flag);
        if (v == nullptr)
            ok = false;
        else
            m_inputs[k] = *v;
    }
    if (!ok) {
        m_inputs.clear();
        return false;
    }
    int from = 0;
    bool flagOut = false;
    const bool fused = evaluateFused(from, flagOut);
    m_inputs.clear();
    if (!fused)
        return fallBack(context, flag);
    return true;
}

bool PFusedFunc::fallBack(PFuncContext& context, bool flag)
{
    // The separate operators compute in full; so does the next pass of this node.
    if (!m_separate->Evaluate(context, flag))
        return false;
    m_result = *m_separate->GetResult();
    return true;
}

bool PFusedFunc::evaluateFused(int& from, bool& flagOut)
{
    const std::size_t n = m_inputs.size();
    const std::size_t rows = n + m_steps.size();
    m_kind.assign(rows, Kind::Float);
    m_single.assign(rows, true);
    std::int64_t lo = INT64_MAX;
    std::int64_t hi = INT64_MIN;
    for (std::size_t k = 0; k < n; ++k) {
        const PValue& v = m_inputs[k];
        if (v.IsInt() || v.IsFloat()) {
            continue;
        } else if (v.IsBool()) {
            m_kind[k] = Kind::Flag;
        } else if (v.IsPointArray()) {
            const Points& s = v.GetPointArray();
            if (!consecutive(s))
                return false;
            m_single[k] = false;
            if (!s.empty()) {
                lo = std::min<std::int64_t>(lo, s.front().index);
                hi = std::max<std::int64_t>(hi, s.back().index);
            }
        } else if (v.IsBoolArray()) {
            const Flags& s = v.GetBoolArray();
            if (!consecutive(s))
                return false;
            m_kind[k] = Kind::Flag;
            m_single[k] = false;
            if (!s.empty()) {
                lo = std::min<std::int64_t>(lo, s.front().index);
                hi = std::max<std::int64_t>(hi, s.back().index);
            }
        } else {
            return false;
        }
    }
    // The kinds of the steps; a step the separate operators work otherwise (numbers
    // only, a single flag as condition, a kind they refuse) goes to them.
    std::vector<Step> run = m_steps;
    for (std::size_t s = 0; s < run.size(); ++s) {
        Step& st = run[s];
        const std::size_t r = n + s;
        switch (st.op) {
        case Op::Minus:
        case Op::Abs:
            if (m_kind[st.a] != Kind::Float || m_single[st.a])
                return false;
            m_single[r] = false;
            break;
        case Op::And:
        case Op::Or:
            if (m_kind[st.a] != Kind::Flag || m_kind[st.b] != Kind::Flag || (m_single[st.a] && m_single[st.b]))
                return false;
            m_kind[r] = Kind::Flag;
            m_single[r] = false;
            break;
        case Op::If:
            if (m_kind[st.a] != Kind::Flag || m_single[st.a] || m_kind[st.b] != m_kind[st.c])
                return false;
            m_kind[r] = m_kind[st.b];
            m_single[r] = false;
            break;
        default:
            if (m_kind[st.a] != Kind::Float || m_kind[st.b] != Kind::Float || (m_single[st.a] && m_single[st.b]))
                return false;
            m_kind[r] = st.op == Op::Greater || st.op == Op::NotGreater || st.op == Op::Less || st.op == Op::NotLess
                            ? Kind::Flag
                            : Kind::Float;
            m_single[r] = false;
            // Max and Min of a number and a series pick the series' point against the number.
            if ((st.op == Op::Max || st.op == Op::Min) && m_single[st.a])
                std::swap(st.a, st.b);
            break;
        }
    }
    const std::size_t root = rows - 1;
    flagOut = m_kind[root] == Kind::Flag;
    m_value.resize(rows * kBlock);
    m_has.resize(rows * kBlock);

    Points* points = nullptr;
    Flags* flags = nullptr;
    if (flagOut)
        flags = &PointwiseOutput<PTBoolPoint>(2, from);
    else
        points = &PointwiseOutput<PTPoint::PTIndexPoint>(1, from);
    const std::int64_t start = from == kChangedAll ? lo : std::max<std::int64_t>(lo, from);
    if (start > hi)
        return true;
    const std::size_t bars = static_cast<std::size_t>(hi - start + 1);
    // The rows lie `stride` apart, as long as the longest block of the range: a continued
    // pass of a bar or two works in a few cache lines instead of one of every row (which
    // a full pass leaves out of the caches). A number stands at every bar of a row.
    const std::size_t stride = std::min(static_cast<std::size_t>(kBlock), bars);
    for (std::size_t k = 0; k < n; ++k) {
        if (!m_single[k])
            continue;
        const PValue& v = m_inputs[k];
        const float x = v.IsInt() ? static_cast<float>(v.GetInt()) : v.IsFloat() ? v.GetFloat() : v.GetBool() ? 1.0f : 0.0f;
        std::fill_n(&m_value[k * stride], stride, x);
        std::fill_n(&m_has[k * stride], stride, std::uint8_t{1});
    }
    // Room for every bar of the range; each block's points go in through a small buffer.
    if (flagOut)
        ReserveAtLeast(*flags, flags->size() + bars);
    else
        ReserveAtLeast(*points, points->size() + bars);
    PTBoolPoint flagBlock[kBlock];
    PTPoint::PTIndexPoint pointBlock[kBlock];

    for (std::int64_t b0 = start; b0 <= hi; b0 += kBlock) {
        const std::int64_t len = std::min(kBlock, hi - b0 + 1);
        for (std::size_t k = 0; k < n; ++k) {
            if (m_single[k])
                continue;
            float* val = &m_value[k * stride];
            std::uint8_t* has = &m_has[k * stride];
            const PValue& v = m_inputs[k];
            const bool isFlags = v.IsBoolArray();
            const std::size_t size = isFlags ? v.GetBoolArray().size() : v.GetPointArray().size();
            const std::int64_t first =
                size == 0 ? 0 : isFlags ? v.GetBoolArray().front().index : v.GetPointArray().front().index;
            // The block's bars the series has: [a, e) of the block.
            const std::int64_t a = size == 0 ? len : std::clamp<std::int64_t>(first - b0, 0, len);
            const std::int64_t e =
                size == 0 ? len : std::clamp<std::int64_t>(first + static_cast<std::int64_t>(size) - b0, a, len);
            std::fill(has, has + a, std::uint8_t{0});
            std::fill(has + a, has + e, std::uint8_t{1});
            std::fill(has + e, has + len, std::uint8_t{0});
            const std::int64_t offset = b0 - first;
            if (isFlags) {
                const PTBoolPoint* p = v.GetBoolArray().data() + offset;
                for (std::int64_t i = a; i < e; ++i)
                    val[i] = p[i].value ? 1.0f : 0.0f;
            } else {
                const PTPoint::PTIndexPoint* p = v.GetPointArray().data() + offset;
                for (std::int64_t i = a; i < e; ++i)
                    val[i] = p[i].value;
            }
        }
        runSteps(run, static_cast<std::size_t>(len), stride);
        const float* val = &m_value[root * stride];
        const std::uint8_t* has = &m_has[root * stride];
        const auto bar = static_cast<std::int32_t>(b0);
        if (flagOut) {
            PTBoolPoint* o = flagBlock;
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(len); ++i) {
                *o = {bar + i, val[i] != 0.0f};
                o += has[i];
            }
            flags->insert(flags->end(), flagBlock, o);
        } else if (std::memchr(has, 0, static_cast<std::size_t>(len)) == nullptr) {
            // Every bar of the block has a point (the common case): no compaction.
            std::int32_t i = 0;
#if defined(__SSE2__)
            // Four points a step: their bars and values interleaved in two registers.
            __m128i indexes = _mm_add_epi32(_mm_set1_epi32(bar), _mm_set_epi32(3, 2, 1, 0));
            for (; i + 4 <= static_cast<std::int32_t>(len); i += 4) {
                const __m128 v = _mm_loadu_ps(val + i);
                const __m128 b = _mm_castsi128_ps(indexes);
                _mm_storeu_ps(reinterpret_cast<float*>(pointBlock + i), _mm_unpacklo_ps(b, v));
                _mm_storeu_ps(reinterpret_cast<float*>(pointBlock + i + 2), _mm_unpackhi_ps(b, v));
                indexes = _mm_add_epi32(indexes, _mm_set1_epi32(4));
            }
#endif
            for (; i < static_cast<std::int32_t>(len); ++i)
                pointBlock[i] = {bar + i, val[i]};
            points->insert(points->end(), pointBlock, pointBlock + len);
        } else {
            PTPoint::PTIndexPoint* o = pointBlock;
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(len); ++i) {
                *o = {bar + i, val[i]};
                o += has[i];
            }
            points->insert(points->end(), pointBlock, o);
        }
    }
    return true;
}

namespace {

template <class Op>
void binary(const float* __restrict x, const std::uint8_t* __restrict hx, const float* __restrict y,
            const std::uint8_t* __restrict hy, float* __restrict v, std::uint8_t* __restrict h, std::size_t len, Op op)
{
    for (std::size_t i = 0; i < len; ++i) {
        float r = 0;
        const bool ok = op(x[i], y[i], r);
        v[i] = r;
        h[i] = static_cast<std::uint8_t>(hx[i] & hy[i] & static_cast<std::uint8_t>(ok));
    }
}

template <class Op>
void compare(const float* __restrict x, const std::uint8_t* __restrict hx, const float* __restrict y,
             const std::uint8_t* __restrict hy, float* __restrict v, std::uint8_t* __restrict h, std::size_t len, Op op)
{
    for (std::size_t i = 0; i < len; ++i) {
        bool f = false;
        (void)op(x[i], y[i], f);
        v[i] = f ? 1.0f : 0.0f;
        h[i] = hx[i] & hy[i];
    }
}

// Flags are held as the floats 0 and 1; both operands are read at every bar, so the
// loops carry no branches.
template <class Op>
void logical(const float* __restrict x, const std::uint8_t* __restrict hx, const float* __restrict y,
             const std::uint8_t* __restrict hy, float* __restrict v, std::uint8_t* __restrict h, std::size_t len, Op op)
{
    for (std::size_t i = 0; i < len; ++i) {
        v[i] = op(x[i] != 0.0f, y[i] != 0.0f) ? 1.0f : 0.0f;
        h[i] = hx[i] & hy[i];
    }
}

template <class Op>
void unary(const float* __restrict x, const std::uint8_t* __restrict hx, float* __restrict v,
           std::uint8_t* __restrict h, std::size_t len, Op op)
{
    for (std::size_t i = 0; i < len; ++i) {
        v[i] = op(x[i]);
        h[i] = hx[i];
    }
}

// The conditional: the point of the branch the condition picks, present when the
// condition and that branch are.
void pick(const float* __restrict c, const std::uint8_t* __restrict hc, const float* __restrict t,
          const std::uint8_t* __restrict ht, const float* __restrict e, const std::uint8_t* __restrict he,
          float* __restrict v, std::uint8_t* __restrict h, std::size_t len)
{
    // The pick is made with bit masks: a branch on the condition mispredicts on varied
    // bars, and the masks let the compiler work several bars per instruction.
    for (std::size_t i = 0; i < len; ++i) {
        const std::uint32_t yes = 0u - static_cast<std::uint32_t>(c[i] != 0.0f);
        const std::uint32_t tv = std::bit_cast<std::uint32_t>(t[i]);
        const std::uint32_t ev = std::bit_cast<std::uint32_t>(e[i]);
        v[i] = std::bit_cast<float>((tv & yes) | (ev & ~yes));
        const auto yes8 = static_cast<std::uint8_t>(yes);
        h[i] = static_cast<std::uint8_t>(hc[i] & ((ht[i] & yes8) | (he[i] & static_cast<std::uint8_t>(~yes8))));
    }
}

} // namespace

void PFusedFunc::runSteps(const std::vector<Step>& steps, std::size_t len, std::size_t stride)
{
    using namespace point_ops;
    const std::size_t n = m_inputs.size();
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Step& st = steps[s];
        const float* x = &m_value[st.a * stride];
        const std::uint8_t* hx = &m_has[st.a * stride];
        const float* y = &m_value[st.b * stride];
        const std::uint8_t* hy = &m_has[st.b * stride];
        float* v = &m_value[(n + s) * stride];
        std::uint8_t* h = &m_has[(n + s) * stride];
        switch (st.op) {
        case Op::Add: binary(x, hx, y, hy, v, h, len, AddOp()); break;
        case Op::Sub: binary(x, hx, y, hy, v, h, len, SubOp()); break;
        case Op::Mul: binary(x, hx, y, hy, v, h, len, MulOp()); break;
        case Op::Div:
            binary(x, hx, y, hy, v, h, len, [](float a, float b, float& r) {
                r = a / b; // not used where the divisor is refused
                return !DivOp::Refuses(b);
            });
            break;
        case Op::Max:
            binary(x, hx, y, hy, v, h, len, [](float a, float b, float& r) { r = MaxPick(a, b); return true; });
            break;
        case Op::Min:
            binary(x, hx, y, hy, v, h, len, [](float a, float b, float& r) { r = MinPick(a, b); return true; });
            break;
        case Op::Greater: compare(x, hx, y, hy, v, h, len, GreaterOp()); break;
        case Op::NotGreater: compare(x, hx, y, hy, v, h, len, NotGreaterOp()); break;
        case Op::Less: compare(x, hx, y, hy, v, h, len, LessOp()); break;
        case Op::NotLess: compare(x, hx, y, hy, v, h, len, NotLessOp()); break;
        case Op::And:
            logical(x, hx, y, hy, v, h, len, [](bool a, bool b) { return a & b; });
            break;
        case Op::Or:
            logical(x, hx, y, hy, v, h, len, [](bool a, bool b) { return a | b; });
            break;
        case Op::Minus:
            unary(x, hx, v, h, len, [](float a) { return -a; });
            break;
        case Op::Abs:
            unary(x, hx, v, h, len, [](float a) { return std::fabs(a); });
            break;
        case Op::If:
            pick(x, hx, y, hy, &m_value[st.c * stride], &m_has[st.c * stride], v, h, len);
            break;
        }
    }
}
