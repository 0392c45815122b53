#pragma once

#include <QWidget>

class CGlentaListCtrl;
class ITraderManager;

// The message log in the middle of the main frame: one list of messages and their times,
// the newest on top; never cleared while the terminal runs.
class CActionWnd : public QWidget
{
    Q_OBJECT
public:
    CActionWnd(ITraderManager* manager, QWidget* parent);

    // Header captions of a language; other values do nothing.
    void SwitchLanguage(int language);
    void AddLine(const QString& text, const QString& time);
    CGlentaListCtrl* list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CGlentaListCtrl* m_list;
    ITraderManager* m_pManager;
};

// The document view: holds the message log over its whole client area.
class CVUKAView : public QWidget
{
    Q_OBJECT
public:
    CVUKAView(ITraderManager* manager, QWidget* parent);
    CActionWnd* log() const { return m_log; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CActionWnd* m_log;
};
