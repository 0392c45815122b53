/*
 * Converts the order settings between POrderConfig and their ini section. Read and Write use the
 * same key names, so a key renamed in one has to be renamed in the other.
 */
#include "POrderConfigFile.h"

#include <platform/base/IniFile.h>

namespace orderconfig {
namespace {
constexpr const char* kSection = "OrderConfig";
} // namespace

POrderConfig Read(const platform::IniFile& ini)
{
    // The fallbacks come from the struct's own initialisers, so a default is changed in one place.
    const POrderConfig defaults;
    POrderConfig o;
    // The mask keeps the low 16 bits: 65537 reads as 1 and -1 as 65535.
    o.hotKeyBuy = ini.readIntLenient(kSection, "HotKeyBuy", defaults.hotKeyBuy) & 0xFFFF;
    o.hotKeySell = ini.readIntLenient(kSection, "HotKeySell", defaults.hotKeySell) & 0xFFFF;
    o.buySpread = ini.readIntLenient(kSection, "BuySpread", defaults.buySpread) & 0xFFFF;
    o.sellSpread = ini.readIntLenient(kSection, "SellSpread", defaults.sellSpread) & 0xFFFF;
    o.leftToBuy = ini.readIntLenient(kSection, "LeftToBuy", defaults.leftToBuy ? 1 : 0) != 0;
    o.rightToBuy = ini.readIntLenient(kSection, "RightToBuy", defaults.rightToBuy ? 1 : 0) != 0;
    o.allShowThis = ini.readIntLenient(kSection, "AllShowThis", defaults.allShowThis ? 1 : 0) != 0;
    return o;
}

bool Write(const std::filesystem::path& file, const POrderConfig& o)
{
    platform::IniFile ini(file);
    // Holds the writes back until commit(), whose result tells whether the file was written.
    platform::IniFile::Batch batch(ini);
    ini.writeBool(kSection, "LeftToBuy", o.leftToBuy);
    ini.writeBool(kSection, "RightToBuy", o.rightToBuy);
    ini.writeInt(kSection, "HotKeyBuy", o.hotKeyBuy);
    ini.writeInt(kSection, "HotKeySell", o.hotKeySell);
    ini.writeInt(kSection, "BuySpread", o.buySpread);
    ini.writeInt(kSection, "SellSpread", o.sellSpread);
    ini.writeInt(kSection, "AllShowThis", o.allShowThis ? 1 : 0);
    return batch.commit();
}

} // namespace orderconfig
