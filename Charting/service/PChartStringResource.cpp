/*
 * Finds the language files, loads one of them into a table of texts by section and key, and puts
 * those texts onto live Qt objects. LoadLanguages scans a folder and picks a language by charset,
 * SelectLanguage switches within the list that scan built, and TranslateComponent walks an object
 * tree with the current table. LoadLanguages therefore has to run first for a language to be
 * available. Where a text is missing, the key or the caption already in place is used.
 */
#include "PChartStringResource.h"

#include <PModulePath.h>
#include <wkl/common/PSingletonHolder.h>

#include <platform/base/Debug.h>
#include <platform/base/IniFile.h>
#include <platform/base/Text.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <functional>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// -2 stands for no override, because -1 is already the callers' way of asking for the screen's
// charset.
std::atomic<int> g_screenCharsetOverride{-2};

// Case-insensitive match of a name against a pattern with '*' and '?'.
bool matches(std::string_view name, std::string_view pattern)
{
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        // Tries each length for the star, from nothing to the whole rest: Lang*.ini matches
        // lang_en.ini once the star has taken "_en". The loop includes name.size() so that a
        // trailing star also matches an empty rest.
        for (std::size_t i = 0; i <= name.size(); ++i)
            if (matches(name.substr(i), pattern.substr(1))) return true;
        return false;
    }
    if (name.empty()) return false;
    // tolower is undefined for negative values, which bytes above 127 become where char is signed.
    const char a = char(std::tolower(static_cast<unsigned char>(name[0])));
    const char b = char(std::tolower(static_cast<unsigned char>(pattern[0])));
    if (pattern[0] != '?' && a != b) return false;
    return matches(name.substr(1), pattern.substr(1));
}

// The language files write a line break as the four characters \r\n.
std::string unescape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t from = 0;
    // The search text is four characters long, so copying resumes four further on: in a\r\nb the
    // match is at 1 and the rest starts at 5.
    for (std::size_t pos; (pos = s.find("\\r\\n", from)) != std::string::npos; from = pos + 4)
        out.append(s, from, pos - from).append("\r\n");
    out.append(s, from, std::string::npos);
    return out;
}

// Forms are widgets: the menu items and other objects, most of a form's tree, are told
// apart by a flag instead of a cast through the class hierarchy.
PLanguageAware* asForm(QObject* o)
{
    return o != nullptr && o->isWidgetType() ? dynamic_cast<PLanguageAware*>(o) : nullptr;
}
} // namespace

PChartStringResource* PChartStringResource::Instance()
{
    return wkl::PSingletonHolder<PChartStringResource>::Instance();
}

std::string PChartStringResource::Folder() const
{
    if (!m_folder.empty()) return m_folder;
    return PModulePath::Folder();
}

// Yields 136 for Traditional Chinese, told by script or by territory, 134 for other Chinese and 0
// for the rest, to be compared with the $Charset$ values of the language files. A Hong Kong
// Chinese system gives 136, a German one 0.
int PChartStringResource::ScreenCharset()
{
    const int o = g_screenCharsetOverride.load();
    if (o != -2) return o;
    const QLocale l = QLocale::system();
    if (l.language() != QLocale::Chinese) return 0;
    if (l.script() == QLocale::TraditionalChineseScript || l.territory() == QLocale::Taiwan ||
        l.territory() == QLocale::HongKong || l.territory() == QLocale::Macao)
        return 136;
    return 134;
}

void PChartStringResource::SetScreenCharsetForTests(int charset) { g_screenCharsetOverride = charset; }

// The range test also covers -1, the mark for no language, so callers test for null instead of
// checking the index.
const PChartLanguageInfo* PChartStringResource::Current() const
{
    return m_current >= 0 && m_current < int(m_languages.size()) ? &m_languages[std::size_t(m_current)] : nullptr;
}

// The first language with exactly this charset wins. Failing that, a language with charset 0
// stands in, the last one if there are several; without one the result is -1.
int PChartStringResource::FindLanguage(int charset) const
{
    for (const auto& l : m_languages)
        if (l.charset == charset) return l.index;
    int english = -1;
    for (const auto& l : m_languages)
        if (l.charset == 0) english = l.index;
    return english;
}

// Clears the list, the choice and the texts before scanning, so a scan that finds nothing leaves
// no language instead of the old one. The pattern may carry a folder; without one, Folder() is
// searched.
void PChartStringResource::LoadLanguages(const std::string& patternIn, int charset)
{
    std::string pattern = patternIn.empty() ? "Lang*.ini" : patternIn;
    fs::path folder = fs::path(pattern).parent_path();
    const std::string namePattern = fs::path(pattern).filename().string();
    if (folder.empty()) folder = fs::path(Folder());

    m_languages.clear();
    m_current = -1;
    m_table.clear();
    std::vector<fs::path> found;
    std::error_code ec;
    // The error_code forms end the scan quietly when the folder cannot be read, where the plain
    // forms would throw.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && matches(it->path().filename().string(), namePattern))
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end()); // a stable order: by name
    for (const fs::path& file : found) {
        platform::IniFile ini(file);
        PChartLanguageInfo info;
        info.displayName = ini.readString("Config", "$DisplayName$");
        info.charset = ini.readInt("Config", "$Charset$", -1);
        info.fontSize = ini.readInt("Config", "$FontSize$", -1);
        info.fontName = ini.readString("Config", "$FontName$");
        info.fileName = file.string();
        // All four settings are required, with -1 marking an absent number. A file without them is
        // skipped before it takes an index.
        if (info.displayName.empty() || info.fontName.empty() || info.charset == -1 || info.fontSize == -1) continue;
        // A size out of range becomes 0, which TranslateOne takes as keeping the widget's own
        // size.
        if (info.fontSize < 0 || info.fontSize > kMaxLanguageFontSize) info.fontSize = 0;
        // The index has to equal the position in m_languages, since FindLanguage returns it and
        // m_current is used as a subscript.
        info.index = int(m_languages.size());
        m_languages.push_back(std::move(info));
    }
    if (charset == -1) charset = ScreenCharset();
    m_current = FindLanguage(charset);
    if (m_current != -1) LoadLanguageFile(m_languages[std::size_t(m_current)].fileName);
}

void PChartStringResource::SelectLanguage(int charset)
{
    if (charset == -1) charset = ScreenCharset();
    const int pos = FindLanguage(charset);
    if (pos == -1) return;
    LoadLanguageFile(m_languages[std::size_t(pos)].fileName);
    m_current = pos;
}

// Drops the old texts before anything can fail, so false means an empty table, in which GetString
// finds nothing and hands back its keys.
bool PChartStringResource::LoadLanguageFile(const std::string& fileName)
{
    m_table.clear();
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) return false;
    try {
        platform::IniFile ini{fs::path(fileName)};
        std::map<std::string, std::map<std::string, std::string>> table;
        for (const std::string& section : ini.sections()) {
            auto& keys = table[section];
            // Keys are converted as well as values, so that a lookup with real line breaks in the
            // key finds its entry.
            for (const auto& [key, value] : ini.sectionValues(section)) keys[unescape(key)] = unescape(value);
        }
        m_table = std::move(table);
        return true;
    } catch (const std::exception&) {
        // Never half a language: the table stays empty and the program's own texts show.
        platform::debugOutput("Invalid Language File");
        m_table.clear();
        return false;
    }
}

// The key doubles as the fallback text and comes back when no language is chosen or when the
// section, the key or a non-empty text is absent.
std::string PChartStringResource::GetString(const std::string& section, const std::string& key) const
{
    if (m_current == -1 || key.empty()) return key;
    const auto s = m_table.find(section);
    if (s == m_table.end()) return key;
    const auto k = s->second.find(key);
    if (k == s->second.end() || k->second.empty()) return key;
    return k->second;
}

// Looks upward for the nearest enclosing form first, because a control's key begins with its
// form's class name and the given component may lie deep inside one.
void PChartStringResource::TranslateComponent(QObject* component)
{
    if (!component) return;
    PLanguageAware* owner = nullptr;
    for (QObject* o = component->parent(); o && !owner; o = o->parent()) owner = asForm(o);
    translateTree(component, owner);
}

// A form hears WM_LANGUAGE_CHANGING before anything in it is touched and WM_LANGUAGE_CHANGED after
// its whole subtree is done, so a nested form's pair falls within its parent's. A nested form
// becomes the owner for its own children.
void PChartStringResource::translateTree(QObject* component, PLanguageAware* owner)
{
    PLanguageAware* form = asForm(component);
    if (form) form->LanguageMessage(WM_LANGUAGE_CHANGING);
    TranslateOne(component, form, owner);
    // Children in the owner's order; a copy, since translation may add or remove some.
    const QObjectList children = component->children();
    for (QObject* child : children) translateTree(child, form ? form : owner);
    if (form) form->LanguageMessage(WM_LANGUAGE_CHANGED);
}

void PChartStringResource::TranslateOne(QObject* component, PLanguageAware* form, PLanguageAware* owner)
{
    const PChartLanguageInfo* lang = Current();
    auto* widget = qobject_cast<QWidget*>(component);
    // QLabel derives from QFrame and has to be excluded, or each label would be given the font as
    // if it were a panel.
    if (lang && widget && (form || (widget->inherits("QFrame") && !qobject_cast<QLabel*>(widget)))) {
        // Forms and panels take the language's font.
        QFont f = widget->font();
        f.setFamily(QString::fromStdString(lang->fontName));
        if (lang->fontSize > 0) f.setPointSize(lang->fontSize);
        widget->setFont(f);
    }

    QString caption;
    std::function<void(const QString&)> setCaption;
    if (form && widget) {
        caption = widget->windowTitle();
        setCaption = [widget](const QString& t) { widget->setWindowTitle(t); };
    } else if (auto* label = qobject_cast<QLabel*>(component)) {
        caption = label->text();
        setCaption = [label](const QString& t) { label->setText(t); };
    } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
        caption = button->text();
        setCaption = [button](const QString& t) { button->setText(t); };
    } else if (auto* action = qobject_cast<QAction*>(component)) {
        caption = action->text();
        setCaption = [action](const QString& t) { action->setText(t); };
    } else {
        return;
    }
    std::string key;
    if (form) {
        key = form->FormClassName();
    } else {
        // An unnamed component has no key to look up, so it keeps its caption.
        if (component->objectName().isEmpty()) return;
        // A button named okButton in a form whose class name is TDemoForm gets the key
        // TDemoForm.okButton; with no form around it the key is just okButton.
        if (owner) key = std::string(owner->FormClassName()) + ".";
        key += component->objectName().toStdString();
    }
    // Creates the section when the language file has none, so that captions can be recorded in it
    // below.
    auto& section = m_table["ChartControlCaption"];
    // A missing or empty text is filled with the component's present caption, which a later pass
    // then finds under the same key. Loading a language file clears these recorded captions with
    // the rest of the table.
    const auto it = section.find(key);
    if (it != section.end() && !it->second.empty()) setCaption(QString::fromStdString(it->second));
    else section[key] = caption.toStdString();
}
