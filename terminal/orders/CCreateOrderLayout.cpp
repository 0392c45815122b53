// The order dialog's face: the controls each order type shows and where, and the rules
// that enable the legs, the pip boxes and the trailing stop's moves.
#include "orders/CCreateOrder.h"

#include "orders/CFinanceEdit.h"
#include "orders/CreateOrderControlIds.h"
#include "orders/OrderLayouts.h"

#include "app/StringTable.h"
#include "hub/ITraderManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

using namespace order_entry;
using namespace create_order;

namespace {

// One pixel past the control's last column, so a control moved to this x touches its neighbour
// without covering it: x 100 and width 40 give 140. bottomOf does the same downwards.
int rightOf(const QWidget* c) { return c->x() + c->width(); }
int bottomOf(const QWidget* c) { return c->y() + c->height(); }

} // namespace

// Turns the dialog into the form of one order type, following its OrderLayout entry. The blocks
// depend on their order: several rows take their place from controls moved just before, and the
// enabling rules at the end read check boxes that may have been cleared on the way. Only controls
// that the layout shows are moved, so a hidden row keeps its old place.
void CCreateOrder::applyLayout(int orderType)
{
    const OrderLayout& l = LayoutFor(orderType);
    setWindowTitle(LoadResString(l.titleId));
    static_cast<QRadioButton*>(control(l.radioId))->setChecked(true);
    auto* group = control(1044);
    group->resize(group->width(), l.groupHeight);
    auto showAll = [this](const auto& ids, bool visible) {
        for (int id : ids)
            control(id)->setVisible(visible);
    };

    showAll(kRateRow, l.rateShown);
    m_rate->setEnabled(l.rateEnabled);
    control(1006)->setEnabled(l.rateEnabled);

    showAll(kOrderKindRow, l.orderTypeRow);
    if (l.orderTypeRow) {
        control(1059)->move(control(1041)->x(), 195);
        m_orderKind->move(m_rate->x(), 190);
    }

    showAll(kDayRow, l.dayRow != DayRowPlace::Hidden);
    if (l.dayRow != DayRowPlace::Hidden) {
        // Label and box are taken from the same row, rate or amount, so the day row lines up with
        // the row above it. A label whose bottom is at 100 puts the day label at 115.
        QWidget* label = control(l.dayRow == DayRowPlace::UnderRate ? 1041 : 1040);
        QWidget* box = l.dayRow == DayRowPlace::UnderRate ? static_cast<QWidget*>(m_rate) : m_amount;
        control(1042)->move(label->x(), bottomOf(label) + 15);
        m_gtc->move(box->x(), bottomOf(box) + 6);
    }

    showAll(kTriggerRow, l.triggerRow);

    showAll(kMaxPipsRow, l.maxPips != MaxPipsPlace::Hidden);
    // Must come after the order kind block, because it reads where m_orderKind now stands. With
    // the selector at y 190 the check box goes to 192 and the edit back up to 190, level with the
    // selector.
    if (l.maxPips == MaxPipsPlace::RightOfSelector) {
        m_maxPipsBox->move(rightOf(m_orderKind) + 5, m_orderKind->y() + 2);
        m_maxPips->move(rightOf(m_maxPipsBox) + 5, m_maxPipsBox->y() - 2);
    } else if (l.maxPips == MaxPipsPlace::RightOfTrigger) {
        m_maxPipsBox->move(rightOf(m_trigger) + 5, m_trigger->y());
        m_maxPips->move(rightOf(m_maxPipsBox) + 5, m_maxPipsBox->y());
    }
    // Done for every layout, so the spin button stays against the edit's right edge wherever the
    // edit is.
    control(1012)->move(rightOf(m_maxPips), m_maxPips->y());

    showAll(kLegs, l.legs);
    // setChecked does not run onStopBox or onLimitBox, so this only clears the marks; enabling is
    // left to the rules below.
    if (l.clearLegs) {
        m_stopBox->setChecked(false);
        m_limitBox->setChecked(false);
    }

    showAll(kTrailing, l.trailing);
    // Only the frame and the selector have fixed places. The rest is a chain, each control placed
    // from one already moved, so a move taken out of order would start from an old position.
    if (l.trailing) {
        control(1046)->move(14, 280);
        m_trailKind->move(20, 300);
        QWidget* l1050 = control(1050);
        l1050->move(m_trailKind->x(), bottomOf(m_trailKind) + 10);
        m_marketMove->move(rightOf(l1050) + 10, l1050->y() - 5);
        control(1024)->move(rightOf(m_marketMove), m_marketMove->y());
        control(1052)->move(rightOf(control(1024)) + 5, control(1024)->y() + 5);
        QWidget* l1051 = control(1051);
        l1051->move(l1050->x(), bottomOf(l1050) + 15);
        m_orderMove->move(m_marketMove->x(), bottomOf(m_marketMove) + 5);
        control(1025)->move(rightOf(m_orderMove), m_orderMove->y());
        control(1053)->move(rightOf(control(1025)) + 5, control(1025)->y() + 5);
    }

    m_buySell->move(l.buttonX, l.buttonY);
    m_switchSide->move(rightOf(m_buySell) + 10, m_buySell->y() + 5);
    m_cancel->move(m_switchSide->x(), m_buySell->y() + 35);
    resize(width(), l.dialogHeight);

    // The leg rules come after the clearing above, so they see the final state of the boxes.
    if (l.sideAfter) {
        SetSide(m_order.buy);
        applyStopRule();
        applyLimitRule();
    }
    applyAccountRule();
}

void CCreateOrder::onRadio(int id)
{
    // A radio id that stands for no order type gives a negative number and is ignored. Outside New
    // mode the order's type can't be changed.
    const int type = OrderTypeOfRadio(id);
    if (type < 0 || m_mode != OrderDialogMode::New)
        return;
    // Stored before the layout runs, so whatever the layout calls finds the new type in m_order.
    m_order.order_type = type;
    applyLayout(type);
}

void CCreateOrder::applyMaxPipsRule()
{
    m_maxPips->setEnabled(m_maxPipsBox->isChecked());
    control(1012)->setEnabled(m_maxPipsBox->isChecked());
}

void CCreateOrder::onStopBox()
{
    // The click has already unticked the box, so it is ticked again before the rule reads it. The
    // test relies on the order of the OrderDialogMode values: a mode placed after Modify lets the
    // legs be switched off.
    if (m_order.order_type == OrderType::Oco && m_mode <= OrderDialogMode::Modify)
        m_stopBox->setChecked(true); // both legs of an OCO order stay on
    applyStopRule();
}

void CCreateOrder::onLimitBox()
{
    if (m_order.order_type == OrderType::Oco && m_mode <= OrderDialogMode::Modify)
        m_limitBox->setChecked(true);
    applyLimitRule();
}

void CCreateOrder::applyStopRule()
{
    const bool on = m_stopBox->isChecked();
    for (QWidget* c : {static_cast<QWidget*>(m_stop), control(1062), static_cast<QWidget*>(m_stopTrigger),
                       static_cast<QWidget*>(m_stopPipsBox)})
        c->setEnabled(on);
    // The pip edit needs both ticks. Unticking Stop disables the pip box but leaves its tick, so
    // ticking Stop again brings the pip edit back as it was.
    const bool pips = on && m_stopPipsBox->isChecked();
    m_stopPips->setEnabled(pips);
    control(1020)->setEnabled(pips);
}

void CCreateOrder::applyLimitRule()
{
    m_limit->setEnabled(m_limitBox->isChecked());
    control(1063)->setEnabled(m_limitBox->isChecked());
}

void CCreateOrder::applyTrailingRule()
{
    // Entry 1 of the list is the one that uses the two moves. An empty list has index -1 and
    // counts as not dynamic.
    const bool dynamic = m_trailKind->currentIndex() == 1;
    for (QWidget* c : {static_cast<QWidget*>(m_marketMove), static_cast<QWidget*>(m_orderMove), control(1024),
                       control(1025)})
        c->setEnabled(dynamic);
    // SetRange also clamps the text, so a move of 0 becomes 1 when entry 1 is chosen, while an
    // empty box stays empty. Going back lowers the bound to 0 and leaves the 1 in place.
    m_marketMove->SetRange(dynamic ? 1.0 : 0.0, 10000.0);
    m_orderMove->SetRange(dynamic ? 1.0 : 0.0, 10000.0);
}
