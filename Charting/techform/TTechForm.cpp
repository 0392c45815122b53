/*
 * Runs the technical chart's window: it owns the client area and the signal object, and passes
 * commands and mouse input to m_chart first, with TDrawView taking what m_chart leaves. m_chart
 * calls back into the form through the Ops adapter. Menu items and read-out labels are made late,
 * so the state lives in the form, the display settings and m_chart, and syncMenu copies it onto
 * whatever items exist. Signals found while painting are delivered from the event loop. On the way
 * down, the layout is saved before the client area is released.
 */
#include "TTechForm.h"

#include "PIndexMenuTable.h"
#include "PWatchPage.h"

#include <TFormChangeParam.h>
#include <TFormCountInput.h>
#include <TOrderCfgForm.h>
#include <TSignalRefLines.h>

#include <frame/TMainFrame.h>
#include <service/PChartStringResource.h>

#include <PClientArea.h>
#include <PIdxData.h>
#include <PIdxDrawArea.h>
#include <PIndex.h>
#include <PIndexCatalogue.h>
#include <PModulePath.h>
#include <PUtilData.h>
#include <wkl/common/PSingletonHolder.h>

#include <platform/base/Numbers.h>
#include <platform/gdi/QtColor.h>

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {
QColor themeColour(int slot)
{
    return platform::gdi::toQColor(PUtilData::Instance()->GetColor(slot));
}

// An empty translation falls back to the original text, so a message is not lost for want of an
// entry.
std::string translated(const std::string& text)
{
    const std::string t = PChartStringResource::Instance()->Tr(text);
    return t.empty() ? text : t;
}

// A price text that asks for something: not empty and a number above 0.
bool usablePrice(const std::string& text)
{
    if (text.empty())
        return false;
    // The result is tested before it is read, so a text that yields no number is refused just as
    // "0" or "-1" is.
    const auto v = platform::parseDouble(text);
    return v && *v > 0;
}
} // namespace

// The view's side of the chart logic.
class TTechForm::Ops : public PTechViewOps {
public:
    // Stores the reference and nothing more, because it is constructed from the form's initializer
    // list, when the form is not yet complete.
    explicit Ops(TTechForm& form) : f(form) {}
    // The pointer is borrowed from the form and turns null once FormDestroy has released the
    // client area.
    PClientArea* ClientArea() const override { return f.ClientArea.get(); }
    PRSIsignal* Signal() const override { return f.m_rsiSignal.get(); }
    int PeriodType() const override { return f.m_periodType; }
    int PeriodCount() const override { return f.m_periodCount; }
    void ChangePeriod(int type, int count) override { f.SetPeriod(type, count); }
    int SelectedBar() const override { return f.m_selectedBar; }
    void UpdateSelection() override { f.UpdateSelection(); }
    void Redraw() override { f.RenderView(true); }
    int OverlayCount() const override { return static_cast<int>(f.m_stockIdArray.size()); }
    void RemoveAllOverlays() override { f.RemoveAllOverlays(); }
    void RemoveOverlay(int k) override { f.RemoveOverlay(k); }
    bool AutoAdjust() const override { return f.m_autoAdjust; }
    void SetAutoAdjust(bool on) override { f.m_autoAdjust = on; }
    bool FrameRsiFlag() const override { return f.m_frame.RsiFlag(); }
    void SetFrameRsiFlag(bool on) override { f.m_frame.SetRsiFlag(on); }
    std::optional<PTStockInfo> CurrentContract() const override
    {
        const auto& contracts = f.m_frame.Contracts();
        const int i = f.m_currentContract;
        // Covers an empty contract list and a negative index as well as one past the end.
        if (i < 0 || i >= static_cast<int>(contracts.size()))
            return std::nullopt;
        return contracts[static_cast<size_t>(i)];
    }
    TPoint ChartOrigin() const override { return TPoint{f.m_chartRect.Left, f.m_chartRect.Top}; }

private:
    TTechForm& f;
};

// The installer must be set before a form is constructed, since installDialogs reads it from the
// constructor. The static is returned by reference so that callers can assign to it.
TTechForm::WindowsInstallerFn& TTechForm::WindowsInstaller()
{
    static WindowsInstallerFn installer;
    return installer;
}

// m_chart takes *m_ops in its initializer, so m_ops must be declared before m_chart in the class:
// members are initialised in declaration order, not in the order written here.
TTechForm::TTechForm(TMainFrame& frame, QWidget* parent)
    : TDrawView(frame, parent), m_ops(std::make_unique<Ops>(*this)), m_chart(*m_ops)
{
    SetTechnicalView(true);
    // Creation: daily bars, the signal object, the client area with its default panes.
    m_periodType = 9;
    m_periodCount = 1;
    m_rsiSignal = std::make_unique<PRSIsignal>();
    // The callback holds a QPointer instead of a bare this, so a signal arriving after the form
    // has been destroyed is dropped.
    QPointer<TTechForm> self(this);
    m_rsiSignal->callback = [self](const signalList& s) {
        if (self)
            self->OnRsiSignal(s);
    };
    ClientArea = std::make_unique<PClientArea>(PTechChart::kRightAxisWidth, 9, 1);
    ClientArea->SetDisplay(&m_display);
    ClientArea->SetTimeAreaMark(false);
    // The chart logic reaches the client area through Ops, so the area has to exist before the
    // panes are built.
    m_chart.BuildDefaultPanes();
    m_chartRect = TRect{0, 0, width(), height()};
    ClientArea->SetRect(m_chartRect);
    ClientArea->SetPeriod(9, 1);
    AttachDataListener();
    // Comes after the panes and the data listener; whatever slots the installer leaves empty get
    // the default dialogs here.
    installDialogs();
    // The menu's items are made when it first opens or one is first looked up (FillMenu),
    // the indicator items (one per indicator type) after them: a load does not show them.
    m_menuItems.AddLateItems(QStringLiteral("MISelectIndex"), [this] { BuildIndexMenu(); });
    buildWatchPage();
    PChartStringResource::Instance()->TranslateComponent(this);
}

TTechForm::~TTechForm()
{
    Guard("FormDestroy", [&] { FormDestroy(); });
    m_chart.SignalMemory().Clear();
}

void TTechForm::FormDestroy()
{
    // The client area doubles as the "not yet destroyed" mark: it is reset below, so a second call
    // returns here and does not save the layout again.
    if (!ClientArea)
        return;
    // Has to run while the panes still exist, hence ahead of both the base class's teardown and
    // the reset.
    m_chart.SaveChartLayout(false);
    TDrawView::FormDestroy();
    // Each indicator saves its tools and reference lines as its pane goes.
    ClientArea.reset();
}

// Fills the dialog slots of m_chart. The installer goes first and each default is set just where
// its slot is still empty, so an installer can replace one dialog and keep the rest. The defaults
// capture a QPointer, because a modal dialog runs its own event loop and the form may be gone when
// it returns.
void TTechForm::installDialogs()
{
    if (WindowsInstaller())
        WindowsInstaller()(*this);
    QPointer<TTechForm> self(this);
    if (!m_chart.dialogs.message)
        m_chart.dialogs.message = [](const std::string& text) { TDrawView::ShowMessage()(translated(text)); };
    if (!m_chart.dialogs.confirm)
        m_chart.dialogs.confirm = [self](const std::string& text) {
            // Any answer but Yes counts as a refusal.
            return QMessageBox::question(self, QStringLiteral("Chart"), QString::fromStdString(translated(text)),
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        };
    if (!m_chart.dialogs.editParameters)
        m_chart.dialogs.editParameters = [self](PIndex& index, std::function<void()> changed) {
            if (!self)
                return;
            // Made on first use with the form as parent and kept for later calls; Qt deletes it
            // with the form.
            if (!self->m_paramDialog)
                self->m_paramDialog = new TFormChangeParam(self);
            self->m_paramDialog->SetChangeNotify(std::move(changed));
            self->m_paramDialog->SetIndex(&index);
            self->m_paramDialog->ShowModal();
            // Form and dialog are both tested again after the modal loop. The index and the
            // callback are then taken out of the dialog, so that it does not hold on to an index
            // that may be deleted before the next opening.
            if (self && self->m_paramDialog) {
                self->m_paramDialog->SetIndex(nullptr);
                self->m_paramDialog->SetChangeNotify(nullptr);
            }
        };
    if (!m_chart.dialogs.referenceLines)
        m_chart.dialogs.referenceLines = [self](float upper,
                                                float lower) -> std::optional<std::vector<std::string>> {
            if (!self)
                return std::nullopt;
            if (!self->m_refLinesDialog)
                self->m_refLinesDialog = new TSignalRefLines(self);
            self->m_refLinesDialog->SetValues(upper, lower);
            // The tests run from left to right: the dialog's result first, then whether the form
            // and the dialog outlived exec(). Their members may be read only after that.
            // Cancelling gives nullopt, which is distinct from an empty list of texts.
            if (self->m_refLinesDialog->exec() != QDialog::Accepted || !self || !self->m_refLinesDialog)
                return std::nullopt;
            std::vector<std::string> texts;
            for (const QString& t : self->m_refLinesDialog->Texts())
                texts.push_back(t.toStdString());
            return texts;
        };
    if (!m_chart.dialogs.askDays)
        m_chart.dialogs.askDays = [self]() -> std::optional<std::string> {
            if (!self)
                return std::nullopt;
            if (!self->m_daysDialog)
                self->m_daysDialog = new TFormDaysInput(self);
            if (self->m_daysDialog->exec() != QDialog::Accepted || !self || !self->m_daysDialog)
                return std::nullopt;
            // The dialog's number goes back as text because the slot's result type is a string;
            // askMinutes does the same.
            return std::to_string(self->m_daysDialog->Count());
        };
    if (!m_chart.dialogs.askMinutes)
        m_chart.dialogs.askMinutes = [self]() -> std::optional<std::string> {
            if (!self)
                return std::nullopt;
            if (!self->m_minutesDialog)
                self->m_minutesDialog = new TFormMinInput(self);
            if (self->m_minutesDialog->exec() != QDialog::Accepted || !self || !self->m_minutesDialog)
                return std::nullopt;
            return std::to_string(self->m_minutesDialog->Count());
        };
}

// ---- menus ----

void TTechForm::FillMenu()
{
    // Makes the form's part of the popup menu in three steps: handlers for the view's existing
    // items, then the form's own items, then visibility and check marks. The check marks come last
    // because syncMenu can mark just those items that have been made.
    QMenu* menu = PopupMenu();
    auto connectItem = [this](const char* name, std::function<void()> handler) {
        // The handler keeps the bare name pointer for Guard, so a name passed here has to outlive
        // the menu; the callers use string literals. A name without an item is skipped.
        if (QAction* a = MenuItem(name))
            connect(a, &QAction::triggered, this, [this, name, handler] { Guard(name, handler); });
    };
    // The form's own items go before the view's separator N1 (into a submenu: at its end).
    QAction* before = nullptr;
    // "before" is captured by reference because it is still null here and gets its value further
    // down; a copy would append the items at the end of the menu instead of before N1.
    auto item = [this, &before](QMenu* m, const char* name, const char* caption, std::function<void()> handler) {
        auto* a = new QAction(QString::fromUtf8(caption), m);
        a->setObjectName(QString::fromLatin1(name));
        // Qt appends when the position is null, which is how items of a submenu land at its end.
        m->insertAction(m == PopupMenu() ? before : nullptr, a);
        connect(a, &QAction::triggered, this, [this, name, handler] { Guard(name, handler); });
        return a;
    };
    auto submenu = [this, &before](QMenu* m, const char* name, const char* caption) {
        auto* sub = new QMenu(QString::fromUtf8(caption), m);
        sub->setObjectName(QString::fromLatin1(name));
        // The submenu and its menu action are separate objects; both get the name so that either
        // can be found by it.
        sub->menuAction()->setObjectName(QString::fromLatin1(name));
        m->insertMenu(m == PopupMenu() ? before : nullptr, sub);
        return sub;
    };

    // The view's items that the form gives handlers.
    connectItem("Tickfm", [this] { ExecuteCommand(5); });
    connectItem("Minfm", [this] { ExecuteCommand(4); });
    connectItem("MIChangeParam", [this] { ExecuteCommand(20); });
    connectItem("MISetRefLines", [this] { ExecuteCommand(19); });
    connectItem("MIDeleteAidShape", [this] { ExecuteCommand(17); });
    connectItem("MIDrawTools", [this] { ExecuteCommand(16); });
    connectItem("MITPO", [this] { ExecuteCommand(21); });
    connectItem("MIAddStock", [] {});
    connectItem("MIAbsoluteCoord", [this] { m_chart.SetRelativeCoord(false); });
    connectItem("MIRelativeCoord", [this] { m_chart.SetRelativeCoord(true); });
    for (const std::string& name : techmenu::CycleItems()) {
        // The command is worked out now and captured by value, so the handler does not depend on
        // the loop's name string.
        const int command = techmenu::CommandForCycleItem(name);
        if (QAction* a = MenuItem(name.c_str()))
            connect(a, &QAction::triggered, this, [this, command] {
                Guard("MI_CYC_Click", [&] {
                    ExecuteCommand(command);
                    syncMenu();
                });
            });
    }
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "MIViewNumber" + std::to_string(n);
        if (QAction* a = MenuItem(name.c_str()))
            connect(a, &QAction::triggered, this, [this, n] { Guard("MIViewNumberClick", [&] { MIViewNumberClick(n); }); });
    }

    // The form's own items, before the view's separator N1, in the menu itself so that
    // they are found by name like the view's.
    before = MenuItem("N1");
    QMenu* own = menu;
    MIFXContract = submenu(own, "MIFXContract", "合约");
    syncContractMenu(); // the contracts added before
    QMenu* download = submenu(own, "MIDownload", "下载数据");
    // The first argument of RequestHistory tells the two kinds apart: 0 asks for n days of minute
    // data, 1 in the loop below for n years of daily data.
    for (int n = 1; n <= 5; ++n) {
        const std::string name = "MIMin_" + std::to_string(n);
        QAction* a = download->addAction(QString::fromStdString(std::to_string(n) + " 天分钟线"));
        a->setObjectName(QString::fromStdString(name));
        connect(a, &QAction::triggered, this, [this, n] {
            Guard("MIMinClick", [&] { m_frame.RequestHistory(0, n); });
        });
    }
    download->addSeparator();
    for (int n : {1, 3, 5, 10}) {
        const std::string name = "MIDay_" + std::to_string(n);
        QAction* a = download->addAction(QString::fromStdString(std::to_string(n) + " 年日线"));
        a->setObjectName(QString::fromStdString(name));
        connect(a, &QAction::triggered, this, [this, n] {
            Guard("MIDayClick", [&] { m_frame.RequestHistory(1, n); });
        });
    }
    QMenu* zoom = submenu(own, "MIZoom", "缩放");
    // Both zoom items go through ZoomClick rather than straight to ExecuteCommand, so that
    // automatic adjustment is switched off first.
    item(zoom, "ZoomIn", "放大", [this] { ZoomClick(12); });
    item(zoom, "ZoomOut", "缩小", [this] { ZoomClick(13); });
    item(zoom, "AutoAdjust", "自动调整", [this] { AutoAdjustClick(); });
    QAction* left = item(own, "MILeftPanel", "左侧价格栏", [this] { MILeftPanelClick(); });
    left->setCheckable(true);
    // A starting value; syncMenu at the end of this method replaces it with the state in
    // m_display, and the same holds for the grid item.
    left->setChecked(true);
    QAction* grid = item(own, "BGGrid", "背景网格", [this] { BGGridClick(); });
    grid->setCheckable(true);
    grid->setChecked(true);
    own->insertSeparator(before);
    item(own, "AlertPrice", "价格预警", [this] { AlertPriceClick(); });
    item(own, "OrderSettings", "下单设置", [this] { OrderSettingsClick(); });
    QAction* rsi = item(own, "MISignal_RSI1", "RSI 信号", [this] { MISignal_RSI1Click(); });
    rsi->setCheckable(true);
    item(own, "MISignal_RSI1_RefLine", "RSI 信号参考线", [this] { ExecuteCommand(19); });
    QMenu* tpo = submenu(own, "MITPOMenu", "TPO");
    tpo->menuAction()->setVisible(false);
    item(tpo, "MITPO", "市场轮廓", [this] { ExecuteCommand(21); });
    own->insertSeparator(before);
    // The palette opens from the menu; the item is checked while it is shown.
    if (QAction* a = MenuItem("MIDrawTools")) {
        a->setCheckable(true);
        a->setVisible(true);
    }
    // The form's built-in menu hides these.
    for (const char* hidden : {"Changeform", "MIAddStock", "MITPO", "MIAddedCoordType", "MIDefineHotKey"})
        if (QAction* a = MenuItem(hidden))
            a->setVisible(false);
    // The check marks of the chart's state, kept while the items were not made.
    syncMenu();
}

// Adds one action per table entry to the group submenus, which must already be in the popup menu
// under the name "IndexType" plus the group number. An entry whose group is not found is left out.
void TTechForm::BuildIndexMenu()
{
    if (m_indexMenuBuilt)
        return;
    // Set before the work starts, so that a menu lookup made during the build cannot start a
    // second one.
    m_indexMenuBuilt = true;
    std::vector<QMenu*> groups;
    for (const PIndexMenuEntry& e : techmenu::IndexMenuEntries()) {
        const std::string groupName = "IndexType" + std::to_string(e.group);
        QMenu* group = PopupMenu()->findChild<QMenu*>(QString::fromStdString(groupName));
        if (group == nullptr)
            continue;
        // Several entries share a group, so each submenu is noted once and translated once, after
        // its items are in.
        if (std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
        // Captions are the indicators' names, read from the catalogue (no indicator is
        // built for them); the language files may replace them.
        const PIndexDefinition* definition = PIndexCatalogue::Find(e.typeId);
        // Type 1 has a fixed caption that overrides the catalogue's name; a type the catalogue
        // lacks gets an empty one.
        const std::string caption = e.typeId == 1 ? "美国线" : definition != nullptr ? definition->m_name : std::string();
        QAction* a = group->addAction(QString::fromStdString(caption));
        a->setObjectName(QString::fromStdString(e.name));
        a->setData(e.tag);
        // Copied out of the entry so that the handler holds a plain number and no reference into
        // the table.
        const int tag = e.tag;
        connect(a, &QAction::triggered, this, [this, tag] {
            Guard("MISelectIndexClick", [&] {
                ExecuteCommand(tag);
                syncMenu();
            });
        });
    }
    // In the form's language, as the rest of the menu.
    for (QMenu* group : groups)
        PChartStringResource::Instance()->TranslateComponent(group);
}

// Copies the current state onto the check marks. It looks items up with MadeMenuItem, which does
// not create them, so a command run before the menu was opened does not cause it to be built.
// Reading the state afresh also corrects marks that Qt toggled itself on a click.
void TTechForm::syncMenu()
{
    // Items not made yet take these marks when they are made (FillMenu).
    const std::string cycle = techmenu::CycleItemForPeriod(m_periodType);
    // The items are compared by name with the one for the current period, so marking the new
    // period also clears the old one.
    for (const std::string& name : techmenu::CycleItems())
        if (QAction* a = MadeMenuItem(name.c_str()))
            a->setChecked(name == cycle);
    const std::string panes = "MIViewNumber" + std::to_string(m_chart.CheckedViewNumber());
    if (QAction* a = MadeMenuItem(panes.c_str()))
        a->setChecked(true);
    if (QAction* a = MadeMenuItem("MISignal_RSI1"))
        a->setChecked(m_chart.RsiChecked());
    if (QAction* a = MadeMenuItem("MIDrawTools"))
        a->setChecked(m_chart.palette.shown && m_chart.palette.shown());
    const bool relative = m_chart.RelativeCoord();
    if (QAction* a = MadeMenuItem("MIRelativeCoord"))
        a->setChecked(relative);
    if (QAction* a = MadeMenuItem("MIAbsoluteCoord"))
        a->setChecked(!relative);
    if (QAction* a = MadeMenuItem("MILeftPanel"))
        a->setChecked(m_display.LeftPanelWidth > 0);
    if (QAction* a = MadeMenuItem("BGGrid"))
        a->setChecked(m_display.ShowGrid);
}

// Adjusts the items that depend on the cursor and the selection, which can change between two
// openings of the menu. MenuItem is used here and not MadeMenuItem, because the menu is about to
// be shown and its items are needed.
void TTechForm::PopupMenu1Popup()
{
    syncMenu();
    if (QAction* a = MenuItem("AlertPrice"))
        a->setVisible(m_cursorOverAxis && !m_cursorPriceText.empty());
    if (QAction* a = MenuItem("Keckfm"))
        a->setVisible(false);
    if (QAction* a = MenuItem("MIDeleteAidShape"))
        a->setVisible(m_chart.TargetIndex() != nullptr && m_chart.SelectedTool() >= 0);
    if (QAction* a = MenuItem("MIChangeParam"))
        a->setVisible(m_chart.SelectedIndex() != nullptr);
}

// Rebuilds the submenu from m_contracts, which holds the real list and check state. Nothing on the
// actions themselves needs to survive a rebuild.
void TTechForm::syncContractMenu()
{
    // Contracts can be added before the menu is made. They wait in m_contracts, and FillMenu calls
    // this method once the submenu exists.
    if (MIFXContract == nullptr)
        return;
    // actions() returns a list by value, so removing actions in the loop does not disturb the
    // iteration.
    const auto actions = MIFXContract->actions();
    for (QAction* a : actions) {
        MIFXContract->removeAction(a);
        // Deletion waits for the event loop, so a rebuild may start inside the triggered handler
        // of one of these very actions.
        a->deleteLater();
    }
    const auto& items = m_contracts.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string caption = items[i];
        QAction* a = MIFXContract->addAction(QString::fromStdString(caption));
        a->setCheckable(true);
        a->setChecked(m_contracts.IsChecked(static_cast<int>(i)));
        connect(a, &QAction::triggered, this, [this, caption] {
            Guard("MISelectFxContractClick", [&] { MISelectFxContractClick(caption); });
        });
    }
}

// The menu is rebuilt only if Add returns true, whereas removing and checking a contract rebuild
// it regardless.
void TTechForm::AddContractMenuItem(const std::string& symbol, bool unique)
{
    if (m_contracts.Add(symbol, unique))
        syncContractMenu();
}

void TTechForm::RemoveContractMenuItem(const std::string& symbol, bool allBut)
{
    m_contracts.Remove(symbol, allBut);
    syncContractMenu();
}

void TTechForm::SetContractMenu(const std::string& symbol)
{
    m_contracts.Check(symbol);
    syncContractMenu();
}

void TTechForm::MISelectFxContractClick(const std::string& caption)
{
    // Choosing the contract already checked does nothing. The test reads m_contracts and not the
    // action's mark, because Qt flips a checkable action before it emits triggered.
    const auto& items = m_contracts.Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == caption && m_contracts.IsChecked(static_cast<int>(i)))
            return;
    m_frame.RaiseOpenContract(caption);
}

void TTechForm::MIViewNumberClick(int tag)
{
    m_chart.ViewNumberClick(tag);
    syncMenu();
}

void TTechForm::MILeftPanelClick()
{
    // Width 0 means hidden. Showing it again takes the width from a default-constructed
    // PChartDisplay, so a different width set earlier is not restored.
    m_display.LeftPanelWidth = m_display.LeftPanelWidth == 0 ? PChartDisplay{}.LeftPanelWidth : 0;
    const bool shown = m_display.LeftPanelWidth > 0;
    if (QAction* a = MadeMenuItem("MILeftPanel"))
        a->setChecked(shown);
    // The panel's width changes the room left for the chart, so the layout is redone; BGGridClick
    // changes no sizes and just redraws.
    FormResize();
    WriteChartIni("LeftPanel", "IsShow", shown ? 1 : 0);
}

void TTechForm::BGGridClick()
{
    m_display.ShowGrid = !m_display.ShowGrid;
    if (QAction* a = MadeMenuItem("BGGrid"))
        a->setChecked(m_display.ShowGrid);
    WriteChartIni("BGGrid", "IsShow", m_display.ShowGrid ? 1 : 0);
    RenderView(true);
}

void TTechForm::ZoomClick(int command)
{
    // The timer is stopped before the mode is cleared and the zoom command runs, so that automatic
    // zooming does not go on over the user's own step. The frame's zoom state is reset only if
    // this form was in automatic mode.
    m_frame.ZoomTime.stop();
    if (m_autoAdjust) {
        m_autoAdjust = false;
        m_frame.SetZoomState(0);
    }
    ExecuteCommand(command);
}

void TTechForm::AutoAdjustClick()
{
    m_frame.StartAutoZoom();
}

void TTechForm::AlertPriceClick()
{
    // An empty text, an unreadable one and "0" raise no alert.
    if (usablePrice(m_cursorPriceText))
        m_frame.RaiseAlertOrder(m_cursorPriceText);
}

void TTechForm::OrderSettingsClick()
{
    // Made on first use and reused afterwards. exec() blocks until the dialog closes, which
    // FormClick relies on when it reads the order settings next.
    if (!m_orderDialog)
        m_orderDialog = new TOrderCfgForm(m_frame, m_frame, this);
    m_orderDialog->exec();
}

void TTechForm::MISignal_RSI1Click()
{
    m_chart.SignalMenuClick();
    syncMenu();
}

// ---- commands ----

void TTechForm::ExecuteCommand(int command)
{
    // The period is noted before the command because either handler may change it. Going from type
    // 9, count 1 to type 4, count 5 counts as a change, and so does a new count with the same
    // type.
    const int period = m_periodType;
    const int count = m_periodCount;
    // m_chart has the first say; a false result means that it did not take the command, and the
    // view handles it.
    if (!m_chart.ExecuteCommand(command))
        TDrawView::ExecuteCommand(command);
    // Tools reload with the period: nothing may point into the old ones.
    if (period != m_periodType || count != m_periodCount)
        m_chart.ContractChanged();
    syncMenu();
}

void TTechForm::SelectStock(int index, const PTStockInfo& stock)
{
    // The chart logic drops its references to the old contract's tools before the base class
    // switches over. Selecting the current index again skips this step.
    if (index != m_currentContract)
        m_chart.ContractChanged();
    TDrawView::SelectStock(index, stock);
}

void TTechForm::SetPriceStep(double step)
{
    if (PIdxDrawArea* pane = FirstPane())
        pane->SetMarginStep(step);
}

// ---- rendering ----

void TTechForm::RenderView(bool full)
{
    TDrawView::RenderView(full);
    // A hidden panel is not filled, which also keeps its labels from being made before they are
    // needed, since filling looks them up.
    if (WatchPage != nullptr && WatchPage->isVisible())
        fillWatchPage();
    postSignalDelivery();
    // While a tool is being placed, a redraw also asks for a repaint of the rubber band, which
    // paintEvent draws on top of the view.
    if (m_chart.IsPlacing())
        update(rubberBandRect());
}

void TTechForm::postSignalDelivery()
{
    // The candles queue the signals they find while painting; they are turned into
    // order requests after the paint, once per turn of the event loop.
    if (!m_rsiSignal || !m_rsiSignal->HasPendingReports() || m_deliveryPosted)
        return;
    // Keeps further paints from posting a second timer while one is waiting.
    m_deliveryPosted = true;
    // With the form as context object, Qt drops the call if the form is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before delivery, so signals queued while orders are being raised can post the
        // next round instead of being stranded.
        m_deliveryPosted = false;
        Guard("OnRsiSignal", [&] {
            if (m_rsiSignal)
                m_rsiSignal->DeliverPending();
        });
    });
}

void TTechForm::OnRsiSignal(const signalList& signal)
{
    // Not every signal leads to an order; an empty result ends the matter here.
    if (auto order = m_chart.OnRsiSignal(signal))
        m_frame.RaiseInputOrderAtPrice(order->price, order->side, 1);
}

// The area to repaint around the rubber band. The mouse may lie on either side of the anchor: from
// (50, 40) to (10, 20) the raw rectangle has width -39, which normalized() turns round. The margin
// of 2 pixels covers the pen at the edges.
QRect TTechForm::rubberBandRect() const
{
    const TPoint& a = m_chart.LastMousePoint();
    const TPoint& b = m_chart.RubberBandEnd();
    return QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized().adjusted(-2, -2, 2, 2);
}

void TTechForm::paintEvent(QPaintEvent* e)
{
    TDrawView::paintEvent(e);
    if (!m_chart.IsPlacing())
        return;
    // The line of the tool being placed, from its last anchor to the mouse.
    QPainter p(this);
    // XOR drawing twice on a pixel restores it, so the line is confined to the region that the
    // base class has just repainted.
    p.setClipRegion(e->region());
    // XOR with white inverts what lies beneath, so the line shows on dark and light backgrounds
    // alike: black turns white and red turns cyan.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1));
    const TPoint& a = m_chart.LastMousePoint();
    const TPoint& b = m_chart.RubberBandEnd();
    p.drawLine(a.x, a.y, b.x, b.y);
}

// ---- the price read-out ----

void TTechForm::buildWatchPage()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    WatchPage->setFont(font);
    // Needed for the background colour that fillWatchPage puts into the palette to be painted at
    // all.
    WatchPage->setAutoFillBackground(true);
    // Its labels are made when it is first shown or one is first looked up.
}

void TTechForm::makeWatchLabels()
{
    if (m_watchLabelsMade)
        return;
    // Set first, so that a label lookup during the build returns at once instead of making the
    // labels twice.
    m_watchLabelsMade = true;
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    struct Row {
        const char* caption;
        const char* captionName;
        const char* valueName;
        int captionTop;
        int valueTop;
    };
    static const Row rows[] = {
        {"开盘", "Label1", "LabelWPOpen", 15, 28},        {"最高", "Label2", "LabelWPHigh", 43, 56},
        {"最低", "Label3", "LabelWPLow", 71, 84},         {"收盘", "Label4", "LabelWPClose", 99, 112},
        {"涨跌", "Label5", "LabelWPChange", 149, 163},     {"涨幅", "Label6", "LabelWPChangePercent", 178, 191},
        {"数值", "Label7", "Y_axis", 212, 225},           {"金额", "Label9", "LabelWPValue", 266, 279},
        {"成交量", "Label8", "LabelWPVol", 321, 335},
    };
    // Made in a shown panel, a label shows only when told to.
    const bool shown = WatchPage->isVisible();
    auto label = [&](const char* name, const QString& text, int top, Qt::Alignment align) {
        auto* l = new QLabel(text, WatchPage);
        // The object name is the key by which WatchLabel finds the label later, so it must match
        // the names used in fillWatchPage.
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(3, top, 82, 15);
        l->setAlignment(align | Qt::AlignVCenter);
        l->setFont(font);
        // A press on any label drags the panel, as a press on the panel does.
        l->installEventFilter(this);
        // In the form's language, as the rest of the form.
        PChartStringResource::Instance()->TranslateComponent(l);
        return l;
    };
    // Collects the labels meant to be seen, so that the two hidden ones below are left out when
    // the rest are shown.
    std::vector<QLabel*> seen{label("LabelWPDateTime", QString(), 1, Qt::AlignHCenter)};
    for (const Row& r : rows) {
        seen.push_back(label(r.captionName, QString::fromUtf8(r.caption), r.captionTop, Qt::AlignHCenter));
        seen.push_back(label(r.valueName, QString(), r.valueTop, Qt::AlignRight));
    }
    for (const char* hidden : {"Label10", "Label20"})
        label(hidden, QString(), 0, Qt::AlignLeft)->hide();
    if (shown)
        for (QLabel* l : seen)
            l->show();
}

// The panel's first show makes its labels; on later shows makeWatchLabels returns immediately. The
// event is passed on to the base class either way.
bool TTechForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == WatchPage && e->type() == QEvent::Show)
        makeWatchLabels();
    return TDrawView::eventFilter(watched, e);
}

// Makes the labels if need be, so a lookup works before the panel was ever shown. An unknown name
// gives null.
QLabel* TTechForm::WatchLabel(const char* name)
{
    if (WatchPage == nullptr)
        return nullptr;
    makeWatchLabels();
    return WatchPage->findChild<QLabel*>(QString::fromLatin1(name));
}

void TTechForm::fillWatchPage()
{
    QPalette pal = WatchPage->palette();
    pal.setColor(QPalette::Window, themeColour(CLR_BACKGROUND));
    pal.setColor(QPalette::WindowText, themeColour(11));
    WatchPage->setPalette(pal);
    // Both start empty and stay so without an index, data or a matching bar; Fill then receives
    // null pointers and returns placeholders.
    std::optional<PTTeckData> bar, previous;
    if (PIndex* index = FirstIndex()) {
        if (PIdxData* data = index->GetData()) {
            const int position = data->FindBarPos(m_selectedBar);
            // A selection that matches no bar falls outside this range and must not reach GetBar.
            if (position >= 0 && position < data->GetBarCount()) {
                bar = data->GetBar(position);
                // Position 0 has no predecessor, so previous stays empty and Fill shows no change
                // for the first bar.
                if (position > 0)
                    previous = data->GetBar(position - 1);
            }
        }
    }
    const int decimals = m_display.ShownDecimals();
    // The pointers refer to the local optionals and are used just for this call; the returned
    // texts are independent strings.
    const PWatchPageTexts t = watchpage::Fill(bar ? &*bar : nullptr, previous ? &*previous : nullptr, m_periodType,
                                              decimals, m_valueText);
    auto set = [&](const char* name, const PWatchLabel& value) {
        QLabel* l = WatchLabel(name);
        if (l == nullptr)
            return;
        l->setText(QString::fromStdString(value.text));
        // The label's own palette is copied and changed in one role, so its other colours are
        // kept.
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, themeColour(value.colour));
        l->setPalette(p);
    };
    set("LabelWPDateTime", t.dateTime);
    set("LabelWPOpen", t.open);
    set("LabelWPHigh", t.high);
    set("LabelWPLow", t.low);
    set("LabelWPClose", t.close);
    set("LabelWPVol", t.volume);
    set("LabelWPChange", t.change);
    set("LabelWPChangePercent", t.changePercent);
    // Without a bar Fill leaves this text empty; skipping it keeps the last value in view.
    if (bar)
        set("Y_axis", t.yAxis);
}

// ---- mouse and keys ----

void TTechForm::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    // Takes the keyboard focus so that Delete, Shift and the hot keys reach the chart after a
    // click.
    setFocus(Qt::MouseFocusReason);
    // A left press is at first only a candidate for a click; it is cancelled when the chart takes
    // the press or a drag begins, so neither can raise an order.
    m_clickPending = button == Qt::LeftButton;
    // True means that the chart logic leaves the press to the view; false means it used the press
    // itself, and the view never sees it.
    if (m_chart.MouseDown(button == Qt::LeftButton, TPoint{x, y}))
        TDrawView::FormMouseDown(button, modifiers, x, y);
    else
        m_clickPending = false;
}

// Handles the move by priority: a tool being placed, then a grabbed tool, then the view's own
// dragging, and last the choice of cursor. The first two return early, so the view does not react
// to the same movement.
void TTechForm::FormMouseMove(Qt::KeyboardModifiers modifiers, int x, int y)
{
    if (m_chart.IsPlacing()) {
        // The old rectangle is taken before the move and joined with the new one, so that the
        // repaint also removes the line from its former place.
        const QRect old = rubberBandRect();
        m_chart.MouseMove(TPoint{x, y});
        update(old | rubberBandRect());
        return;
    }
    if (m_chart.GrabbedTool() != nullptr) {
        m_clickPending = false;
        m_chart.MouseMove(TPoint{x, y});
        return;
    }
    TDrawView::FormMouseMove(modifiers, x, y);
    // Read after the base handler, so that its effect on the drag state is taken into account. A
    // drag restores the normal cursor and the cross line, which a tool cursor may have hidden.
    if (m_draggingTimeAxis || m_draggedBorder >= 0) {
        m_clickPending = false;
        unsetCursor();
        m_crossLine.hidden = false;
        return;
    }
    // The cursor tells what a press would do: place a tool, erase one, grab one.
    QCursor cursor(Qt::ArrowCursor);
    bool own = false;
    if (ClientArea) {
        // The hit test works in coordinates relative to the chart's corner: with a corner at (10,
        // 5), the mouse at (110, 55) is tested as (100, 50).
        const std::uint64_t hit = ClientArea->HitTest(TPoint{x - m_chartRect.Left, y - m_chartRect.Top});
        if (PClientArea::HitRegion(hit) == kRegionPlot) {
            // Without a palette callback the choice counts as none, and hovering over tools still
            // works.
            const int choice = m_chart.palette.choice ? m_chart.palette.choice() : PToolPalette::kNone;
            const std::uint32_t code = PClientArea::HitIndexCode(hit);
            // A palette choice takes precedence over a tool under the mouse, because the next
            // press would place or erase and not grab.
            if (choice == PToolPalette::kEraser) {
                cursor = m_eraserCursor;
                own = true;
            } else if (choice != PToolPalette::kNone) {
                cursor = QCursor(Qt::CrossCursor);
                own = true;
            } else if ((code >> 24) == PTechChart::kHitTool) {
                // The top byte of the code says what kind of thing was hit, and its low 16 bits
                // say which part of the tool: the body gives a hand, any other part a cross.
                cursor = QCursor((code & 0xFFFF) == kAidHitBody ? Qt::PointingHandCursor : Qt::CrossCursor);
                own = true;
            }
        }
    }
    if (own)
        setCursor(cursor);
    else
        unsetCursor();
    // The cross line gives way while one of these cursors is shown and returns with the normal
    // one.
    m_crossLine.hidden = own;
}

void TTechForm::FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    // Worked out before the base handler runs, since that may end the drag and clear the very
    // state tested here.
    const bool click = m_clickPending && button == Qt::LeftButton && !m_draggingTimeAxis && m_draggedBorder < 0;
    m_clickPending = false;
    TDrawView::FormMouseUp(button, modifiers, x, y);
    // Comes after the base handler, so the release is fully dealt with before an order dialog can
    // open.
    if (click)
        FormClick();
}

void TTechForm::FormClick()
{
    if (!m_cursorOverAxis || !usablePrice(m_cursorPriceText))
        return;
    // Price and side are copied now because the settings dialog below runs its own event loop,
    // during which the mouse may move and change both members.
    const std::string price = m_cursorPriceText;
    const bool left = m_cursorOverLeftPanel;
    if (!m_frame.Orders().allShowThis)
        OrderSettingsClick();
    // Read after the dialog has closed, so that settings just changed apply to this order.
    const TMainFrame::OrderConfig& o = m_frame.Orders();
    // Each side of the chart has its own setting: a click on the left panel with leftToBuy set
    // sends "B", and with it cleared "A".
    const bool buy = left ? o.leftToBuy : o.rightToBuy;
    m_frame.RaiseInputOrder(price, buy ? "B" : "A", 0);
}

void TTechForm::keyPressEvent(QKeyEvent* e)
{
    const HotKeyLookupFn& lookup = ActiveHotKeyLookup();
    // Escape is kept from the view unless a hot key is assigned to it. The lookup may be empty and
    // is tested before it is called. Ignoring the event lets Qt offer it to the parent widget.
    if (e->key() == Qt::Key_Escape && !(lookup && lookup(*this, e->key(), e->modifiers()) != 0)) {
        e->ignore();
        return;
    }
    TDrawView::keyPressEvent(e);
}

void TTechForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Delete removes through the chart logic, and the key still goes on to the view.
    if (key == Qt::Key_Delete)
        m_chart.KeyDelete();
    // Remembered for the mouse wheel, which reads it together with the modifiers of its own event.
    if (key == Qt::Key_Shift)
        m_shiftHeld = true;
    TDrawView::FormKeyDown(key, modifiers);
}

void TTechForm::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Shift)
        m_shiftHeld = false;
    TDrawView::FormKeyUp(key, modifiers);
}

void TTechForm::FormDblClick()
{
    TDrawView::FormDblClick();
    m_chart.DoubleClick();
}

void TTechForm::FormMouseWheel(int steps, Qt::KeyboardModifiers modifiers)
{
    // Either source is enough: the remembered key or the event's own modifier.
    const bool shift = m_shiftHeld || (modifiers & Qt::ShiftModifier);
    // The size of steps gives the number of repeats and its sign the direction: -3 scrolls by -1
    // three times, or with Shift widens the margin three times. Zero does nothing.
    for (int i = 0; i < std::abs(steps); ++i) {
        if (shift)
            steps > 0 ? NarrowMargin() : WidenMargin();
        else
            ScrollBars(steps > 0 ? 1 : -1);
    }
}
