// Any file read as a program of this system: the version note is found or not without
// fault, and a version found has the form "%d.%d.%d.%d".
#include "FuzzSupport.h"

#include "FileVersion.h"

#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = vuka_fuzz::scratchFolder() / "program";
    vuka_fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string version = vukaupdate::GetFileVersionString(path);
    if (!version.empty()) {
        int dots = 0;
        bool digitBefore = false;
        for (const char c : version) {
            if (c == '.') {
                vuka_fuzz::check(digitBefore, "a version part has digits");
                ++dots;
                digitBefore = false;
            } else if (c != '-') {
                vuka_fuzz::check(std::isdigit(static_cast<unsigned char>(c)) != 0, "a version holds only numbers");
                digitBefore = true;
            }
        }
        vuka_fuzz::check(dots == 3 && digitBefore, "a version has four parts");
    }
    return 0;
}
