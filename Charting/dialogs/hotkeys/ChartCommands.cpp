/*
 * Builds the chart's default command table and default key bindings, and looks commands up by
 * typed text or by shortcut. A binding names its command by position in the table, not by id, so
 * the two have to be used together and keep the same order. matchCommands returns such positions
 * as well, while the shortcut lookups return command ids, with 0 for no command.
 */
#include "tagCmdAttr.h"

#include <QString>

namespace ChartCommands {
namespace {

struct IndicatorCommand {
    int id;
    const char* code;
    const char* name; // null: the code
};

// The indicator commands in the wizard's order (id - 4097 is the catalogue's type id).
constexpr IndicatorCommand kIndicators[] = {
    {4106, "K", "K-line"}, {4103, "TWR", "Tower"}, {4101, "MA", nullptr}, {4114, "MACD", nullptr},
    {4116, "SAR", nullptr}, {4117, "TRIX", nullptr}, {4107, "BBI", nullptr}, {4108, "DDI", nullptr},
    {4109, "DMA", nullptr}, {4110, "DMI", nullptr}, {4111, "DMIQL", nullptr}, {4113, "EXPMA", nullptr},
    {4115, "MTM", nullptr}, {4118, "PRI", nullptr}, {4119, "VMACD", nullptr}, {4102, "PBX", nullptr},
    {4121, "B3612", nullptr}, {4120, "BIAS", nullptr}, {4122, "DBCD", nullptr}, {4123, "DPO", nullptr},
    {4135, "KD", nullptr}, {4125, "KDJ", nullptr}, {4126, "LW_R", nullptr}, {4134, "W_R", nullptr},
    {4127, "ROC", nullptr}, {4128, "RSI", nullptr}, {4129, "SI", nullptr}, {4150, "ASI", nullptr},
    {4130, "SLOWKD", nullptr}, {4131, "SRDM", nullptr}, {4132, "VROC", nullptr}, {4133, "VRSI", nullptr},
    {4124, "CCI", nullptr}, {4144, "ARBR", nullptr}, {4145, "CR", nullptr}, {4147, "VR", nullptr},
    {4151, "PVT", nullptr}, {4155, "WVAD", nullptr}, {4153, "OBV", nullptr}, {4154, "SOBV", nullptr},
    {4138, "CDP", nullptr}, {4139, "ENV", nullptr}, {4141, "MIKE", nullptr}, {4142, "RAIL", nullptr},
    {4136, "BBIBOLL", nullptr}, {4137, "BOLL", nullptr}, {4168, "ADTM", nullptr}, {4169, "AD", nullptr},
    {4170, "ATR", nullptr}, {4148, "MI", nullptr}, {4171, "MICD", nullptr}, {4172, "RC", nullptr},
    {4149, "RCCD", nullptr}, {4173, "SRMI", nullptr}, {4174, "VOL", nullptr},
};

// shortcut holds the virtual key in the low byte with modifier bits above it: Ctrl+F8 is 16384 +
// 119 = 16503 and Shift+Down is 8192 + 40 = 8232.
struct ViewCommand {
    int id;
    const char* name;
    int shortcut;
};

// The view commands with their default hot keys (PgUp, PgDn, F8, Ctrl+F8, F9, Up, Down,
// Left, Right, Shift+Down, Shift+Up).
constexpr ViewCommand kViewCommands[] = {
    {11, "", 33},
    {10, "", 34},
    {kNextCycle, "change to next cycle type", 119},
    {kPriorCycle, "change to prior cycle type", 16503},
    {kChangeView, "change view", 120},
    {12, "", 38},
    {13, "", 40},
    {14, "", 37},
    {15, "", 39},
    {44, "", 8232},
    {45, "", 8230},
};

} // namespace

std::vector<tagCmdAttr> builtInCommands()
{
    std::vector<tagCmdAttr> table;
    table.reserve(std::size(kViewCommands) + std::size(kIndicators));
    // The view commands come first because builtInHotKeys uses their position in kViewCommands as
    // the table index. Their empty code keeps them out of matchCommands until one is given.
    for (const ViewCommand& c : kViewCommands) table.push_back({c.id, "", c.name, kFlagEnabled});
    for (const IndicatorCommand& c : kIndicators)
        table.push_back({c.id, c.code, c.name ? c.name : c.code, kFlagEnabled});
    return table;
}

std::vector<PHotKeyEntry> builtInHotKeys()
{
    std::vector<PHotKeyEntry> entries;
    for (std::size_t i = 0; i < std::size(kViewCommands); ++i)
        entries.push_back({int(i), std::uint16_t(kViewCommands[i].shortcut)});
    return entries;
}

// Returns table positions in table order, except that a code equal to the typed text goes to the
// front. With the built-in table MI meets DMI, DMIQL, MIKE, MI, MICD and SRMI in that order and
// returns MI first. The search itself minds case, so the typed text has to come in the case of the
// codes.
std::vector<int> matchCommands(const std::vector<tagCmdAttr>& commands, const std::string& typed)
{
    std::vector<int> found;
    if (typed.empty()) return found;
    const QString typedText = QString::fromStdString(typed);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const tagCmdAttr& c = commands[i];
        if (!(c.flags & kFlagEnabled) || c.code.empty()) continue;
        if (c.code.find(typed) == std::string::npos && c.name.find(typed) == std::string::npos) continue;
        if (QString::fromStdString(c.code).compare(typedText, Qt::CaseInsensitive) == 0)
            found.insert(found.begin(), int(i));
        else
            found.push_back(int(i));
    }
    return found;
}

// The first entry with the shortcut decides: when its command index lies outside the table the
// result is 0, and later entries are not tried.
int findShortcut(const std::vector<tagCmdAttr>& commands, const std::vector<PHotKeyEntry>& entries, int shortcut)
{
    for (const PHotKeyEntry& e : entries) {
        if (e.shortcut != shortcut) continue;
        if (e.command >= 0 && std::size_t(e.command) < commands.size()) return commands[std::size_t(e.command)].id;
        return 0;
    }
    return 0;
}

int builtInCommandFor(int shortcut)
{
    // Built once, on the first call, from the defaults; codes and keys changed elsewhere do not
    // reach this lookup.
    static const std::vector<tagCmdAttr> commands = builtInCommands();
    static const std::vector<PHotKeyEntry> bindings = builtInHotKeys();
    return shortcut == 0 ? 0 : findShortcut(commands, bindings, shortcut);
}

} // namespace ChartCommands
