// A language file of any content: it is listed only with its whole header, and every
// text it holds once (and not empty) is what the chart shows for its key.
#include "FuzzSupport.h"

#include "platform/base/IniFile.h"
#include "service/PChartStringResource.h"

#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto folder = vuka_fuzz::scratchFolder() / "languages";
    std::filesystem::create_directories(folder);
    const auto file = folder / "LangFuzz.ini";
    vuka_fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    PChartStringResource* texts = PChartStringResource::Instance();
    texts->SetFolder(folder.string());
    texts->LoadLanguages({}, 0);
    if (texts->Languages().empty())
        return 0;
    const PChartLanguageInfo& info = texts->Languages().front();
    vuka_fuzz::check(!info.displayName.empty() && !info.fontName.empty(), "a listed language has its header");
    texts->SelectLanguage(info.charset);
    if (texts->Current() == nullptr)
        return 0;

    const platform::IniFile ini(file);
    std::map<std::pair<std::string, std::string>, int> seen;
    for (const std::string& section : ini.sections())
        for (const auto& [key, value] : ini.sectionValues(section))
            ++seen[{section, key}];
    for (const std::string& section : ini.sections())
        for (const auto& [key, value] : ini.sectionValues(section)) {
            // An empty text shows the program's own text, the key.
            if (key.empty() || value.empty() || seen[{section, key}] != 1 || key.find("\\r\\n") != std::string::npos ||
                value.find("\\r\\n") != std::string::npos || ini.readString(section, key) != value)
                continue;
            vuka_fuzz::check(texts->GetString(section, key) == value, "a text reads as the file holds it");
        }
    vuka_fuzz::check(texts->GetString("Chart", "\x01no such text") == "\x01no such text",
                     "a text the file lacks stays as it is");
    return 0;
}
