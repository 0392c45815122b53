#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

#include <vector>

// Where a carried dialog sits against its carrier.
namespace DockSide {
inline constexpr int Free = 0, Left = 1, Right = 2, Above = 3, Below = 4;
}

struct SnapResult
{
    QRect rect;        // the position and size to take
    int side = DockSide::Free;
    int offset = 0;    // along the carrier's edge
    bool snapped = false;
};

// Snapping of a dialog of current size `current` moving to `requested` next to a carrier
// at `carrier` (window rectangles, exclusive right/bottom as x+w, y+h). Snap distance 20.
SnapResult SnapToCarrier(const QRect& requested, const QSize& current, const QRect& carrier);
// Where a snapped carried dialog of size `size` goes when its carrier is at `carrier`.
QPoint CarriedPosition(const QRect& carrier, const QSize& size, int side, int offset);

// A dialog that can carry other dialogs (the order dialog carries its small chart): a
// carried dialog snaps to the carrier's edges within 20 pixels and follows it.
class CDockableDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CDockableDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CDockableDialog() override;

    // The terminal's language switch (0 English, 1 Simplified, 2 Traditional Chinese),
    // passed on by the dialog that carries this one; nothing by default.
    virtual void SwitchLanguage(int language) { (void)language; }

    void AttachDialog(CDockableDialog* dialog); // no duplicates
    void DetachDialog(CDockableDialog* dialog); // every occurrence
    void setCarrier(CDockableDialog* carrier) { m_carrier = carrier; }
    CDockableDialog* carrier() const { return m_carrier; }
    const std::vector<CDockableDialog*>& carried() const { return m_carried; }
    int side() const { return m_side; }
    int offset() const { return m_offset; }
    bool snapped() const { return m_snapped; }

    // Applies the snap rule to a requested geometry (called when the user moves or sizes
    // the dialog); returns the geometry taken.
    QRect SnapToHost(const QRect& requested);
    // Moves the snapped carried dialogs with this carrier.
    void MoveDockedDialogs();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<CDockableDialog*> m_carried;
    CDockableDialog* m_carrier = nullptr;
    int m_offset = 0;
    int m_side = DockSide::Free;
    bool m_snapped = false;
    bool m_following = false;
};
