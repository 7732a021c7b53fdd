/*
 * Builds a row of tool buttons, one per item, and keeps one index drawn as selected. A press first
 * selects its own index and then emits itemPressed, so listeners already see the new selection. A
 * call to setSelected from outside restyles the bar without emitting. restyle redraws every button
 * from m_selected, setting its icon, label colour and weight.
 */
#include "BottomNavigation.h"

#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace talvo {

BottomNavigation::BottomNavigation(const QList<Item>& items, QWidget* parent)
    : QWidget(parent)
    , m_items(items)
{
    setObjectName(QStringLiteral("bottomNavigation"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#bottomNavigation { background: #FFFFFF; border-top: 1px solid #E5E7EB; }"
                                 "QToolButton { border: 2px solid transparent; border-radius: 10px; padding: 4px 16px; }"
                                 "QToolButton:focus { border-color: #008F83; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    for (int index = 0; index < m_items.size(); ++index) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("tabButton%1").arg(index));
        button->setText(m_items[index].label);
        button->setAccessibleName(m_items[index].label);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(26, 26));
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The index is captured by value, so each button reports its own position.
        connect(button, &QToolButton::clicked, this, [this, index] {
            setSelected(index);
            emit itemPressed(index);
        });
        row->addWidget(button);
        m_buttons.append(button);
    }
    restyle();
}

QToolButton* BottomNavigation::button(int index) const
{
    // QList::value gives nullptr for an index outside the list instead of failing.
    return m_buttons.value(index);
}

void BottomNavigation::setSelected(int index)
{
    // An out-of-range index is ignored and the previous selection stays; with three items,
    // setSelected(3) changes nothing.
    if (index < 0 || index >= m_buttons.size()) {
        return;
    }
    m_selected = index;
    restyle();
}

void BottomNavigation::restyle()
{
    for (int index = 0; index < m_buttons.size(); ++index) {
        const bool selected = index == m_selected;
        const QColor colour = selected ? ui::colors::selected : ui::colors::secondaryText;
        QToolButton* button = m_buttons[index];
        // Every button is redrawn, so the previously selected one gets back its outline icon and
        // secondary colour.
        button->setIcon(ui::Icons::make(m_items[index].icon, colour, selected));
        button->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;").arg(colour.name(), selected ? "bold" : "normal"));
        button->setChecked(selected);
    }
}

} // namespace talvo
