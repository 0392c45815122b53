/*
 * Looks up interface texts by id, either in a built-in English table or in one language table read
 * from a file. LanguageModule::load parses a whole file into a new table and only then publishes
 * it in a shared state record. LoadResString takes a reference to the published table and searches
 * it outside the lock, turning to English when none is published. One mutex guards the record and
 * is not recursive, so the functions here take it for short blocks and do not call each other
 * while holding it.
 */
#include "app/StringTable.h"

#include "platform/base/ModulePath.h"

#include <QCoreApplication>
#include <QFile>

#include <map>
#include <memory>
#include <mutex>

namespace {

using Table = std::map<int, QString>;

// Built on the first call and unchanged afterwards. The language guarantees that a static local is
// initialised once even when threads race to it, so lookups in it need no lock.
const Table& englishTable()
{
    static const Table table = [] {
        // The id is the key, and texts may repeat: "Login" stands under 101 and 207, so editing
        // one leaves the other as it is. Ids have gaps, such as 105, and a gap yields empty text.
        // The last id must stay equal to Str::AppTitle.
        static const struct { int id; const char16_t* text; } entries[] = {
            {100, u"OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
            {101, u"Login"},
            {102, u"Exit the Application?"},
            {103, u"User Name:"},
            {104, u"PassWord:"},
            {106, u"Logout, please wait!"},
            {107, u"Logout!"},
            {108, u"Contract"},
            {109, u"Bid Price"},
            {110, u"Offer Price"},
            {111, u"Diff Price"},
            {112, u"High Price"},
            {113, u"Low Price"},
            {114, u"Open Price"},
            {115, u"Close Price"},
            {116, u"Time"},
            {117, u"Amount"},
            {118, u"Currency Code"},
            {119, u"Buy Qty"},
            {120, u"Sell Qty"},
            {121, u"Net Qty"},
            {122, u"Pane 1"},
            {123, u"Pane 2"},
            {124, u"Average Buy"},
            {125, u"Average Sell"},
            {126, u"Profit And Loss"},
            {127, u"Close Position"},
            {128, u"Create Charting"},
            {129, u"Procted Position"},
            {130, u"Balance C/F"},
            {131, u"Forward Value"},
            {132, u"Adjustment"},
            {133, u"Equity"},
            {134, u"Initial Margin"},
            {135, u"Maintenance Margin"},
            {136, u"Margin excess/deficit"},
            {137, u"Rate"},
            {138, u"WithDraw Order"},
            {139, u"Order No."},
            {140, u"Order Type"},
            {141, u"Buy/Sell"},
            {142, u"Executed Price"},
            {143, u"Order Time"},
            {144, u"Cancel/WithDraw Time"},
            {145, u"Day/GTC"},
            {146, u"Create By"},
            {147, u"Cancel/WithDraw By"},
            {148, u"Rejected By"},
            {149, u"Reject Reason"},
            {150, u"Reject Order"},
            {151, u"Execution Time"},
            {152, u"Amend Record"},
            {153, u"Done Order"},
            {154, u"Account:"},
            {155, u"Order"},
            {156, u"OCO Order"},
            {157, u"Trailing Stop"},
            {158, u"Market Order"},
            {159, u"Stop Order"},
            {160, u"Limit Order"},
            {161, u"Trailing Stop"},
            {162, u"OCO Order"},
            {163, u"Symbol:"},
            {164, u"Amount"},
            {165, u"Rate:"},
            {166, u"GTC/Day:"},
            {167, u"Trigger On:"},
            {168, u"Order Type:"},
            {169, u"Charting"},
            {170, u"Max Pips:"},
            {171, u"Stop:"},
            {172, u"Limit:"},
            {173, u"Trigger On:"},
            {174, u"Max Pips:"},
            {175, u"When Market Move:"},
            {176, u"Trailing Stop Move:"},
            {177, u"Pips."},
            {178, u"Pips."},
            {179, u"Cancel"},
            {180, u"Change To Buy"},
            {181, u"Change To Sell"},
            {182, u"Buy"},
            {183, u"Sell"},
            {184, u"OFFER"},
            {185, u"GTC"},
            {186, u"DAY"},
            {187, u"Fixed"},
            {188, u"Dynamic"},
            {189, u"Status"},
            {190, u"At Best/Range"},
            {191, u"Max Pips"},
            {192, u"Limit Price"},
            {193, u"Stop Price"},
            {194, u"Trigger On"},
            {195, u"Stop Limit Price"},
            {196, u"Original Stop Price"},
            {197, u"Current Stop Price"},
            {198, u"Dynamic/Fixed"},
            {199, u"Open Oposition"},
            {200, u"Summary"},
            {201, u"Working Order"},
            {202, u"Trade History"},
            {203, u"Message"},
            {204, u"Symbol List"},
            {205, u"Symbol View"},
            {206, u"Language:"},
            {207, u"Login"},
            {208, u"Cancel"},
            {209, u"Leaing"},
            {210, u"Reset Layout"},
            {211, u"Trade Option"},
            {212, u"Change Password"},
            {213, u"Help"},
            {214, u"Margin Deficit"},
            {215, u"Account No."},
            {216, u"SUV/AE Account"},
            {217, u"Select Account"},
            {218, u"Pending Order"},
            {219, u"Pending Done"},
            {306, u"Edit"},
            {400, u"User Login"},
            {401, u"Initialize Window Open Positon"},
            {402, u"Initialize Window Summary"},
            {403, u"Initialize Charting"},
            {404, u"Login Finished"},
            {405, u"Connect to Servers"},
            {406, u"Initialize User Data"},
            {407, u"Initialize Contracts"},
            {408, u"Download Trade History Data"},
            {409, u"Initialize Communications"},
            {410, u"Initialize Open Position"},
            {411, u"Initialize Summary"},
            {412, u"Disconnect Price Server"},
            {413, u"Logout from server"},
            {414, u"Clear User Data"},
            {415, u"Reset Windows"},
            {416, u"Logout Finish"},
            {417, u"Disconnected"},
            {418, u"Connected"},
            {419, u"WebServer\n"},
            {420, u"PriceServer\n"},
            {421, u"OutstandServer\n"},
            {422, u"Diff Price"},
            {423, u"Change Password"},
            {424, u"Old Password:"},
            {425, u"New Password:"},
            {426, u"Confirm Password:"},
            {427, u"User Account:"},
            {428, u"OK"},
            {429, u"Cancel"},
            {430, u"The old password is wrong!"},
            {431, u"Please input your new password!"},
            {432, u"Two new passwords do not match!"},
            {433, u"Sure you want to change your password?"},
            {434, u"Password changed successfully!"},
            {435, u"Password changed failed!"},
            {436, u"Tips"},
            {57344, u"VUKA"},
        };
        // With emplace, the first entry of a repeated id would win; parseTable does the opposite
        // and keeps the last.
        Table t;
        for (const auto& e : entries)
            t.emplace(e.id, QString::fromUtf16(e.text));
        return t;
    }();
    return table;
}

// table and language change together under lock: language is 1 or 2 while a table is held, and 0
// when table is null. An empty folder means that none was set.
struct Loaded
{
    std::mutex lock;
    std::shared_ptr<const Table> table;
    int language = 0;
    std::filesystem::path folder;
};

Loaded& state()
{
    static Loaded l;
    return l;
}

// Copies the shared pointer under the lock. The caller's copy keeps the table alive, so an unload
// on another thread during a lookup only drops one reference, and the last holder frees the table.
std::shared_ptr<const Table> currentTable()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().table;
}

// "id<TAB>text" lines; '#' starts a comment line; "\n" in a text is a line feed.
std::shared_ptr<Table> parseTable(const QByteArray& bytes)
{
    // Lines that don't fit the format are skipped one by one and don't fail the file. If nothing
    // usable remains the table is empty, which load treats as a failure.
    auto table = std::make_shared<Table>();
    for (const QByteArray& rawLine : bytes.split('\n')) {
        QByteArray line = rawLine;
        // Files with CR LF line ends leave a CR after the split at the line feed; it would
        // otherwise end up in the text.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Gives -1 without a tab and 0 when the id is empty; both are skipped. For "101<TAB>Login"
        // it is 3, so the id is the first 3 bytes and the text starts at byte 4. Further tabs
        // belong to the text.
        const int tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok)
            continue;
        QString text = QString::fromUtf8(line.mid(tab + 1));
        // The pattern is the two characters backslash and n. A real line feed cannot occur inside
        // a text, because the file was split at each one.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        (*table)[id] = text;
    }
    return table;
}

} // namespace

QString EnglishResString(int id)
{
    const auto& t = englishTable();
    const auto it = t.find(id);
    return it == t.end() ? QString() : it->second;
}

// The choice between tables is made for the whole table, not per id: while a language is loaded,
// an id that its file lacks gives empty text and not the English one.
QString LoadResString(int id)
{
    if (const auto table = currentTable()) {
        const auto it = table->find(id);
        return it == table->end() ? QString() : it->second;
    }
    return EnglishResString(id);
}

namespace LanguageModule {

// Takes effect at the next load; a table already loaded stays. An empty path brings back the
// program folder.
void setFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> guard(state().lock);
    state().folder = folder;
}

// Returns a copy made under the lock, so the caller's path is unaffected by a later setFolder.
std::filesystem::path folder()
{
    {
        std::lock_guard<std::mutex> guard(state().lock);
        if (!state().folder.empty())
            return state().folder;
    }
    return platform::executablePath().parent_path();
}

// Lookups that already hold the table finish with it; later ones get English.
void unload()
{
    std::lock_guard<std::mutex> guard(state().lock);
    state().table.reset();
    state().language = 0;
}

// The old table goes first, so each failing path ends with language 0 and English texts. Lookups
// made while the file is being read get English too.
bool load(int language)
{
    unload();
    // 0 is a successful request for English, so load(0) returns true; another value such as 3
    // returns false. Both have already dropped the previous table.
    if (language != 1 && language != 2)
        return language == 0;
    // folder() takes the lock itself, so this must run before the guard below is created; calling
    // it under that guard would lock the same mutex twice.
    const std::filesystem::path file = folder() / (language == 1 ? "Lang_chs.lng" : "Lang_cht.lng");
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 4 MiB; anything beyond that is ignored.
    auto table = parseTable(in.read(4 * 1024 * 1024));
    if (table->empty())
        return false;
    // The lock is held only to publish the finished table, so readers never see a half-filled one
    // or wait for the file.
    std::lock_guard<std::mutex> guard(state().lock);
    state().table = std::move(table);
    state().language = language;
    return true;
}

int loaded()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().language;
}

} // namespace LanguageModule
