#pragma once

#include "frame/PaneDialogEx.h"
#include "hub/PaneInterfaces.h"

class QLabel;

// A pane that stands in the default layout for a kind of pane this build does not have.
class CPlaceholderPane : public CPaneDialogEx
{
    Q_OBJECT
public:
    static CPlaceholderPane* create(ITraderManager& hub, PaneKind kind, QMainWindow* frame, int number);
    // The object name and caption string of each kind of pane.
    static QString objectNameOf(PaneKind kind, int number);
    static int captionIdOf(PaneKind kind);

private:
    CPlaceholderPane(ITraderManager& hub, const QString& name, int captionId, QWidget* parent);
};
