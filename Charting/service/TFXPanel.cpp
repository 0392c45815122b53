/*
 * Hosts the charting control as a Qt widget and passes its events and requests out to the host
 * through optional callbacks. Three timers drive the data service; the constructor wires them but
 * leaves them stopped, so they tick once EnableTimers(true) starts them. Each tick goes through
 * RunStep, which keeps a step from overlapping itself and holds back its exceptions. Teardown has
 * a fixed order: timers off, service shut down, then the destroy event.
 */
#include "TFXPanel.h"

#include "PHostData.h"

#include "../frame/TMainFrame.h"

#include <platform/base/Debug.h>

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>

TFXPanel::TFXPanel(QWidget* parent) : QWidget(parent), m_service(*this)
{
    setWindowTitle(QStringLiteral("FXPanel"));
    resize(480, 320);
    setMinimumSize(240, 160);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0)); // clSilver
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);

    ExchangeProc.setInterval(5);
    EODProc.setInterval(500);
    EOMProc.setInterval(500);
    QObject::connect(&ExchangeProc, &QTimer::timeout, this,
                     [this] { RunStep(ExchangeProc, "ExchangeProc", &PDataService::ProcessQuote); });
    QObject::connect(&EOMProc, &QTimer::timeout, this,
                     [this] { RunStep(EOMProc, "EOMProc", &PDataService::ProcessEndOfMinute); });
    QObject::connect(&EODProc, &QTimer::timeout, this,
                     [this] { RunStep(EODProc, "EODProc", &PDataService::ProcessEndOfDay); });
}

TFXPanel::~TFXPanel()
{
    // The timers stop first so that no tick reaches a service that is shutting down. The callbacks
    // still exist in the destructor body, so the host can receive EvDestroy.
    EnableTimers(false);
    m_service.Shutdown(); // before the widgets and timers go
    Fire(EvDestroy);
}

void TFXPanel::EnableTimers(bool on)
{
    for (QTimer* t : {&ExchangeProc, &EOMProc, &EODProc}) {
        if (on) t->start();
        else t->stop();
    }
}

void TFXPanel::RunStep(QTimer& timer, const char* name, void (PDataService::*step)())
{
    // With the timer off, a nested event loop inside the step cannot start the same step again,
    // though the other two timers can still fire. The interval counts from the end of the step: a
    // 20 ms quote step is followed by a 5 ms pause.
    timer.stop();
    try {
        (m_service.*step)();
    } catch (const std::exception& e) {
        platform::debugOutput(std::string("Zendra: ") + name + ": " + e.what());
    } catch (...) {
        platform::debugOutput(std::string("Zendra: ") + name + ": unknown error");
    }
    timer.start();
}

void TFXPanel::DoInputOrder(const std::string& symbol, const std::string& price, const std::string& side, int mode)
{
    if (OnInputOrder) OnInputOrder(symbol, price, side, mode);
}

void TFXPanel::DoAlertOrder(const std::string& symbol, const std::string& price)
{
    if (OnAlertOrder) OnAlertOrder(symbol, price);
}

void TFXPanel::DoOpenContract(const std::string& symbol)
{
    if (OnOpenContract) OnOpenContract(symbol);
}

void TFXPanel::DoDownloadData(const std::string& symbol, const std::string& from, const std::string& to, int type)
{
    if (OnDownloadData) OnDownloadData(symbol, from, to, type);
}

void TFXPanel::Fire(int ev)
{
    if (OnStandardEvent) OnStandardEvent(ev);
}

char TFXPanel::KeyPress(char c)
{
    // The handler sees bytes above 0x7F as negative: 0xE9 arrives as -23, and the mask below turns
    // it back into 233.
    std::int16_t key = static_cast<std::int16_t>(static_cast<signed char>(c)); // sign-extended
    if (OnKeyPress) OnKeyPress(key);
    m_lastKey = key & 0xFF;
    return static_cast<char>(m_lastKey);
}

bool TFXPanel::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) Fire(EvActivate);
    else if (e->type() == QEvent::WindowDeactivate) Fire(EvDeactivate);
    return QWidget::event(e);
}

void TFXPanel::keyPressEvent(QKeyEvent* e)
{
    const QByteArray text = e->text().toLatin1();
    // Keys without text, such as Shift, raise no key event; of longer text only the first
    // character is passed on.
    if (!text.isEmpty()) KeyPress(text[0]);
    QWidget::keyPressEvent(e);
}

void TFXPanel::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    // The release of any button counts. Qt sends press, release, double click, release for a
    // double click, so the host gets EvClick, EvDblClick, EvClick.
    Fire(EvClick);
}

void TFXPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    QWidget::mouseDoubleClickEvent(e);
    Fire(EvDblClick);
}

void TFXPanel::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    Fire(EvMouseEnter);
}

void TFXPanel::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    Fire(EvMouseLeave);
}

void TFXPanel::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    Fire(EvPaint);
}

void TFXPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A resize may come while the service has no frame, hence the null test.
    if (TMainFrame* frame = m_service.Frame()) frame->setGeometry(rect()); // the frame fills the form
}
