/*
 * Translates fault kinds to and from their names, and keeps the fault planned for each method in a
 * table guarded by a mutex. take hands out copies, so callers use a fault without holding the
 * lock.
 */
#include "brokersim/Faults.h"

#include <array>
#include <utility>

namespace brokersim {
namespace {

// The size must match the entries: a spare slot would hold a null text, which the comparison in
// faultKindFromName cannot take.
constexpr std::array<std::pair<FaultKind, const char*>, 9> kNames{{
    {FaultKind::Delay, "delay"},
    {FaultKind::CloseAfterRead, "close"},
    {FaultKind::ServerError, "error500"},
    {FaultKind::NoCharset, "nocharset"},
    {FaultKind::UnclosedResult, "unclosed"},
    {FaultKind::SelfClosingResult, "selfclosing"},
    {FaultKind::BigBody, "bigbody"},
    {FaultKind::MarkupInResult, "markup"},
    {FaultKind::ReplyText, "reply"},
}};

} // namespace

std::optional<FaultKind> faultKindFromName(const std::string& name)
{
    for (const auto& [kind, text] : kNames)
        if (name == text)
            return kind;
    return std::nullopt;
}

const char* faultKindName(FaultKind kind)
{
    for (const auto& [k, text] : kNames)
        if (k == kind)
            return text;
    return "";
}

void FaultTable::set(const std::string& method, const Fault& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults[method] = fault;
}

void FaultTable::clear(const std::string& method)
{
    std::lock_guard lock(m_mutex);
    m_faults.erase(method);
}

void FaultTable::clearAll()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// A method's own entry wins over "*". The copy is made before the count drops: with times 2, two
// calls get the fault and the second removes it.
std::optional<Fault> FaultTable::take(const std::string& method)
{
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find(method);
    if (it == m_faults.end())
        it = m_faults.find("*");
    if (it == m_faults.end())
        return std::nullopt;
    Fault fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0)
        m_faults.erase(it);
    return fault;
}

} // namespace brokersim
