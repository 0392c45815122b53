// The updater's command line of any content: the arguments are the text cut at line
// feeds, a start is accepted only with every needed argument, and the instance lock it
// takes stays in the lock folder whatever the program key holds.
#include "FuzzSupport.h"

#include "CUpdateApp.h"

#include <filesystem>
#include <string>

using vukaupdate::CUpdateApp;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fs::path base = vuka_fuzz::scratchFolder() / "commandline";
    const fs::path locks = base / "locks";
    fs::create_directories(locks);
    {
        CUpdateApp app;
        app.SplitCommandLine(text);
        if (!text.empty() && text.front() != '\n') {
            std::string joined;
            for (std::size_t i = 0; i < app.arguments().size(); ++i)
                joined += (i == 0 ? "" : "\n") + app.arguments()[i];
            vuka_fuzz::check(joined == text, "the arguments are the text cut at line feeds");
        } else {
            vuka_fuzz::check(app.arguments().empty(), "no arguments from an empty or leading line feed");
        }
        const auto result = app.InitInstance(text, locks);
        if (result != CUpdateApp::StartResult::BadParameters)
            vuka_fuzz::check(!app.programKey().empty() && !app.programToRestart().empty() &&
                                 !app.runningMutex().empty() && !app.indexUrl().empty(),
                             "a start has every needed argument");
    }
    for (const auto& entry : fs::directory_iterator(base))
        vuka_fuzz::check(entry.path().filename() == "locks", "the lock stays in its folder");
    fs::remove_all(locks);
    return 0;
}
