/*
 * Builds the address of the disclaimer page, fetches it and shows it in a modal dialog with Accept
 * and Cancel. Navigate loads on a separate thread and brings the result back to the GUI thread,
 * where a generation number decides whether it is still wanted. Links come back through onAnchor,
 * either as a command or as a further page.
 */
#include "frame/Disclaimer.h"

#include "frame/HttpsFetch.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

QString DisclaimerUrl(const QString& site, const QString& userId, int language)
{
    static const char* tags[3] = {"en-US", "zh-CN", "zh-TW"};
    // The empty result makes CDisclaimer skip loading.
    if (language < 0 || language > 2)
        return {};
    // Only a capital B at the start of the user id selects the bullion page.
    const QString page = userId.startsWith(QLatin1Char('B')) ? QStringLiteral("BullionDisclaimer.asp")
                                                              : QStringLiteral("ForexDisclaimer.asp");
    QString base = site;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/Lirra2/Forex/Dunmarl/") + page + QStringLiteral("?Lang=") +
           QString::fromLatin1(tags[language]);
}

// The counter is shared with the loading threads, which can outlive the control.
CHtmlCtrl::CHtmlCtrl(std::string caFile, QWidget* parent)
    : QTextBrowser(parent), m_caFile(std::move(caFile)), m_generation(std::make_shared<std::atomic<int>>(0))
{
    setObjectName(QStringLiteral("ctl_1039"));
    setReadOnly(true);
    // The browser must not follow links itself; they go through onAnchor.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { onAnchor(url); });
}

CHtmlCtrl::~CHtmlCtrl()
{
    ++*m_generation; // a page still on its way is dropped
}

void CHtmlCtrl::OnAppCmd(const QString& command)
{
    m_lastAppCommand = command;
    if (command.compare(QStringLiteral("print"), Qt::CaseInsensitive) == 0)
        PrintPage();
}

bool CHtmlCtrl::PrintPage()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDlg"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    document()->print(&printer);
    return true;
}

void CHtmlCtrl::onAnchor(const QUrl& link)
{
    const QString text = link.toString();
    // "app:print" in any letter case becomes the command "print"; no page is loaded.
    if (text.startsWith(QStringLiteral("app:"), Qt::CaseInsensitive)) {
        OnAppCmd(text.mid(4));
        return;
    }
    // A relative link is resolved against the page last asked for.
    const QUrl target = QUrl(m_url).resolved(link);
    Navigate(target.toString());
}

void CHtmlCtrl::Navigate(const QString& url)
{
    if (url.startsWith(QStringLiteral("app:"), Qt::CaseInsensitive)) {
        OnAppCmd(url.mid(4));
        return;
    }
    m_url = url;
    m_loading = true;
    // Makes results of earlier loads stale: if page 1 arrives after page 2 was asked for, its 1 no
    // longer equals 2 and it is dropped.
    const int generation = ++*m_generation;
    setHtml(QStringLiteral("<p style='color:#555'>Loading…</p>"));
    QPointer<CHtmlCtrl> self(this);
    auto flag = m_generation;
    std::thread([self, flag, generation, url = url.toStdString(), ca = m_caFile] {
        FetchResult r = HttpsGet(url, ca);
        // Widgets may be touched only on the GUI thread, so the result is queued to the
        // application object, which does not depend on this control.
        QMetaObject::invokeMethod(qApp, [self, flag, generation, r = std::move(r)] {
            if (!self || flag->load() != generation)
                return;
            self->m_loading = false;
            if (r.ok) {
                self->setHtml(QString::fromUtf8(r.body.data(), static_cast<qsizetype>(r.body.size())));
            } else {
                // Escaped, so that characters such as "<" in the error appear as text.
                self->setHtml(QStringLiteral("<h3>The page cannot be shown</h3><p>%1</p>")
                                  .arg(QString::fromStdString(r.error).toHtmlEscaped()));
            }
            emit self->pageLoaded(r.ok);
        }, Qt::QueuedConnection);
    }).detach();
}

CDisclaimer::CDisclaimer(int language, const QString& url, const std::string& caFile, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Disclaimer"));
    setWindowModality(Qt::ApplicationModal);
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    m_browser = new CHtmlCtrl(caFile, this);
    layout->addWidget(m_browser, 1);
    auto* buttons = new QDialogButtonBox(this);
    m_accept = buttons->addButton(QStringLiteral("Accept"), QDialogButtonBox::AcceptRole);
    m_accept->setObjectName(QStringLiteral("ctl_1"));
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("ctl_2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setWindowTitle(QStringLiteral("Disclaimer"));
    static const char* captions[3][3] = {{"Disclaimer", "Accept", "Cancel"},
                                         {"声明", "接受", "取消"},
                                         {"聲明", "接受", "取消"}};
    // For other languages the English texts set above remain.
    if (language >= 0 && language <= 2) {
        setWindowTitle(QString::fromUtf8(captions[language][0]));
        m_accept->setText(QString::fromUtf8(captions[language][1]));
        m_cancel->setText(QString::fromUtf8(captions[language][2]));
    }
    if (!url.isEmpty())
        m_browser->Navigate(url);
}
