#pragma once

#include <QEvent>
#include <QString>

// Message numbers the controls exchange with their owners. They keep the numbers the
// terminal's windows know them by; in Qt they travel as posted events of type
// QEvent::User + number (see glentaEventType) carrying values only, never pointers.
namespace glenta {

inline constexpr int WM_USER = 0x0400;
// Enter in the combo-box cell editor, posted to the editor's owner.
inline constexpr int WM_CELL_RETURN = WM_USER + 200; // 1224
// Left-button release / double click on a quote tile's price block.
inline constexpr int WM_SYMBOL_CLICK = 3147;
inline constexpr int WM_SYMBOL_DBLCLICK = 3148;
// Right click on a quote tile.
inline constexpr int WM_CONTEXTMENU = 0x007B;

inline QEvent::Type glentaEventType(int message)
{
    return static_cast<QEvent::Type>(QEvent::User + message);
}

// A posted message with two integer parameters (WM_CELL_RETURN carries 0, 0).
class CGlentaMessageEvent : public QEvent {
public:
    CGlentaMessageEvent(int message, qint64 wParam = 0, qint64 lParam = 0)
        : QEvent(glentaEventType(message)), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
    int message() const { return m_message; }
    qint64 wParam() const { return m_wParam; }
    qint64 lParam() const { return m_lParam; }

private:
    int m_message;
    qint64 m_wParam;
    qint64 m_lParam;
};

// A quote-tile message: the tile's contract key by value and the block
// (0 SELL, 1 BUY; 0 for the context menu).
class CSymbolMessageEvent : public QEvent {
public:
    CSymbolMessageEvent(int message, QString key, int block)
        : QEvent(glentaEventType(message)), m_message(message), m_key(std::move(key)), m_block(block) {}
    int message() const { return m_message; }
    const QString& key() const { return m_key; }
    int block() const { return m_block; }

private:
    int m_message;
    QString m_key;
    int m_block;
};

} // namespace glenta
