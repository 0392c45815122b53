#pragma once

#include "PriceBoard.h"
#include "QuoteInbox.h"

#include "frame/PaneDialogEx.h"
#include "hub/PaneInterfaces.h"

#include <memory>

class CGlentaListCtrl;
class CSymbolViewCtrl;
class QMainWindow;
class QMenu;

// The price board: one row per contract with bid, offer, spread, high, low, open, close
// and time; bid, offer and spread flash on a change and open the order dialog on a click.
class CContractListWnd : public CPaneDialogEx, public IPriceBoardPane
{
    Q_OBJECT
public:
    static CContractListWnd* create(ITraderManager& hub, QMainWindow* frame);
    ~CContractListWnd() override;

    void InsertContract(const std::wstring& contract) override;
    void RemoveContract(const std::wstring& contract) override;
    void RemoveAll() override;
    IWHClientAdapter* QuoteListener() override { return m_quotes.get(); }
    void SwitchLanguage(int language) override;

    // A click (or double click) on a cell of the list.
    void OnCellClick(int row, int column, bool doubleClick);
    // Context-menu commands 0..6 on the row kept at the right-click.
    void OnMenuCommand(int command);
    bool OpenContextMenu(const QPoint& viewportPoint, bool show = true);

    void applyQuotes(const std::vector<QuoteInbox::Field>& fields);
    CGlentaListCtrl& list() const { return *m_list; }
    const panes::PriceBoardModel& model() const { return m_model; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CContractListWnd(ITraderManager& hub, QWidget* parent);
    void ensureRegistered();

    CGlentaListCtrl* m_list;
    QMenu* m_menu;
    int m_menuRow = -1;
    panes::PriceBoardModel m_model;
    std::unique_ptr<QuoteInbox> m_quotes;
    bool m_registered = false; // registered during this turn of the event loop
    bool m_fitted = false;     // columns fitted to the first quote texts
};

// The quote-tile pane: one tile per contract; the BUY and SELL blocks open the order
// dialog. It stays registered with the core while hidden or reattached; it unregisters
// at logout (by the hub) and when it goes.
class CContractViewWnd : public CPaneDialogEx, public IQuoteTilePane, private IWHClientAdapter
{
    Q_OBJECT
public:
    static CContractViewWnd* create(ITraderManager& hub, QMainWindow* frame);
    ~CContractViewWnd() override;

    bool HasBoard() const override { return m_board != nullptr; }
    void InsertContract(const std::wstring& contract) override;
    void RemoveContract(const std::wstring& contract) override;
    void RemoveAll() override;
    IWHClientAdapter* QuoteListener() override { return this; }
    void SwitchLanguage(int language) override;

    void OnBlockClick(const QString& key, int block, bool doubleClick);
    void OnMenuCommand(int command); // 100..106 on the tile kept at the right-click
    CSymbolViewCtrl& board() const { return *m_board; }

private:
    CContractViewWnd(ITraderManager& hub, QWidget* parent);
    int ReceiveWHData(const CFidData* data) override; // any thread
    void ensureRegistered();

    CSymbolViewCtrl* m_board;
    QMenu* m_menu;
    QString m_menuKey;
    bool m_registered = false; // registered during this turn of the event loop
};
