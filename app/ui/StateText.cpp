/*
 * Builds a new parentless label for a list's error or empty state: centred, wrapped plain text
 * marked secondary.
 */
#include "StateText.h"

#include <QLabel>

namespace talvo::ui {

QLabel* StateText::make(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("secondary", true);
    return label;
}

} // namespace talvo::ui
