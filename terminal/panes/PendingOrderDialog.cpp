/*
 * Shows one order that waits for approval and sends the supervisor's decision to the hub. The
 * constructor fills the details at once and then starts loading the account's positions. Loading,
 * approving and rejecting all go through runBusy, which runs one call at a time on m_worker and
 * posts its result back to the UI thread. While m_busy is set the buttons are off and reject does
 * nothing. A successful decision accepts the dialog.
 */
#include "PendingOrderDialog.h"

#include "PaneLook.h"
#include "PaneText.h"

#include "app/StringTable.h"
#include "frame/CommandButton.h"
#include "hub/ITraderManager.h"
#include "hub/UiServices.h"

#include <GlentaCtrl/GlentaListCtrl.h>

#include <QApplication>
#include <QHeaderView>
#include <QMetaObject>
#include <QResizeEvent>

CPendingOrder::CPendingOrder(COrder order, ITraderManager& hub, QWidget* parent)
    : QDialog(parent), m_order(std::move(order)), m_hub(hub)
{
    setWindowTitle(QStringLiteral("Penging Order"));
    m_details = new CGlentaListCtrl(this, CGlentaListCtrl::Creation::Attached);
    m_details->GetHeaderCtrl()->hide();
    m_details->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_details->InsertColumn(0, QString(), glenta::LVCFMT_CENTER, 300);
    m_details->InsertColumn(1, QString(), glenta::LVCFMT_CENTER, 300);
    m_details->SetExtendedStyle(glenta::LVS_EX_FULLROWSELECT | glenta::LVS_EX_TRACKSELECT | glenta::LVS_EX_DOUBLEBUFFER);
    m_positions = new CGlentaListCtrl(this, CGlentaListCtrl::Creation::Attached);
    m_positions->SetSortHeader(false);
    m_positions->SetExtendedStyle(glenta::LVS_EX_FULLROWSELECT | glenta::LVS_EX_TRACKSELECT | glenta::LVS_EX_DOUBLEBUFFER);
    // These seven columns are the ones resizeEvent sizes by index 0 to 6, so the two places must
    // change together.
    for (int id : {118, 119, 120, 121, 124, 125, 126})
        m_positions->InsertColumn(m_positions->GetColumnCount(), LoadResString(id), glenta::LVCFMT_LEFT, 100);
    m_approve = new CCommandButton(QStringLiteral("Approve"), QString(), this);
    m_reject = new CCommandButton(QStringLiteral("Reject"), QString(), this);
    connect(m_approve, &QAbstractButton::clicked, this, &CPendingOrder::OnApprove);
    connect(m_reject, &QAbstractButton::clicked, this, &CPendingOrder::OnReject);

    const auto rows = panes::ApprovalDetailRows(m_order);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        m_details->InsertItem(i, rows[static_cast<std::size_t>(i)].first);
        m_details->SetItemText(i, 1, rows[static_cast<std::size_t>(i)].second);
    }
    resize(600, 380);

    // The open positions of the order's account: a web call, off the UI thread.
    const std::wstring account = m_order.accode;
    // Has to follow the creation of the buttons, because runBusy disables them through setBusy.
    runBusy([this, account] { return panes::Q(m_hub.GetOpenPosition_All(account)); },
            [this](const QString& text) { FillPositions(text); });
}

CPendingOrder::~CPendingOrder()
{
    // Waits for a running call, since its lambda uses this and m_hub. A result that is posted but
    // not yet handled is dropped by Qt together with its receiver.
    if (m_worker.joinable())
        m_worker.join();
}

template <typename Work, typename Done> void CPendingOrder::runBusy(Work work, Done done)
{
    // A call asked for while another runs is ignored, not queued.
    if (m_busy)
        return;
    // Not busy means the last worker has already posted its result, so this waits only for that
    // thread to end.
    if (m_worker.joinable())
        m_worker.join();
    setBusy(true);
    m_worker = std::jthread([this, work, done]() mutable {
        // This default stands when work throws: false for a decision, which then takes the failure
        // path, and an empty text for the positions.
        auto result = decltype(work()){};
        try {
            result = work();
        } catch (...) {
        }
        // The dialog does not go while busy (its destructor joins this thread).
        QMetaObject::invokeMethod(
            this,
            [this, done, result]() mutable {
                // Cleared before done runs, so a failed decision shows its message with the
                // buttons already enabled for another try.
                setBusy(false);
                done(result);
                emit callFinished();
            },
            Qt::QueuedConnection);
    });
}

void CPendingOrder::setBusy(bool busy)
{
    m_busy = busy;
    m_approve->setEnabled(!busy);
    m_reject->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void CPendingOrder::FillPositions(const QString& text)
{
    ITradeCore* core = m_hub.GetTradeCore();
    m_positions->DeleteAllItems();
    const auto rows = panes::ApprovalPositionRows(
        text,
        [core](const QString& contract) {
            panes::QuotePair q;
            // Without a core the pair keeps its default values.
            if (core) {
                q.bid = panes::ValueOf(panes::Q(core->GetFidValue(contract.toStdWString(), FieldId::Bid)));
                q.offer = panes::ValueOf(panes::Q(core->GetFidValue(contract.toStdWString(), FieldId::Offer)));
            }
            return q;
        },
        panes::Q(m_order.contract));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const auto& row = rows[static_cast<std::size_t>(i)];
        if (row.highlight)
            m_positions->SetHighLightColor(QColor(255, 128, 128), i);
        m_positions->InsertItem(i, row.cells.value(0));
        for (int c = 1; c < row.cells.size(); ++c)
            m_positions->SetItemText(i, c, row.cells[c]);
    }
    // Fits up to 20 rows to their contents; the next resizeEvent puts equal widths back.
    FitColumns(*m_positions);
}

void CPendingOrder::OnApprove()
{
    // The hub takes a number, so the leading integer of the code text is used: "4711" gives 4711.
    const int orderNo = static_cast<int>(panes::IntOf(panes::Q(m_order.order_code)));
    runBusy([this, orderNo] { return m_hub.ApproveOrder(orderNo, L"SUV Approve."); },
            [this](bool ok) {
                if (ok)
                    accept();
                else
                    messageBox().information(this, QStringLiteral("The order could not be approved."),
                                             QStringLiteral("Penging Order"));
            });
}

void CPendingOrder::OnReject()
{
    const int orderNo = static_cast<int>(panes::IntOf(panes::Q(m_order.order_code)));
    ITradeCore* core = m_hub.GetTradeCore();
    // Read before the worker starts, so its lambda carries a plain copy of the user and needs no
    // core pointer; empty without a core.
    const std::wstring user = core ? core->GetUserID() : std::wstring();
    runBusy([this, orderNo, user] { return m_hub.RejectOrder(orderNo, L"SUV Reject.", user); },
            [this](bool ok) {
                if (ok)
                    accept();
                else
                    messageBox().information(this, QStringLiteral("The order could not be rejected."),
                                             QStringLiteral("Penging Order"));
            });
}

// QDialog sends both Escape and the window's close button here, so this one check keeps the dialog
// open during a call. accept does not pass through it.
void CPendingOrder::reject()
{
    if (m_busy)
        return; // a web call is on its way; the dialog closes after it
    QDialog::reject();
}

void CPendingOrder::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Fixed bands: 184 pixels of details and 40 of buttons, so the positions start at 224. At 600
    // by 380 the list is 380 - 224 = 156 high and each column 600 / 7 = 85 wide. In a window lower
    // than 224 its height stays 0 instead of turning negative.
    const int cx = width();
    const int cy = height();
    m_details->setGeometry(0, 0, cx, 184);
    m_details->SetColumnWidth(0, cx / 2);
    m_details->SetColumnWidth(1, cx / 2);
    m_approve->setGeometry(0, 184, cx / 2, 40);
    m_reject->setGeometry(cx / 2, 184, cx / 2, 40);
    m_positions->setGeometry(0, 224, cx, std::max(0, cy - 224));
    for (int i = 0; i < 7; ++i)
        m_positions->SetColumnWidth(i, cx / 7);
}
