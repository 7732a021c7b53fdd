#pragma once

#include <QString>

class QLabel;

namespace talvo::ui {

// The texts of the record cards: word-wrapped plain text (a service's text is never read as markup) in one of
// a few looks.
class CardText
{
public:
    enum class Look { body, title, secondary, amount };

    static QLabel* make(const QString& text, const QString& objectName, Look look = Look::body);
};

} // namespace talvo::ui
