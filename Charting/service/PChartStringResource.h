#pragma once

#include <map>
#include <string>
#include <vector>

class QObject;
class QWidget;

// Window messages a form receives around its translation.
inline constexpr int WM_LANGUAGE_CHANGING = 2023; // WM_USER + 999
inline constexpr int WM_LANGUAGE_CHANGED = 2024;  // WM_USER + 1000

// One language file found in the control's folder.
struct PChartLanguageInfo {
    int index = 0;
    std::string displayName;
    std::string fileName;
    int charset = 0;
    int fontSize = 0; // points; 0: the forms keep their size
    std::string fontName;
};

// The largest font size a language file may give the forms; a larger (or a negative)
// one is not applied.
inline constexpr int kMaxLanguageFontSize = 72;

// A form of the chart control that takes part in translation: it is keyed by its class
// name and told before and after its texts change.
class PLanguageAware {
public:
    virtual ~PLanguageAware() = default;
    virtual const char* FormClassName() const = 0;
    virtual void LanguageMessage(int message) {}
};

// The control's language texts: lists the language files ("Lang*.ini", matched without
// case) in the control's folder, loads one into a section -> key -> text table, looks
// texts up and translates a tree of widgets. One object per process
// (wkl::PSingletonHolder<PChartStringResource>); used on the UI thread only.
class PChartStringResource {
public:
    static PChartStringResource* Instance();

    // Pattern empty: "Lang*.ini"; a pattern without a folder is looked for in Folder().
    // Charset -1: the screen's.
    void LoadLanguages(const std::string& pattern = {}, int charset = -1);
    void SelectLanguage(int charset = -1);
    bool LoadLanguageFile(const std::string& fileName);
    std::string GetString(const std::string& section, const std::string& key) const;
    // The translation of a program text: GetString("Chart", text).
    std::string Tr(const std::string& text) const { return GetString("Chart", text); }
    void TranslateComponent(QObject* component);

    const std::vector<PChartLanguageInfo>& Languages() const { return m_languages; }
    int CurrentLanguage() const { return m_current; }
    const PChartLanguageInfo* Current() const;

    // The folder searched for a pattern without one (default: the control's module
    // folder, PModulePath).
    std::string Folder() const;
    void SetFolder(const std::string& folder) { m_folder = folder; }
    // The character set of the screen: 134 for a Simplified Chinese system locale, 136
    // for a Traditional Chinese one, else 0. Tests may replace it.
    static int ScreenCharset();
    static void SetScreenCharsetForTests(int charset);

    // Language search: the first entry of this charset, else the last of charset 0, else -1.
    int FindLanguage(int charset) const;

private:
    // Translates component and its tree; owner: the nearest form above component.
    void translateTree(QObject* component, PLanguageAware* owner);
    // form: component as a form, or null; owner as above.
    void TranslateOne(QObject* component, PLanguageAware* form, PLanguageAware* owner);

    std::vector<PChartLanguageInfo> m_languages;
    int m_current = -1;
    std::map<std::string, std::map<std::string, std::string>> m_table;
    std::string m_folder;
};
