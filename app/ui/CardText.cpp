#include "CardText.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStyle>

namespace talvo::ui {

QLabel* CardText::make(const QString& text, const QString& objectName, Look look)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(look != Look::amount);
    // A wrapped label takes its paragraph's direction from the text, so a number such as "RET-12" would sit
    // at the left of a right-to-left card; every card text starts at the window's reading edge instead.
    label->setAlignment(QStyle::visualAlignment(QGuiApplication::layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter));
    if (look == Look::title || look == Look::amount) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * (look == Look::title ? 1.1 : 1.3));
        label->setFont(font);
    }
    label->setProperty("secondary", look == Look::secondary);
    return label;
}

} // namespace talvo::ui
