#pragma once

#include "AccountSearchModel.h"

#include <QDialog>

class CGlentaListCtrl;
class QLineEdit;
class QPushButton;

// The account search: the typed text is completed from the sorted account codes and the
// list follows the typing. One box lives for the whole run; its codes are replaced at
// every login and its last choice is kept from one run to the next.
class CSearchBox : public QDialog
{
    Q_OBJECT
public:
    explicit CSearchBox(QWidget* parent = nullptr);
    ~CSearchBox() override;

    void setItems(const QStringList& codes);
    QStringList items() const;
    // The code chosen last (the result of a search).
    QString chosen() const;
    // The main frame, set by the opener before each run; with `topMost` the box stays
    // above the frame's panes taken out onto the desktop.
    void setFrame(QWidget* frame, bool topMost);

    // Runs the box modally: the chosen code after OK, an empty text after Cancel.
    QString search();

    QLineEdit* edit() const { return m_edit; }
    CGlentaListCtrl* list() const { return m_list; }

    // Sorts the codes, fills the list and focuses the edit box (the opening step).
    void open() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void textChanged();
    void showUpdate(const AccountSearchModel::EditUpdate& update);
    void syncSelection();
    void layoutChildren();

    AccountSearchModel m_model;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    CGlentaListCtrl* m_list = nullptr;
    QWidget* m_pFrame = nullptr;
    bool m_showing = false;
};
