#pragma once

#include "GlentaCtrl/SymbolBoard.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <map>
#include <vector>

class QMenu;
class QActionGroup;
class CSymbolViewCtrl;

// One quote tile (240 x 128): contract, time, low, spread, high and the SELL and BUY
// price blocks. Its quote lives in the board's locked data; the tile holds its key.
class CSymbolItem : public QWidget {
    Q_OBJECT
public:
    enum DockState { Floating = 0, TornOff = 1, FloatingDragged = 2, Docked = 3 };
    enum ButtonState { ButtonHover = 0, ButtonPressed = 1, ButtonNormal = 2 };

    CSymbolItem(CSymbolViewCtrl* board, const QString& key, int controlId);

    const QString& key() const { return m_key; }
    int controlId() const { return m_controlId; }
    int dockState() const { return m_dockState; }
    bool isFocusedTile() const { return m_focused; }
    void setFocusedTile(bool focused);
    int menuButtonState() const { return m_menuState; }
    int dockButtonState() const { return m_dockButtonState; }

    // A contract-menu command (tile control id + 1): swaps the chosen contract's tile
    // with this one.
    void OnMenuCommand(int id);

    // Parent changes: torn off as a top-most window of its own, or docked in the board.
    void tearOff();
    void dockInto(QWidget* viewport);
    void setDockState(int state) { m_dockState = state; }

    static QRect TileRect() { return QRect(0, 0, 240, 128); }
    static QRect MenuButtonRect();
    static QRect DockButtonRect();
    static QRect SellBlockRect();
    static QRect BuyBlockRect();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int blockAt(const QPoint& point) const; // 0 SELL, 1 BUY, -1 none

    CSymbolViewCtrl* m_board;
    QString m_key;
    int m_controlId;
    bool m_focused = false;
    bool m_dragging = false;
    QPoint m_pressPoint;
    int m_dockState = Docked;
    int m_menuState = ButtonNormal;
    int m_dockButtonState = ButtonNormal;
};

// Scrolling board of quote tiles, one per contract. ReceiveWHData may run on the quote
// thread: it only updates the locked quote data; the 800 ms timer and all painting run
// on the user-interface thread.
class CSymbolViewCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CSymbolViewCtrl(QWidget* parent = nullptr);
    ~CSymbolViewCtrl() override;

    void InsertItem(const QString& key);
    void DeleteItem(const QString& key);
    void DeleteAllItems();
    // Applies one quote field to the key's tile; returns 0. Any thread.
    int ReceiveWHData(const QString& key, int fid, const QString& value);
    void SwitchLanguage(int language);
    int language() const { return m_language.load(); }
    QColor SetBkColor(QColor colour);
    QColor GetBkColor() const { return m_background; }
    CSymbolItem* HitTest(const QPoint& screenPoint) const;
    QString GetSymbolItemKey(const CSymbolItem* tile) const { return tile ? tile->key() : QString(); }
    void SortItem();
    void UpdateScroller();
    void UpdateFocusItem(CSymbolItem* tile);
    void AddSymbolItem(CSymbolItem* tile);
    void MoveSymbolItem(const QString& from, const QString& before);
    void SwapSymbolItem(const QString& key1, const QString& key2);
    void OnItemBlockClick(const QString& key, int block);
    void OnItemBlockDbClick(const QString& key, int block);
    void OnItemContextMenu(const QString& key, const QPoint& screenPoint);

    // The 800 ms flash tick (timer id 100).
    void OnFlashTimer();
    static constexpr int FlashTimerId = 100;
    static constexpr int FlashMilliseconds = 800;

    // Inspection.
    CSymbolItem* tile(const QString& key) const;
    std::vector<QString> displayOrder() const { return m_order; }
    std::optional<glenta::SymbolQuote> quote(const QString& key) const { return m_data.snapshot(key); }
    // The contract menu: (command id, text, checked) per item, in menu order.
    struct MenuItem {
        int id;
        QString text;
        bool checked;
    };
    std::vector<MenuItem> contractMenuItems() const;
    QMenu* contractMenu() const { return m_menu; }
    int nextControlId() const { return m_nextId; }
    int contentHeight() const { return m_contentHeight; }
    CSymbolItem* focusedItem() const;

    // Labels by language: low, high, buy, sell.
    static QString LowLabel(int language);
    static QString HighLabel(int language);
    static QString BuyLabel(int language);
    static QString SellLabel(int language);

    const QFont& tileFont(int height) const;
    // Draws a text centred in a box in the bold tile font of that height (UI thread).
    void drawCentred(QPainter& painter, const QRect& box, int fontHeight, const QString& text);

signals:
    // WM_SYMBOL_CLICK / WM_SYMBOL_DBLCLICK: the contract key by value, block 0 SELL, 1 BUY.
    void symbolClicked(const QString& key, int block);
    void symbolDoubleClicked(const QString& key, int block);
    void symbolContextMenu(const QString& key, const QPoint& screenPoint);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class CSymbolItem;
    void showContractMenu(CSymbolItem* tile, const QPoint& screenPoint);
    void post(int message, const QString& key, int block);

    glenta::SymbolBoardData m_data;
    std::vector<QString> m_order;
    std::map<QString, QPointer<CSymbolItem>> m_tiles;
    int m_nextId = 2000;
    int m_contentWidth = 0;
    int m_contentHeight = 10;
    std::atomic<int> m_language{0};
    QColor m_background;
    QMenu* m_menu = nullptr;
    QActionGroup* m_menuGroup = nullptr;
    QTimer m_flashTimer;
    QString m_focusedKey;
    std::map<int, QFont> m_fonts;
    std::map<std::pair<int, QString>, QStaticText> m_textCache;
};
