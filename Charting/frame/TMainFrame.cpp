/*
 * Keeps one chart view in a frame and passes contracts, prices, language, cursor and period on to
 * it. The constructor reads the settings while no view exists yet; the first show then makes one
 * through ViewFactory and hands it to BindView, which pushes the kept state into it. Until that
 * point m_view is null, so calls that need it return early, while contracts and the last bid are
 * stored regardless. Positions in m_contracts serve as the instrument index given to the view. A
 * resize can restart the timer that steps the automatic zoom.
 */
#include "TMainFrame.h"

#include "POrderConfigFile.h"
#include "PPlainChartView.h"

#include "../service/TFXPanel.h"

#include <PFuncBase.h>
#include <PIndexParameterManager.h>
#include <PModulePath.h>

#include <platform/base/IniFile.h>

#include <QLocale>
#include <QResizeEvent>

namespace {
constexpr int kMaxCodeLength = 31;


int defaultLanguageId()
{
    // Only Chinese with the territory China gives 2052. Chinese set to another territory gets 1033
    // like the rest.
    const QLocale l = QLocale::system();
    if (l.language() == QLocale::Chinese && l.territory() == QLocale::China) return 2052;
    return 1033;
}
} // namespace

// Returns a reference to a function-local static, so assigning to the result replaces the factory
// for frames that have yet to make their view.
std::function<std::unique_ptr<PChartView>(TMainFrame&)>& TMainFrame::ViewFactory()
{
    static std::function<std::unique_ptr<PChartView>(TMainFrame&)> f = [](TMainFrame& frame) {
        return std::unique_ptr<PChartView>(new PPlainChartView(frame));
    };
    return f;
}

std::function<int()>& TMainFrame::SystemLanguageId()
{
    static std::function<int()> f = defaultLanguageId;
    return f;
}

std::function<QDateTime()>& TMainFrame::Clock()
{
    static std::function<QDateTime()> f = [] { return QDateTime::currentDateTime(); };
    return f;
}

TMainFrame::TMainFrame(QWidget* owner) : QWidget(owner)
{
    setWindowTitle(QStringLiteral("Chart"));
    resize(552, 412);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    m_toolPanel = new QFrame(this);
    m_toolPanel->setObjectName(QStringLiteral("ToolPanel"));
    m_toolPanel->setGeometry(0, 0, width(), 28);
    m_toolPanel->hide(); // the drawing-tool palette lives here once it exists
    m_chartPanel = new QFrame(this);
    m_chartPanel->setObjectName(QStringLiteral("ChartPanel"));
    m_chartPanel->setGeometry(0, 0, width(), height());
    ZoomTime.setInterval(10);
    QObject::connect(&ZoomTime, &QTimer::timeout, this, [this] {
        // An exception must not travel out of a slot into Qt's event loop, so a failed step is
        // dropped and the next tick tries again.
        try {
            AutoZoomStep();
        } catch (...) {
        }
    });
    LoadSettings();
    FormCreate();
}

TMainFrame::~TMainFrame()
{
    // The timer stops first so that no tick can reach a view that is going. The view is released
    // here, while the contracts and settings declared after it are still alive.
    ZoomTime.stop();
    m_view.reset();
}

void TMainFrame::LoadSettings()
{
    platform::IniFile ini{PModulePath::File("Chart.ini")};
    int language = ini.readIntLenient("TypeID", "LanguageType", 0);
    const int cursor = ini.readIntLenient("TypeID", "CursorType", 0);
    m_orders = orderconfig::Read(ini);
    // On a system whose language id is not 2052, a stored language of 134 falls back to 0, and
    // SetLanguage later refuses 134 as well.
    if (SystemLanguageId()() != 2052) {
        m_hideSimplified = true;
        if (language == 134) language = 0;
    }
    // Both values are stored directly because the two setters below return at once without a view,
    // as happens when the constructor calls this. BindView checks their ranges and applies them
    // later.
    m_languageType = language;
    m_cursorType = cursor;
    SetLanguageType(language);
    SetCursorType(cursor);
}

void TMainFrame::FormCreate()
{
    RegisterFormulaFunctions();
    // The settings dialogs, the drawing-tool palette and the eraser cursor belong to
    // the view's forms and are created with them.
}

void TMainFrame::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

void TMainFrame::FormShow()
{
    // Showing the frame again keeps the existing view. If the factory returned null, the next show
    // asks it again. The index -1 binds the view without a contract.
    if (!m_view) {
        if (auto view = ViewFactory()(*this)) BindView(std::move(view), -1);
    }
}

void TMainFrame::FormClose()
{
    ZoomTime.stop();
    // The indicator parameters are kept across runs.
    PIndexParameterManager::Instance().Save();
}

void TMainFrame::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutPanels();
    // Only a view in automatic mode is zoomed again, since the new size may change how many bars
    // fit.
    if (m_view && m_view->AutoAdjust()) StartAutoZoom();
}

void TMainFrame::ShowToolPanel(bool shown)
{
    m_toolPanel->setVisible(shown);
    layoutPanels();
}

void TMainFrame::layoutPanels()
{
    // A hidden tool panel gives its height to the chart. With the panel 28 high and a frame of
    // 412, the chart starts at 28 and is 384 high; a frame lower than the panel gives height 0,
    // not a negative one.
    const int top = m_toolPanel->isVisible() ? m_toolPanel->height() : 0;
    m_toolPanel->setGeometry(0, 0, width(), m_toolPanel->height());
    m_chartPanel->setGeometry(0, top, width(), std::max(0, height() - top));
    if (m_view) m_view->Widget()->setGeometry(m_chartPanel->rect());
}

void TMainFrame::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    FocusView();
}

void TMainFrame::FocusView()
{
    // Focus given to the frame moves on to the view, so that key presses arrive there, unless the
    // view is hidden or takes no focus.
    if (m_view && m_view->Widget()->isVisible() && m_view->Widget()->focusPolicy() != Qt::NoFocus)
        m_view->Widget()->setFocus();
}

// Takes ownership of the view and replaces the current one; a null view leaves the current one in
// place. The period command and the contract are sent before the view is stored, the remaining
// settings afterwards.
void TMainFrame::BindView(std::unique_ptr<PChartView> view, int instrument)
{
    if (!view) return;
    PChartView* v = view.get();
    if (v->IsTechnical()) v->DoCommand(37);
    QWidget* w = v->Widget();
    w->setParent(m_chartPanel);
    w->setGeometry(m_chartPanel->rect());
    if (m_cursorType < 0 || m_cursorType > 3) m_cursorType = 0;
    if (m_languageType != 0 && m_languageType != 134 && m_languageType != 135) m_languageType = 0;
    // An index outside the list, such as -1 or any index while the list is empty, selects an empty
    // contract instead of reading past the end.
    if (instrument >= 0 && instrument < int(m_contracts.size()))
        v->SelectStock(instrument, m_contracts[std::size_t(instrument)]);
    else
        v->SelectStock(-1, PTStockInfo{});
    // The old view is destroyed here. The pointer w stays usable because the move changes the
    // owner, not the object.
    m_view = std::move(view);
    // Qt hides a widget when its parent is changed, so it has to be shown explicitly.
    w->show();
    w->raise();
    FocusView();
    m_view->SetCursorType(m_cursorType);
    m_view->ApplyLanguage(m_languageType);

    platform::IniFile ini{PModulePath::File("Chart.ini")};
    const int dataWindow = ini.readIntLenient("DataWindow", "IsShow", 1);
    // Without an entry of its own the left panel follows the data window: if that is stored as 0,
    // both are off.
    const int leftPanel = ini.readIntLenient("LeftPanel", "IsShow", dataWindow);
    const int grid = ini.readIntLenient("BGGrid", "IsShow", 1);
    m_view->SetDisplaySwitches(leftPanel != 0, grid != 0);
    m_view->ShowDataWindow(dataWindow != 0);
    SetPriceTagFlags(m_priceTags[0], m_priceTags[1], m_priceTags[2]);
}

void TMainFrame::SetPriceTagFlags(bool a, bool b, bool c)
{
    m_priceTags[0] = a;
    m_priceTags[1] = b;
    m_priceTags[2] = c;
    if (m_view && m_view->IsTechnical()) m_view->SetShowPriceTags(a, b, c);
}

// Code, source and market together identify a contract; symbol and name are not compared. A known
// one returns 0, keeps its stored data and only regains a lacking menu item; a new one returns 1.
// Entries are only ever appended, so indexes already handed to a view stay valid.
int TMainFrame::OpenContract(const std::string& code, const std::string& source, const std::string& market,
                             const std::string& symbol, const std::string& name)
{
    for (const PTStockInfo& s : m_contracts) {
        if (s.Code == code && s.Source == source && s.Market == market) {
            if (m_view && !m_view->HasContractMenuItem(symbol)) m_view->AddContractMenuItem(symbol);
            return 0;
        }
    }
    PTStockInfo info;
    info.Code = code;
    info.Source = source;
    info.Market = market;
    info.Symbol = symbol;
    info.Name = name.empty() ? symbol : name;
    m_contracts.push_back(info);
    if (m_view) m_view->AddContractMenuItem(symbol);
    return 1;
}

void TMainFrame::SelectContract(const std::string& code, const std::string& symbol)
{
    if (!m_view) return;
    for (std::size_t i = 0; i < m_contracts.size(); ++i) {
        // The first entry with this code wins. An unknown code leaves the selection and the host
        // symbol, which the requests to the host use, as they were.
        if (m_contracts[i].Code == code) {
            m_view->SelectStock(int(i), m_contracts[i]);
            m_currentCode = code.substr(0, kMaxCodeLength);
            m_hostSymbol = symbol;
            return;
        }
    }
}

std::string TMainFrame::FindSymbolByCode(const std::string& code) const
{
    for (const PTStockInfo& s : m_contracts)
        if (s.Code == code) return s.Symbol;
    return std::string();
}

std::string TMainFrame::FindCodeBySymbol(const std::string& symbol) const
{
    for (const PTStockInfo& s : m_contracts)
        if (s.Symbol == symbol) return s.Code;
    return std::string();
}

// Removes menu items only: the contract stays in m_contracts, so opening it again brings its item
// back. The current contract's item is kept in both modes.
void TMainFrame::RemoveContract(const std::string& symbol, bool all)
{
    if (!m_view) return;
    if (all) {
        const std::string keep = FindSymbolByCode(m_currentCode);
        // The list is returned by value, so removing items from the view does not disturb this
        // loop.
        for (const std::string& item : m_view->ContractMenuItems())
            if (item != keep) m_view->RemoveContractMenuItem(item);
        return;
    }
    const std::string code = FindCodeBySymbol(symbol);
    if (!code.empty() && code != m_currentCode) m_view->RemoveContractMenuItem(symbol);
}

void TMainFrame::SetCycle(int minutes)
{
    if (!m_view) return;
    // Command 37 stands for one minute and for intervals not listed below, so 10 also ends up as
    // 37.
    int command = 37;
    switch (minutes) {
    case 3: command = 38; break;
    case 5: command = 39; break;
    case 15: command = 40; break;
    case 30: command = 41; break;
    case 60: command = 42; break;
    default: break;
    }
    m_view->DoCommand(command);
}

void TMainFrame::SetBidPrice(double bid)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative bids.
    // The last good bid then stays in place for the order hot keys.
    if (!(bid > 0)) return;
    if (m_view && m_view->IsTechnical()) m_view->SetBidPrice(bid);
    m_lastBid = bid;
}

void TMainFrame::SetOfferPrice(double offer)
{
    if (offer > 0 && m_view && m_view->IsTechnical()) m_view->SetOfferPrice(offer);
}

void TMainFrame::SetPriceStep(double step)
{
    if (m_view && m_view->IsTechnical()) m_view->SetPriceStep(step);
}

void TMainFrame::SetPriceDecimals(int decimals)
{
    if (m_view) m_view->SetPriceDecimals(decimals);
}

void TMainFrame::SetLanguage(int code)
{
    if (!m_view) return;
    int type = -1;
    // Accepts short codes as well as the stored values: 1 and 134 both give 134, 2 and 135 both
    // give 135. Anything else, or 134 while it is hidden, changes nothing.
    if (code == 0) type = 0;
    else if (code == 1 || code == 134) type = m_hideSimplified ? -1 : 134;
    else if (code == 2 || code == 135) type = 135;
    if (type == -1) return;
    m_languageType = type;
    m_view->ApplyLanguage(type);
}

void TMainFrame::SetLanguageType(int type)
{
    if (!m_view) return;
    if (type != 0 && type != 134 && type != 135) return;
    m_languageType = type;
    m_view->ApplyLanguage(type);
}

void TMainFrame::SetCursorType(int type)
{
    if (!m_view) return;
    m_cursorType = type;
    m_view->SetCursorType(type);
    m_view->Widget()->update();
}

void TMainFrame::StartAutoZoom()
{
    if (!m_view) return;
    m_zoomState = 0;
    m_view->SetAutoAdjust(true);
    ZoomTime.start();
}

// Runs on each timer tick. Command 13 is repeated until all bars are visible, and state 1 then
// makes further ticks do nothing. If all bars are visible from the start, command 12 is repeated
// until some no longer are, and 13 takes over. Without state 1 the two commands could alternate
// for ever.
void TMainFrame::AutoZoomStep()
{
    if (!m_view || !m_view->IsTechnical()) return;
    if (!m_view->AutoAdjust()) {
        m_zoomState = 0;
        return;
    }
    if (!m_view->AllBarsVisible()) {
        m_view->DoCommand(13);
        m_zoomState = 1;
    } else if (m_zoomState != 1) {
        m_view->DoCommand(12);
        m_zoomState = 2;
    }
}

int TMainFrame::PriceDecimals() const
{
    const int d = m_controlForm ? m_controlForm->DataService().Decimals() : 5;
    return d < 0 ? 5 : d; // before the first quote of a contract: 5 decimals
}
