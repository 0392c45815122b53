#pragma once

#include <QDialog>
#include <QUrl>

class QTextBrowser;

// The terminal's help: a short page of its own (the main window, order types, charts,
// shortcuts), built into the program in each language, shown in a window of its own
// beside the main one.
class CHelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent);

    // Shows and raises the window with the page of a language (0 English, 1 simplified
    // and 2 traditional Chinese; another value shows the English page).
    void ShowPage(int language);
    QTextBrowser* browser() const { return m_browser; }

    static QUrl PageUrl(int language);

private:
    QTextBrowser* m_browser;
};
