#pragma once

#include "frame/PChartSettings.h"
#include "service/PChartStringResource.h"

#include <PAidShape.h>

#include <QCursor>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QColorDialog;
class QMenu;
class QToolButton;
class TFormLineWidth;
class TFormTextInput;

// The drawing-tool palette: a one-row bar of flat buttons docked in the chart frame's
// tool panel. It holds the tool to place next (or the eraser), the colour and the line
// width of new tools, and offers clear-all, save-picture and print. The chart form asks
// it for its state and lets it create the chosen tool; the palette never handles the
// mouse on the chart. The frame and the chart form give it their actions.
class TFormDrawTools : public QWidget, public PLanguageAware {
public:
    static constexpr int kToolCount = 17;
    // GetCursorState answers.
    static constexpr int kCursorDefault = 0;
    static constexpr int kCursorEraser = 1;
    static constexpr int kCursorCross = -3;
    // The width and height of a button and the gap of 1 px between two.
    static constexpr int kButtonSize = 25;
    static constexpr int kButtonPitch = 26;

    explicit TFormDrawTools(QWidget* parent = nullptr);
    ~TFormDrawTools() override;

    const char* FormClassName() const override { return "TFormDrawTools"; }
    void LanguageMessage(int message) override;

    // The two small dialogs (owned by the frame). Without them the palette makes its own.
    void SetLineWidthForm(TFormLineWidth* form) { m_lineWidthForm = form; }
    void SetTextInputForm(TFormTextInput* form) { m_textInputForm = form; }
    TFormLineWidth* LineWidthForm();
    TFormTextInput* TextInputForm();

    // Actions of the frame and the chart form.
    // Clear: the chart form's clear-all-drawings (asks, then deletes every tool).
    void SetClearHandler(std::function<void()> handler) { m_onClear = std::move(handler); }
    // Save: file name as chosen and filter index (1 JPEG, 2 bitmap); the frame appends
    // the extension and has the view save its picture (PictureTarget).
    void SetSaveHandler(std::function<void(const std::string& fileName, int filterIndex)> handler)
    {
        m_onSave = std::move(handler);
    }
    // Print: the frame has the view print the chart.
    void SetPrintHandler(std::function<void()> handler) { m_onPrint = std::move(handler); }
    // Closed: the frame clears its flag that the palette is shown.
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
    // The clock whose time Save proposes as the file name (default: the system's).
    void SetClock(PChartClock clock) { m_clock = std::move(clock); }

    // -3 (cross) while a tool button is down, 1 (eraser) while the eraser is down, else 0.
    int GetCursorState() const;
    // The cursor the chart shows over a plot while the eraser is down: the eraser's
    // picture, rubbing with its left end.
    static QCursor EraserCursor();
    // A new tool of the first tool button that is down, with the palette's colour and line
    // width; no anchors, no owner. The text tool first asks for its text and font (none
    // when cancelled or empty). Null when no tool button is down.
    std::unique_ptr<PAidShape> CreateCurrentTool();
    // Every tool button and the eraser up.
    void ReleaseAll();
    // The palette colour back to theme colour 5 (the K-line tag).
    void ResetColor();
    // Runs the colour dialog from the palette colour; OK takes the chosen one.
    void ChooseColor();

    COLORREF Color() const { return m_color; }
    void SetColor(COLORREF color);
    // The line width of new tools: the LineWidth button's caption (1 when not a number).
    int LineWidth() const;

    // Button handlers.
    void SpeedButtonColorClick() { ChooseColor(); }
    void SpeedButtonLineWidthClick();
    void SaveBtnClick();
    void PrintBtnClick();
    void MenuBtnClick();
    void MIToolbarClick(QAction* item);
    // Places the More button and moves the buttons that do not fit into its menu.
    void ArrangeButtons();
    // The proposed file name of a saved picture for a moment ("%d%02d%02d%02d%02d").
    static std::string PictureFileName(int year, int month, int day, int hour, int minute);
    // The file and format a chosen name and filter index are saved as: ".jpg" and "jpg"
    // for index 1, ".bmp" and "bmp" for any other; the extension is added only when the
    // name does not already end with it.
    struct PictureFile {
        std::string fileName;
        std::string format;
    };
    static PictureFile PictureTarget(const std::string& chosenName, int filterIndex);
    // The save dialog's filter ("name|pattern|name|pattern") and the same as the file
    // dialog lists it.
    static const char* SaveFilter();
    static QStringList SaveNameFilters();
    // The key of a More-menu item: its caption up to "(&" when it has one, else the
    // caption without its accelerator marks.
    static std::string MenuItemKey(const std::string& caption);

    // The tool buttons in field order and the tool type each creates.
    const std::array<QToolButton*, kToolCount>& ToolButtons() const { return m_toolButtons; }
    static const std::array<int, kToolCount>& ToolTypes();
    // The buttons that may move into the More menu, in their order on the bar.
    const std::vector<QToolButton*>& MenuButtons() const { return m_menuButtons; }
    // The English hint of a button (its key in the language files).
    static std::string EnglishHint(const QToolButton* button);

    QToolButton* SpeedButtonBeeLine;
    QToolButton* SpeedButtonSegLine;
    QToolButton* SpeedButtonParLine;
    QToolButton* SpeedButtonSinLine;
    QToolButton* SpeedButtonGoldLine;
    QToolButton* SpeedButtonPerLine;
    QToolButton* SpeedButtonArcLine;
    QToolButton* SpeedButtonRectangle;
    QToolButton* SpeedButtonGunsLine;
    QToolButton* SpeedButtonFabCycleLine;
    QToolButton* SpeedButtonCycleLine;
    QToolButton* SpeedButtonSRLine;
    QToolButton* SpeedButtonLRZone;
    QToolButton* SpeedButtonLRChannel;
    QToolButton* SpeedButtonTextShape;
    QToolButton* SpeedButtonUpArrow;
    QToolButton* SpeedButtonDownArrow;
    QToolButton* SpeedButtonEraser;
    QToolButton* SpeedButtonClear;
    QToolButton* SpeedButtonColor;
    QToolButton* SpeedButtonLineWidth;
    QToolButton* SaveBtn;
    QToolButton* PrintBtn;
    QToolButton* AutoMenuBtn;
    QMenu* MoreOptMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QToolButton* makeButton(const char* name, const char* hint, int left, bool grouped);
    void groupToggled(QToolButton* button, bool down);
    void PaintColorGlyph();
    void PaintArrowGlyphs();
    void Translate();

    std::array<QToolButton*, kToolCount> m_toolButtons{};
    std::vector<QToolButton*> m_menuButtons;
    std::vector<QToolButton*> m_allButtons;
    COLORREF m_color = 0;
    TFormLineWidth* m_lineWidthForm = nullptr;
    TFormTextInput* m_textInputForm = nullptr;
    std::unique_ptr<TFormLineWidth> m_ownLineWidth;
    std::unique_ptr<TFormTextInput> m_ownTextInput;
    std::function<void()> m_onClear;
    std::function<void(const std::string&, int)> m_onSave;
    std::function<void()> m_onPrint;
    std::function<void()> m_onClose;
    PChartClock m_clock;
};
