#pragma once

#include <QDialog>
#include <QTextBrowser>

#include <atomic>
#include <memory>
#include <string>

class QPushButton;

// A read-only page view inside a dialog, fed by https requests made off the UI thread.
// Links that begin with "app:" (any case) are not followed; their rest goes to the
// application-command handler.
class CHtmlCtrl : public QTextBrowser
{
    Q_OBJECT
public:
    CHtmlCtrl(std::string caFile, QWidget* parent);
    ~CHtmlCtrl() override;
    void Navigate(const QString& url);
    QString currentUrl() const { return m_url; }
    bool loading() const { return m_loading; }
    // The application commands of "app:" links: "print" (any case) prints the page shown;
    // the others do nothing.
    virtual void OnAppCmd(const QString& command);
    // Asks for a printer and prints the page shown on it; false when the user cancels.
    bool PrintPage();
    QString lastAppCommand() const { return m_lastAppCommand; }

signals:
    void pageLoaded(bool ok);

private:
    void onAnchor(const QUrl& url);

    std::string m_caFile;
    QString m_url;
    QString m_lastAppCommand;
    bool m_loading = false;
    std::shared_ptr<std::atomic<int>> m_generation;
};

// The broker's disclaimer: the page and Accept/Cancel in the chosen language.
class CDisclaimer : public QDialog
{
    Q_OBJECT
public:
    CDisclaimer(int language, const QString& url, const std::string& caFile, QWidget* parent);
    CHtmlCtrl* browser() const { return m_browser; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    CHtmlCtrl* m_browser;
    QPushButton* m_accept;
    QPushButton* m_cancel;
};

// The disclaimer address for a user and a language: the site + "/Lirra2/Forex/Dunmarl/"
// + "BullionDisclaimer.asp" (users whose id starts with "B") or "ForexDisclaimer.asp"
// + "?Lang=" + en-US, zh-CN or zh-TW. Empty for another language.
QString DisclaimerUrl(const QString& site, const QString& userId, int language);
