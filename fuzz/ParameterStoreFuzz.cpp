// The indicator parameter store on any Chart.ini: what it loads it can save, and the
// saved file loads the same values.
#include "FuzzSupport.h"

#include "PIndexParameterManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = vuka_fuzz::scratchFolder() / "Chart.ini";
    vuka_fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    PIndexParameterManager store(path.string());
    vuka_fuzz::check(store.Save(), "what was loaded can be saved");
    PIndexParameterManager again(path.string());
    vuka_fuzz::check(again.GetValues() == store.GetValues(), "the saved file loads the same values");
    return 0;
}
