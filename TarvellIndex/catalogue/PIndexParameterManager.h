#pragma once

#include "PIndexParam.h"

#include <map>
#include <string>

// The user's parameter values per indicator type id, kept in the "index params" sections
// of Chart.ini. Every definition record built by type id takes its values from here
// (Apply); the parameter dialog stores and erases them. Memory only between Load and
// Save: the file is read when the store is made and written by an explicit Save when
// the chart control shuts down.
//
// File layout: section "index params" key "count"; sections "index params.0" to
// "index params.<count-1>", each with "ID" = the type id and one key per parameter name.
class PIndexParameterManager
{
public:
    using NameValues = std::map<std::string, int>; // ascending byte order of the names
    using Values = std::map<int, NameValues>;      // ascending type id

    // The single store of the module, built on first use from Chart.ini in the chart
    // control's folder.
    static PIndexParameterManager& Instance();

    // A store on the given ini file (empty: memory only); loads it.
    explicit PIndexParameterManager(std::string iniPath = {});
    PIndexParameterManager(const PIndexParameterManager&) = delete;
    PIndexParameterManager& operator=(const PIndexParameterManager&) = delete;

    // Stores the path and loads the file into the values (kept values of other type ids
    // stay). Returns Load's result.
    bool SetIniPath(std::string path);
    const std::string& GetIniPath() const { return m_iniPath; }

    // False when there is no ini path; else reads the file and returns true.
    bool Load();
    // Writes the values to the file in one atomic rewrite. True when written (or no
    // path); on a write error the file is left as it was, the error goes to stderr and
    // the result is false.
    bool Save() const;

    // Sets the value of every parameter whose name has a stored value for the type id;
    // false (and no change) when nothing is stored for it. Limits are not checked.
    bool Apply(int typeId, PIndexParamList& params) const;
    // Replaces the stored values of the type id by the current values of the list.
    bool Store(int typeId, const PIndexParamList& params);
    // Removes the stored values of the type id; the number of type ids removed (0 or 1).
    int Erase(int typeId);

    const Values& GetValues() const { return m_values; }

private:
    Values m_values;
    std::string m_iniPath;
};
