// An update index of any content: reading it ends, and every file it selects has a
// plain file name and a position inside the installation folder, as has every program
// it lists to run.
#include "FuzzSupport.h"

#include "FileVersion.h"
#include "SafePath.h"
#include "UpdateList.h"

#include <filesystem>

using namespace vukaupdate;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An installation with the updater, a program and an ini file the index may name.
    static const fs::path install = [] {
        const fs::path folder = vuka_fuzz::scratchFolder() / "inst";
        fs::create_directories(folder / "Update" / "Temp");
        vuka_fuzz::writeFile(folder / "Update" / "VUKAupdate", "#!/bin/sh\n");
        vuka_fuzz::writeFile(folder / "VUKA", "#!/bin/sh\n");
        vuka_fuzz::writeFile(folder / "lang_en.ini", "[LastUpdate]\nlast=1.0.20110216\n");
        return folder;
    }();
    const fs::path index = install / "Update" / "Temp" / "upgradeIndex.ini";
    vuka_fuzz::writeFile(index, std::string_view(reinterpret_cast<const char*>(data), size));
    CUpdateList list(UpdateListContext{install, install / "Update" / "VUKAupdate", "1.0.2.3", "VUKA", nullptr,
                                       install / "Update" / "publisher-ca.pem"},
                     {});
    list.Load(index);
    vuka_fuzz::check(list.countAtReading() == static_cast<int>(list.files().size()), "every selected file counted");
    for (const UpdateFileEntry& e : list.files()) {
        vuka_fuzz::check(isSafeFileName(e.FileName), "a selected file has a plain name");
        vuka_fuzz::check(e.FilePosition == CUpdateList::kParkedPosition || relativeFromPosition(e.FilePosition),
                         "a selected file lies inside the installation");
        vuka_fuzz::check(e.FileName.size() <= CUpdateList::kMaxText && e.FileURL.size() <= CUpdateList::kMaxText,
                         "texts are cut to their limit");
    }
    for (const ExecuteEntry& e : list.executes())
        vuka_fuzz::check(relativeFromPosition(e.FilePosition).has_value(), "a program to run lies inside the installation");
    return 0;
}
