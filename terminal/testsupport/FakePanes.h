/*
 * Lets hub code run against panes, a main frame and order dialogs that keep just what a test needs
 * to look at. Panes built with the same PaneLog write into one list, so a test can check the order
 * of calls across panes as well as within one. The working, pending and history panes also hold
 * sets of order numbers, which decide what their removals return. The frame and the dialogs record
 * into their own fields instead. The panes hold the log by reference, so it must outlive them.
 */
#pragma once

#include "frame/PaneDialogEx.h"
#include "hub/IMainFrame.h"
#include "hub/OrderDialogs.h"
#include "hub/PaneInterfaces.h"

#include <QApplication>
#include <QMainWindow>
#include <QThread>

#include <set>
#include <string>
#include <vector>

// Panes that log what the hub asks of them ("W+ 7" insert into working orders, ...) and
// check that they are called on the user-interface thread.
struct PaneLog
{
    std::vector<std::string> lines;
    // Calls from a wrong thread are counted rather than stopped, so a test has to check this
    // number itself.
    int offThread = 0;
    // Needs a living QApplication, since qApp is null without one. A call from another thread is
    // still logged after being counted. The list has no lock, so calls must not overlap.
    void add(const std::string& line)
    {
        if (QThread::currentThread() != qApp->thread())
            ++offThread;
        lines.push_back(line);
    }
};

inline std::string no(const COrder& o) { return std::to_string(o.order_no); }

// Acts as its own quote listener, which gives the hub a valid adapter to register; quotes that
// arrive are dropped without a log line.
class FakeWorkingPane : public CPaneDialogEx, public IWorkingOrderPane, public IWHClientAdapter
{
public:
    FakeWorkingPane(ITraderManager& hub, PaneLog& log) : CPaneDialogEx(hub, "WorkingOrder", 201, nullptr), m_log(log) {}
    std::set<int> orders;
    // The set holds a number once, however often it is inserted: inserting order 7 twice logs "W+
    // 7" twice, but one removal takes it out.
    void InsertOrder(const COrder& o) override { m_log.add("W+ " + no(o)); orders.insert(o.order_no); }
    // Logged before the lookup, so an attempt that finds nothing is visible too. The result is
    // true just when the order was held.
    bool RemoveOrder(const COrder& o) override { m_log.add("W- " + no(o)); return orders.erase(o.order_no) > 0; }
    void ClearOrders() override { m_log.add("W clear"); orders.clear(); }
    IWHClientAdapter* QuoteListener() override { return this; }
    int ReceiveWHData(const CFidData*) override { return 0; }
private:
    PaneLog& m_log;
};

class FakePendingPane : public CPaneDialogEx, public IPendingOrderPane
{
public:
    FakePendingPane(ITraderManager& hub, PaneLog& log) : CPaneDialogEx(hub, "PendingOrder", 218, nullptr), m_log(log) {}
    std::set<int> orders;
    void InsertOrder(const COrder& o) override { m_log.add("P+ " + no(o)); orders.insert(o.order_no); }
    bool RemoveOrder(const COrder& o) override { m_log.add("P- " + no(o)); return orders.erase(o.order_no) > 0; }
    void ClearOrders() override { m_log.add("P clear"); orders.clear(); }
    // Answers from the set and writes no log line, so the hub may ask freely without disturbing an
    // expected sequence.
    bool IsTreeEmpty() const override { return orders.empty(); }
private:
    PaneLog& m_log;
};

class FakeHistoryPane : public CPaneDialogEx, public ITradeHistoryPane
{
public:
    FakeHistoryPane(ITraderManager& hub, PaneLog& log) : CPaneDialogEx(hub, "TradeHistory", 202, nullptr), m_log(log) {}
    std::set<int> done;
    // Done orders are remembered, while withdrawn and rejected ones are just logged. After
    // AddWithdrawn for order 7 alone, RemoveDone for 7 therefore returns false.
    void AddDone(const COrder& o) override { m_log.add("H done " + no(o)); done.insert(o.order_no); }
    void AddWithdrawn(const COrder& o) override { m_log.add("H withdrawn " + no(o)); }
    void AddRejected(const COrder& o) override { m_log.add("H rejected " + no(o)); }
    bool RemoveDone(const COrder& o) override { m_log.add("H -done " + no(o)); return done.erase(o.order_no) > 0; }
    void ClearAll() override { m_log.add("H clear"); done.clear(); }
private:
    PaneLog& m_log;
};

class FakePositionPane : public CPaneDialogEx, public IOpenPositionPane
{
public:
    FakePositionPane(ITraderManager& hub, PaneLog& log) : CPaneDialogEx(hub, "OpenPosition", 199, nullptr), m_log(log) {}
    // Logs that a change arrived, not its contents.
    void OnPositionChange(const CPosition&) override { m_log.add("O position"); }
    // Narrows the text character by character, which suits plain ASCII codes: "A1001" is logged as
    // "O filter A1001".
    void SetAccountFilter(const std::wstring& a) override { m_log.add("O filter " + std::string(a.begin(), a.end())); }
    void ClearList() override { m_log.add("O clear"); }
    void ResetCurrentRow() override { m_log.add("O row -1"); }
    void Refresh() override { m_log.add("O refresh"); }
private:
    PaneLog& m_log;
};

class FakeSummaryPane : public CPaneDialogEx, public ISummaryPane
{
public:
    FakeSummaryPane(ITraderManager& hub, PaneLog& log) : CPaneDialogEx(hub, "Summary", 200, nullptr), m_log(log) {}
    void OnSummaryChange(const CSummary&) override { m_log.add("S summary"); }
    void BuildAccountMenu() override { m_log.add("S menu"); }
    void RemoveUserMenu() override { m_log.add("S -menu"); }
    void SetAccountText(const std::wstring& t) override { m_log.add("S text " + std::string(t.begin(), t.end())); }
    void ClearList() override { m_log.add("S clear"); }
    void Refresh() override { m_log.add("S refresh"); }
private:
    PaneLog& m_log;
};

// The frame as the hub sees it.
class FakeFrame : public IMainFrame
{
public:
    std::vector<std::pair<std::wstring, std::wstring>> logLines; // newest last
    std::vector<std::pair<int, int>> popups;                      // order no, kind
    std::vector<std::pair<int, int>> netStates;
    std::wstring userId;
    bool all = false;
    bool minimized = false;
    int relabels = 0;
    // No real window stands behind this frame, so callers get null here.
    QMainWindow* mainWindow() override { return nullptr; }
    void OnNetStatus(int c, int s) override { netStates.emplace_back(c, s); }
    void PostOrderMessage(const COrder& o, int kind) override { popups.emplace_back(o.order_no, kind); }
    void RelabelRibbon(int) override { ++relabels; }
    // Kept so that UserId returns what was last set.
    void SetCredentials(const std::wstring& u) override { userId = u; }
    std::wstring UserId() const override { return userId; }
    void SetStatusAccount(const std::wstring&, const std::wstring&) override {}
    bool AllAccounts() const override { return all; }
    void SetAllAccounts(bool a) override { all = a; }
    bool PanesTakenOut() const override { return false; }
    // Stores the text and the time as given, repeats included, and reports success.
    bool AddLogLine(const std::wstring& t, const std::wstring& time) override
    {
        logLines.emplace_back(t, time);
        return true;
    }
    void SwitchLogLanguage(int) override {}
    void ShowMinimizedState(bool m) override { minimized = m; }
    QByteArray SaveDockLayout() override { return {}; }
    bool RestoreDockLayout(const QByteArray&) override { return true; }
};

// The order dialogs as the hub uses them.
class FakeOrderDialogs : public IOrderDialogs
{
public:
    std::vector<OrderRequest> opened;
    // A refused request is still added to opened, so a test can see both the attempt and the
    // refusal.
    bool refuseOpen = false;
    bool modifyOk = true;
    QString quickRefusal;
    std::vector<std::wstring> codes;
    bool OpenOrderDialog(const OrderRequest& r, bool) override
    {
        opened.push_back(r);
        return !refuseOpen;
    }
    // The cached order is copied out unchanged even when modifyOk is false, so the return value
    // alone tells acceptance from cancelling.
    bool RunModifyDialog(const COrder& cached, COrder& built) override
    {
        built = cached;
        return modifyOk;
    }
    // Answers like a user who confirms, with fixed values a test can look for: mode 1 and 2.5
    // pips.
    bool RunTradeOption(int& mode, double& pips) override
    {
        mode = 1;
        pips = 2.5;
        return true;
    }
    std::optional<std::wstring> RunSearchAccount() override { return std::wstring(L"A1002"); }
    void SetAccountCodes(const std::vector<std::wstring>& c) override { codes = c; }
    // Returns whatever text the test put in quickRefusal, which starts out empty; the order itself
    // is not examined.
    QString CheckQuickOrder(const COrder&) override { return quickRefusal; }
    void SwitchLanguage(int) override {}
    void CloseAll() override { ++closeAllCalls; }
    int closeAllCalls = 0;
};
