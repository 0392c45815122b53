// Section OrderConfig of a Chart.ini of any content: hot keys and points read are 16-bit
// values, and the settings written back read the same.
#include "FuzzSupport.h"

#include "frame/POrderConfigFile.h"

#include <platform/base/IniFile.h>

namespace {

bool within16Bits(int value) { return value >= 0 && value <= 0xFFFF; }

bool same(const POrderConfig& a, const POrderConfig& b)
{
    return a.hotKeyBuy == b.hotKeyBuy && a.hotKeySell == b.hotKeySell && a.buySpread == b.buySpread &&
           a.sellSpread == b.sellSpread && a.leftToBuy == b.leftToBuy && a.rightToBuy == b.rightToBuy &&
           a.allShowThis == b.allShowThis;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = vuka_fuzz::scratchFolder() / "Chart.ini";
    vuka_fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    const POrderConfig read = orderconfig::Read(platform::IniFile(path));
    vuka_fuzz::check(within16Bits(read.hotKeyBuy) && within16Bits(read.hotKeySell) && within16Bits(read.buySpread) &&
                         within16Bits(read.sellSpread),
                     "hot keys and points are 16-bit values");
    if (!orderconfig::Write(path, read))
        return 0;
    vuka_fuzz::check(same(orderconfig::Read(platform::IniFile(path)), read), "the settings written read back");
    return 0;
}
