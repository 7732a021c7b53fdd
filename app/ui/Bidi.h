#pragma once

#include <QString>

class QLineEdit;

namespace talvo::ui {

// Texts that must read left to right inside right-to-left lines. A right-to-left line shows "-4" as "4-" and
// "2025-03-01 09:15" as "09:15 2025-03-01": the sign and the space between two numbers take the line's
// direction. A left-to-right mark before such a text makes them belong to the numbers.
class Bidi
{
public:
    static inline const QChar leftToRightMark{0x200E};
    static inline const QChar rightToLeftMark{0x200F};

    // The text as shown: the mark, then the text unchanged.
    static QString leftToRight(const QString& text);
    // A text that may start with a Latin word or a number, kept in a right-to-left line.
    static QString rightToLeft(const QString& text);
    // A field's text starts at the field's leading edge also when it holds only digits or Latin letters (a
    // quantity, a barcode), where its placeholder stands.
    static void alignToLeadingEdge(QLineEdit* field);
};

} // namespace talvo::ui
