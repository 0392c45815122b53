#pragma once

struct TerminalParts;

// Registers the quote, order, history, position and summary panes and the order message
// popup with the hub's parts.
void RegisterPanes(TerminalParts& parts);
