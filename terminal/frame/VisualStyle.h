#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

class QApplication;

// The visual styles of the "Style" menu (commands 211..222). Every start uses 216.
namespace VisualStyle {
inline constexpr int kDefault = 216;
bool isStyleCommand(int command);
// The palette of a style; the Azure style (222) also draws pane captions itself.
QPalette paletteOf(int command);
// Applies a style to the application (the frame redraws itself afterwards).
void apply(QApplication& app, int command);
int current();
} // namespace VisualStyle

// Colours of a caption of a docking pane or a floating frame of several panes.
struct CaptionColours
{
    bool gradient = false; // a vertical gradient from `fill` to `fill2`
    QColor fill;
    QColor fill2;
    QColor text;
    bool framed = false;   // a frame in the bar-shadow colour
};

// The terminal's own style: the captions of docking panes drawn in its own colours.
class CStyleAzure : public QProxyStyle
{
    Q_OBJECT
public:
    CStyleAzure();

    // 1 blue, 2 olive, 3 silver; other values: no standard theme.
    void setWindowsTheme(int theme) { m_windowsTheme = theme; }
    int windowsTheme() const { return m_windowsTheme; }
    QColor baseColor() const { return m_baseColor; }
    // Themed drawing: more than 8 bits per pixel and no high contrast.
    static CaptionColours captionColours(bool active, bool themed, int windowsTheme, const QColor& baseColor,
                                         const QPalette& system);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void polish(QPalette& palette) override;

private:
    int m_windowsTheme = 1;
    QColor m_baseColor{204, 217, 231};
};
