// A terminal language table of any content: it loads only with at least one text, and
// every id given once on a line of its own reads as that line's text.
#include "FuzzSupport.h"

#include "app/StringTable.h"

#include <QByteArray>
#include <QList>

#include <map>

namespace {

// The id of an "id<TAB>text" line whose id is plain decimal digits, else -1.
int plainId(const QByteArray& line, qsizetype tab)
{
    if (tab <= 0 || tab > 9)
        return -1;
    for (qsizetype i = 0; i < tab; ++i)
        if (line[i] < '0' || line[i] > '9')
            return -1;
    return line.left(tab).toInt();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto folder = vuka_fuzz::scratchFolder() / "terminal";
    std::filesystem::create_directories(folder);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    vuka_fuzz::writeFile(folder / "Lang_chs.lng", std::string_view(bytes.constData(), size));
    LanguageModule::setFolder(folder);
    const bool loaded = LanguageModule::load(1);
    vuka_fuzz::check(loaded == (LanguageModule::loaded() == 1), "a table is loaded exactly when the load says so");

    // The texts of lines with a plain id, in plain UTF-8 without escapes.
    std::map<int, int> seen;
    std::map<int, QString> texts;
    bool anyId = false;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('#'))
            continue;
        const qsizetype tab = line.indexOf('\t');
        bool isNumber = false;
        if (tab > 0) {
            // Any id the table takes counts, so that a text given twice is not checked.
            const int any = line.left(tab).toInt(&isNumber);
            if (isNumber)
                ++seen[any];
        }
        const int id = plainId(line, tab);
        if (id < 0)
            continue;
        anyId = true;
        const QByteArray text = line.mid(tab + 1);
        if (!text.contains('\\') && QString::fromUtf8(text).toUtf8() == text)
            texts[id] = QString::fromUtf8(text);
    }
    if (anyId)
        vuka_fuzz::check(loaded, "a table with a text loads");
    if (!loaded)
        return 0;
    for (const auto& [id, text] : texts)
        if (seen[id] == 1)
            vuka_fuzz::check(LoadResString(id) == text, "a text reads as the table gives it");
    LanguageModule::unload();
    return 0;
}
