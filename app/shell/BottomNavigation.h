#pragma once

#include "ui/Icons.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace talvo {

// The tab bar under the workplace, right to left (the first tab at the right); the selected item shows its
// filled icon in the darker primary colour.
class BottomNavigation : public QWidget
{
    Q_OBJECT

public:
    struct Item
    {
        QString label;
        ui::Icons::Shape icon;
    };

    explicit BottomNavigation(const QList<Item>& items, QWidget* parent = nullptr);

    int selected() const { return m_selected; }
    void setSelected(int index);
    QToolButton* button(int index) const;

signals:
    // Also when the selected item is pressed again.
    void itemPressed(int index);

private:
    void restyle();

    QList<Item> m_items;
    QList<QToolButton*> m_buttons;
    int m_selected = 0;
};

} // namespace talvo
