#pragma once

struct TerminalParts;

// Registers the order entry dialogs with the terminal's parts.
void RegisterOrders(TerminalParts& parts);
