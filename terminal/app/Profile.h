#pragma once

#include "platform/base/ProfileStore.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The terminal's registry profile: the key "VUKA" of the company's profile store, with a
// current base (a section path below it) that selects where values and the docking layout
// are read and written: "Settings\Default" until a login, "Workspace\<user>" after it.
// Use it on the user-interface thread; the store itself serializes writers.
class Profile
{
public:
    static constexpr std::string_view kDefaultBase = "Settings\\Default";
    static constexpr std::string_view kUserRunBase = "Settings\\UserRun";
    static constexpr std::string_view kWorkspace = "Workspace";

    // The store file of the company "TarvelSecurities" in the user's config folder.
    Profile();
    explicit Profile(std::filesystem::path storeFile);

    // "Workspace\" + the user id as one key segment.
    static std::string workspaceBase(const std::wstring& userId);

    const std::string& registryBase() const { return m_base; }
    void setRegistryBase(std::string base) { m_base = std::move(base); }

    // Values under the current base.
    std::int64_t getInt(std::string_view name, std::int64_t fallback) const;
    std::string getString(std::string_view name, std::string_view fallback) const;
    bool setInt(std::string_view name, std::int64_t value);
    bool setString(std::string_view name, std::string_view value);
    // Values under a named base.
    std::int64_t getIntAt(std::string_view base, std::string_view name, std::int64_t fallback) const;
    bool setIntAt(std::string_view base, std::string_view name, std::int64_t value);

    // The docking layout bytes of a base (QMainWindow::saveState).
    bool saveLayout(std::string_view base, const QByteArray& state);
    std::optional<QByteArray> loadLayout(std::string_view base) const;

    // User ids of the "Workspace" key, in the store's order.
    std::vector<std::wstring> workspaceUsers() const;

    platform::ProfileStore& store() { return m_store; }

private:
    std::string key(std::string_view base) const;
    platform::ProfileStore m_store;
    std::string m_base{kDefaultBase};
};
