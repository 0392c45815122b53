// The real chart control, created by class id from a host widget, driven by dispid.
#include "server/Zendra_tlb.h"

#include <platform/com/ClassRegistry.h>
#include <platform/com/ConnectionPoint.h>
#include <platform/com/ControlHost.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include "testsupport/Shots.h"

using namespace platform::com;
using namespace Zendra;
namespace fs = std::filesystem;

namespace {

// Arguments are split by type, so an index counts within its own list and not in the call. An
// order event has symbol, price and side in texts and its mode in numbers[0].
struct Event {
    DISPID id;
    std::vector<std::string> texts;
    std::vector<int> numbers;
};

// Registers the plugin once for the suite, then gives each test a new host with its own control.
// Calls go in by dispid and events come back through the handler passed to create.
class ZendraPlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A folder per process, so the class registry written here does not mix with another run.
        // The variable naming it must be set before registerServer is called.
        s_dir = fs::temp_directory_path() / ("zendra-plugin-" + std::to_string(::getpid()));
        fs::create_directories(s_dir);
        ::setenv("VUKA_COM_REGISTRY", (s_dir / "classes").c_str(), 1);
        // Every test creates the control by class id, which depends on this registration.
        ASSERT_EQ(registerServer(ZENDRA_PLUGIN), S_OK);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    void SetUp() override
    {
        m_host = std::make_unique<ControlHost>();
        m_host->resize(640, 420);
        // The name and the number 712 are given to the control and read back in the identity test.
        const HRESULT r = m_host->create(CLSID_FXPanel, u"FXPane", 712, DIID_IFXPanelEvents,
                                         [this](DISPID id, DispParams& p) {
                                             Event e{id, {}, {}};
                                             // Keeps text and integer arguments only; values of
                                             // other types are left out of the record.
                                             for (const Variant& v : p.args) {
                                                 if (v.vt() == VT_BSTR) e.texts.push_back(toUtf8(v.bstrValue()));
                                                 else if (v.vt() == VT_INT || v.vt() == VT_I4) e.numbers.push_back(v.i4Value());
                                             }
                                             // Events with lower ids are ignored, which lets a
                                             // test count the chart's own requests exactly.
                                             if (id >= DISPID_OnInputOrder) m_events.push_back(e);
                                             return S_OK;
                                         });
        ASSERT_EQ(r, S_OK);
        m_host->show();
    }
    // The host goes while m_events still exists, because its handler writes there.
    void TearDown() override { m_host.reset(); }

    HRESULT call(DISPID id, std::vector<Variant> args, ExcepInfo* ex = nullptr)
    {
        return m_host->call(id, std::move(args), ex);
    }
    Variant get(DISPID id)
    {
        Variant v;
        // A failed read marks the test as failed but does not stop it, and the id is printed to
        // tell which property it was.
        EXPECT_EQ(getProperty(m_host->dispatch(), id, v), S_OK) << id;
        return v;
    }
    // Runs the event loop until the condition holds (timers drain the queues).
    template <class F>
    bool waitFor(F cond, int ms = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return cond();
    }
    static Variant s(const char* t) { return Variant::bstr(t); }

    static fs::path s_dir;
    std::unique_ptr<ControlHost> m_host;
    std::vector<Event> m_events;
};
// A static member needs this one definition outside the class.
fs::path ZendraPlugin::s_dir;

} // namespace

TEST_F(ZendraPlugin, RegistrationEntriesAndIdentities)
{
    ClassRegistry reg;
    const std::string key = "CLSID\\{DB2DD8F1-2EBF-47DE-A27E-E1ED9E2B97E9}";
    EXPECT_EQ(reg.value(key + "\\ProgID"), "Zendra.FXPanel");
    EXPECT_EQ(reg.value(key + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(reg.value(key + "\\Verb\\0"), "Properties,0,2");
    EXPECT_EQ(reg.value(key + "\\Version"), "1.0");
    EXPECT_EQ(reg.value(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(reg.keyExists(key + "\\Control"));
    EXPECT_EQ(reg.classIdOf("Zendra.FXPanel"), CLSID_FXPanel);
    // Asks the running control for another interface, so this checks the object itself and not its
    // registry entries.
    ComPtr<IObjectSafety> safety = ComPtr<IDispatch>(m_host->dispatch()).query<IObjectSafety>();
    ASSERT_TRUE(safety);
    std::uint32_t supported = 0, enabled = 0;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IFXPanel, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    // These are the name and control id passed to create in SetUp.
    EXPECT_EQ(m_host->controlWidget()->objectName(), "FXPane");
    ComPtr<IControlWindow> w = ComPtr<IDispatch>(m_host->dispatch()).query<IControlWindow>();
    EXPECT_EQ(w->ControlId(), 712);
}

TEST_F(ZendraPlugin, WholeRoadQuotesHistoryAndRequests)
{
    ASSERT_EQ(call(DISPID_InitFXCtrl, {}), S_OK);
    ASSERT_EQ(call(DISPID_InitFXCtrl, {}), S_OK); // a second start changes nothing
    ASSERT_EQ(call(DISPID_AddSymbol, {s("EUR/USD")}), S_OK);
    ASSERT_EQ(call(DISPID_AddSymbol, {s("XAU/USD")}), S_OK);
    EXPECT_EQ(toUtf8(get(DISPID_CurContract).bstrValue()), "");
    // Period 1 matters for the click at the end, since the frame raises no orders for period 5.
    ASSERT_EQ(call(DISPID_OpenSymbol, {s("EUR/USD"), Variant::i4(1)}), S_OK);
    EXPECT_EQ(toUtf8(get(DISPID_CurContract).bstrValue()), "EUR/USD");
    // The put is accepted but has no effect; the current contract changes through OpenSymbol.
    EXPECT_EQ(putProperty(m_host->dispatch(), DISPID_CurContract, s("XAU/USD")), S_OK);
    EXPECT_EQ(toUtf8(get(DISPID_CurContract).bstrValue()), "EUR/USD");

    // Minute history and daily history, as the terminal sends them (numbers as I4).
    ASSERT_EQ(call(DISPID_PutEndOfMinute,
                   {s("EUR/USD"),
                    s("1.3010~1.3020~1.3005~1.3015~0~2011-02-16 10:00#1.3015~1.3030~1.3012~1.3025~0~2011-02-16 "
                      "10:01#1.3025~1.3026~1.3001~1.3004~0~2011-02-16 10:02#"),
                    Variant::i4(0)}),
              S_OK);
    // History text has fields split by ~ and records closed by #. The first four fields are open,
    // high, low and close, here 1.30, 1.31, 1.29 and 1.305, and the time comes last.
    ASSERT_EQ(call(DISPID_PutEndOfDay, {s("EUR/USD"), s("1.30~1.31~1.29~1.305~0~2011-02-15 00:00#")}), S_OK);
    ASSERT_EQ(call(DISPID_PutQuote, {s("EUR/USD"), s("1.30050"), s("1.30070"), s("2011-02-16 10:03:05")}), S_OK);
    // GBP/USD was neither added nor opened, yet a quote for it is no error to the caller.
    ASSERT_EQ(call(DISPID_PutQuote, {s("GBP/USD"), s("1.60050"), s("1.60070"), s("2011-02-16 10:03:05")}), S_OK);
    ExcepInfo ex;
    // One bad price fails this call alone; the calls after it still succeed.
    EXPECT_EQ(call(DISPID_PutQuote, {s("EUR/USD"), s("x"), s("1.3"), s("2011-02-16 10:03:06")}, &ex),
              DISP_E_EXCEPTION);
    EXPECT_EQ(toUtf8(ex.source), "Zendra.FXPanel");
    EXPECT_EQ(toUtf8(ex.description), "'x' is not a valid floating point value");
    ASSERT_EQ(call(DISPID_PutTeckData, {s("EUR/USD"), s("2011-02-14 00:00"), Variant::r8(1.3), Variant::r8(1.29),
                                        Variant::r8(1.31), Variant::r8(1.28)}),
              S_OK);
    ASSERT_EQ(call(DISPID_PutOrderPosition, {Variant::r8(1.3), s("tag"), Variant::i4(255), Variant::i4(1),
                                             Variant::r8(0.1)}),
              S_OK);
    ASSERT_EQ(call(DISPID_RemovePosition, {Variant::i4(1)}), S_OK);
    ASSERT_EQ(call(DISPID_SetLanguage, {Variant::i4(0)}), S_OK);
    // An unsupported language also returns S_OK, so the result does not tell whether the language
    // changed.
    ASSERT_EQ(call(DISPID_SetLanguage, {Variant::i4(7)}), S_OK);
    ASSERT_EQ(call(DISPID_RemoveSymbol, {s("XAU/USD")}), S_OK);
    ASSERT_EQ(call(DISPID_CleanSymbol, {}), S_OK);

    // Let the timers drain the queues, then look at the chart.
    for (int i = 0; i < 80; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    QWidget* form = m_host->controlWidget();
    ASSERT_NE(form, nullptr);
    // Taken before the language changes, because the later picture is compared with this one.
    const QImage shot = m_host->grab().toImage();
    vuka::test::saveShot(shot, "chart");
    // The chart shows something besides its background: candles and price lines.
    int coloured = 0;
    // Looks at every second pixel in both directions. Black, white and grey have equal red, green
    // and blue, so only coloured drawing is counted.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() != c.green() || c.green() != c.blue()) ++coloured;
        }
    EXPECT_GT(coloured, 100);
    // The same chart in Traditional Chinese (for a look), then back.
    ASSERT_EQ(call(DISPID_SetLanguage, {Variant::i4(2)}), S_OK);
    const QImage hk = m_host->grab().toImage();
    vuka::test::saveShot(hk, "chart-hk");
    EXPECT_NE(hk, shot); // the heading changed
    ASSERT_EQ(call(DISPID_SetLanguage, {Variant::i4(0)}), S_OK);

    // A click on the price panel (right edge of the view) asks for an order.
    QWidget* view = form->findChild<QWidget*>(QStringLiteral("ChartView"));
    ASSERT_NE(view, nullptr);
    // The technical chart reads the price under the mouse as it moves, and asks on the click.
    const QPoint at(view->width() - 20, view->height() / 2);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the price is already read when the press follows and no event
    // loop is needed before the checks.
    QApplication::sendEvent(view, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    // In Qt the buttons argument is the state after the event, hence the left button as cause and
    // no button still held.
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    // The whole click must raise one order, not one for the press and another for the release.
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].id, DISPID_OnInputOrder);
    EXPECT_EQ(m_events[0].texts.at(0), "EUR/USD");
    EXPECT_EQ(m_events[0].texts.at(2), "A");
    EXPECT_EQ(m_events[0].numbers.at(0), 0);
    // A price such as 1.30123 has 7 characters and its point at index 1, which is 7 - 6.
    EXPECT_EQ(m_events[0].texts.at(1).find('.'), m_events[0].texts.at(1).size() - 6); // 5 decimals

    // Leaving and starting again happens on the same control, with no new host or window.
    ASSERT_EQ(call(DISPID_ExitInstance, {}), S_OK);
    ASSERT_EQ(call(DISPID_InitFXCtrl, {}), S_OK); // starts again
    ASSERT_EQ(call(DISPID_OpenSymbol, {s("EUR/USD"), Variant::i4(5)}), S_OK);
    EXPECT_EQ(toUtf8(get(DISPID_CurContract).bstrValue()), "EUR/USD");
}

TEST_F(ZendraPlugin, StandardPropertiesAndRefusedPut)
{
    EXPECT_EQ(toUtf8(get(DISPID_Caption).bstrValue()), "FXPanel");
    EXPECT_EQ(get(DISPID_Color).ui4Value(), 0xC0C0C0u);
    EXPECT_EQ(get(DISPID_PixelsPerInch).i4Value(), 96);
    ASSERT_EQ(putProperty(m_host->dispatch(), DISPID_Caption, s("Chart")), S_OK);
    EXPECT_EQ(toUtf8(get(DISPID_Caption).bstrValue()), "Chart");
    ASSERT_EQ(putProperty(m_host->dispatch(), DISPID_BorderWidth, Variant::i4(3)), S_OK);
    EXPECT_EQ(get(DISPID_BorderWidth).i4Value(), 3);
    ASSERT_EQ(putProperty(m_host->dispatch(), DISPID_Enabled, Variant::boolean(false)), S_OK);
    EXPECT_EQ(get(DISPID_Enabled).boolValue(), VARIANT_FALSE);
    // Active can be read, as the loop below shows, but a put finds no such member.
    EXPECT_EQ(putProperty(m_host->dispatch(), DISPID_Active, Variant::boolean(true)), DISP_E_MEMBERNOTFOUND);
    // Font by dispatch object, round trip.
    Variant font = get(DISPID_Font);
    ASSERT_EQ(font.vt(), VT_DISPATCH);
    ASSERT_EQ(putProperty(font.dispatchValue(), 2, Variant::r8(12)), S_OK);
    // An object is assigned by reference, which needs the PUTREF flag in place of the default.
    ASSERT_EQ(putProperty(m_host->dispatch(), DISPID_Font, font, nullptr, DISPATCH_PROPERTYPUTREF), S_OK);
    Variant size;
    // Reads through a newly fetched font, so the 12 must have reached the control. The temporary
    // Variant lives to the end of this statement and keeps the object alive for the call.
    ASSERT_EQ(getProperty(get(DISPID_Font).dispatchValue(), 2, size), S_OK);
    EXPECT_DOUBLE_EQ(size.r8Value(), 12);

    // A property-notify sink that refuses edits.
    class Refuse final : public ComObject<IPropertyNotifySink> {
    public:
        HRESULT OnChanged(DISPID) override { return S_OK; }
        // S_FALSE refuses the edit. It is a success code by COM rules, so the result is compared
        // exactly and not just tested for failure.
        HRESULT OnRequestEdit(DISPID) override { return S_FALSE; }
    };
    auto sink = ComPtr<IPropertyNotifySink>::adopt(new Refuse);
    std::uint32_t cookie = 0;
    ASSERT_EQ(advise(m_host->dispatch(), IPropertyNotifySink::iid, sink.get(), &cookie), S_OK);
    EXPECT_EQ(putProperty(m_host->dispatch(), DISPID_BorderWidth, Variant::i4(9)), S_FALSE);
    // Still the 3 from the earlier put, so the refused 9 was not stored.
    EXPECT_EQ(get(DISPID_BorderWidth).i4Value(), 3);
    // Every standard property answers a get.
    for (DISPID id : {201, 202, 203, 204, 205, -518, -501, -512, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215,
                      216, 217, 218, 219, 220, 221, -514, 222, 223, 224, 225, 226}) {
        // A new, empty Variant each time, so VT_EMPTY would mean that the getter wrote nothing.
        Variant v;
        EXPECT_EQ(getProperty(m_host->dispatch(), id, v), S_OK) << id;
        EXPECT_NE(v.vt(), VT_EMPTY) << id;
    }
}

TEST_F(ZendraPlugin, KeyPressSinkSuppressesAndSixthSinkIsRefused)
{
    std::vector<int> seen;
    // Keeps every sink alive until the key has been sent, including the refused one.
    std::vector<ComPtr<IDispatch>> sinks;
    for (int i = 0; i < 5; ++i) {
        sinks.push_back(makeEventSink(DIID_IFXPanelEvents, [i, &seen](DISPID id, DispParams& p) {
            if (id != DISPID_OnKeyPress) return S_OK;
            // The key arrives as a reference to a 16-bit value shared by the sinks, so it is noted
            // before it may be changed.
            seen.push_back(*p.args.at(0).i2RefValue());
            if (i == 0) *p.args.at(0).i2RefValue() = 0; // the first of ours suppresses the key
            return S_OK;
        }));
        std::uint32_t c = 0;
        const HRESULT r = advise(m_host->dispatch(), DIID_IFXPanelEvents, sinks.back().get(), &c);
        // Sinks 0 to 3 fill the places up to five, and i = 4 would be the sixth.
        EXPECT_EQ(r, i < 4 ? S_OK : CONNECT_E_ADVISELIMIT) << i; // the host holds the first slot
    }
    QWidget* form = m_host->controlWidget();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(form, &key);
    // The first sink sees 'a' and sets it to 0, the next three see that 0, and the refused one is
    // not called.
    EXPECT_EQ(seen, (std::vector<int>{'a', 0, 0, 0}));
}

TEST_F(ZendraPlugin, QuotesFromAnotherThreadWhileTimersRun)
{
    ASSERT_EQ(call(DISPID_InitFXCtrl, {}), S_OK);
    ASSERT_EQ(call(DISPID_OpenSymbol, {s("XAU/USD"), Variant::i4(1)}), S_OK);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    // A reference of its own for the calls made from the feeder thread.
    ComPtr<IDispatch> disp(m_host->dispatch());
    std::thread feeder([&] {
        for (int i = 0; i < 400; ++i) {
            // Runs from 1400.10 to 1400.89, so the bid stays below the offer of 1400.9. Starting
            // at 10 keeps two digits.
            const std::string bid = "1400." + std::to_string(10 + i % 80);
            // Seconds wrap after 40 quotes but minutes move after 60, so the time sometimes steps
            // back: i = 39 gives 10:10:49 and i = 40 gives 10:10:10.
            const std::string time = "2011-02-16 10:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 40);
            if (invokeMethod(disp.get(), DISPID_PutQuote, {Variant::bstr("XAU/USD"), Variant::bstr(bid),
                                                           Variant::bstr("1400.9"), Variant::bstr(time)}) != S_OK)
                ++failures;
        }
        // Set last, so the main thread keeps its event loop running for as long as quotes are
        // sent.
        done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // The join comes before the count is read and before the locals captured by reference go away.
    feeder.join();
    EXPECT_EQ(failures.load(), 0);
    // Gives the timers time to handle quotes still queued when the feeder ended.
    for (int i = 0; i < 50; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}
