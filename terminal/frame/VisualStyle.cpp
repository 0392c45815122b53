/*
 * Turns a style command from 211 to 222 into a palette and a widget style for the whole
 * application, and paints the titles of dock panes for command 222. The way in is apply: it checks
 * the number, records it, installs the style and then the palette built by paletteOf. CStyleAzure
 * wraps Fusion and draws just the dock title itself; its drawControl works out whether the pane is
 * active, asks captionColours for the colours and paints with them. The last command applied is
 * kept in one variable, which current reads back.
 */
#include "frame/VisualStyle.h"

#include "GlentaCtrl/ReadableText.h"

#include <QApplication>
#include <QDockWidget>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionDockWidget>

namespace {

int g_current = VisualStyle::kDefault;

// The dark flag leaves the five given colours alone and switches just the fixed ones: links, tool
// tips and disabled text. The bevel shades follow from window: for a grey of 240, darker(160)
// divides by 1.6 and gives 150, while lighter(130) ends at white.
QPalette makePalette(QColor window, QColor base, QColor button, QColor text, QColor highlight, bool dark = false)
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window.lighter(104));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, glenta::ReadableText(highlight, Qt::white));
    // Links (help page, disclaimer) in a blue that reads on the style's base colour.
    p.setColor(QPalette::Link, dark ? QColor(130, 185, 255) : QColor(0, 70, 170));
    p.setColor(QPalette::LinkVisited, dark ? QColor(190, 160, 255) : QColor(100, 40, 150));
    p.setColor(QPalette::ToolTipBase, dark ? QColor(60, 60, 60) : QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, dark ? Qt::white : Qt::black);
    // Setting a role without a group writes it for all groups, so the disabled colours must come
    // after the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, dark ? QColor(140, 140, 140) : QColor(110, 110, 110));
    p.setColor(QPalette::Disabled, QPalette::Text, dark ? QColor(140, 140, 140) : QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dark ? QColor(140, 140, 140) : QColor(120, 120, 120));
    p.setColor(QPalette::Light, window.lighter(130));
    p.setColor(QPalette::Mid, window.darker(130));
    p.setColor(QPalette::Dark, window.darker(160));
    p.setColor(QPalette::Shadow, window.darker(220));
    return p;
}

} // namespace

namespace VisualStyle {

bool isStyleCommand(int command) { return command >= 211 && command <= 222; }

// Does no range check: a number outside 211..222 also gets the plain palette of the default
// branch.
QPalette paletteOf(int command)
{
    switch (command) {
    case 216: // Blue Style
        return makePalette(QColor(214, 228, 245), Qt::white, QColor(225, 236, 250), QColor(21, 38, 66), QColor(51, 122, 204));
    case 217: // Black Style
        return makePalette(QColor(64, 66, 70), QColor(44, 45, 48), QColor(80, 82, 87), QColor(235, 235, 235), QColor(232, 152, 40), true);
    case 218: // Silver Style
        return makePalette(QColor(226, 229, 234), Qt::white, QColor(236, 238, 242), QColor(30, 30, 30), QColor(92, 110, 140));
    case 219: // Aqua Style
        return makePalette(QColor(208, 236, 240), Qt::white, QColor(222, 244, 247), QColor(20, 50, 60), QColor(0, 140, 160));
    case 222: // Azure Style
        return makePalette(QColor(204, 217, 231), Qt::white, QColor(220, 230, 242), Qt::black, QColor(0, 114, 198));
    case 221: // Windows 7
        return makePalette(QColor(233, 238, 245), Qt::white, QColor(240, 243, 248), Qt::black, QColor(0, 120, 215));
    default: // 211..215, 220: the plain look of the platform style
        return makePalette(QColor(240, 240, 240), Qt::white, QColor(240, 240, 240), Qt::black, QColor(48, 140, 198));
    }
}

void apply(QApplication& app, int command)
{
    // An unknown number leaves the recorded command, the style and the palette as they were.
    if (!isStyleCommand(command))
        return;
    g_current = command;
    // The application owns the style and deletes the one before it, so a pointer to an earlier
    // CStyleAzure is dead after this, and a theme set on it is lost: the new object starts at 1
    // again.
    if (command == 222)
        app.setStyle(new CStyleAzure);
    else
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Comes after the style, so that the command's colours replace any palette the new style
    // brings.
    app.setPalette(paletteOf(command));
}

int current() { return g_current; }

} // namespace VisualStyle

CStyleAzure::CStyleAzure() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void CStyleAzure::polish(QPalette& palette)
{
    QProxyStyle::polish(palette);
    // The same numbers as the window colour of command 222 in paletteOf, written out again and not
    // read from the palette passed in, so a change to one does not reach the other.
    m_baseColor = QColor(204, 217, 231);
}

CaptionColours CStyleAzure::captionColours(bool active, bool themed, int windowsTheme, const QColor& baseColor,
                                           const QPalette& system)
{
    CaptionColours c;
    if (!themed) {
        c.fill = system.color(active ? QPalette::Highlight : QPalette::Window);
        c.text = system.color(active ? QPalette::HighlightedText : QPalette::WindowText);
        return c;
    }
    if (active) {
        if (windowsTheme >= 1 && windowsTheme <= 3) {
            c.gradient = true;
            c.fill = QColor(113, 113, 113);
            c.fill2 = QColor(83, 83, 83);
            c.text = system.color(QPalette::HighlightedText);
        } else {
            c.fill = system.color(QPalette::Highlight);
            c.text = system.color(QPalette::HighlightedText);
        }
        return c;
    }
    // Takes 87 percent of each channel, rounded down: the base (204, 217, 231) becomes (177, 188,
    // 200). Red and green are then not above 192 and blue is not below 193, so the text is black.
    // A base of (100, 100, 100) gives 87 in each channel and white text.
    const auto dim = [](int v) { return qMin(255, v * 87 / 100); };
    c.fill = QColor(dim(baseColor.red()), dim(baseColor.green()), dim(baseColor.blue()));
    c.framed = true;
    if (c.fill.red() > 192 || c.fill.green() > 192)
        c.text = Qt::black;
    else if (c.fill.blue() < 193)
        c.text = Qt::white;
    else
        c.text = Qt::black;
    return c;
}

void CStyleAzure::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element != CE_DockWidgetTitle) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto* dock = qstyleoption_cast<const QStyleOptionDockWidget*>(option);
    if (!dock) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QDockWidget* pane = qobject_cast<const QDockWidget*>(widget);
    // Active means that the keyboard focus is inside this pane; with no focus widget at all the
    // caption is drawn as inactive.
    const bool active = pane && pane->isAncestorOf(QApplication::focusWidget());
    const bool themed = painter->device() && painter->device()->depth() > 8;
    const CaptionColours c = captionColours(active, themed, m_windowsTheme, m_baseColor, option->palette);
    QRect r = dock->rect.adjusted(0, 0, 0, 1);
    painter->save();
    if (c.gradient) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, c.fill);
        g.setColorAt(1, c.fill2);
        painter->fillRect(r, g);
    } else {
        painter->fillRect(r, c.fill);
    }
    if (c.framed) {
        painter->setPen(option->palette.color(QPalette::Dark));
        // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // so it is shrunk by one to keep the frame on the filled area.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->setPen(c.text);
    // The 46 is the left margin of 6 plus the 40 kept free on the right, so the three numbers must
    // change together. A caption 200 wide leaves 154 for the title.
    painter->drawText(r.adjusted(6, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(dock->title, Qt::ElideRight, r.width() - 46));
    painter->restore();
}
