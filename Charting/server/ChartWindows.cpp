#include "ChartWindows.h"

#include <TDrawView.h>
#include <TFormConfiguration.h>
#include <TFormDrawTools.h>
#include <TFormHotKey.h>
#include <TFormSmartKB.h>
#include <TFormTPO.h>
#include <TTechForm.h>
#include <VirtualKeys.h>
#include <frame/TMainFrame.h>

#include <QPointer>

namespace {

// The windows of the current chart form; a QPointer turns null when the form (their
// parent) goes, and the next use makes them again for the next form.
struct Windows {
    QPointer<TFormDrawTools> palette;
    QPointer<TFormTPO> profile;
    QPointer<TFormSmartKB> wizard;
    QPointer<TFormHotKey> hotKeys;
};

Windows& windows()
{
    static Windows w;
    return w;
}

// The hot-key dialog with its wizard (it fills the wizard's command table and reads the
// bindings from Chart.ini); null while there is no chart form.
TFormHotKey* hotKeys()
{
    Windows& w = windows();
    if (w.hotKeys)
        return w.hotKeys;
    TTechForm* form = TTechForm::Instance();
    if (form == nullptr)
        return nullptr;
    w.wizard = new TFormSmartKB(form);
    w.wizard->EnableForView(true);
    w.hotKeys = new TFormHotKey(TTechForm::InstanceFrame(), *w.wizard, form);
    return w.hotKeys;
}

TFormDrawTools* palette()
{
    Windows& w = windows();
    if (w.palette)
        return w.palette;
    TTechForm* form = TTechForm::Instance();
    if (form == nullptr)
        return nullptr;
    auto* tools = new TFormDrawTools(form);
    tools->setWindowFlag(Qt::Tool);
    tools->SetClearHandler([] {
        if (TTechForm* f = TTechForm::Instance())
            f->OnClearDrawings();
    });
    tools->SetSaveHandler([](const std::string& chosen, int filterIndex) {
        const auto target = TFormDrawTools::PictureTarget(chosen, filterIndex);
        if (TTechForm* f = TTechForm::Instance())
            f->SavePicture(target.fileName, target.format);
    });
    tools->SetPrintHandler([] {
        if (TTechForm* f = TTechForm::Instance())
            f->PrintChart();
    });
    w.palette = tools;
    return tools;
}

int paletteChoice()
{
    TFormDrawTools* tools = windows().palette;
    if (tools == nullptr || !tools->isVisible())
        return PToolPalette::kNone;
    switch (tools->GetCursorState()) {
    case TFormDrawTools::kCursorCross:
        return PToolPalette::kTool;
    case TFormDrawTools::kCursorEraser:
        return PToolPalette::kEraser;
    default:
        return PToolPalette::kNone;
    }
}

} // namespace

void InstallChartWindows()
{
    PToolPalette& tools = TTechForm::PaletteHooks();
    tools.choice = paletteChoice;
    tools.createTool = []() -> std::unique_ptr<PAidShape> {
        TFormDrawTools* p = windows().palette;
        return p != nullptr ? p->CreateCurrentTool() : nullptr;
    };
    tools.releaseAll = [] {
        if (TFormDrawTools* p = windows().palette)
            p->ReleaseAll();
    };

    PTechDialogs& dialogs = TTechForm::DialogHooks();
    dialogs.togglePalette = [] {
        TFormDrawTools* p = palette();
        if (p == nullptr)
            return false;
        if (p->isVisible()) {
            p->ReleaseAll();
            p->hide();
            return false;
        }
        p->ResetColor();
        p->show();
        p->raise();
        return true;
    };
    dialogs.marketProfile = [](PIdxData* data) {
        Windows& w = windows();
        if (!w.profile) {
            TTechForm* form = TTechForm::Instance();
            if (form == nullptr)
                return;
            w.profile = new TFormTPO(form);
        }
        w.profile->SetData(data);
        w.profile->exec();
    };

    // Without a chart form the view keeps its built-in bindings.
    TDrawView::HotKeyLookup() = [builtIn = TDrawView::HotKeyLookup()](TDrawView& view, int key,
                                                                     Qt::KeyboardModifiers modifiers) {
        TFormHotKey* keys = hotKeys();
        if (keys == nullptr)
            return builtIn ? builtIn(view, key, modifiers) : 0;
        const int virtualKey = ChartKeys::virtualKeyFromQt(key, modifiers.testFlag(Qt::KeypadModifier));
        return virtualKey == 0 ? 0 : keys->FindCommand(virtualKey, modifiers);
    };
    TDrawView::KeyboardWizard() = [](TDrawView& view, QChar typed, int& result, int& mode) {
        if (hotKeys() == nullptr)
            return false;
        TFormSmartKB* wizard = windows().wizard;
        if (wizard->Open(&view.Frame(), typed) != QDialog::Accepted)
            return false;
        result = wizard->ChosenId();
        mode = wizard->ChoiceMode();
        return true;
    };
    TDrawView::HotKeyDialog() = [](TDrawView&) {
        if (TFormHotKey* keys = hotKeys())
            keys->exec();
    };
    TDrawView::ColourDialog() = [](TDrawView& view) {
        TFormConfiguration dialog(&view, view.Frame().LanguageType());
        dialog.ShowModal();
    };
}
