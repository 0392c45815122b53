#include "CUpdateApp.h"

namespace vukaupdate {

void CUpdateApp::SplitCommandLine(std::string_view text)
{
    m_arguments.clear();
    const std::size_t first = text.find('\n');
    if (first == std::string_view::npos) {
        if (!text.empty())
            m_arguments.emplace_back(text);
        return;
    }
    if (first == 0)
        return; // a text that begins with a line feed gives no element at all
    std::size_t start = 0;
    for (std::size_t nl = first; nl != std::string_view::npos; nl = text.find('\n', start)) {
        m_arguments.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    m_arguments.emplace_back(text.substr(start)); // also when empty
}

CUpdateApp::StartResult CUpdateApp::InitInstance(std::string_view commandLine,
                                                 std::filesystem::path lockFolder)
{
    if (commandLine.empty())
        return StartResult::BadParameters;
    SplitCommandLine(commandLine);
    std::string* const fields[] = {&m_programKey, &m_programToRestart, &m_runningMutex,
                                   &m_indexUrl, &m_displayName};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = i < m_arguments.size() ? m_arguments[i] : std::string();
    if (m_programKey.empty() || m_programToRestart.empty() || m_runningMutex.empty() ||
        m_indexUrl.empty())
        return StartResult::BadParameters;

    // A name the lock cannot carry is treated like a lock we may not open: end quietly.
    m_instanceLock = std::make_unique<platform::SingleInstanceLock>(m_programKey + "UpdateModule",
                                                                    std::move(lockFolder));
    if (!m_instanceLock->tryAcquire())
        return StartResult::AlreadyRunning;
    return StartResult::Run;
}

} // namespace vukaupdate
