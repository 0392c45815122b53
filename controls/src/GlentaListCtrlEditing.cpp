/*
 * Opens, fills and closes the two in-place editors, at most one combo box and one label edit at a
 * time. ShowCtrlWnd and EditLabel place the editor over a cell and remember the row's id; when the
 * editor reports back, the id is turned into the current index, and writeCell stores the text and
 * tells listeners. CloseCtrlWnd drops the combo box without writing, while endLabelEdit writes
 * when told to accept.
 */
#include "GlentaCtrl/GlentaListCtrl.h"

// The list's side of its in-place editors: the combo box over a combo-box cell and the
// line edit over a label, each opened, followed by row id and closed by the list.

// Combo-box cells -----------------------------------------------------------------------

void CGlentaListCtrl::InsertComboBoxItem(int row, int column, const QStringList& choices, quint32 bitmap)
{
    if (const auto key = keyOf(row, column)) {
        // Choices already set for the cell stay; they have to be deleted before new ones take
        // effect.
        m_combos.try_emplace(*key, CComboBoxInfo{choices, bitmap});
        RedrawItem(row);
    }
}

void CGlentaListCtrl::DeleteComboBoxItem(int row, int column)
{
    if (const auto key = keyOf(row, column))
        m_combos.erase(*key);
}

void CGlentaListCtrl::DeleteAllComboBoxItem()
{
    m_combos.clear();
}

int CGlentaListCtrl::IsCtrlItem(int row, int column, CComboBoxInfo* info) const
{
    const auto key = keyOf(row, column);
    if (!key)
        return 0;
    auto it = m_combos.find(*key);
    if (it == m_combos.end())
        return 0;
    // Choices are appended, so the caller passes an empty info.
    if (info) {
        info->choices.append(it->second.choices);
        info->bitmap = it->second.bitmap;
    }
    return 1;
}

int CGlentaListCtrl::IsCtrlShowOnItem(int row, int column) const
{
    const auto key = keyOf(row, column);
    if (m_cellEdit && key && m_cellEditRowId == key->row && m_cellEdit->column() == column)
        return 1;
    if (m_combo && key && m_comboRowId == key->row && m_combos.count(*key))
        return 1;
    return 0;
}

void CGlentaListCtrl::CloseCtrlWnd()
{
    if (!m_combo)
        return;
    CCellComboBox* combo = m_combo;
    const int row = rowIndexOf(m_comboRowId);
    // Cleared before the editor is hidden, so a nested call finds nothing to close. deleteLater is
    // needed because the combo box's own signal handlers come through here.
    m_combo = nullptr;
    m_comboRowId = 0;
    combo->disconnect(this);
    combo->hide();
    combo->deleteLater();
    RedrawItem(row);
}

void CGlentaListCtrl::ShowCtrlWnd(int row, int column)
{
    CComboBoxInfo info;
    if (!IsCtrlItem(row, column, &info))
        return;
    const QRect rect = GetSubItemRect(row, column);
    // A second combo cell clicked while the editor is open moves the editor there, so a
    // choice is always written into the cell whose choices are shown.
    if (m_combo && (m_combo->row() != row || m_combo->column() != column || m_comboRowId != m_rows[static_cast<size_t>(row)].id))
        CloseCtrlWnd();
    if (!m_combo) {
        m_combo = new CCellComboBox(viewport(), this, row, column);
        m_comboRowId = m_rows[static_cast<size_t>(row)].id;
        m_combo->setGeometry(rect);
        connect(m_combo, &CCellComboBox::selectionEndOk, this, [this](const QString& text) {
            if (!m_combo)
                return;
            writeCell(rowIndexOf(m_comboRowId), m_combo->column(), text);
            CloseCtrlWnd();
        });
        connect(m_combo, &CCellComboBox::selectionEndCancel, this, [this] {
            if (!m_combo)
                return;
            // Cancelling keeps the cell as last written, except that an empty field becomes 0.
            if (m_combo->currentText().isEmpty())
                writeCell(rowIndexOf(m_comboRowId), m_combo->column(), QStringLiteral("0"));
            CloseCtrlWnd();
        });
        connect(m_combo, &CCellComboBox::fieldEdited, this, [this](const QString& text) {
            if (m_combo)
                writeCell(rowIndexOf(m_comboRowId), m_combo->column(), text);
        });
    } else {
        m_combo->clear();
    }
    // Filling the box must not look like user input, so its signals stay off until the method
    // returns.
    const QSignalBlocker blocker(m_combo);
    m_combo->addItems(info.choices);
    const QString current = GetItemText(row, column);
    int found = -1;
    // Takes the first choice that begins with the cell's text: with choices 10 A and 2 B, a cell
    // holding 2 selects index 1. An empty cell matches index 0, which is shown but not written.
    for (int i = 0; i < info.choices.size(); ++i)
        if (info.choices.at(i).startsWith(current)) {
            found = i;
            break;
        }
    if (found >= 0) {
        m_combo->setCurrentIndex(found);
    } else {
        // Deselecting can empty the field, so the cell's own text goes in after it.
        m_combo->setCurrentIndex(-1);
        m_combo->setEditText(current);
    }
    m_combo->show();
    m_combo->setFocus();
    RedrawItem(row);
}

void CGlentaListCtrl::comboReturn()
{
    if (!m_combo)
        return;
    writeCell(rowIndexOf(m_comboRowId), m_combo->column(), m_combo->currentText());
    CloseCtrlWnd();
}

void CGlentaListCtrl::writeCell(int row, int column, const QString& text)
{
    // The row may have gone while the editor was open.
    if (row < 0)
        return;
    SetItemText(row, column, text);
    // Sent after the text is stored, so listeners read the new value, and also when the text
    // didn't change.
    emit cellTextEdited(row, column, text);
}

// Label editing -------------------------------------------------------------------------

bool CGlentaListCtrl::EditLabel(int row, int column)
{
    if (!m_editLabels || row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return false;
    // A label edit still open elsewhere is written first.
    if (m_cellEdit)
        endLabelEdit(true);
    m_cellEdit = new CCellEdit(viewport(), GetSubItemRect(row, column), row, column, GetItemText(row, column));
    m_cellEdit->setFont(m_font);
    m_cellEditRowId = m_rows[static_cast<size_t>(row)].id;
    connect(m_cellEdit, &CCellEdit::editFinished, this, [this](bool accepted) { endLabelEdit(accepted); });
    m_cellEdit->show();
    m_cellEdit->setFocus();
    RedrawItem(row);
    return true;
}

void CGlentaListCtrl::endLabelEdit(bool accepted)
{
    if (!m_cellEdit)
        return;
    CCellEdit* edit = m_cellEdit;
    // Cleared before writeCell, because a listener that inserts or sorts rows gets back here and
    // must find no open edit.
    m_cellEdit = nullptr;
    const int row = rowIndexOf(m_cellEditRowId);
    // Cancelling (Escape) leaves the cell as it was.
    if (accepted)
        writeCell(row, edit->column(), edit->text());
    edit->disconnect(this);
    edit->hide();
    edit->deleteLater();
    RedrawItem(row);
    setFocus();
}
