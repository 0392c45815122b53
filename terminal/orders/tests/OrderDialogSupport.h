#pragma once

// A hub with the order entry part over a core of the test's choice, a recording message
// box, and helpers to reach the order dialog's controls by their ids.
#include "orders/CCreateOrder.h"
#include "orders/CFinanceEdit.h"
#include "orders/RegisterOrders.h"

#include "app/Profile.h"
#include "app/TerminalParts.h"
#include "frame/PaneDialogEx.h"
#include "hub/CTaskManager.h"
#include "hub/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class RecordingMessageBox : public IMessageBox
{
public:
    void information(QWidget*, const QString& text, const QString&) override { texts << text; }
    bool askOkCancel(QWidget*, const QString& text, const QString&, bool) override
    {
        texts << text;
        return false;
    }
    QStringList texts;
};

class HubWithOrders
{
    QTemporaryDir m_dir;
    Profile m_profile;

public:
    explicit HubWithOrders(ITradeCore& core)
        : m_profile(std::filesystem::path(m_dir.path().toStdString()) / "profile.store")
    {
        TerminalParts parts;
        RegisterOrders(parts);
        hub = std::make_unique<CTaskManager>(m_profile, std::move(parts));
        hub->setCore(&core);
        hub->CreatePanes();
        setMessageBox(&messages);
    }
    ~HubWithOrders()
    {
        setMessageBox(nullptr);
        for (CCreateOrder* d : std::vector<CCreateOrder*>(CCreateOrder::OpenOrderDialogs()))
            delete d;
        // Without a frame the hub's panes have no parent to free them.
        for (CPaneDialogEx* pane : hub->allPanes())
            delete pane;
        hub.reset();
    }

    // Opens a new order dialog through the hub; null when none opened.
    CCreateOrder* open(const std::wstring& contract, int kind, int side, int amount = 1, int mode = 0)
    {
        const auto before = CCreateOrder::OpenOrderDialogs().size();
        hub->ShowOrderDialog(contract, kind, side, std::nullopt, amount, mode);
        const auto& open = CCreateOrder::OpenOrderDialogs();
        return open.size() > before ? open.back() : nullptr;
    }

    RecordingMessageBox messages;
    std::unique_ptr<CTaskManager> hub;
};

template <class T>
T* ctl(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QStringLiteral("ctl_%1").arg(id));
}

inline void typeInto(QWidget* dialog, int id, const QString& text)
{
    auto* edit = ctl<CFinanceEdit>(dialog, id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

inline void setCombo(QWidget* dialog, int id, const QString& text)
{
    auto* box = ctl<QComboBox>(dialog, id);
    if (box->isEditable()) {
        box->setEditText(text);
        return;
    }
    const int index = box->findText(text);
    box->setCurrentIndex(index);
    emit box->activated(index);
}
