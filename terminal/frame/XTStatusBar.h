#pragma once

#include <QStatusBar>

class QLabel;
class QToolButton;

// The status bar: user, account name and code on the left; the "Net Status" group (one
// button per broker channel) and the server time on the right.
class CXTStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit CXTStatusBar(QWidget* parent = nullptr);

    void SetUser(const QString& text);
    void SetAccount(const QString& name, const QString& code);
    void SetTime(const QString& text); // "Server Time:%s."
    // The channel buttons 2319, 2320, 2321 (channel 0, 1, 2).
    QToolButton* netButton(int channel) const;
    void setNetState(int channel, int state, const QString& tip);

    QString userText() const;
    QString accountNameText() const;
    QString accountCodeText() const;
    QString timeText() const;

signals:
    void netButtonClicked(int commandId);

private:
    QLabel* m_user;
    QLabel* m_accountName;
    QLabel* m_accountCode;
    QLabel* m_time;
    QToolButton* m_net[3];
};
