#pragma once

#include <optional>
#include <string>
#include <vector>

// The account search box without its window: a sorted list of account codes, the
// completion of the typed text from that list, Up/Down with wrap-around, and the chosen
// code that is the result of a search. It keeps the chosen code from one run to the next.
class AccountSearchModel
{
public:
    // What the edit box is to show after a step: its text and selection.
    struct EditUpdate
    {
        std::wstring text;
        int selStart = 0;
        int selEnd = 0;
    };

    // Replaces the offered codes (the hub does it at every login).
    void setItems(std::vector<std::wstring> items);
    const std::vector<std::wstring>& items() const { return m_items; }

    // Opening the box: sorts the codes by character code; no entry is selected.
    void open();

    // The edit box's text changed; `caret` is the start of its selection. Returns the
    // edit's new face when the text was completed.
    std::optional<EditUpdate> textChanged(const std::wstring& text, int caret);
    // Up (false) or Down (true): the previous or next entry, wrapping at either end;
    // nothing when no entry carries the selection mark.
    std::optional<EditUpdate> step(bool down);
    // A click on an entry: it is chosen and shown (without completion).
    std::optional<EditUpdate> click(int row);
    // Enter: true when a code is chosen (the box ends with OK); otherwise it is swallowed.
    bool enter() const { return !m_chosen.empty(); }
    // Delete and Backspace stop the next change from completing; any other key allows it.
    void deletingKey() { m_suppress = true; }
    void otherKey() { m_suppress = false; }

    const std::wstring& chosen() const { return m_chosen; }
    int selected() const { return m_selected; } // the selected entry or -1
    int mark() const { return m_mark; }         // the selection mark or -1
    bool suppressed() const { return m_suppress; }

private:
    std::vector<std::wstring> m_items;
    std::wstring m_typed;
    std::wstring m_chosen;
    bool m_suppress = false;
    int m_selected = -1;
    int m_mark = -1;
};
