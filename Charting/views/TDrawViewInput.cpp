// The chart view's input: mouse, keys, zoom, scrolling, commands and menus.
#include "TDrawView.h"

#include <VirtualKeys.h>
#include <tagCmdAttr.h>

#include <frame/TMainFrame.h>
#include <service/TFXPanel.h>

#include <PModulePath.h>
#include <PTechIndex.h>
#include <PUtilData.h>
#include <wkl/common/PAssert.h>

#include <platform/base/IniFile.h>
#include <platform/base/Numbers.h>

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {


} // namespace

// ---- menus ----

void TDrawView::BuildMenu()
{
    // The menu is made when first asked for, its items when it first opens or one of
    // them is first looked up: a load does not show them. Until then the state they
    // show is kept here and in the chart, and the items take it when they are made.
    m_menuItems.SetLateRoot([this] {
        // The view is the menu's parent, so Qt deletes the menu together with the view.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("PopupMenu1"));
        connect(menu, &QMenu::aboutToShow, this, [this] {
            Guard("PopupMenu1Popup", [&] {
                // The items must exist before MenuShowing runs, as this may be the first time the
                // menu opens.
                m_menuItems.Complete();
                MenuShowing();
            });
        });
        return menu;
    });
    m_menuItems.AddLateItems(QString(), [this] { makeMenuItems(); });
}

// Builds the items in one pass and sets their check marks from the state kept so far. The order of
// the calls is the order on the screen. FillMenu and the translation come last, so that both find
// the view's own items in place.
void TDrawView::makeMenuItems()
{
    QMenu* root = PopupMenu();
    auto item = [](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto submenu = [](QMenu* menu, const char* name, const char* caption) {
        QMenu* sub = menu->addMenu(QString::fromUtf8(caption));
        // The name goes on the submenu and on the action that opens it, so either object can be
        // found by it.
        sub->setObjectName(QString::fromLatin1(name));
        sub->menuAction()->setObjectName(QString::fromLatin1(name));
        return sub;
    };
    auto radio = [](QMenu* owner, std::initializer_list<QAction*> items) {
        // An action group is exclusive by default: checking one item unchecks the others. This is
        // why the setters elsewhere only check the new item and do not uncheck the old one.
        auto* group = new QActionGroup(owner);
        for (QAction* a : items) {
            a->setCheckable(true);
            group->addAction(a);
        }
    };

    // The chart-kind items, the analysis items and the pane count: the technical form
    // gives them their handlers.
    QMenu* change = submenu(root, "Changeform", "切换画面");
    item(change, "Tickfm", "分时图");
    item(change, "Minfm", "分钟图")->setData(1);
    item(change, "Keckfm", "技术分析图");
    QMenu* analysis = submenu(root, "MIAnaly", "分析");
    QMenu* indexes = submenu(analysis, "MISelectIndex", "选择指标");
    static const char* const groups[7][2] = {{"IndexType1", "主图"},     {"IndexType2", "趋势指标"},
                                             {"IndexType3", "超买超卖"}, {"IndexType4", "能量指标"},
                                             {"IndexType5", "成交量"},   {"IndexType6", "压力支撑"},
                                             {"IndexType7", "其他"}};
    for (const auto& g : groups)
        submenu(indexes, g[0], g[1]);
    QMenu* cycle = submenu(analysis, "MIChangeCycle", "分析周期");
    QAction* day = item(cycle, "MI_CYC_DAY", "日线");
    QAction* week = item(cycle, "MI_CYC_WEEK", "周线");
    QAction* month = item(cycle, "MI_CYC_MONTH", "月线");
    QAction* season = item(cycle, "MI_CYC_SEASON", "季线");
    QAction* year = item(cycle, "MI_CYC_YEAR", "年线");
    QAction* anyDay = item(cycle, "MI_CYC_ANYDAY", "多日线");
    cycle->addSeparator();
    QAction* m1 = item(cycle, "MI_CYC_1MIN", "1分钟");
    QAction* m3 = item(cycle, "MI_CYC_3MIN", "3分钟");
    QAction* m5 = item(cycle, "MI_CYC_5MIN", "5分钟");
    QAction* m15 = item(cycle, "MI_CYC_15MIN", "15分钟");
    QAction* m30 = item(cycle, "MI_CYC_30MIN", "30分钟");
    QAction* m60 = item(cycle, "MI_CYC_60MIN", "60分钟");
    QAction* anyMin = item(cycle, "MI_CYC_ANYMIN", "多分钟");
    radio(cycle, {day, week, month, season, year, anyDay, m1, m3, m5, m15, m30, m60, anyMin});
    day->setChecked(true);
    item(analysis, "MIChangeParam", "调整指标参数");
    item(analysis, "MIAddStock", "叠加品种");
    QMenu* coords = submenu(analysis, "MIAddedCoordType", "坐标类型");
    QAction* absolute = item(coords, "MIAbsoluteCoord", "绝对坐标");
    QAction* relative = item(coords, "MIRelativeCoord", "相对坐标");
    radio(coords, {absolute, relative});
    QMenu* panes = submenu(root, "MIViewNumber", "窗口数");
    QList<QAction*> paneItems;
    auto* paneGroup = new QActionGroup(panes);
    for (int n = 1; n <= 9; ++n) {
        const QByteArray name = "MIViewNumber" + QByteArray::number(n);
        QAction* a = panes->addAction(QString::number(n));
        a->setObjectName(QString::fromLatin1(name));
        a->setData(n);
        a->setCheckable(true);
        paneGroup->addAction(a);
        if (n == 3)
            a->setChecked(true);
    }
    item(root, "MIDeleteAidShape", "删除画线");
    QAction* refLines = item(root, "MISetRefLines", "设置参考线");
    refLines->setVisible(false);
    QAction* drawTools = item(root, "MIDrawTools", "画线工具");
    drawTools->setVisible(false);
    root->addSeparator()->setObjectName(QStringLiteral("N1"));

    // The view's own items.
    QAction* colours = item(root, "MIConfiguration", "颜色配置");
    connect(colours, &QAction::triggered, this, [this] { Guard("MIConfigurationClick", [&] { ExecuteCommand(2); }); });
    QAction* hotKeys = item(root, "MIDefineHotKey", "自定义快捷键");
    connect(hotKeys, &QAction::triggered, this, [this] { Guard("MIDefineHotKeyClick", [&] { ExecuteCommand(3); }); });
    QMenu* cursor = submenu(root, "MICursorType", "光标");
    static const char* const cursors[4][2] = {{"CrossCursor", "十字线"},
                                              {"HorizontalCursor", "水平线"},
                                              {"PerpendicularCursor", "垂直线"},
                                              {"NoneCursor", "无"}};
    auto* cursorGroup = new QActionGroup(cursor);
    for (int type = 0; type < 4; ++type) {
        QAction* a = item(cursor, cursors[type][0], cursors[type][1]);
        a->setCheckable(true);
        cursorGroup->addAction(a);
        if (type == m_crossLine.type) // the type chosen, while the item was not made too
            a->setChecked(true);
        connect(a, &QAction::triggered, this, [this, type] {
            Guard("CursorClick", [&] {
                // triggered also comes when the item already checked is picked again; returning
                // here avoids a needless redraw.
                if (m_frame.CursorType() == type)
                    return;
                SetCursorType(type);
            });
        });
    }
    MIDataWindow = item(root, "MIDataWindow", "显示数据窗口");
    MIDataWindow->setCheckable(true);
    // isHidden tells whether the window itself was hidden. isVisible would also be false while the
    // view around it is not yet shown, and the mark would then be wrong.
    MIDataWindow->setChecked(!WatchPage->isHidden());
    connect(MIDataWindow, &QAction::triggered, this, [this] { Guard("MIDataWindowClick", [&] { MIDataWindowClick(); }); });
    MILanguage = submenu(root, "MILanguage", "语言");
    static const struct {
        const char* name;
        const char* caption;
        int code;
    } languages[] = {{"SimplifiedChinese", "简体中文", 134}, {"TraditionalChinese", "繁體中文", 135}, {"English", "English", 0}};
    auto* languageGroup = new QActionGroup(MILanguage);
    for (const auto& l : languages) {
        QAction* a = item(MILanguage, l.name, l.caption);
        a->setCheckable(true);
        languageGroup->addAction(a);
        if (l.code == m_checkedLanguage) // none until a language is applied
            a->setChecked(true);
        // The code is copied so that the handler, which runs long after this loop, holds its own
        // value.
        const int code = l.code;
        connect(a, &QAction::triggered, this, [this, code] {
            Guard("LanguageClick", [&] {
                if (m_frame.LanguageType() != code)
                    SetLanguage(code);
            });
        });
    }
    MILanguage->menuAction()->setVisible(false); // the language changes through the control
    // The derived form's items, then all in the language chosen.
    FillMenu();
    PChartStringResource::Instance()->TranslateComponent(root);
}

QAction* TDrawView::MenuItem(const char* name) const
{
    return m_menuItems.Find(QString::fromLatin1(name));
}

// Callers take null to mean that the item is not made yet and do nothing more. They keep the state
// in a member, from which makeMenuItems sets the check mark later.
QAction* TDrawView::MadeMenuItem(const char* name) const
{
    return m_menuItems.FindMade(QString::fromLatin1(name));
}

void TDrawView::WriteChartIni(const char* section, const char* key, int value) const
{
    platform::IniFile ini{PModulePath::File("Chart.ini")};
    ini.writeInt(section, key, value);
}

// Toggles the window by its own hidden flag and reads the flag back, so that the check mark and
// Chart.ini follow the result. ShowDataWindow sets the same two without writing the file.
void TDrawView::MIDataWindowClick()
{
    if (!WatchPage)
        return;
    WatchPage->setVisible(WatchPage->isHidden());
    const bool shown = !WatchPage->isHidden();
    if (MIDataWindow)
        MIDataWindow->setChecked(shown);
    WriteChartIni("DataWindow", "IsShow", shown ? 1 : 0);
}

void TDrawView::ShowDataWindow(bool shown)
{
    if (WatchPage)
        WatchPage->setVisible(shown);
    if (MIDataWindow)
        MIDataWindow->setChecked(shown);
}

void TDrawView::WatchPageMouseDown()
{
    // The data window is dragged about the view by any point of it (see eventFilter).
}

bool TDrawView::eventFilter(QObject* watched, QEvent* e)
{
    // A press on the data window drags it inside the view.
    if (WatchPage && (watched == WatchPage || WatchPage->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
        // The point of the window that was grabbed, kept from the press to the moves that follow.
        // It needs no reset on release, because moves without the left button are not handled
        // here.
        static QPoint grab;
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton) {
                WatchPageMouseDown();
                // Global positions are used because the event may come from a child of the window,
                // whose local coordinates differ. Grabbed at 12, 8 and with the mouse at 200, 100
                // in the view, the window goes to 188, 92.
                grab = WatchPage->mapFromGlobal(me->globalPosition().toPoint());
                return true;
            }
        } else if (e->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->buttons() & Qt::LeftButton) {
                QPoint at = mapFromGlobal(me->globalPosition().toPoint()) - grab;
                // The inner max keeps the upper bound from falling below 0 when the window is
                // larger than the view; std::clamp needs its bounds in order.
                at.setX(std::clamp(at.x(), 0, std::max(0, width() - WatchPage->width())));
                at.setY(std::clamp(at.y(), 0, std::max(0, height() - WatchPage->height())));
                WatchPage->move(at);
                return true;
            }
        }
    }
    return TChildView::eventFilter(watched, e);
}

// Used both for a choice made here and for a type that comes from the frame. The type is stored
// before the frame is told, and the frame is told only if its own type differs, so a value that
// came from it is neither sent back nor written to the file.
void TDrawView::SetCursorType(int type)
{
    // A type outside 0 to 3 becomes 0, which also keeps the index into names valid.
    if (type < 0 || type > 3)
        type = 0;
    m_crossLine.type = type;
    static const char* const names[] = {"CrossCursor", "HorizontalCursor", "PerpendicularCursor", "NoneCursor"};
    if (QAction* a = MadeMenuItem(names[type]))
        a->setChecked(true);
    if (m_frame.CursorType() != type) {
        // Chosen here: the frame keeps it (and hands it back) and Chart.ini remembers it.
        m_frame.SetCursorType(type);
        WriteChartIni("TypeID", "CursorType", type);
    }
    RenderView(true);
}

void TDrawView::ApplyLanguage(int languageType)
{
    auto* resources = PChartStringResource::Instance();
    resources->SelectLanguage(languageType);
    resources->TranslateComponent(&m_frame);
    // The view is translated on its own only when neither widget contains the other, as when it
    // stands in a separate window.
    if (!isAncestorOf(&m_frame) && !m_frame.isAncestorOf(this))
        resources->TranslateComponent(this);
    static const struct {
        int code;
        const char* name;
    } items[] = {{134, "SimplifiedChinese"}, {135, "TraditionalChinese"}, {0, "English"}};
    for (const auto& i : items)
        if (i.code == languageType) {
            // Kept even when the menu items do not exist yet; makeMenuItems checks the right one
            // from it.
            m_checkedLanguage = languageType;
            if (QAction* a = MadeMenuItem(i.name))
                a->setChecked(true);
        }
    RenderView(true);
}

// Accepts only the three codes that the menu offers and ignores any other. The work goes through
// the frame, which calls back into this view.
void TDrawView::SetLanguage(int code)
{
    if (code != 0 && code != 134 && code != 135)
        return;
    m_frame.SetLanguage(code); // stores the code and applies it to this view
    // The file is written only once the frame reports the new code, so a change it did not take is
    // not remembered.
    if (m_frame.LanguageType() == code)
        WriteChartIni("TypeID", "LanguageType", code);
}

// ---- mouse ----

void TDrawView::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    Guard("FormMouseDown", [&] { FormMouseDown(e->button(), e->modifiers(), p.x(), p.y()); });
}

void TDrawView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    Guard("FormMouseMove", [&] { FormMouseMove(e->modifiers(), p.x(), p.y()); });
}

void TDrawView::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    Guard("FormMouseUp", [&] { FormMouseUp(e->button(), e->modifiers(), p.x(), p.y()); });
}

// Qt sends the second press of a double click only as this event. Without passing it on, a drag
// that begins with that press would not start.
void TDrawView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click is a press as well.
    mousePressEvent(e);
    Guard("FormDblClick", [&] { FormDblClick(); });
}

void TDrawView::wheelEvent(QWheelEvent* e)
{
    // Qt reports 120 for one notch of a common wheel, so 240 gives 2 and -120 gives -1. The
    // division drops the remainder: a turn of 60 gives 0 and calls no handler, though the event is
    // still accepted.
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0)
        Guard("FormMouseWheel", [&] { FormMouseWheel(steps, e->modifiers()); });
    e->accept();
}

void TDrawView::enterEvent(QEnterEvent* e)
{
    TChildView::enterEvent(e);
    Guard("FormMouseEnter", [&] { FormMouseEnter(); });
}

void TDrawView::leaveEvent(QEvent* e)
{
    TChildView::leaveEvent(e);
    Guard("FormMouseLeave", [&] { FormMouseLeave(); });
}

void TDrawView::FormMouseEnter()
{
    m_cursorOutsidePlot = false;
    m_cursorOverAxis = false;
}

// Leaving counts as outside the plot but not as over an axis. The flags are set before the redraw,
// so that it already sees the new state.
void TDrawView::FormMouseLeave()
{
    m_cursorOutsidePlot = true;
    m_cursorOverAxis = false;
    RenderView(true);
    update(m_crossLine.Erase());
}

void TDrawView::FormDblClick() {}

void TDrawView::FormMouseWheel(int, Qt::KeyboardModifiers) {}

// Takes the focus, so that keys reach the chart, and decides which drag begins. It only records
// the drag; TrackMouse does the moving and FormMouseUp ends it.
void TDrawView::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    setFocus(Qt::MouseFocusReason);
    if (button == Qt::LeftButton) {
        m_leftButtonDown = true;
        if (!ClientArea)
            return;
        // The client area counts from its own corner, so the chart's origin is taken off first.
        const std::uint64_t hit = ClientArea->HitTest(TPoint{x - m_chartRect.Left, y - m_chartRect.Top});
        const int place = PClientArea::HitPlace(hit);
        const int panes = static_cast<int>(ClientArea->GetDrawAreas().size());
        // With 3 panes, places 1, 3 and 5 are the panes, 2, 4 and 6 the borders below them, and 7
        // is the time axis. Place 4 gives 4 / 2 - 1 = pane 1, whose lower border can be dragged.
        // Place 6 gives pane 2, which has no pane below it, so no drag begins.
        if (place == 2 * panes + 1 && PClientArea::HitRegion(hit) == kRegionTitle) {
            m_draggingTimeAxis = true;
            m_dragStartX = static_cast<float>(x);
        } else if (place != 0 && place % 2 == 0) {
            const int pane = place / 2 - 1;
            if (pane + 1 < panes)
                m_draggedBorder = pane;
        }
    } else if (button == Qt::RightButton) {
        PopupMenu()->popup(mapToGlobal(QPoint(x, y)));
    }
}

void TDrawView::FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    if (button == Qt::LeftButton)
        m_leftButtonDown = false;
    // Both drags end on the release of any button, not just the left one.
    m_draggingTimeAxis = false;
    m_draggedBorder = -1;
}

void TDrawView::FormMouseMove(Qt::KeyboardModifiers, int x, int y)
{
    m_mouseX = x;
    m_mouseY = y;
    m_inMouseMove = true;
    // The flag is true only while TrackMouse runs. It is cleared on the exception path as well,
    // and the exception then goes on to the Guard in mouseMoveEvent.
    try {
        TrackMouse(x, y);
    } catch (...) {
        m_inMouseMove = false;
        throw;
    }
    m_inMouseMove = false;
}

// Handles a move in a fixed order: the zone flags first, then a running drag, and only without a
// drag the place under the mouse. Each drag returns early, so the cursor shape and the crosshair
// do not change while something is dragged.
void TDrawView::TrackMouse(int x, int y)
{
    const TRect& R = m_chartRect;
    const int L = LeftPanelWidth();
    const int axis = RightAxisWidth();
    // 1. Zones.
    const bool outside = x < R.Left + L || x > R.Right - axis || y < R.Top + kTitleHeight ||
                         y > R.Bottom - kTimeAxisHeight;
    if (outside) {
        // Above or below the plot only the outside flag is set here; beside it, over the left
        // panel or the right axis, the axis flags are set too.
        if (L + R.Left <= x && x <= R.Right - axis) {
            m_cursorOutsidePlot = true;
        } else {
            m_cursorOverAxis = true;
            m_cursorOverLeftPanel = x < R.Left + L;
            m_cursorOutsidePlot = true;
            if (!m_technicalView)
                RenderView(true);
        }
    } else {
        m_cursorOutsidePlot = false;
        m_cursorOverAxis = false;
    }
    // 2. The cursor price follows the mouse.
    m_cursorPriceText.clear();
    m_cursorY = y;
    if (!ClientArea)
        return;
    // 3. Time-axis drag.
    if (m_draggingTimeAxis) {
        const auto range = Range();
        if (!range)
            return;
        const float pitch = range->barWidth + range->barGap;
        // Written as a negation so that a pitch that is not a number is refused too, not only zero
        // or less; the pitch is divided by below.
        if (!(pitch > 0.0f))
            return;
        const float S = m_dragStartX;
        const float fx = static_cast<float>(x);
        // Dragging right shows older bars, hence the minus sign. From 300 to 345 with a pitch of
        // 10 the shift is -4, cut towards zero. ShiftRange then moves the start to 340, so the 5
        // pixels left over count for the next move.
        const int shift = fx > S ? -static_cast<int>((fx - S) / pitch) : static_cast<int>((S - fx) / pitch);
        ShiftRange(shift);
        return;
    }
    // 5. Border drag.
    if (m_draggedBorder >= 0) {
        const auto panes = ClientArea->GetDrawAreas();
        const auto heights = ClientArea->GetDrawAreaHeights();
        const size_t n = static_cast<size_t>(m_draggedBorder);
        if (n + 1 >= panes.size() || n + 1 >= heights.size() || !panes[n]->HasRect())
            return;
        // The pane's top is counted from the chart's corner and y from the view's, so both are
        // taken off to get the height down to the mouse.
        const int newHeight = y - panes[n]->GetRect().Top - R.Top;
        // The pane below is taken to give up what this one gains. With heights 200 and 100, a new
        // height of 250 leaves 50 for the neighbour. If either would fall below the minimum, the
        // border stays where it is.
        if (newHeight < kMinPaneHeight || heights[n] + heights[n + 1] - newHeight < kMinPaneHeight)
            return;
        ClientArea->SetDrawAreaHeight(m_draggedBorder, newHeight);
        RenderView(true);
        return;
    }
    // 4. No drag: the place under the mouse decides.
    const TPoint point{x - R.Left, y - R.Top};
    const std::uint64_t hit = ClientArea->HitTest(point);
    const int place = PClientArea::HitPlace(hit);
    const int region = PClientArea::HitRegion(hit);
    const int panes = static_cast<int>(ClientArea->GetDrawAreas().size());
    // The places are read as in FormMouseDown, so the resize cursors appear just where a press
    // would begin a drag. The border below the last pane is left out here as well.
    if (place == 2 * panes + 1 && region == kRegionTitle) {
        setCursor(Qt::SizeHorCursor);
    } else if (place != 0 && place % 2 == 0 && place / 2 < panes) {
        setCursor(Qt::SizeVerCursor);
    } else if (place % 2 == 1 && place < 2 * panes + 1 && region == kRegionPlot) {
        MoveCrosshair(point);
        setCursor(Qt::ArrowCursor);
    } else {
        setCursor(Qt::ArrowCursor);
        PIndex* index = FirstIndex();
        const auto range = Range();
        // Over an axis, beside the first pane, the height of the mouse is turned into a value and
        // shown as text. If the conversion fails, the text stays empty and the arrow stays.
        if (m_cursorOverAxis && place == 1 && index && index->HasRect() && range) {
            PTPoint pt(static_cast<int>(point.x - range->barWidth / 2), point.y);
            if (pt.ToData(index->GetIndexRect(), index->GetRect())) {
                m_cursorPriceText = platform::formatFixed(pt.Data().value, m_display.ShownDecimals());
                setCursor(Qt::PointingHandCursor);
            }
        }
    }
}

// Moves the crosshair to the mouse point itself. Clearing the selected time marks it as free, so
// that a later RefreshData does not snap it to the bar while that bar stays in range.
void TDrawView::MoveCrosshair(TPoint point)
{
    if (point == m_selectedPoint)
        return;
    m_selectedPoint = point;
    m_selectedTime.reset();
    m_selectedValue.reset();
    PIndex* index = FirstIndex();
    const auto range = Range();
    if (index && index->HasRect() && range) {
        // The point is moved left by half a bar before the conversion; MoveCrosshair and the price
        // text in TrackMouse use the same offset and should stay alike.
        PTPoint pt(static_cast<int>(point.x - range->barWidth / 2), point.y);
        if (pt.ToData(index->GetIndexRect(), index->GetRect())) {
            int bar = pt.Data().index;
            // The bar may not pass the last visible bar nor the last one with data. With index
            // 130, a lastBar of 125 and 124 bars, it becomes 124 and then 123.
            bar = std::min(bar, range->lastBar - 1);
            bar = std::min(bar, MainDataCount() - 1);
            m_selectedBar = bar;
            ClientArea->SetSelectedBar(bar);
        }
    }
    // Neither the range nor the data changed here; the paths that change them pass true.
    RenderView(false);
}

// ---- zoom and scrolling ----

void TDrawView::SetStepPitch(int step)
{
    // Period type 1 has no zoom steps, because ApplyTickRange fits all its points to the width.
    if (m_periodType == 1 || step == StepPitch)
        return;
    if (!zoom::IsStep(step))
        wkl::AssertionFailed("PDrawView", 1206, "StepPitch >= 0 && StepPitch <= 28");
    // Stored even without a client area; AttachDataListener and FormResize take the bar width from
    // it later.
    StepPitch = step;
    if (!ClientArea)
        return;
    const zoom::Step& s = zoom::kSteps[step];
    const auto range = Range();
    const int count = ClientArea->GetDataCount();
    int first = range ? range->firstBar : 0;
    // If the newest bar was in view, the start is worked out anew from the end: with 500 bars and
    // room for 60 it becomes 440. Otherwise the first bar stays put and the zoom takes effect
    // towards the right.
    if (!range || range->lastBar >= count) {
        // The newest bar stays in view.
        first = count - zoom::VisibleBars(s.width, s.gap, PlotWidth());
        if (first < 0) {
            first = 0;
            if (m_periodType > 1)
                RequestMoreHistory();
        }
    }
    ClientArea->SetRange(first, s.width, s.gap);
    FollowFirstBarTime();
    RequestOverlayHistory();
    const auto now = Range();
    if (now) {
        m_atRightEdge = now->lastBar >= count;
        // Keeps the selection among the visible bars: with a range from 380 up to but not
        // including 440, a selection of 490 becomes 439. The inner max keeps the bounds in order
        // when the range is empty.
        m_selectedBar = std::clamp(m_selectedBar, now->firstBar, std::max(now->firstBar, now->lastBar - 1));
        ClientArea->SetSelectedBar(m_selectedBar);
    }
    UpdateSelection();
    RenderView(true);
}

// Moves the range by whole bars, where a positive shift goes to newer ones. The bar width and gap
// stay as they are, and the selection is moved only if it would fall out of view.
void TDrawView::ShiftRange(int shift)
{
    const auto range = Range();
    if (!range || !ClientArea)
        return;
    const float pitch = range->barWidth + range->barGap;
    int first = range->firstBar + shift;
    const int end = range->lastBar + shift;
    // The start of the drag moves by the shift asked for, before the limits below cut it. With no
    // drag running the value has no effect, as the next press sets it again.
    m_dragStartX -= static_cast<float>(shift) * pitch;
    const int count = ClientArea->GetDataCount();
    // Takes back what would pass the newest bar. With bars 380 to 480 of 500 and a shift of 30,
    // the end would be 510, so 10 are returned and the start is 400. The min stops a shift forward
    // from ending up as a move back.
    if (end > count && shift >= 1)
        first -= std::min(shift, end - count);
    if (first < 0) {
        first = 0;
        if (m_periodType >= 2)
            RequestMoreHistory();
    }
    ClientArea->SetRange(first, range->barWidth, range->barGap);
    FollowFirstBarTime();
    RequestOverlayHistory();
    if (const auto now = Range()) {
        m_atRightEdge = now->lastBar >= count;
        // The selection goes to the nearest visible edge: to lastBar - 1, as lastBar itself is not
        // shown, or to firstBar.
        if (m_selectedBar >= now->lastBar) {
            m_selectedBar = now->lastBar - 1;
            ClientArea->SetSelectedBar(m_selectedBar);
            UpdateSelection();
        } else if (m_selectedBar < now->firstBar) {
            m_selectedBar = now->firstBar;
            ClientArea->SetSelectedBar(m_selectedBar);
            UpdateSelection();
        }
    }
    RenderView(true);
}

void TDrawView::ScrollBars(int bars)
{
    ShiftRange(bars);
}

// The selection moves inside the range while it can. At the left edge the range moves one bar
// along with it. At bar 0 nothing moves, but for period types from 2 up older bars are requested.
void TDrawView::StepLeft()
{
    const auto range = Range();
    if (!range || !ClientArea)
        return;
    if (m_selectedBar > range->firstBar) {
        --m_selectedBar;
    } else if (range->firstBar > 0) {
        ClientArea->SetRange(range->firstBar - 1, range->barWidth, range->barGap);
        FollowFirstBarTime();
        RequestOverlayHistory();
        PIndex* index = FirstIndex();
        const auto now = Range();
        m_atRightEdge = now && index && now->lastBar - 1 >= index->GetDataCount();
        // The selection stood at the old first bar, so one less makes it the new first bar.
        --m_selectedBar;
    } else {
        if (m_periodType >= 2)
            RequestMoreHistory();
        return;
    }
    ClientArea->SetSelectedBar(m_selectedBar);
    UpdateSelection();
    RenderView(true);
}

void TDrawView::StepRight()
{
    const auto range = Range();
    if (!range || !ClientArea)
        return;
    const int n = MainDataCount();
    // Both limits matter: the range can reach past the last bar with data, and the selection must
    // not follow it there.
    if (m_selectedBar < range->lastBar - 1 && m_selectedBar < n - 1) {
        ++m_selectedBar;
    } else if (range->lastBar < n) {
        ClientArea->SetRange(range->firstBar + 1, range->barWidth, range->barGap);
        FollowFirstBarTime();
        RequestOverlayHistory();
        // range is still the one from before the move, so lastBar + 1 is the new end. With 500
        // bars and an old end of 499, the view is now at the right edge.
        m_atRightEdge = range->lastBar + 1 >= n;
        ++m_selectedBar;
    } else {
        return;
    }
    ClientArea->SetSelectedBar(m_selectedBar);
    UpdateSelection();
    RenderView(true);
}

void TDrawView::NarrowMargin()
{
    PIdxDrawArea* pane = FirstPane();
    // Nothing happens without an instrument, without a pane, or when the margin is already 0.
    if (m_frame.CurrentCode().empty() || pane == nullptr || pane->GetValueMargin() == 0)
        return;
    pane->NarrowValueMargin();
    // FormResize is used to lay out and redraw with the new margin, although the size of the view
    // is the same.
    FormResize();
}

void TDrawView::WidenMargin()
{
    PIdxDrawArea* pane = FirstPane();
    if (m_frame.CurrentCode().empty() || pane == nullptr)
        return;
    // A signal label higher than 0.4 stops further widening; narrowing has no such limit.
    if (m_rsiSignal && m_rsiSignal->highestLabelHeight > 0.4f)
        return;
    pane->WidenValueMargin();
    FormResize();
}

// ---- commands ----

void TDrawView::ExecuteCommand(int command)
{
    switch (command) {
    case 2:
        if (ColourDialog()) {
            // The settings are loaded from Chart.ini again after the dialog returns and before the
            // redraw, so that the redraw uses what the file now holds.
            ColourDialog()(*this);
            PUtilData::Instance()->Load(PModulePath::File("Chart.ini").string());
            RenderView(true);
        }
        break;
    case 3:
        // The dialog set on this view goes before the shared one. With neither the command does
        // nothing.
        if (m_hooks.hotKeyDialog)
            m_hooks.hotKeyDialog(*this);
        else if (HotKeyDialog())
            HotKeyDialog()(*this);
        break;
    case 12:
        // For period type 1 the zoom commands change the period count instead of the bar width: 12
        // lowers it down to 1 and 13 raises it up to 5. For the other types 12 goes one step up
        // and 13 one down, and at either end SetStepPitch gets the present step and returns.
        if (m_periodType == 1) {
            if (m_periodCount > 1)
                SetPeriod(1, m_periodCount - 1);
        } else {
            SetStepPitch(std::min(StepPitch + 1, zoom::kLastStep));
        }
        break;
    case 13:
        if (m_periodType == 1) {
            if (m_periodCount < 5)
                SetPeriod(1, m_periodCount + 1);
        } else {
            SetStepPitch(std::max(StepPitch - 1, zoom::kFirstStep));
        }
        break;
    case 14:
    case 15:
        // Tells the code called below that the move comes from the keyboard. It is cleared on both
        // ways out, so a failed step does not leave it set.
        m_keyboardMove = true;
        try {
            command == 14 ? StepLeft() : StepRight();
        } catch (...) {
            m_keyboardMove = false;
            throw;
        }
        m_keyboardMove = false;
        break;
    case 44:
        NarrowMargin();
        break;
    case 45:
        WidenMargin();
        break;
    default:
        break;
    }
}

// ---- keys ----

int TDrawView::DefaultHotKey(TDrawView& view, int key, Qt::KeyboardModifiers modifiers)
{
    // The built-in bindings of the view commands; a key that is none of them may be one of
    // the frame's order hot keys.
    const int shortcut = ChartKeys::shortcutFromQt(key, modifiers);
    if (shortcut == 0)
        return 0;
    if (const int command = ChartCommands::builtInCommandFor(shortcut))
        return command;
    // The frame gets the shortcut, but 0 is still returned, so FormKeyDown has no view command to
    // carry out.
    view.Frame().HandleOrderHotKey(shortcut);
    return 0;
}

void TDrawView::keyPressEvent(QKeyEvent* e)
{
    Guard("FormKeyDown", [&] { FormKeyDown(e->key(), e->modifiers()); });
    const QString text = e->text();
    // Arrows, function keys and the like give no single printable character, so they end with
    // FormKeyDown. A letter or digit passes through both handlers, the command lookup first.
    if (text.size() == 1 && text.at(0).isPrint()) {
        QChar typed = text.at(0);
        // The control's key-press handlers (the host's sinks) see the character first and
        // may change it or suppress it (0).
        if (TFXPanel* form = m_frame.ControlForm(); form != nullptr && typed.unicode() < 0x100)
            typed = QChar::fromLatin1(form->KeyPress(typed.toLatin1()));
        if (!typed.isNull())
            Guard("FormKeyPress", [&] { FormKeyPress(typed); });
    }
    e->accept();
}

void TDrawView::keyReleaseEvent(QKeyEvent* e)
{
    Guard("FormKeyUp", [&] { FormKeyUp(e->key(), e->modifiers()); });
    e->accept();
}

void TDrawView::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The lookup can be replaced, so the bindings are not fixed here. An empty lookup counts as no
    // command.
    const HotKeyLookupFn& lookup = ActiveHotKeyLookup();
    const int command = lookup ? lookup(*this, key, modifiers) : 0;
    if (command == 0)
        return;
    if (command == 12 || command == 13) {
        // The user zooms: the automatic zoom ends.
        m_frame.ZoomTime.stop();
        if (m_autoAdjust) {
            // The state is reset only if the automatic zoom was on, while the timer is stopped in
            // either case. Both happen before the command runs, so the user's step is the one that
            // stays.
            m_frame.SetZoomState(0);
            m_autoAdjust = false;
        }
    }
    ExecuteCommand(command);
}

void TDrawView::FormKeyUp(int, Qt::KeyboardModifiers) {}

// Opens the keyboard wizard for letters, digits and the point. Other characters are ignored, as is
// everything typed while no wizard is set.
void TDrawView::FormKeyPress(QChar typed)
{
    const char16_t c = typed.unicode();
    const bool opens = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.';
    const KeyboardWizardFn& wizard = ActiveKeyboardWizard();
    if (!opens || !wizard)
        return;
    int result = 0;
    int mode = 0;
    // False means that nothing was chosen, so result and mode are not read.
    if (!wizard(*this, typed, result, mode))
        return;
    // One number carries two kinds of answer: below kContractBase it is a command, from there on a
    // contract. kContractBase + 7 stands for contract 7 of the frame's list.
    if (result < kContractBase) {
        ExecuteCommand(result);
        return;
    }
    const int contract = result - kContractBase;
    // Only this bit of mode is tested, so 2 and 3 both add an overlay, while 0 and 1 replace the
    // main instrument. SelectStock redraws by itself; the overlay path asks for it here.
    if (mode & 2) {
        AddOverlay(contract);
        RenderView(true);
    } else {
        SelectStock(contract);
    }
}
