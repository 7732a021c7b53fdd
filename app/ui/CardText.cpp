#include "CardText.h"

#include <QLabel>

namespace talvo::ui {

QLabel* CardText::make(const QString& text, const QString& objectName, Look look)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(look != Look::amount);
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
