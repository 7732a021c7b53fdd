#include "Bidi.h"

#include <QLineEdit>

namespace talvo::ui {

QString Bidi::leftToRight(const QString& text)
{
    return leftToRightMark + text;
}

QString Bidi::rightToLeft(const QString& text)
{
    return rightToLeftMark + text;
}

void Bidi::alignToLeadingEdge(QLineEdit* field)
{
    // A field lays digits out left to right and, by default, aligns them to the left edge too.
    const bool rtl = field->layoutDirection() == Qt::RightToLeft;
    field->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
}

} // namespace talvo::ui
