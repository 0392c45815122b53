/*
 * Joins the wizard's command table with a list of key entries, answers key presses from the two
 * and lets the user edit them. Construction fills both from the built-in defaults and then reads
 * the file over them. Each show copies the named commands into m_items, the handlers change only
 * that copy, and OK carries it back into table and entries and writes the file; Cancel leaves both
 * as they were. m_filling marks the times when the code itself fills the fields, so that the
 * handlers do not take that for user input.
 */
#include "TFormHotKey.h"

#include "PHotKeysFile.h"
#include "THotKeyEdit.h"
#include "TFormSmartKB.h"
#include "VirtualKeys.h"

#include "frame/PChartSettings.h"

#include <PModulePath.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Bits 8 to 12 of a key field's value are no part of a stored shortcut.
constexpr int kStoredMask = 0xE0FF;

} // namespace

// Appends the whole built-in table to the wizard through FormCreate, so a wizard belongs to one
// such dialog; a second would add every command again.
TFormHotKey::TFormHotKey(POrderSettings* orders, TFormSmartKB& wizard, QWidget* parent, std::filesystem::path iniPath)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_orders(orders), m_wizard(wizard), m_iniPath(iniPath.empty() ? PModulePath::File("Chart.ini") : std::move(iniPath))
{
    setObjectName(QStringLiteral("TFormHotKey"));
    setWindowTitle(QStringLiteral("Hot Keys"));
    setModal(true);

    auto* label1 = new QLabel(QStringLiteral("Command:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("ComboBox1"));
    auto* label2 = new QLabel(QStringLiteral("Code:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    auto* label3 = new QLabel(QStringLiteral("Hot key:"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_hotKey = new THotKeyEdit(this);
    m_hotKey->setObjectName(QStringLiteral("HotKey1"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_combo, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_edit, 1, 1);
    grid->addWidget(label3, 2, 0);
    grid->addWidget(m_hotKey, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(14);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    m_combo->setMinimumWidth(200);

    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) ComboBox1Change();
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(m_hotKey, &THotKeyEdit::hotKeyChanged, this, [this] { HotKey1Change(); });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        try {
            ButtonOkClick();
        } catch (const std::exception&) {
            // Nothing may leave a Qt handler; the dialog stays open.
        }
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

TFormHotKey::~TFormHotKey() = default;

void TFormHotKey::FormCreate()
{
    m_entries.clear();
    const std::vector<tagCmdAttr> table = ChartCommands::builtInCommands();
    const std::vector<PHotKeyEntry> defaults = ChartCommands::builtInHotKeys();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The index comes from AddCommand because the wizard may already hold commands. Defaults
        // pair with the first table rows by position: the eleven view commands get a key entry,
        // the indicators none.
        const int index = m_wizard.AddCommand(table[i].id, table[i].code, table[i].name, table[i].flags);
        if (i < defaults.size()) AddHotKey(index, defaults[i].shortcut);
    }
    m_wizard.TranslateNames();
    // Comes after the entries are made, since reading walks them and keeps the defaults where the
    // file has no key.
    ReadHotKeys();
}

int TFormHotKey::AddHotKey(int commandIndex, int shortcut)
{
    m_entries.push_back({commandIndex, std::uint16_t(shortcut & 0xFFFF)});
    return int(m_entries.size()) - 1;
}

void TFormHotKey::ReadHotKeys()
{
    hotkeysfile::Read(m_iniPath, m_wizard.Commands(), m_entries);
}

bool TFormHotKey::WriteHotKeys()
{
    return hotkeysfile::Write(m_iniPath, m_wizard.Commands(), m_entries);
}

int TFormHotKey::FindCommand(int virtualKey, Qt::KeyboardModifiers shift)
{
    // These must be the bits the stored shortcuts use, where Ctrl+F8 is 119 plus 16384, or 16503.
    const int shortcut = (virtualKey & 0xFFFF) | ChartKeys::modifierBits(shift);
    if (const int id = ChartCommands::findShortcut(m_wizard.Commands(), m_entries, shortcut)) return id;
    // A chart hot key wins over an order hot key with the same keys.
    if (m_orders && shortcut != 0 &&
        (shortcut == m_orders->Orders().hotKeyBuy || shortcut == m_orders->Orders().hotKeySell))
        m_orders->HandleOrderHotKey(shortcut);
    return 0;
}

int TFormHotKey::FindCommand(const QKeyEvent& event)
{
    const int vk = ChartKeys::virtualKeyFromQt(event.key(), event.modifiers() & Qt::KeypadModifier);
    // A key without a virtual key must stop here: with no modifier it could be looked up as 0 and
    // match an entry whose shortcut is 0.
    if (vk == 0) return 0;
    return FindCommand(vk, event.modifiers());
}

void TFormHotKey::LanguageMessage(int message)
{
    // The key field shows "None" in the new language.
    if (message == WM_LANGUAGE_CHANGED) m_hotKey->SetHotKey(m_hotKey->HotKey());
}

void TFormHotKey::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Rebuilds the combo and m_items side by side, so combo index i belongs to m_items[i]; the change
// handlers rely on that. With the built-in commands just the three named view commands appear.
void TFormHotKey::FormShow()
{
    m_filling = true;
    m_combo->clear();
    m_items.clear();
    const auto& commands = m_wizard.Commands();
    for (const PHotKeyEntry& e : m_entries) {
        if (e.command < 0 || std::size_t(e.command) >= commands.size()) continue;
        const tagCmdAttr& c = commands[std::size_t(e.command)];
        if (c.name.empty()) continue;
        m_items.push_back({c.code, e.shortcut});
        m_combo->addItem(QString::fromStdString(c.name));
    }
    m_filling = false;
    if (!m_items.empty()) {
        // The first addItem already made index 0 current while m_filling was set, so this call
        // raises no signal and ComboBox1Change has to be called by hand.
        m_combo->setCurrentIndex(0);
        ComboBox1Change();
    } else {
        m_filling = true;
        m_edit->clear();
        m_hotKey->SetHotKey(0);
        m_filling = false;
    }
}

void TFormHotKey::ComboBox1Change()
{
    const int i = m_combo->currentIndex();
    if (i < 0 || std::size_t(i) >= m_items.size()) return;
    // setText raises textChanged; the flag keeps Edit1Change and HotKey1Change from writing the
    // loaded values back into m_items.
    m_filling = true;
    m_edit->setText(QString::fromStdString(m_items[std::size_t(i)].code));
    m_hotKey->SetHotKey(m_items[std::size_t(i)].shortcut);
    m_filling = false;
}

void TFormHotKey::Edit1Change()
{
    const int i = m_combo->currentIndex();
    if (m_filling || i < 0 || std::size_t(i) >= m_items.size()) return;
    // Stored at every change of the text, so switching to another command needs no saving step.
    m_items[std::size_t(i)].code = m_edit->text().toStdString();
}

void TFormHotKey::HotKey1Change()
{
    const int i = m_combo->currentIndex();
    if (m_filling || i < 0 || std::size_t(i) >= m_items.size()) return;
    m_items[std::size_t(i)].shortcut = m_hotKey->HotKey();
}

// Walks the entries with the same two skips as FormShow, so the n-th entry that passes takes the
// n-th item. With the built-in commands entries 0 and 1 have no name, and the first item goes to
// entry 2. A skip changed in one place has to change in the other, or codes and keys land on the
// wrong commands.
void TFormHotKey::ButtonOkClick()
{
    auto& commands = m_wizard.Commands();
    std::size_t item = 0;
    for (PHotKeyEntry& e : m_entries) {
        if (item >= m_items.size()) break;
        if (e.command < 0 || std::size_t(e.command) >= commands.size()) continue;
        tagCmdAttr& c = commands[std::size_t(e.command)];
        if (c.name.empty()) continue;
        c.code = m_items[item].code;
        // The mask keeps the low eight bits and bits 13 to 15: 0x0121 becomes 0x0021, while 0x4077
        // stays.
        e.shortcut = std::uint16_t(m_items[item].shortcut & kStoredMask);
        ++item;
    }
    // The bindings hold from now on; a file that cannot be written is said, not hidden.
    if (!WriteHotKeys())
        QMessageBox::warning(this, windowTitle(),
                             QString::fromStdString(PChartStringResource::Instance()->Tr(
                                 "The settings could not be saved to Chart.ini.")));
    accept();
}
