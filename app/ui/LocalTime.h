#pragma once

#include <QDateTime>
#include <QString>

namespace talvo::ui {

// Times as staff read them everywhere in the program: the service sends UTC ISO-8601 texts
// ("2026-12-16T00:32:59.000000Z"); people read their own clock's date and minute ("2026-12-16 03:32" in Baghdad).
class LocalTime
{
public:
    static inline const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm");

    // A service time in this computer's time zone, in the pattern above; a time without a zone counts as UTC,
    // as the service writes them. A date alone is shown unchanged (it names a day, not a moment), and any other
    // text as received, so nothing the service says is hidden.
    static QString text(const QString& serviceTime);
    // A moment of this computer's own (a print time, say) in the same pattern.
    static QString text(const QDateTime& time);
    // The same texts, kept in reading order inside a right-to-left line.
    static QString inLine(const QString& serviceTime);
};

} // namespace talvo::ui
