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

// The windows of one chart form. A child of the form, so it goes with the form after
// the form's own members (the hooks that point here) are gone; the dialogs are children
// of the form as well. The palette sits in the frame's tool panel above the chart and
// goes with this object.
class PFormWindows : public QObject {
public:
    explicit PFormWindows(TTechForm& form) : QObject(&form), m_form(form), m_toolPanel(form.Frame().ToolPanel()) {}
    // Runs while the form goes (its frame may be going too): only the palette and the
    // panel it showed in are touched.
    ~PFormWindows() override
    {
        delete m_palette.data();
        if (m_toolPanel)
            m_toolPanel->hide();
    }

    // The hot-key dialog with its wizard (it fills the wizard's command table and reads
    // the bindings from Chart.ini). The order hot keys go to this form's frame.
    TFormHotKey& HotKeys()
    {
        if (!m_hotKeys) {
            m_wizard = new TFormSmartKB(&m_form);
            m_wizard->EnableForView(true);
            m_hotKeys = new TFormHotKey(&m_form.Frame(), *m_wizard, &m_form);
        }
        return *m_hotKeys;
    }

    TFormSmartKB& Wizard()
    {
        HotKeys();
        return *m_wizard;
    }

    TFormDrawTools& Palette()
    {
        if (m_palette)
            return *m_palette;
        auto* tools = new TFormDrawTools(m_toolPanel);
        TTechForm* form = &m_form;
        tools->SetClearHandler([form] { form->OnClearDrawings(); });
        tools->SetSaveHandler([form](const std::string& chosen, int filterIndex) {
            const auto target = TFormDrawTools::PictureTarget(chosen, filterIndex);
            form->SavePicture(target.fileName, target.format);
        });
        tools->SetPrintHandler([form] { form->PrintChart(); });
        tools->SetClock([] { return TMainFrame::Clock()(); });
        tools->SetCloseHandler([this] { ShowPalette(false); });
        m_palette = tools;
        return *tools;
    }

    bool PaletteShown() const { return m_palette && m_paletteShown; }

    int PaletteChoice() const
    {
        if (!PaletteShown())
            return PToolPalette::kNone;
        switch (m_palette->GetCursorState()) {
        case TFormDrawTools::kCursorCross:
            return PToolPalette::kTool;
        case TFormDrawTools::kCursorEraser:
            return PToolPalette::kEraser;
        default:
            return PToolPalette::kNone;
        }
    }

    bool TogglePalette()
    {
        TFormDrawTools& p = Palette();
        if (m_paletteShown) {
            p.ReleaseAll();
            ShowPalette(false);
            return false;
        }
        p.ResetColor();
        ShowPalette(true);
        m_form.setFocus();
        return true;
    }

    void ShowPalette(bool shown)
    {
        m_paletteShown = shown;
        m_palette->setVisible(shown);
        m_form.Frame().ShowToolPanel(shown);
    }

    void MarketProfile(PIdxData* data)
    {
        if (!m_profile)
            m_profile = new TFormTPO(&m_form);
        m_profile->SetDecimals(m_form.Display().ShownDecimals());
        m_profile->SetData(data);
        m_profile->exec();
    }

    TFormDrawTools* PaletteIfMade() const { return m_palette; }

private:
    TTechForm& m_form;
    QPointer<QWidget> m_toolPanel;
    QPointer<TFormDrawTools> m_palette;
    bool m_paletteShown = false;
    QPointer<TFormTPO> m_profile;
    QPointer<TFormSmartKB> m_wizard;
    QPointer<TFormHotKey> m_hotKeys;
};

void installFor(TTechForm& form)
{
    auto* w = new PFormWindows(form);

    PToolPalette& tools = form.Palette();
    tools.choice = [w] { return w->PaletteChoice(); };
    tools.createTool = [w]() -> std::unique_ptr<PAidShape> {
        TFormDrawTools* p = w->PaletteIfMade();
        return p != nullptr ? p->CreateCurrentTool() : nullptr;
    };
    tools.releaseAll = [w] {
        if (TFormDrawTools* p = w->PaletteIfMade())
            p->ReleaseAll();
    };
    tools.shown = [w] { return w->PaletteShown(); };
    form.SetEraserCursor(TFormDrawTools::EraserCursor());

    PTechDialogs& dialogs = form.Dialogs();
    dialogs.togglePalette = [w] { return w->TogglePalette(); };
    dialogs.marketProfile = [w](PIdxData* data) { w->MarketProfile(data); };

    TDrawView::PViewHooks& hooks = form.Hooks();
    hooks.hotKeyLookup = [w](TDrawView&, int key, Qt::KeyboardModifiers modifiers) {
        const int virtualKey = ChartKeys::virtualKeyFromQt(key, modifiers.testFlag(Qt::KeypadModifier));
        return virtualKey == 0 ? 0 : w->HotKeys().FindCommand(virtualKey, modifiers);
    };
    hooks.keyboardWizard = [w](TDrawView& view, QChar typed, int& result, int& mode) {
        TFormSmartKB& wizard = w->Wizard();
        if (wizard.Open(&view.Frame(), typed) != QDialog::Accepted)
            return false;
        result = wizard.ChosenId();
        mode = wizard.ChoiceMode();
        return true;
    };
    hooks.hotKeyDialog = [w](TDrawView&) { w->HotKeys().exec(); };
}

} // namespace

void InstallChartWindows()
{
    TTechForm::WindowsInstaller() = installFor;
    TDrawView::ColourDialog() = [](TDrawView& view) {
        TFormConfiguration dialog(&view, view.Frame().LanguageType());
        dialog.ShowModal();
    };
}
