#include "PIndexParameterManager.h"

#include "PModulePath.h"


#include <platform/base/Debug.h>
#include <platform/base/IniFile.h>
#include <platform/base/Numbers.h>
#include <platform/base/Text.h>

#include <climits>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kMainSection = "index params";
constexpr std::string_view kSectionPrefix = "index params.";
constexpr std::string_view kCountKey = "count";
constexpr std::string_view kIdKey = "ID";

std::string numberedSection(long long n)
{
    return std::string(kSectionPrefix) + std::to_string(n);
}

// The number of a section named "index params.<n>" (n written as the store writes it:
// decimal, no sign, no leading zero), or nothing.
std::optional<long long> sectionNumber(std::string_view section)
{
    if (section.size() <= kSectionPrefix.size()
        || !platform::equalsNoCase(section.substr(0, kSectionPrefix.size()), kSectionPrefix))
        return std::nullopt;
    std::string_view digits = section.substr(kSectionPrefix.size());
    if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    long long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A stored value: an integer that fits 32 bits, anything else reads as 0.
int storedInt(std::string_view text)
{
    auto v = platform::parseInt(text);
    if (!v || *v < INT_MIN || *v > INT_MAX)
        return 0;
    return static_cast<int>(*v);
}

} // namespace

PIndexParameterManager& PIndexParameterManager::Instance()
{
    // Chart.ini in the chart control's folder; memory only when that folder is unknown.
    static PIndexParameterManager store([] {
        const std::string folder = PModulePath::Folder();
        return folder.empty() ? std::string() : folder + "Chart.ini";
    }());
    return store;
}

PIndexParameterManager::PIndexParameterManager(std::string iniPath)
{
    SetIniPath(std::move(iniPath));
}

bool PIndexParameterManager::SetIniPath(std::string path)
{
    m_iniPath = std::move(path);
    return Load();
}

bool PIndexParameterManager::Load()
{
    if (m_iniPath.empty())
        return false;
    platform::IniFile ini{std::filesystem::path(m_iniPath)};
    const long long count = ini.readInt(kMainSection, kCountKey, 0);
    if (count <= 0)
        return true;

    // Sections 0 .. count-1 are read in order; a later section with the same "ID"
    // replaces an earlier one. A numbered section that is missing reads as an empty map
    // under type id 0. Only the sections that exist are visited, so a huge count in a
    // damaged file costs nothing.
    std::map<long long, std::string> present;
    for (const std::string& section : ini.sections())
        if (auto n = sectionNumber(section); n && *n < count)
            present.emplace(*n, section);

    long long highestMissing = count - 1;
    while (highestMissing >= 0 && present.count(highestMissing))
        --highestMissing;

    long long lastZeroSection = -1;
    for (const auto& [n, section] : present) {
        int typeId = 0;
        NameValues names;
        for (const auto& [key, value] : ini.sectionValues(section)) {
            if (platform::equalsNoCase(key, kIdKey))
                typeId = storedInt(value);
            else
                names[key] = storedInt(value);
        }
        if (typeId == 0)
            lastZeroSection = n;
        m_values[typeId] = std::move(names);
    }
    if (highestMissing > lastZeroSection)
        m_values[0] = NameValues{};
    return true;
}

bool PIndexParameterManager::Save() const
{
    if (m_iniPath.empty())
        return true;
    platform::IniFile ini{std::filesystem::path(m_iniPath)};
    bool ok = true;
    {
        platform::IniFile::Batch batch(ini);
        // Every numbered section is written whole: the old ones go first, so keys of an
        // earlier save never linger under another type id or beyond the count.
        for (const std::string& section : ini.sections())
            if (sectionNumber(section))
                ok = ini.eraseSection(section) && ok;
        ok = ini.writeInt(kMainSection, kCountKey, static_cast<long long>(m_values.size())) && ok;
        long long n = 0;
        for (const auto& [typeId, names] : m_values) {
            const std::string section = numberedSection(n++);
            ok = ini.writeInt(section, kIdKey, typeId) && ok;
            for (const auto& [name, value] : names) {
                // A name that the file cannot hold apart from "ID" is not written.
                if (name.empty() || platform::equalsNoCase(name, kIdKey)) {
                    ok = false;
                    continue;
                }
                ok = ini.writeInt(section, name, value) && ok;
            }
        }
        ok = batch.commit() && ok;
    }
    if (!ok)
        platform::debugOutput("PIndexParameterManager: could not save the indicator parameters to "
                              + m_iniPath);
    return ok;
}

bool PIndexParameterManager::Apply(int typeId, PIndexParamList& params) const
{
    auto found = m_values.find(typeId);
    if (found == m_values.end())
        return false;
    for (const auto& [name, value] : found->second)
        for (auto& [paramName, param] : params)
            if (paramName == name)
                param.m_value = value;
    return true;
}

bool PIndexParameterManager::Store(int typeId, const PIndexParamList& params)
{
    NameValues names;
    for (const auto& [name, param] : params)
        names[name] = param.m_value;
    m_values[typeId] = std::move(names);
    return true;
}

int PIndexParameterManager::Erase(int typeId)
{
    return static_cast<int>(m_values.erase(typeId));
}
