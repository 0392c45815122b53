#include "charts/RegisterCharts.h"

#include "app/TerminalParts.h"
#include "charts/CChartingWnd.h"

#include <Zendra_tlb.h>

#include <platform/base/Debug.h>
#include <platform/base/ModulePath.h>
#include <platform/com/ClassRegistry.h>

#include <QMainWindow>

#include <filesystem>

namespace {
// The chart control is installed beside the program (or in the build's Zendra folder).
// When its class is not registered, or registered to a module that is gone, the
// terminal registers it as its setup would.
void EnsureChartControlRegistered()
{
    namespace fs = std::filesystem;
    const fs::path registered = platform::com::ClassRegistry().inprocServer(Zendra::CLSID_FXPanel);
    std::error_code ec;
    if (!registered.empty() && fs::exists(registered, ec)) return;
    const fs::path folder = platform::executablePath().parent_path();
    for (const fs::path& candidate : {folder / "Zendra.so", folder.parent_path() / "Zendra" / "Zendra.so"}) {
        if (!fs::exists(candidate, ec)) continue;
        const auto r = platform::com::registerServer(candidate);
        if (platform::com::failed(r))
            platform::debugOutput("chart control registration failed: " + platform::com::hresultText(r));
        return;
    }
}
} // namespace

void RegisterCharts(TerminalParts& parts)
{
    EnsureChartControlRegistered();
    parts.panes[PaneKind::Chart] = [](ITraderManager& hub, QMainWindow* frame, int number) -> CPaneDialogEx* {
        return new CChartingWnd(hub, number, frame);
    };
}
