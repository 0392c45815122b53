#pragma once

#include "UpdateSequence.h"

#include <QObject>

namespace vukaupdate {

// The system around the sequence on a desktop: named locks, detached programs, the Qt
// event loop for posted tasks and for the end of the program.
class QtUpdateSystem : public IUpdateSystem
{
public:
    explicit QtUpdateSystem(QObject* context) : m_context(context) {}

    bool isLockPresent(const std::string& name) override;
    bool startProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments) override;
    void post(std::function<void()> task) override;
    void endProcess(int code) override;

private:
    QObject* m_context;
};

} // namespace vukaupdate
