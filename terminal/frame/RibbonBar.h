#pragma once

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

// A small ribbon: an application button with its menu, a row of category tabs with a
// "Style" menu on the right, and under it the panels of the selected category, each a
// group of tool buttons, check boxes and combo boxes. Elements are kept by command id.
// Minimised, the panels show only while a category tab is open.
class RibbonBar : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonBar(QWidget* parent = nullptr);

    QMenu* applicationMenu() const { return m_appMenu; }
    QToolButton* applicationButton() const { return m_appButton; }
    int addCategory(const QString& name);
    // Adds a panel to a category; returns its index in the category.
    int addPanel(int category, const QString& name);
    void removePanel(int category, const QString& name);
    bool hasPanel(int category, const QString& name) const;

    QToolButton* addButton(int category, const QString& panel, int id, const QString& text, const QIcon& icon,
                           bool large);
    QAbstractButton* addCheckBox(int category, const QString& panel, int id, const QString& text);
    QComboBox* addComboBox(int category, const QString& panel, int id, const QString& label,
                           const QStringList& items);
    QToolButton* addTabRowMenu(const QString& text, QMenu* menu);

    QWidget* element(int id) const;
    QStringList elementIds() const;
    // The caption of an element (a button's or check box's text, a combo box's label).
    void setElementText(int id, const QString& text);
    QString elementText(int id) const;
    void setChecked(int id, bool checked);
    bool isChecked(int id) const;

    void setMinimized(bool minimized);
    bool isMinimized() const { return m_minimized; }
    void recalcLayout();

signals:
    void command(int id);

private:
    struct Panel
    {
        QString name;
        QWidget* box = nullptr;
        QHBoxLayout* items = nullptr;
    };
    struct Category
    {
        QWidget* page = nullptr;
        QHBoxLayout* layout = nullptr;
        std::vector<Panel> panels;
    };
    Panel* findPanel(int category, const QString& name);
    void forgetElementsOf(QWidget* box);

    QToolButton* m_appButton = nullptr;
    QMenu* m_appMenu = nullptr;
    QTabBar* m_tabs = nullptr;
    QHBoxLayout* m_tabRow = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::vector<Category> m_categories;
    QHash<int, QPointer<QWidget>> m_elements;
    QHash<int, QPointer<QLabel>> m_comboLabels;
    bool m_minimized = false;
    bool m_open = true;
};
